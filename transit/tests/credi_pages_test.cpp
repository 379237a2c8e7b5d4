// The settlement REPO pages: the application's credit letter made on its document, the deal
// viewed read-only with the documents linked to it.

#include <transit/credi_deal_doc_page.h>
#include <transit/credi_deal_page.h>
#include <transit/credi_letter_page.h>
#include <transit/tranzit_pages.h>

#include <orders/edit_order.h>
#include <orders/order_view_list.h>
#include <transit/tests/tranzit_page_test.h>

#include <documents/manager/doc_manager.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>

#include <QCoreApplication>
#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Prints by marking the document received, as the document manager's print does, and remembers
// what it was asked.
class TPrintingDocManager final : public IDocManager
{
public:
    bool OpenDocument(int) override { return false; }
    bool DeleteDocument(int, bool) override { return false; }
    bool PrintDocument(int docId, bool preview, bool) override
    {
        // Document 12 is noted as "12" when printed and as "12 preview" when previewed, so a test
        // can tell the two requests apart by text.
        Printed << u"%1%2"_s.arg(docId).arg(preview ? u" preview"_s : QString());
        // The status is stored before the call returns, so a page that reads its list again after
        // printing finds the new one.
        ExecSQLFmt(u"update documents set doc_status = :s where doc_id = :d"_s,
                   {{u"s"_s, DocStatusToStr(TDocStatus::dsReceived)}, {u"d"_s, docId}});
        return true;
    }
    QString GetLastError() const override { return {}; }
    bool IsEditorOpen() const override { return true; }
    void ShowCurrentDocPreview(QWidget &) override {}

    // Requests in the order they came; a test compares the whole list or looks at the last entry.
    QStringList Printed;
};

} // namespace

class CrediPagesTest : public test::TranzitPageTest
{
protected:
    // Set in the constructor because GoogleTest runs it before SetUp, so the catalog is already
    // chosen when the base class prepares the test.
    CrediPagesTest() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        TranzitPageTest::SetUp();
        if (!m_ready)
            return;
        // Both parties have an account, but only the first one's has a section. The application
        // test types exactly that account and section, so changing these codes means changing the
        // typed ones too.
        Exec(u"insert into persons (person_code, short_name, is_deponent) values "
             "('DEP000000001', 'Мы', 'Y'), ('DEP000000002', 'Соседи', 'Y')"_s);
        Exec(u"insert into accounts (person_code, account_type, account_code) values "
             "('DEP000000001', 'S', 'MS1234567891'), ('DEP000000002', 'S', 'MS0000000044')"_s);
        Exec(u"insert into sections (person_code, account_code, section_code) values "
             "('DEP000000001', 'MS1234567891', '10000000000000001')"_s);
        Exec(u"insert into securities (security_c, short_name, isactive, dc) values "
             "('RU0001', 'Акция первая', 'Y', 'QVT')"_s);
    }

    // A transit document of the descriptor from us to the depository.
    int AddTranzit(int descriptor, TDocStatus status = TDocStatus::dsEdit)
    {
        // Creates the document and its current version but no rc_credi_letter row. The application
        // tests depend on this: whatever that table holds later was written by the page.
        const int docId = AddDoc(TDocType::dtTranzit, status, TDocKeepStatus::dksWork, u"T-1"_s);
        Exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
             "recipient_code, contragent_code) values (:d, :od, 'Y', 'DEP000000001', "
             "'QVT000000000', 'QVT000000000')"_s,
             {{u"d"_s, docId}, {u"od"_s, descriptor}});
        return docId;
    }
    static std::unique_ptr<TfrmEditOrder> Edit(int docId)
    {
        // Shows page 0 only; a test that works with a later page calls ShowPage for it first.
        auto editor = std::make_unique<TfrmEditOrder>(test::ProgramOrderPages());
        editor->OpenDocument(docId);
        editor->ShowPage(0);
        return editor;
    }
    // The index is the page's position in the editor's list of views, the same number that
    // ShowPage takes. A view of another class makes the cast null and trips the assertion.
    template <class TPage> static TPage &PageAt(const TfrmEditOrder &editor, int index)
    {
        auto *page = qobject_cast<TPage *>(editor.Views()->GetView(index));
        Q_ASSERT(page);
        return *page;
    }
    static void Shoot(QWidget &widget, const QString &name, QSize size = {960, 640})
    {
        widget.resize(size);
        widget.show();
        // Lets the pending show, resize and paint events run, so that the picture is taken of a
        // widget already laid out at the new size.
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(widget, name)));
    }
};

