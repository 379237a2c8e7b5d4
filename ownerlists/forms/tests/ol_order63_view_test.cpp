/*
 * Drives the order 63 page end to end against a seeded database, on SQLite and on PostgreSQL. The
 * fixture inserts two corporate actions and one blank order, builds the page and calls its
 * handlers the way typing would. Each test then compares what the page shows, what its body row
 * holds, what is stored after a save, or what its check reports. A page needs its parameters
 * before it is opened, and a save has to be committed before the page is told so. The document
 * loader, the advice cache and the syntax checker outlive a page, so the fixture sets and puts
 * back the first two and each check is bracketed by its begin and end calls.
 */
#include <ownerlists/forms/ol_order63_view.h>
#include <ownerlists/lookups/corp_action_lookups.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <orders/order_body_table.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/date_edit.h>
#include <xml/document_loader.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/templates/order_loader.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>

#include <QGroupBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Corporate action 7 "KD-7" (a meeting, MEET) of issuer ISS-1 on bond BOND1, record date
// 01.05.2024, the depositor's account "ML0000000001" holding it; corporate action 8 "KD-8" (a
// dividend, DVCA) on share SHR1. The depositor DEP000000001 has two accounts of type "L".
class Order63Page : public test::DocStoreTest
{
protected:
    // The shipped catalog writes and loads order 63 through its template and statement.
    Order63Page() { m_catalog = test::TestCatalog::AsShipped; }

