// The security card over a securities row, on both databases: the two steps of a new
// security, the cancel that takes the new issuer away, the registration number's length by
// centre, the category of shares, and the pictures of both pages.

#include <directories/securities/security_item.h>

#include <foundation/data/field.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/system_settings.h>
#include <ui/code_edit/code_edit.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The security's own row lives in memory, while issuers and centres are real tables. Changes to
// the card therefore never reach the securities table here, but a new issuer does reach the
// database.
class SecurityItem : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip in the base SetUp ends just that method, so this one has to return by itself
        // before it touches a database that isn't there.
        if (IsSkipped())
            return;
        // The depositor serves as the own centre's owner, and the registrar is the one whose code
        // firstPage types.
        exec(u"insert into persons (person_code, short_name, is_deponent, is_registrator) "
             "values ('DEP000000001', 'ООО \"Рога\" и O''Brien', 'Y', 'N'), "
             "('REG000000001', 'Регистратор', 'N', 'Y')"_s);
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
        for (const char16_t *name : {u"security_c",
                                     u"short_name",
                                     u"isactive",
                                     u"state_regi",
                                     u"qvt_dcc_bridge",
                                     u"issue_type",
                                     u"issue_category",
                                     u"regulation_num",
                                     u"issuer_code",
                                     u"registrator_code",
                                     u"sec_type_07",
                                     u"pif_name",
                                     u"isin_code",
                                     u"dcc_code",
                                     u"rts_code",
                                     u"exchange_code",
                                     u"face_value",
                                     u"face_currency",
                                     u"dc",
                                     u"security_type",
                                     u"serial_number",
                                     u"proprietary_security_code",
                                     u"security_classification_cfi",
                                     u"financial_instrument_type"})
            m_rows.AddField(QString::fromUtf16(name), TFieldType::String, 40);
        m_rows.AddField(u"state_reg_date"_s, TFieldType::DateTime);
        m_rows.Open();
    }
    QString field(const QString &name) const { return m_rows.FieldByName(name).AsString(); }
    int count(const QString &table) const
    {
        return value(u"select count(*) from "_s + table).toInt();
    }
    // One key event carries the whole text and replaces the selected content. Unlike setText it
    // goes through the widget's key handling, so validators and the textEdited signal work as they
    // do for a user.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text, Qt::NoModifier);
    }
    // Fills the first page and goes on to the card; the modal run's dialog is passed.
    static void firstPage(QDialog *dialog, const QString &newIssuer)
    {
        // The edits are found by object name. A renamed one gives a null pointer here and crashes
        // the run instead of failing an expectation.
        type(dialog->findChild<QLineEdit *>(u"edBgnRegCode"_s), u"REG000000001"_s);
        type(dialog->findChild<QLineEdit *>(u"edBgnStateRegNum"_s), u"1-01-00001-A"_s);
        type(dialog->findChild<QLineEdit *>(u"edNewIssuerName"_s), newIssuer);
        dialog->findChild<QPushButton *>(u"btnNext"_s)->click();
    }

    // The rows belong to the fixture and the editors are locals of the tests, so an editor is
    // destroyed before the data set it is bound to.
    TMemoryDataSet m_rows;
    test::ScopedScriptedMessages m_messages;
};

TEST_P(SecurityItem, CancelAfterTheFirstPageLeavesNoIssuer)
{
    m_rows.Append();
    TfrmDirectoryItemSecurity editor;
    // The fixed draw makes the codes predictable. It serves both series, and as number 5 is free
    // in each, the test expects SECR0005 and ISSR0005.
    editor.SetCodeDraw([] { return 5; });
    editor.SetDataSet(&m_rows);
    m_messages->SetDefaultAnswer(IDNO); // not saved
    bool cardShown = false;
    const test::TShotFolder shots;
    // The handler has to be registered before Execute, which blocks until the dialog closes.
    // Visibility is kept in a variable because after the reject the panel is hidden again.
    test::WhenModalShown([&](QDialog *dialog) {
        shots.SaveWithTitleBar(*dialog, u"security_first_page"_s);
        firstPage(dialog, u"ООО \"Новый\" и O'Neil"_s);
        cardShown = dialog->findChild<QWidget *>(u"pnlSecurity"_s)->isVisible();
        shots.SaveWithTitleBar(*dialog, u"security_card"_s);
        dialog->findChild<QPushButton *>(u"btnMore"_s)->click();
        shots.SaveWithTitleBar(*dialog, u"security_card_more"_s);
        dialog->reject();
    });
    EXPECT_FALSE(editor.Execute());
    EXPECT_TRUE(cardShown);
    // Rejecting the dialog leaves the drawn codes and defaults in the row, so they can still be
    // read here. Undoing them is left to the caller.
    EXPECT_EQ(field(u"security_c"_s), u"SECR0005"_s);
    EXPECT_EQ(field(u"issuer_code"_s), u"ISSR0005"_s);
    EXPECT_EQ(field(u"dc"_s), u"SLF"_s);
    EXPECT_EQ(field(u"isactive"_s) + field(u"qvt_dcc_bridge"_s), u"YN"_s);
    EXPECT_EQ(editor.AddedIssuers(), QStringList{u"ISSR0005"_s});
    EXPECT_EQ(count(u"issuers"_s), 1);
    // The own centre went in under the depositor's name, quotes and all.
    EXPECT_EQ(value(u"select person_code || '|' || name from distribution_centers "
                    "where distribution_center = 'SLF'"_s)
                  .toString(),
              u"DEP000000001|ООО \"Рога\" и O'Brien"_s);
    // The issuer is already in the database at this point, outside the in-memory rows, so dropping
    // the row would not remove it. CancelUpdates deletes the codes listed in AddedIssuers and
    // empties the list.
    editor.CancelUpdates(m_rows);
    EXPECT_EQ(count(u"issuers"_s), 0);
    EXPECT_TRUE(editor.AddedIssuers().isEmpty());
}