// Opens an editable application without a stored letter, checks what the page fills in by itself
// and what its checks still miss, then types the rest and saves. The editor lives in an inner
// block, so the stored rows are read after it is gone.
TEST_P(CrediPagesTest, ANewApplicationTakesItsReferenceSenderAndKind)
{
    const int docId = AddTranzit(311);
    // The tail is the last three digits of the document id, padded with zeros: id 7 gives "007"
    // and id 1234 gives "234", because rightJustified leaves a longer number whole and right(3)
    // then cuts it.
    const QString reference =
        u"DEP0000"_s + u"010324"_s + QString::number(docId).rightJustified(3, u'0').right(3);
    {
        const auto editor = Edit(docId);
        editor->ShowPage(1);
        auto &page = PageAt<TFrameCrediLetter>(*editor, 1);
        EXPECT_EQ(page.Caption(), u"Заявка на сделку расчетного РЕПО"_s);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edtReference"_s)->text(), reference);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edtDebtorCode"_s)->text(), u"DEP000000001"_s);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edtDebtorName"_s)->text(), u"Мы"_s);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edtType"_s)->text(), u"5"_s);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edtTypeName"_s)->text(),
                  u"индивидуальные заявки Покупателей"_s);
        EXPECT_TRUE(Control<QLineEdit>(*editor, u"edtReference"_s)->isReadOnly());
        EXPECT_TRUE(Control<QLineEdit>(*editor, u"edtDebtorCode"_s)->isReadOnly());
        // Nothing chosen yet: the three lookups report what the checks require.
        const QStringList checks = CheckTexts(page);
        for (const char16_t *message :
             {u"Значение поля \"Код ценной бумаги\" не найдено в справочнике!",
              u"Значение поля \"Счет депо\" не найдено в справочнике!",
              u"Значение поля \"Раздел счета депо\" не найдено в справочнике!"})
            EXPECT_TRUE(checks.join(u'\n').contains(QString::fromUtf16(message)))
                << checks.join(u'\n').toStdString();
        // The kind was filled in with "5" when the page opened, so its check must not be among the
        // failures.
        EXPECT_FALSE(checks.join(u'\n').contains(u"Вид заявки\" содержит"_s));
        // The account follows the recipient, the section the account.
        Type(*Control<QLineEdit>(*editor, u"edtSecurityCode"_s), u"RU0001"_s);
        // The Enter handlers are called by hand, each just before its field is typed in. The order
        // matters: the sections offered depend on the account, so the account has to be there
        // before edtSectionsEnter runs.
        page.edtAccountEnter();
        Type(*Control<QLineEdit>(*editor, u"edtAccount"_s), u"MS1234567891"_s);
        page.edtSectionsEnter();
        Type(*Control<QLineEdit>(*editor, u"edtSections"_s), u"10000000000000001"_s);
        Type(*Control<QLineEdit>(*editor, u"edtQuantity"_s), u"1500"_s);
        Shoot(*editor, u"credi_letter"_s);
        // A check left failing would hold the save on its question.
        ASSERT_EQ(CheckTexts(page), QStringList());
        ASSERT_TRUE(editor->Save(true));
    }
    // No condition is needed, as this test saves a single letter.
    EXPECT_EQ(Value(u"select account_code || '|' || section_code || '|' || security_c from "
                    "rc_credi_letter"_s),
              u"MS1234567891|10000000000000001|RU0001"_s);
    // The letter is keyed by the version's tranzit_doc_id and not by the document id, so the
    // document is reached through tranzit_docs.
    EXPECT_EQ(Value(u"select l.reference || '|' || l.debtor_code || '|' || l.type from "
                    "rc_credi_letter l inner join tranzit_docs td on td.tranzit_doc_id = "
                    "l.tranzit_doc_id where td.doc_id = :d"_s,
                    {{u"d"_s, docId}}),
              QVariant(reference + u"|DEP000000001|5"_s));
}