    // Nothing is seeded or swapped when the base class leaves m_ready false, and TearDown relies
    // on the same flag to know whether there is a loader to put back.
    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        // The cache is not part of the database, while ids such as 7 and 800 come back in every
        // test. It is emptied here and in TearDown so that no entry answers for another test's
        // rows.
        ClearLastAdviceCache();
        Exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "in_use) values ('EVNT', 'MEET', 'MEET', 'Собрание акционеров', 'Y'), "
             "('EVNT', 'DVCA', 'DVCA', 'Выплата дивидендов', 'Y')"_s);
        Exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference, corp_action_code, "
             "fixing_dat, issuer_cod, issuer_nam) values (7, 700, 'KD-7', 'MEET', "
             "'2024-05-01 00:00:00', 'ISS-1', 'АО \"Эмитент\"'), (8, 710, 'KD-8', 'DVCA', "
             "'2024-06-01 00:00:00', 'ISS-2', 'ПАО Второй')"_s);
        // The advice joins an action to its securities: KD-7 is action 7, its advice is document
        // 800, and the row of 800 in ol_advice_secur names BOND1. KD-8 leads through 810 to SHR1
        // in the same way.
        Exec(u"insert into ol_advice (doc_id, corp_action_id, report_id) values (800, 7, 1), "
             "(810, 8, 1)"_s);
        Exec(u"insert into ol_advice_secur (ol_secur_id, doc_id, security_c) values "
             "(1, 800, 'BOND1'), (2, 810, 'SHR1')"_s);
        // OTHER1 is in the directory but in no advice, so it is a known security that still does
        // not belong to either action. The lookup and check tests both need such a code.
        Exec(u"insert into securities (security_c, short_name, issue_type) values "
             "('BOND1', 'Облигация 1', 'BOND'), ('SHR1', 'Акция 1', 'SHAR'), "
             "('OTHER1', 'Чужая', 'BOND')"_s);
        Exec(u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, "
             "security_c, rest_type, depo_acc_c, rest) values "
             "(1, 7, 'BOND1', '1', 'ML0000000001', 50), (2, 8, 'SHR1', '1', 'ML0000000002', 10)"_s);
        // Only the key is set. The page therefore opens on an empty body, and whatever a test
        // later finds there came from the page.
        Exec(u"insert into order63 (doc_id) values (630)"_s);
        // The call returns the loader it replaces, which is kept for TearDown.
        m_previousLoader = SetDocumentLoader(&LoadXMLDocument);
    }

    // The page goes first, while its database is still there. The loader is put back only if SetUp
    // got as far as replacing it; otherwise m_previousLoader is still empty and would overwrite
    // the real one.
    void TearDown() override
    {
        m_page.reset();
        if (m_ready)
            SetDocumentLoader(std::move(m_previousLoader));
        ClearLastAdviceCache();
        DocStoreTest::TearDown();
    }

    // Parameters are handed over before Open. A page left from an earlier call is destroyed only
    // after the new one has been constructed, because the assignment to m_page comes last; a test
    // that wants it gone before reopening resets m_page itself.
    TfrmOrder63View &openPage(int docId)
    {
        auto params = std::make_unique<TParamStore>();
        params->SetInt(u"DocID"_s, docId);
        params->SetStr(u"Initiator"_s, u"DEP000000001"_s);
        m_page = std::make_unique<TfrmOrder63View>(&m_host);
        m_page->SetOwnParams(std::move(params));
        m_page->Open(docId);
        TfrmBaseOrderView::ShowOrderView(*m_page);
        return *m_page;
    }

    // Calls the change handler directly after setting the text, so the fill does not depend on
    // focus moving or on the edit emitting a signal.
    void enterReference(const QString &reference)
    {
        m_page->edReferenceKD()->setText(reference);
        m_page->edReferenceKDCodeChange();
    }

    // The order as the user fills it: the reference of corporate action 7 and a basis.
    void fillFromReference()
    {
        enterReference(u"KD-7"_s);
        // The basis is not part of a corporate action, so it has to be set by hand, straight in
        // the body row.
        row().FieldByName(u"base_on"_s).SetValue(u"Решение собрания"_s);
    }

    // SaveCommitted comes after the commit because only then are the rows final. If Save throws,
    // neither the commit nor SaveCommitted is reached.
    void save()
    {
        TTransactionScope transaction;
        m_page->Save();
        transaction.Commit();
        m_page->SaveCommitted();
    }

    // The header rows the document manager gives order 630: the workstation's depositor to the
    // depository, on the descriptor of order type "63".
    void addOrderRows()
    {
        Exec(u"insert into documents (doc_id, doc_date, doc_type, doc_status, keep_status, "
             "doc_num, doc_read) values (630, '2024-05-20 00:00:00', 'ORDER', 'EDIT', 'WORK', "
             "'63-1', 'N')"_s);
        // The descriptor id is bound from Descriptor("63"), and the XML test later expects the
        // loaded copy to carry the same order_desc_id.
        Exec(u"insert into orders (doc_id, order_desc_id, deposit_c, contrag_c, contr_d_id, "
             "createdate) values (630, :od, 'DEP000000001', 'QVT000000000', '63-1', "
             "'2024-05-20 00:00:00')"_s,
             {{u"od"_s, Descriptor(u"63"_s)}});
    }

    // The texts of the page's corporate-action fields, "name=text" each, in name order.
    QStringList shownTexts() const
    {
        // Unnamed line edits are skipped since they could not be told apart in the result. Sorting
        // makes the list independent of the order in which the widgets were created; it goes by
        // character code, so "EDBASEON" precedes "edDepoAcc" and "edSECURITY_C" precedes
        // "edSecurityName".
        QStringList texts;
        const auto *group = m_page->findChild<QGroupBox *>(u"gbCorpAction"_s);
        for (const QLineEdit *edit : group->findChildren<QLineEdit *>()) {
            if (!edit->objectName().isEmpty())
                texts << edit->objectName() + u'=' + edit->text();
        }
        texts.sort();
        return texts;
    }

    // The document's order63 row: its text columns and the record date ("yyyy-MM-dd"),
    // joined by "/".
    QString storedBody(int docId) const
    {
        // In SQL a null operand makes the whole concatenation null, so the text part is empty
        // unless all seven columns are filled. The date is read by a query of its own and
        // formatted here, because the two databases need not turn a timestamp into the same text.
        const QVariantMap doc = {{u"d"_s, docId}};
        return Value(u"select reference || '/' || security_code || '/' || depo_acc_code || '/' "
                     "|| corp_type_code || '/' || base_on || '/' || issuer_code || '/' || "
                     "issuer_name from order63 where doc_id = :d"_s,
                     doc)
                   .toString() +
               u'/' +
               Value(u"select fixing_date from order63 where doc_id = :d"_s, doc)
                   .toDate()
                   .toString(Qt::ISODate);
    }

    // Writes the document as XML and loads the file into a new document; 0 after a failure.
    int readBackFromXml(int docId)
    {
        // An exception becomes a recorded failure and the result 0, which lets the caller stop
        // with its own assertion instead of losing the message.
        const QString file = m_dir.filePath(u"order63.xml"_s);
        try {
            DocToXMLFile(docId, file, false);
            return LoadDocumentFromXML(file, false);
        } catch (const Exception &e) {
            ADD_FAILURE() << "XML: " << e.Message().toStdString();
        }
        return 0;
    }

    // The findings of the page's check, "level text" each.
    QStringList checkTexts()
    {
        // The checker is shared, so the findings are copied into strings before EndCheck. The
        // level is put in front of the text, which is why the expected texts of the tests begin
        // with "2 ".
        SyntaxChecker().BeginCheck(nullptr);
        m_page->SyntaxCheck(m_page->DocID());
        QStringList texts;
        const TListError &results = SyntaxChecker().Results();
        for (int i = 0; i < results.Count(); ++i)
            texts << QString::number(results.GetItem(i).Level) + u' ' + results.GetItem(i).Text;
        SyntaxChecker().EndCheck();
        return texts;
    }

    // The page's body row.
    TDataSet &row() const { return *m_page->findChild<TOrderBodyTable *>(); }
    // Gives the display text, so a cleared field compares equal to an empty string.
    QString field(const QString &name) const { return row().FieldByName(name).Text(); }

    // Declared before m_page so that it is destroyed after it. The host is the page's parent, and
    // a parent destroyed first would delete a page that the unique_ptr still owns.
    QWidget m_host;
    std::unique_ptr<TfrmOrder63View> m_page;
    test::TShotFolder m_shots;
    TDocumentLoader m_previousLoader;
};

