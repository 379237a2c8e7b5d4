/*
 * Checks the lists of a person's phones and party codes, together with their edit dialogs. The
 * fixture keeps the rows in two memory datasets and writes the phone types and the coding scheme
 * to the test database, so rows and lookups come from different places. A test fills a dataset,
 * binds it to a list with SetDataSet, and compares the texts left in the shared syntax checker
 * with messages built from the same message table. Dialogs are driven by a callback that has to be
 * registered before the call that opens them, because that call returns only after the dialog
 * closes.
 */
#include <directories/lists/person_rows.h>

#include <foundation/data/field.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/widgets/data/dataset_model.h>
#include <ui/checks/check_kind.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/grid/filtered_grid.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The phones and party codes of a person over memory copies of phones and ol_codes, the
// association's phone types and coding schemes on the database.
class PersonRows : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip raised in the base SetUp ends only that function, so this one has to stop by
        // itself before it touches the database.
        if (IsSkipped())
            return;
        // The codes the checks can find: WORK and MOBL for phones, INNR for schemes. The tests use
        // ZZZZ and XXXX as unknown codes, so neither may be added here.
        exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, display_order, in_use) values "
             "('PHNE', 'WORK', 'WORK', 'Рабочий', 'Y', 1, 'Y'), "
             "('PHNE', 'MOBL', 'MOBL', 'Мобильный', 'Y', 2, 'Y'), "
             "('SCHM', 'INNR', 'INNR', 'ИНН в стране регистрации', 'Y', 1, 'Y')"_s);
        for (const char16_t *name : {u"phone_id", u"person_id"})
            m_phones.AddField(QString::fromUtf16(name), TFieldType::Integer);
        m_phones.AddField(u"person_type"_s, TFieldType::String, 2);
        m_phones.AddField(u"phone_type"_s, TFieldType::String, 4);
        m_phones.AddField(u"phone_num"_s, TFieldType::String, 30);
        m_phones.Open();
        // The order of the AddField calls is the order of values in AppendRecord: ol_codes_id,
        // person_id, person_type, id, scheme_name, issuer.
        for (const char16_t *name : {u"ol_codes_id", u"person_id"})
            m_codes.AddField(QString::fromUtf16(name), TFieldType::Integer);
        for (const char16_t *name : {u"person_type", u"id", u"scheme_name", u"issuer"})
            m_codes.AddField(QString::fromUtf16(name), TFieldType::String, 20);
        m_codes.Open();
    }
    void TearDown() override
    {
        // Frees the counters filled during the test while the base fixture is still up, so the
        // next test starts with its own.
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }
    // Runs the list's check between BeginCheck and EndCheck and returns the result texts in the
    // order found. They are copied before EndCheck closes the run.
    static QStringList check(TfrmCustomList &list)
    {
        SyntaxChecker().BeginCheck(nullptr);
        list.CheckData();
        QStringList texts;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            texts << SyntaxChecker().Results().GetItem(i).Text;
        SyntaxChecker().EndCheck();
        return texts;
    }
    // Builds the expected text from the check kind and its arguments, so the tests depend on which
    // check fires and not on its wording.
    static QString message(TCheckKind kind, const QStringList &args)
    {
        return FormatCheckMessage(ErrorMessages().Message(kind), args);
    }
    static void clear(TDataSet &rows)
    {
        while (!rows.IsEmpty())
            rows.Delete();
    }

    TMemoryDataSet m_phones;
    TMemoryDataSet m_codes;
    test::ScopedScriptedMessages m_messages;
};