TEST_P(SecurityItem, AllIssuerCodesTakenLeaveTheIssuerEmpty)
{
    for (int block = 0; block < 10; ++block) {
        QStringList rows;
        for (int i = block * 1000; i < (block + 1) * 1000; ++i)
            rows.append(u"('ISSR%1', 'x')"_s.arg(i, 4, 10, QChar(u'0')));
        exec(u"insert into issuers (person_code, short_name) values "_s + rows.join(u", "_s));
    }
    m_rows.Append();
    TfrmDirectoryItemSecurity editor;
    editor.SetDataSet(&m_rows);
    m_messages->SetDefaultAnswer(IDNO);
    test::WhenModalShown([](QDialog *dialog) {
        firstPage(dialog, u"Новый эмитент"_s);
        dialog->reject();
    });
    editor.Execute();
    // The list also holds other messages of the run, such as the question on closing, so the test
    // looks for this text among them. It must match to the letter.
    EXPECT_TRUE(m_messages->Shown().contains(
        u"При добавление нового Эмитента произошла ошибка. Добавьте его в справочник вручную."_s))
        << m_messages->Shown().join(u" | "_s).toStdString();
    // Just the issuer series is used up. The security still gets its code, and a failed issuer
    // doesn't stop the card.
    EXPECT_EQ(field(u"issuer_code"_s), QString());
    EXPECT_FALSE(field(u"security_c"_s).isEmpty());
}

TEST_P(SecurityItem, TheNumberFollowsTheCentreAndTheCategoryTheType)
{
    m_rows.Append();
    m_rows.FieldByName(u"security_c"_s).SetValue(u"SEC1"_s);
    m_rows.FieldByName(u"issue_type"_s).SetValue(u"SHAR"_s);
    m_rows.FieldByName(u"issue_category"_s).SetValue(u"PRF"_s);
    // A posted row with a code stands for an existing security. The form is then tested without
    // being shown, since its edits exist as soon as it is constructed.
    m_rows.Post();
    TfrmDirectoryItemSecurity editor;
    editor.SetDataSet(&m_rows);
    auto *stateRegi = editor.findChild<QLineEdit *>(u"edStateRegi"_s);
    auto *category = editor.findChild<QLineEdit *>(u"edIssueCategory"_s);
    // The length is set when UpdateStateRegLength is called, so the call follows each change of
    // the centre: QVT allows 20 characters, RZQ and SLF allow 32.
    for (const auto &[dc, length] : {std::pair{u"QVT"_s, 20}, {u"RZQ"_s, 32}, {u"SLF"_s, 32}}) {
        m_rows.Edit();
        m_rows.FieldByName(u"dc"_s).SetValue(dc);
        m_rows.Post();
        editor.UpdateStateRegLength(editor.Frame());
        EXPECT_EQ(stateRegi->maxLength(), length) << dc.toStdString();
    }
    // With SHAR the category PRF survives and stays editable. With BOND the same call empties it
    // and locks the edit, so no share category is left on a bond.
    editor.edIssueTypeCodeChange();
    EXPECT_EQ(field(u"issue_category"_s), u"PRF"_s);
    EXPECT_FALSE(category->isReadOnly());
    m_rows.Edit();
    m_rows.FieldByName(u"issue_type"_s).SetValue(u"BOND"_s);
    m_rows.Post();
    editor.edIssueTypeCodeChange();
    EXPECT_EQ(field(u"issue_category"_s), QString());
    EXPECT_TRUE(category->isReadOnly());
}

// The last argument names the runs after their database, so a failure shows which one it came
// from.
INSTANTIATE_TEST_SUITE_P(Databases, SecurityItem,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