INSTANTIATE_TEST_SUITE_P(Databases, Order63Page,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// A reference fills type, date, security, account and issuer from its corporate action, and
// the securities lookup offers only the action's; an unknown one clears them. Saved, the row
// holds what was shown.
TEST_P(Order63Page, TheReferenceFillsTheOrderFromItsCorporateAction)
{
    TfrmOrder63View &page = openPage(630);
    EXPECT_EQ(page.Caption(), u"Распоряжение"_s);
    fillFromReference();
    EXPECT_EQ(field(u"corp_type_code"_s), u"MEET"_s);
    EXPECT_EQ(field(u"security_code"_s), u"BOND1"_s);
    EXPECT_EQ(field(u"depo_acc_code"_s), u"ML0000000001"_s);
    EXPECT_EQ(field(u"issuer_code"_s), u"ISS-1"_s);
    EXPECT_EQ(field(u"issuer_name"_s), u"АО \"Эмитент\""_s);
    EXPECT_EQ(row().FieldByName(u"fixing_date"_s).Value().toDate(), QDate(2024, 5, 1));
    // The enter handler is what narrows the lookup, so it has to run before the names are updated.
    // With BOND1 as the sole argument, OTHER1 is not found although the securities table has it.
    page.edSECURITY_CEnter();
    EXPECT_EQ(page.edSECURITY_C()->GetSQLArgs().values(), QVariantList{u"BOND1"_s});
    page.edSECURITY_C()->setText(u"OTHER1"_s);
    page.edSECURITY_C()->UpdateName();
    EXPECT_FALSE(page.edSECURITY_C()->Found()) << "not a security of the action";
    page.edSECURITY_C()->setText(u"BOND1"_s);
    page.edSECURITY_C()->UpdateName();
    EXPECT_TRUE(page.edSECURITY_C()->Found());
    // The account lookup is narrowed on entry too, here by the depositor that openPage passed as
    // "Initiator".
    page.edDepoAccEnter();
    EXPECT_EQ(page.edDepoAcc()->GetSQLArgs().value(u"person_code"_s).toString(),
              u"DEP000000001"_s);
    page.resize(760, 420);
    m_shots.Save(page, u"order63_view"_s);
    save();
    EXPECT_EQ(Value(u"select reference || '/' || security_code || '/' || depo_acc_code || '/' || "
                    "corp_type_code || '/' || base_on from order63 where doc_id = 630"_s)
                  .toString(),
              u"KD-7/BOND1/ML0000000001/MEET/Решение собрания"_s);

    // No action has this reference, so the six fields derived from one go blank. The basis is not
    // among them.
    enterReference(u"NOPE"_s);
    for (const QString &name : {u"corp_type_code"_s, u"fixing_date"_s, u"security_code"_s,
                                u"depo_acc_code"_s, u"issuer_code"_s, u"issuer_name"_s})
        EXPECT_EQ(field(name), QString()) << name.toStdString();
}

// Filled from its reference and saved, the order shows the same when reopened; written as XML
// and loaded back, the new document holds and shows the same.
TEST_P(Order63Page, IsSavedReopenedAndReadBackFromItsXml)
{
    // The page alone opens without these rows, as the other tests show; they give the order the
    // header that the comparison of order_desc_id reads.
    addOrderRows();
    openPage(630);
    fillFromReference();
    // The names of the type and of the security are not columns of the stored body: "Собрание
    // акционеров" is the dictionary's text for MEET and "Облигация 1" the short name of BOND1.
    // Their reappearance on reopening shows that they are looked up again.
    const QStringList shown = {u"EDBASEON=Решение собрания"_s,
                               u"edDepoAcc=ML0000000001"_s,
                               u"edFIX_DATE=01.05.2024"_s,
                               u"edISSUER_COD=ISS-1"_s,
                               u"edISSUER_NAM=АО \"Эмитент\""_s,
                               u"edReferenceKD=KD-7"_s,
                               u"edReferenceName=Собрание акционеров"_s,
                               u"edSECURITY_C=BOND1"_s,
                               u"edSecurityName=Облигация 1"_s,
                               u"edTypeKD=MEET"_s,
                               u"edTypeKDCaption=Собрание акционеров"_s};
    EXPECT_EQ(shownTexts(), shown);
    save();
    const QString body =
        u"KD-7/BOND1/ML0000000001/MEET/Решение собрания/ISS-1/АО \"Эмитент\"/2024-05-01"_s;
    EXPECT_EQ(storedBody(630), body);

    // The first page is dropped before the second opens, so the texts can only come from the
    // stored row. Opening must not count as a change either.
    m_page.reset();
    openPage(630);
    EXPECT_EQ(shownTexts(), shown);
    EXPECT_FALSE(m_page->IsModified());

    const int loaded = readBackFromXml(630);
    ASSERT_GT(loaded, 0);
    // Loading has to create a second order and leave 630 alone; an equal id would make the
    // comparisons below compare the row with itself.
    EXPECT_NE(loaded, 630);
    EXPECT_EQ(Value(u"select order_desc_id from orders where doc_id = :d"_s, {{u"d"_s, loaded}}),
              Value(u"select order_desc_id from orders where doc_id = 630"_s));
    EXPECT_EQ(storedBody(loaded), body);
    m_page.reset();
    openPage(loaded);
    EXPECT_EQ(shownTexts(), shown);
}

// The check against the corporate action, one finding per difference; a share's action takes
// no security, even its own.
TEST_P(Order63Page, TheCheckComparesTheOrderWithItsCorporateAction)
{
    const QString noAction = u"2 В ПО \"Тивер\" не зарегистрировано корпоративное действие, "
                             "указанное в поле \"Референс КД ЖВТ\""_s;
    const QString share = u"2 Поле не допустимо к заполнению для корпоративных действий по "
                          "акциям."_s;
    // The change is applied to the body row after the reference has filled it. The expected
    // findings are compared in order, and each begins with its level.
    struct Case
    {
        const char *name;
        QString reference;
        std::function<void(TDataSet &)> change;
        QStringList expected;
    };
    // With "X%s" the percent sign must come through as data, and the two blanks after it surround
    // the name of a type the dictionary does not have. BOND1 under KD-8 breaks two rules, not
    // being the action's security and being filled in for a share, so it gives two findings, while
    // SHR1 gives just the second.
    const std::vector<Case> cases = {
        {"as filled", u"KD-7"_s, [](TDataSet &) {}, {}},
        // Typed over, the reference takes the action's fields with it.
        {"an unknown reference", u"KD-7"_s,
         [](TDataSet &row) { row.FieldByName(u"reference"_s).SetValue(u"NOPE"_s); },
         {u"2 Обязательное поле \"Номер счета депо\" должно быть заполнено"_s,
          u"2 Обязательное поле \"Тип корпоративного действия\" должно быть заполнено"_s,
          u"2 Обязательное поле \"Дата фиксации списка\" должно быть заполнено"_s, noAction}},
        {"another record date", u"KD-7"_s,
         [](TDataSet &row) {
             // Midnight of the day after the action's 01.05.2024; a null QTime next to a valid
             // date means the start of the day.
             row.FieldByName(u"fixing_date"_s).SetValue(QDateTime(QDate(2024, 5, 2), QTime()));
         },
         {u"2 Дата фиксации 02.05.2024 не соответствует указанному референсу корпоративного "
          "действия"_s}},
        {"another type", u"KD-7"_s,
         [](TDataSet &row) { row.FieldByName(u"corp_type_code"_s).SetValue(u"DVCA"_s); },
         {u"2 Тип корпор. действия DVCA Выплата дивидендов не соответствует указанному "
          "референсу корпоративного действия"_s}},
        {"an unknown type, % in the data", u"KD-7"_s,
         [](TDataSet &row) { row.FieldByName(u"corp_type_code"_s).SetValue(u"X%s"_s); },
         {u"2 Тип корпор. действия X%s  не соответствует указанному референсу корпоративного "
          "действия"_s}},
        {"another security", u"KD-7"_s,
         [](TDataSet &row) { row.FieldByName(u"security_code"_s).SetValue(u"OTHER1"_s); },
         {u"2 Депозитарный код ценной бумаги OTHER1 не соотвествует указанному референсу "
          "корпоративного действия"_s}},
        {"a share's own security", u"KD-8"_s,
         [](TDataSet &row) { row.FieldByName(u"security_code"_s).SetValue(u"SHR1"_s); }, {share}},
        {"a foreign security of a share", u"KD-8"_s,
         [](TDataSet &row) { row.FieldByName(u"security_code"_s).SetValue(u"BOND1"_s); },
         {u"2 Депозитарный код ценной бумаги BOND1 не соотвествует указанному референсу "
          "корпоративного действия"_s,
          share}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No case saves, so the stored order stays blank and each page starts from the same state.
        openPage(630);
        enterReference(c.reference);
        // This has to follow enterReference, which would otherwise overwrite the changed field
        // with the action's value.
        c.change(row());
        QStringList found = checkTexts();
        // The edit's own directory finding of an unknown type is not the page's.
        found.removeIf([](const QString &text) { return text.contains(u"справочник"_s); });
        EXPECT_EQ(found, c.expected);
    }
}

// Required fields, the account's exact length and the type's directory are checked.
TEST_P(Order63Page, RequiredFieldsAndTheAccountLength)
{
    openPage(630);
    // A blank order yields exactly four findings, one for each caption below. The count also shows
    // that a missing security or basis is not reported.
    QStringList found = checkTexts();
    EXPECT_EQ(found.size(), 4) << found.join(u'\n').toStdString();
    for (const QString &caption : {u"Номер счета депо"_s, u"Референс КД ЖВТ"_s,
                                   u"Тип корпоративного действия"_s, u"Дата фиксации списка"_s})
        EXPECT_TRUE(found.join(u'\n').contains(caption)) << caption.toStdString();
    // The reference settles all four, then the account is cut from the twelve characters of
    // "ML0000000001" to the four of "ML01", leaving one finding. The assertion on the size
    // protects the call to first() below.
    enterReference(u"KD-7"_s);
    row().FieldByName(u"depo_acc_code"_s).SetValue(u"ML01"_s);
    found = checkTexts();
    ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.first().contains(u"Номер счета депо"_s));
}

} // namespace
} // namespace tarn