// The same descriptor as above, but already sent. The blank reference shows that the page does not
// offer its defaults, and the zero count shows that merely opening it stores no row.
TEST_P(CrediPagesTest, AReadOnlyApplicationIsNeverFilled)
{
    const int docId = AddTranzit(311, TDocStatus::dsSent);
    const auto editor = Edit(docId);
    editor->ShowPage(1);
    EXPECT_EQ(Control<QLineEdit>(*editor, u"edtReference"_s)->text(), QString());
    EXPECT_EQ(Value(u"select count(*) from rc_credi_letter"_s).toInt(), 0);
}

// Links a letter and an order to a deal and hangs six reports on the order, then checks what the
// documents page lists and what its print and open buttons ask of the document manager. The
// reports have no link to the deal itself; they can be found only through the order.
TEST_P(CrediPagesTest, ADealIsViewedWithItsLinkedDocuments)
{
    const int deal = AddDoc(TDocType::dtCrdDeal, TDocStatus::dsReceived, TDocKeepStatus::dksWork,
                            u"D-1"_s);
    Exec(u"insert into rc_status (code, name) values ('EXEC', 'Исполнена')"_s);
    Exec(u"insert into rc_credi_deal (doc_id, order_desc_id, reference, cl_doc_num, cl_doc_date, "
         "status_code, debi_sec_code, debi_sec_qty, credi_sec_code, credi_sec_qty, debtor_code, "
         "deb_account_code, deb_section_code, creditor_code, cred_account_code, "
         "cred_section_code) values (:d, 46006, 'DEP0000010324123', 'Z-7', "
         "'2024-03-01 00:00:00', 'EXEC', 'SEC1', 1000, 'SEC2', 20, 'DEP000000001', 'A-1', "
         "'S-1', 'DEP000000002', 'A-2', 'S-2')"_s,
         {{u"d"_s, deal}});
    const int letter = AddTranzit(311, TDocStatus::dsSent);
    const int order = AddDoc(TDocType::dtOrder, TDocStatus::dsSent, TDocKeepStatus::dksWork,
                             u"O-1"_s);
    Exec(u"insert into orders (doc_id, order_desc_id) values (:d, :od)"_s,
         {{u"d"_s, order}, {u"od"_s, Descriptor(u"16/2"_s)}});
    // The deal is on the first side of the relation and the linked document on the second.
    for (const int linked : {letter, order})
        Exec(u"insert into doc_doc (doc1_id, doc2_id, relation_type) values (:a, :b, "
             "'CRDL_DOC')"_s,
             {{u"a"_s, deal}, {u"b"_s, linked}});
    // Report types in byte order: "4" and "9Z" close the two ranges, "9a" and "A" lie after.
    for (const char16_t *type : {u"16", u"4", u"4A", u"9Z", u"9a", u"A"}) {
        // The report type also serves as the document number, so a listed report reads "4:4" or
        // "9Z:9Z" below.
        const int report = AddDoc(TDocType::dtReport, TDocStatus::dsReceived,
                                  TDocKeepStatus::dksWork, QString::fromUtf16(type));
        Exec(u"insert into reports (doc_id, order_doc_id, order_t_id, order_t_n, out_form) "
             "values (:r, :o, :t, :n, 'F1')"_s,
             {{u"r"_s, report},
              {u"o"_s, order},
              {u"t"_s, QString::fromUtf16(type)},
              {u"n"_s, QString(u"Отчет "_s + QString::fromUtf16(type))}});
    }

    auto manager = std::make_unique<TPrintingDocManager>();
    // Ownership passes to SetDocManager on the next line. This plain pointer stays usable until
    // the previous manager is put back at the end of the test, and is not used after that.
    TPrintingDocManager *printing = manager.get();
    auto previous = SetDocManager(std::move(manager));
    {
        const auto editor = Edit(deal);
        auto &terms = PageAt<TFrameCrediDeal>(*editor, 0);
        EXPECT_EQ(terms.Caption(), u"Реквизиты по сделке"_s);
        EXPECT_EQ(editor->Params().GetStr(u"Reference"_s), u"DEP0000010324123"_s);
        // A missing control is reported as a failure and replaced by an empty line edit owned by
        // the page, so the expectations after it still run instead of reading through a null
        // pointer.
        const auto edit = [&terms](const QString &name) {
            auto *control = terms.findChild<QLineEdit *>(name);
            EXPECT_NE(control, nullptr) << name.toStdString();
            return control ? control : new QLineEdit(&terms);
        };
        EXPECT_TRUE(edit(u"edReference"_s)->isReadOnly());
        EXPECT_TRUE(edit(u"edDebtorAccount"_s)->isReadOnly());
        EXPECT_EQ(edit(u"edDebtorAccount"_s)->text(), u"A-1"_s);
        EXPECT_EQ(edit(u"edStatusName"_s)->text(), u"Исполнена"_s);
        Shoot(*editor, u"credi_deal"_s, {960, 720});

        editor->ShowPage(1);
        auto &docs = PageAt<TFrameCrediDealDoc>(*editor, 1);
        EXPECT_EQ(docs.Caption(), u"Документы по сделке"_s);
        QStringList listed;
        TQVTQuery &rows = docs.qCrediDealDocs();
        for (rows.First(); !rows.Eof(); rows.Next())
            listed << rows.GetStr(u"order_code"_s) + u':' + rows.GetStr(u"doc_num"_s);
        // Sorted so that the order of the query does not matter. The comparison goes by character
        // code: "16/2:O-1" comes before "16:16" because the slash is lower than the colon.
        listed.sort();
        // Of the six reports "16", "4" and "9Z" are listed. "4A" sorts after "4" and falls between
        // the two ranges, while "9a" and "A" lie past the second one.
        EXPECT_EQ(listed, (QStringList{u"16/2:O-1"_s, u"16:16"_s, u"2200:T-1"_s, u"4:4"_s,
                                       u"9Z:9Z"_s}));
        Shoot(*editor, u"credi_deal_doc"_s);

        // Printing keeps the printed row selected after the list is read again.
        ASSERT_TRUE(rows.Locate(u"doc_num"_s, u"O-1"_s));
        docs.btnPrintDocClick();
        // One entry without the preview mark: the button asked for exactly one print, and a real
        // one.
        EXPECT_EQ(printing->Printed, QStringList{QString::number(order)});
        EXPECT_EQ(rows.GetStr(u"doc_num"_s), u"O-1"_s);
        // The list shows the status in words, so the expected text is looked up in the doc_status
        // dictionary by the code that the manager stored.
        EXPECT_EQ(rows.GetStr(u"doc_status"_s),
                  Value(u"select description from doc_status where doc_status = :s"_s,
                        {{u"s"_s, DocStatusToStr(TDocStatus::dsReceived)}})
                      .toString());
        // A report opens in preview and leaves the editor open.
        ASSERT_TRUE(rows.Locate(u"doc_num"_s, u"9Z"_s));
        docs.btnOpenClick();
        // The open button sends a report to PrintDocument as a preview, and the expectation after
        // this one shows that no document was left waiting to be opened.
        EXPECT_EQ(printing->Printed.last(),
                  QString(QString::number(rows.GetInt(u"doc_id"_s)) + u" preview"_s));
        EXPECT_FALSE(AfterItOpenDoc().IsPending());
    }
    // Put back after the block above has destroyed the editor, so its pages work with the test's
    // manager for as long as they exist.
    SetDocManager(std::move(previous));
    // The deal's row is still there, and still single, after being viewed.
    EXPECT_EQ(Value(u"select count(*) from rc_credi_deal where reference = 'DEP0000010324123'"_s)
                  .toInt(),
              1);
}

// Every test of the suite runs twice, once on each kind of database, so the SQL written in the
// tests has to be valid in both.
INSTANTIATE_TEST_SUITE_P(BothKinds, CrediPagesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