TEST_P(PersonRows, PartyCodesHaveAnIssuerTypeOrASchemeNeverBoth)
{
    TfrmShareholderDtls list;
    list.PersonType = u"O2"_s;
    list.SetDataSet(&m_codes);
    const QString schemeCaption = u"Наименование схемы кодировки"_s;
    const QString issuerCaption = u"Организация, ведущая справочник/Тип идентификатора"_s;
    const struct
    {
        const char *name;
        QList<QVariantList> rows; // id, scheme, issuer
        QStringList errors;
    } cases[] = {
        {"an identifier and a known scheme", {{u"7707083893"_s, u"INNR"_s, QVariant()}}, {}},
        {"an identifier and an issuer type", {{u"7707083893"_s, QVariant(), u"TXID"_s}}, {}},
        {"both",
         {{u"7707083893"_s, u"INNR"_s, u"TXID"_s}},
         {message(TCheckKind::ckMustBeEmpty, {schemeCaption}),
          message(TCheckKind::ckMustBeEmpty, {issuerCaption})}},
        // The checks follow each row: a clean row before does not hide the second's fault.
        {"both in the second row",
         {{u"1"_s, QVariant(), u"BICS"_s}, {u"2"_s, u"INNR"_s, u"BICS"_s}},
         {message(TCheckKind::ckMustBeEmpty, {schemeCaption}),
          message(TCheckKind::ckMustBeEmpty, {issuerCaption})}},
        {"an unknown scheme", {{u"1"_s, u"XXXX"_s, QVariant()}},
         {message(TCheckKind::ckInDirectory, {u"XXXX"_s, schemeCaption})}},
        {"no identifier", {{QVariant(), QVariant(), u"TXID"_s}},
         {message(TCheckKind::ckRequired, {u"Идентификатор"_s})}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clear(m_codes);
        int key = 1;
        // Keys count from 1 within a case and the rows belong to person 9; a case gives just the
        // last three fields.
        for (const QVariantList &row : c.rows)
            m_codes.AppendRecord({key++, 9, u"O2"_s, row.at(0), row.at(1), row.at(2)});
        EXPECT_EQ(check(list), c.errors);
    }
}

TEST_P(PersonRows, PhonesNeedANumberAndShowTheirTypesName)
{
    TfrmPhones list;
    list.PersonType = u"DO"_s;
    list.SetDataSet(&m_phones);
    // No row has been added yet, so the check complains about the list as a whole and not about a
    // row.
    EXPECT_EQ(check(list), QStringList{u"Должен быть указан хотя бы один контактный телефон"_s});
    m_phones.AppendRecord({1, 9, u"DO"_s, u"MOBL"_s, u"+7 916 000-00-00"_s});
    m_phones.AppendRecord({2, 9, u"DO"_s, u"ZZZZ"_s, QVariant()});
    EXPECT_EQ(check(list),
              (QStringList{message(TCheckKind::ckRequired, {u"Номер телефона"_s}),
                           message(TCheckKind::ckInDirectory, {u"ZZZZ"_s, u"Тип телефона"_s})}));
    const TDataSetModel &model = *list.grid()->DataModel();
    // The column phone_type#1 shows the name found for the code: MOBL in row 0 gives its display
    // value, the unknown ZZZZ in row 1 gives an empty text.
    const int name = model.ColumnOfName(u"phone_type#1"_s);
    ASSERT_GE(name, 0);
    EXPECT_EQ(model.index(0, name).data().toString(), u"Мобильный"_s);
    EXPECT_EQ(model.index(1, name).data().toString(), QString());

    // A phone added through the list carries the list's person type and a key of its own.
    clear(m_phones);
    test::WhenModalShown([](QDialog *dialog) {
        auto &editor = static_cast<TfrmPhone &>(*dialog);
        editor.edPhoneNum()->setFocus();
        editor.edPhoneNum()->insert(u"123-45-67"_s);
        // The editor's signals are emitted by hand in the order typing gives them, first the edit,
        // then its end, before the dialog is accepted.
        Q_EMIT editor.edPhoneNum()->textEdited(editor.edPhoneNum()->text());
        Q_EMIT editor.edPhoneNum()->editingFinished();
        dialog->accept();
    });
    m_messages->SetDefaultAnswer(IDYES); // go on despite the type left empty
    list.bt_AddClick();
    ASSERT_EQ(m_phones.RecordCount(), 1);
    m_phones.First();
    EXPECT_EQ(m_phones.FieldByName(u"person_type"_s).AsString(), u"DO"_s);
    EXPECT_EQ(m_phones.FieldByName(u"phone_num"_s).AsString(), u"123-45-67"_s);
    EXPECT_FALSE(m_phones.FieldByName(u"phone_id"_s).IsNull());
}

TEST_P(PersonRows, Pictures)
{
    test::TShotFolder shots;
    m_phones.AppendRecord({1, 9, u"DO"_s, u"MOBL"_s, u"+7 916 000-00-00"_s});
    m_codes.AppendRecord({1, 9, u"O2"_s, u"7707083893"_s, u"INNR"_s, QVariant()});
    // The lists are resized to a set size before show, so the pictures have the same measures from
    // run to run.
    TfrmPhones phones;
    phones.SetDataSet(&m_phones);
    phones.resize(585, 152);
    phones.show();
    shots.Save(phones, u"phones"_s);
    TfrmShareholderDtls codes;
    codes.SetDataSet(&m_codes);
    codes.resize(585, 152);
    codes.show();
    shots.Save(codes, u"shareholder_dtls"_s);
    TfrmPhone phone;
    phone.SetDataSet(&m_phones);
    // The picture is taken while the dialog is open; reject then closes it and lets Execute
    // return.
    test::WhenModalShown([&shots](QDialog *dialog) {
        shots.SaveWithTitleBar(*dialog, u"phone"_s);
        dialog->reject();
    });
    phone.Execute();
    TfrmShareholderDtlsItem code;
    code.SetDataSet(&m_codes);
    test::WhenModalShown([&shots](QDialog *dialog) {
        shots.SaveWithTitleBar(*dialog, u"shareholder_dtls_item"_s);
        dialog->reject();
    });
    code.Execute();
    // The dialog object outlives Execute, so its field can still be read: it shows the scheme code
    // of the row bound above.
    EXPECT_EQ(code.edSchemeName()->text(), u"INNR"_s);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, PersonRows,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
