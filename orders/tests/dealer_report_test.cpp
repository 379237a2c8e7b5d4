// The dealer's report of redemption payments ("rd_RedemptRep") as a user keeps it, on both
// databases: payments and owners added, edited and deleted through the page's buttons and the
// two dialogs, saved with the editor and reopened; the sums, the numbering, the dates not given,
// the checks and a save that fails.

#include "order_page_fixture.h"

#include <orders/edit_order.h>
#include <orders/pages/redempt_report_items.h>
#include <orders/pages/redempt_report_view.h>
#include <transit/tranzit_pages.h>
#include <transit/tests/tranzit_page_test.h>

#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/edits/date_edit.h>
#include <ui/tests/modal_dialog.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using redempt::TOwnerItem;
using redempt::TPaymentCollection;
using redempt::TPaymentItem;

namespace {

// AddReport stores this as the document's order_desc_id; ReportPage counts on the editor opening a
// TfrmRedemptReportView for it.
constexpr int kDealerReportDescriptor = 26170;

// A payment as the dialog is filled: dates typed as a user types them, the type's item (-1
// none), the texts.
struct TPaymentEntry
{
    const char16_t *ActualDate;
    // The combo's index counts from 0, while the stored payment_type is one higher: index 0 of
    // kCoupon is stored as 1, index 1 of kRedemption as 2.
    int Type;
    const char16_t *PlannedDate;
    const char16_t *RegNum;
    // Amounts are typed with a decimal comma, so "35,5" here is 35.50 in the table.
    const char16_t *PerBond;
    // An empty coupon number is allowed and is stored as 0.
    const char16_t *Coupon;
    const char16_t *DealerName;
    const char16_t *DealerCode;
};

// An owner as FillOwner types it into the owner's dialog. An empty Inn is allowed; Remark is a
// combo index that is stored one higher, like the payment's type.
struct TOwnerEntry
{
    const char16_t *Name;
    const char16_t *Code;
    const char16_t *Inn;
    const char16_t *Account;
    const char16_t *Quantity;
    const char16_t *Amount;
    int Remark;
};

// The name must belong to a child of type T itself or a base of it being asked for: findChild
// returns null on a wrong name or type alike, and the assertion stops a debug build there.
template <class T> T &dialogChild(QDialog &dialog, const char16_t *name)
{
    T *child = dialog.findChild<T *>(QString::fromUtf16(name));
    Q_ASSERT(child);
    return *child;
}

// Setting the text from code moves no focus, so CheckExit is called by hand after it. An empty
// text leaves the date not given.
void setDate(QDialog &dialog, const char16_t *name, const char16_t *text)
{
    auto &edit = dialogChild<TqvtDateEdit>(dialog, name);
    edit.setText(QString::fromUtf16(text));
    edit.CheckExit();
}

// Replaces the whole text, so a call after FillOwner changes just that one field, as the failing
// insert test does with the owner's name.
void setText(QDialog &dialog, const char16_t *name, const char16_t *text)
{
    dialogChild<QLineEdit>(dialog, name).setText(QString::fromUtf16(text));
}

} // namespace

// Drives the editor through its widgets and reads the tables back with plain SQL, so a test can
// compare what the user sees (Shown) with what was written (StoredRows). The usual order is
// AddReport, TranzitDocId, OpenEditor, ClickAndFill, a save, then StoredRows.
class DealerReportTest : public test::TranzitPageTest
{
protected:
    // Chosen in the constructor, so the catalog's kind is already set when the base SetUp runs.
    DealerReportTest() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        TranzitPageTest::SetUp();
        // The base SetUp can return without a test ready to run; nothing is inserted then.
        if (!m_ready)
            return;
        // The two persons whose codes AddReport gives as originator, recipient and contragent.
        Exec(u"insert into persons (person_code, short_name, is_deponent) values "
             "('DEP000000001', 'Мы', 'Y'), ('ZA0000200000', 'Эмитент', 'N')"_s);
    }

    // A dealer report made as the loader makes one: the document and its current version.
    int AddReport()
    {
        const int docId = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit,
                                 TDocKeepStatus::dksWork, u"ОД-1"_s);
        // Each document gets just one version row, marked current. The recipient and the
        // contragent are the same person.
        Exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
             "recipient_code, contragent_code, store_in_qvt, encrypted) values (:d, :od, 'Y', "
             "'DEP000000001', 'ZA0000200000', 'ZA0000200000', 'Y', 'N')"_s,
             {{u"d"_s, docId}, {u"od"_s, kDealerReportDescriptor}});
        // This is the document's id, which OpenEditor takes; the rows of payments and owners are
        // keyed by the version's id from TranzitDocId.
        return docId;
    }
    // The query does not look at is_current, as AddReport makes a single version per document.
    // Tests take the id before a save and read with it afterwards, so they also prove that the
    // save writes into that same version.
    int TranzitDocId(int docId) const
    {
        return Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d"_s,
                     {{u"d"_s, docId}})
            .toInt();
    }
    static TfrmRedemptReportView &ReportPage(const TfrmEditOrder &editor)
    {
        // A cast to a reference throws std::bad_cast if the editor opened another kind of page, so
        // a wrong page fails the test at once.
        return dynamic_cast<TfrmRedemptReportView &>(Page(editor));
    }
    static QTreeView &Tree(const TfrmEditOrder &editor)
    {
        return *ReportPage(editor).findChild<QTreeView *>(u"tlDoc"_s);
    }
    // The tree's rows, a payment as its first and fourth columns, an owner indented with its
    // three.
    static QStringList Shown(const TfrmEditOrder &editor)
    {
        // Reads the display texts from the model the tree shows, not from the payment collection,
        // so a tree not brought up to date with its payments is noticed.
        const QAbstractItemModel &model = *Tree(editor).model();
        QStringList rows;
        // rowCount without a parent counts the payments; with a payment's index as the parent it
        // counts that payment's owners.
        for (int p = 0; p < model.rowCount(); ++p) {
            const QModelIndex payment = model.index(p, 0);
            rows << payment.data().toString() + u" | "_s +
                        model.index(p, 3).data().toString();
            for (int o = 0; o < model.rowCount(payment); ++o)
                rows << u"  "_s + model.index(o, 1, payment).data().toString() + u" | "_s +
                            model.index(o, 2, payment).data().toString() + u" | "_s +
                            model.index(o, 3, payment).data().toString();
        }
        return rows;
    }
    // Makes a row current, as the edit and delete buttons work on the current row. Positions count
    // from 0, and owner -1 means the payment's own row: Focus(editor, 1, 1) is the second owner of
    // the second payment.
    static void Focus(const TfrmEditOrder &editor, int payment, int owner = -1)
    {
        const redempt::TRedemptReportModel &model = *ReportPage(editor).Payments().Model();
        Tree(editor).setCurrentIndex(owner < 0 ? model.PaymentIndex(payment)
                                               : model.OwnerIndex(payment, owner));
    }
    // Clicks the button and fills the dialog it shows, which is accepted (or cancelled).
    void ClickAndFill(const TfrmEditOrder &editor, const char16_t *button,
                      const std::function<void(QDialog &)> &fill, bool accept = true,
                      const QString &shot = {})
    {
        // Stays false if the click opens no dialog. The checks inside the handler would then be
        // skipped silently, so the flag is tested at the end.
        bool shown = false;
        // The handler has to be set before the click, because click() does not return while the
        // modal dialog is open.
        test::WhenModalShown([&](QDialog *dialog) {
            shown = true;
            fill(*dialog);
            if (!shot.isEmpty()) {
                // Makes the dialog at least 560 wide and leaves the height to the hint: a hint of
                // 400 by 300 gives 560 by 300.
                dialog->resize(dialog->sizeHint().expandedTo(QSize(560, 0)));
                EXPECT_TRUE(test::TShotFolder::HasContent(
                    test::TShotFolder().SaveWithTitleBar(*dialog, shot)));
            }
            accept ? dialog->accept() : dialog->reject();
            // A dialog still visible after accept() has refused its input. The messages shown are
            // put into the failure, and the dialog is rejected so that click() can return and the
            // test does not hang.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "refused: " << (*m_messages)->Shown().join(u'|').toStdString();
                dialog->reject();
            }
        });
        Control<QPushButton>(editor, QString::fromUtf16(button))->click();
        EXPECT_TRUE(shown) << QString::fromUtf16(button).toStdString();
    }
    static void FillPayment(QDialog &dialog, const TPaymentEntry &entry)
    {
        setDate(dialog, u"edCbDocDate", entry.ActualDate);
        // Index -1 clears the combo's choice, which gives a payment without a type.
        dialogChild<QComboBox>(dialog, u"cbPaymentType").setCurrentIndex(entry.Type);
        setDate(dialog, u"edPaymentDate", entry.PlannedDate);
        setText(dialog, u"edStateRegNum", entry.RegNum);
        setText(dialog, u"edPaymentPerBond", entry.PerBond);
        setText(dialog, u"edCouponNumber", entry.Coupon);
        setText(dialog, u"edDealerName", entry.DealerName);
        setText(dialog, u"edDealerCode", entry.DealerCode);
    }
    static void FillOwner(QDialog &dialog, const TOwnerEntry &entry)
    {
        setText(dialog, u"edOwnerName", entry.Name);
        setText(dialog, u"edOwnerCode", entry.Code);
        setText(dialog, u"edInn", entry.Inn);
        setText(dialog, u"edDepoAccount", entry.Account);
        setText(dialog, u"edSecQuantity", entry.Quantity);
        setText(dialog, u"edPaymentAmount", entry.Amount);
        dialogChild<QComboBox>(dialog, u"cbRemark").setCurrentIndex(entry.Remark);
    }
    // The stored payments and owners of the version, one text per row in key order.
    QStringList StoredRows(int tranzitDocId) const
    {
        QStringList rows;
        // In SQL a null joined with || makes the whole text null, so the text columns go through
        // coalesce. A null text and an empty one therefore look the same in the result.
        const QString payments =
            u"select cast(payment_id as varchar(5)) || '|' || coalesce(payment_type, '') || '|' "
            "|| coalesce(state_reg_num, '') || '|' || cast(payment_per_bond as varchar(30)) || "
            "'|' || cast(coupon_number as varchar(10)) || '|' || cast(pnonpayment_amount as "
            "varchar(30)) || '|' || coalesce(dealer_name, '') || '|' || coalesce(dealer_code, "
            "'') from rd_payments where tranzit_doc_id = :t order by payment_id limit 1 offset :n"_s;
        // An owner's row starts with both keys, so "1.2" is the second owner of payment 1.
        const QString owners =
            u"select cast(payment_id as varchar(5)) || '.' || cast(owner_id as varchar(5)) || "
            "'|' || coalesce(owner_name, '') || '|' || coalesce(owner_code, '') || '|' || "
            "coalesce(inn, '') || '|' || coalesce(depo_account, '') || '|' || "
            "cast(sec_quantity as varchar(10)) || '|' || cast(payment_amount as varchar(30)) || "
            "'|' || coalesce(remark, '') from rd_owners where tranzit_doc_id = :t "
            "order by payment_id, owner_id limit 1 offset :n"_s;
        // All payments come first, then all owners; the lists the tests expect follow this order.
        for (const QString &sql : {payments, owners}) {
            // Value gives one value per query, so the rows are fetched singly by a growing offset.
            // This needs the full order by key, or a row could come twice or be missed.
            for (int n = 0;; ++n) {
                const QVariant row = Value(sql, {{u"t"_s, tranzitDocId}, {u"n"_s, n}});
                // Value answers with this text when the query finds nothing, which ends the list:
                // with two payments, n = 0 and 1 give rows and n = 2 stops.
                if (row.toString() == u"<no row>"_s)
                    break;
                rows << row.toString();
            }
        }
        return rows;
    }
    QString StoredDate(int tranzitDocId, int paymentId, const QString &column) const
    {
        // A code constant of the test: cb_doc_date or payment_date.
        return Value(u"select "_s + column +
                         u" from rd_payments where tranzit_doc_id = :t and payment_id = :p"_s,
                     {{u"t"_s, tranzitDocId}, {u"p"_s, paymentId}})
            .toString()
            .left(10);
    }
    static void Shoot(TfrmEditOrder &editor, const QString &name)
    {
        editor.resize(960, 600);
        editor.show();
        // Lets the pending layout and paint events run, so the picture is taken of a window
        // already drawn.
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(editor, name)));
    }
};

// The planned date is a day before the actual one, so dates swapped on the way to the table or
// back would be noticed.
constexpr TPaymentEntry kCoupon = {u"15.03.2024", 0,       u"14.03.2024", u"4-01-12345-A",
                                   u"35,5",       u"3",    u"ООО \"Дилер\"", u"DLR01"};
// The type's item 1 is shown as "Погашение". With no coupon number it also covers the stored 0.
constexpr TPaymentEntry kRedemption = {u"20.06.2024", 1,   u"20.06.2024", u"4-02-55555-B",
                                       u"1000",        u"", u"ООО \"Дилер\"", u"DLR01"};
// The amount "100,50" is shown without its last zero as 100,5 and stored as 100.50.
constexpr TOwnerEntry kFirstOwner = {u"Иванов Иван", u"OWN000000001", u"771234567890",
                                     u"MS0000000001", u"10", u"100,50", 0};
// No INN, and another remark than the first owner's, so two owners mixed up would show in the
// stored rows.
constexpr TOwnerEntry kSecondOwner = {u"ЗАО \"Ромашка\"", u"OWN000000002", u"", u"MS0000000002",
                                      u"20", u"200", 1};

// Two payments, the first with two owners entered through the dialogs: the sum 100.50 + 200
// shows 300,5 and is stored as 300.50; ids 1, 2, 3 in display order; the second payment has no
// owners and reads back without any. Reopened, the page shows and holds what was entered.
TEST_P(DealerReportTest, ReportEnteredThroughTheDialogsIsSavedAndReadBack)
{
    const int docId = AddReport();
    const int version = TranzitDocId(docId);
    {
        // The editor lives only to the end of this block, so the one opened below has to load the
        // report from the database.
        const auto editor = OpenEditor(docId);
        TfrmRedemptReportView &page = ReportPage(*editor);
        EXPECT_EQ(page.Caption(), u"Отчет Дилера"_s);
        // Watches the model through all the changes in this block; in Warning mode an
        // inconsistency is logged and does not stop the test.
        QAbstractItemModelTester tester(Tree(*editor).model(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        ClickAndFill(*editor, u"btAddPayment",
                     [](QDialog &dialog) { FillPayment(dialog, kCoupon); }, true,
                     u"rd_payments_form"_s);
        // No Focus call comes before this click: a payment just added has to be the current one
        // for the owner to reach it.
        ClickAndFill(*editor, u"btAddOwner",
                     [](QDialog &dialog) { FillOwner(dialog, kFirstOwner); }, true,
                     u"rd_owners_form"_s);
        // With an owner focused the owner goes to its payment.
        ClickAndFill(*editor, u"btAddOwner",
                     [](QDialog &dialog) { FillOwner(dialog, kSecondOwner); });
        // A dialog cancelled adds nothing.
        ClickAndFill(*editor, u"btAddPayment",
                     [](QDialog &dialog) { FillPayment(dialog, kRedemption); }, false);
        ClickAndFill(*editor, u"btAddPayment",
                     [](QDialog &dialog) { FillPayment(dialog, kRedemption); });
        EXPECT_EQ(Shown(*editor),
                  (QStringList{u"4-01-12345-A / Выплата купонного дохода | 300,5"_s,
                               u"  Иванов Иван | 10 | 100,5"_s,
                               u"  ЗАО \"Ромашка\" | 20 | 200"_s,
                               u"4-02-55555-B / Погашение | 0"_s}));
        EXPECT_TRUE(page.IsModified());
        // The second payment has neither owners nor a coupon number, and the check accepts both.
        EXPECT_EQ(CheckTexts(page), QStringList());
        Shoot(*editor, u"rd_RedemptRep"_s);
        ASSERT_TRUE(editor->Save(true));
        EXPECT_FALSE(page.IsModified());
    }
    // pnonpayment_amount holds the sum of the owners' amounts, 300.50 for the first payment and
    // 0.00 for the second without owners.
    EXPECT_EQ(StoredRows(version),
              (QStringList{
                  u"1|1|4-01-12345-A|35.50|3|300.50|ООО \"Дилер\"|DLR01"_s,
                  u"2|2|4-02-55555-B|1000.00|0|0.00|ООО \"Дилер\"|DLR01"_s,
                  u"1.1|Иванов Иван|OWN000000001|771234567890|MS0000000001|10|100.50|1"_s,
                  u"1.2|ЗАО \"Ромашка\"|OWN000000002||MS0000000002|20|200.00|2"_s}));
    EXPECT_EQ(StoredDate(version, 1, u"cb_doc_date"_s), u"2024-03-15"_s);
    EXPECT_EQ(StoredDate(version, 1, u"payment_date"_s), u"2024-03-14"_s);
    {
        const auto editor = OpenEditor(docId);
        TfrmRedemptReportView &page = ReportPage(*editor);
        // Loading the rows must not count as a change by the user.
        EXPECT_FALSE(page.IsModified());
        EXPECT_EQ(Shown(*editor),
                  (QStringList{u"4-01-12345-A / Выплата купонного дохода | 300,5"_s,
                               u"  Иванов Иван | 10 | 100,5"_s,
                               u"  ЗАО \"Ромашка\" | 20 | 200"_s,
                               u"4-02-55555-B / Погашение | 0"_s}));
        const TPaymentItem &coupon = page.Payments().Item(0);
        EXPECT_EQ(coupon.CbDocDate, QDate(2024, 3, 15));
        EXPECT_EQ(coupon.PaymentDate, QDate(2024, 3, 14));
        EXPECT_EQ(coupon.CouponNumber, 3);
        EXPECT_EQ(coupon.PaymentPerBond, *TBcd::FromText(u"35.5"));
        EXPECT_EQ(page.Payments().Item(1).Owners.size(), 0);
        // The dialog shows what is stored; the payment's edit opens on a double click too.
        Focus(*editor, 0);
        // Set by the handler, so that the test fails if the double click opens no dialog and the
        // checks in it never run.
        bool checked = false;
        test::WhenModalShown([&checked](QDialog *dialog) {
            EXPECT_EQ(dialogChild<TqvtDateEdit>(*dialog, u"edCbDocDate").text(), u"15.03.2024"_s);
            EXPECT_EQ(dialogChild<QComboBox>(*dialog, u"cbPaymentType").currentIndex(), 0);
            EXPECT_EQ(dialogChild<QLineEdit>(*dialog, u"edPaymentPerBond").text(), u"35,5"_s);
            EXPECT_EQ(dialogChild<QLineEdit>(*dialog, u"edCouponNumber").text(), u"3"_s);
            checked = true;
            dialog->reject();
        });
        // The page's slot is called directly in place of a mouse event; it returns once the
        // handler has rejected the dialog.
        page.tlDocDblClick();
        EXPECT_TRUE(checked);
        EXPECT_FALSE(page.IsModified());
    }
}

// Editing an owner changes the payment's sum; deleting the focused payment takes its owners and
// moves the focus to the payment now at its place; deleting an owner keeps its payment. The
// rows are numbered again from 1 after the former ones are gone.
TEST_P(DealerReportTest, EditsAndDeletionsRenumberTheStoredRows)
{
    const int docId = AddReport();
    const int version = TranzitDocId(docId);
    {
        const auto editor = OpenEditor(docId);
        // Stored first: a coupon payment with one owner and a redemption with two, so the
        // deletions below have something to renumber.
        ClickAndFill(*editor, u"btAddPayment", [](QDialog &d) { FillPayment(d, kCoupon); });
        ClickAndFill(*editor, u"btAddOwner", [](QDialog &d) { FillOwner(d, kFirstOwner); });
        ClickAndFill(*editor, u"btAddPayment", [](QDialog &d) { FillPayment(d, kRedemption); });
        ClickAndFill(*editor, u"btAddOwner", [](QDialog &d) { FillOwner(d, kFirstOwner); });
        ClickAndFill(*editor, u"btAddOwner", [](QDialog &d) { FillOwner(d, kSecondOwner); });
        ASSERT_TRUE(editor->Save(true));
    }
    {
        const auto editor = OpenEditor(docId);
        TfrmRedemptReportView &page = ReportPage(*editor);
        // The second owner of the second payment gets another amount.
        Focus(*editor, 1, 1);
        ClickAndFill(*editor, u"btEdit", [](QDialog &dialog) {
            EXPECT_EQ(dialogChild<QLineEdit>(dialog, u"edPaymentAmount").text(), u"200"_s);
            setText(dialog, u"edPaymentAmount", u"0,75");
        });
        // Row 2 is the second payment, after the first one and its only owner. Its sum is now
        // 100.50 + 0.75 = 101.25.
        EXPECT_EQ(Shown(*editor).at(2), u"4-02-55555-B / Погашение | 101,25"_s);
        // A deletion answered No keeps everything.
        Focus(*editor, 0);
        (*m_messages)->QueueAnswer(IDNO);
        // The answer is queued before the click, because the question is asked while click() runs.
        Control<QPushButton>(*editor, u"btDel"_s)->click();
        EXPECT_EQ(page.Payments().Count(), 2);
        (*m_messages)->QueueAnswer(IDYES);
        // The answer No left the focus on payment 0, so the same button now deletes it without
        // another Focus call.
        Control<QPushButton>(*editor, u"btDel"_s)->click();
        EXPECT_EQ((*m_messages)->Shown().last(),
                  u"Вы действительно хотите удалить блок информации?"_s);
        EXPECT_EQ(Shown(*editor), (QStringList{u"4-02-55555-B / Погашение | 101,25"_s,
                                               u"  Иванов Иван | 10 | 100,5"_s,
                                               u"  ЗАО \"Ромашка\" | 20 | 0,75"_s}));
        const QModelIndex focused = Tree(*editor).currentIndex();
        EXPECT_EQ(page.Payments().Model()->PaymentOf(focused), 0);
        // OwnerOf gives -1 for a payment's own row, so the focus is on the payment and not on one
        // of its owners.
        EXPECT_EQ(page.Payments().Model()->OwnerOf(focused), -1);
        // The first owner goes; the focus stays on its payment's owner now at that place.
        Focus(*editor, 0, 0);
        (*m_messages)->QueueAnswer(IDYES);
        Control<QPushButton>(*editor, u"btDel"_s)->click();
        EXPECT_EQ(page.Payments().Model()->OwnerOf(Tree(*editor).currentIndex()), 0);
        ASSERT_TRUE(editor->Save(true));
    }
    // The former payment 2 is stored as 1 and its second owner as 1.1; the sum has fallen to that
    // owner's 0.75.
    EXPECT_EQ(StoredRows(version),
              (QStringList{u"1|2|4-02-55555-B|1000.00|0|0.75|ООО \"Дилер\"|DLR01"_s,
                           u"1.1|ЗАО \"Ромашка\"|OWN000000002||MS0000000002|20|0.75|2"_s}));
}

// A payment without a type shows only its number; the check names each missing value once
// however many payments or owners lack it, in the order of the fields; the coupon number and
// the INN are not required.
TEST_P(DealerReportTest, CheckNamesEachMissingValueOnce)
{
    const int docId = AddReport();
    const auto editor = OpenEditor(docId);
    TfrmRedemptReportView &page = ReportPage(*editor);
    TPaymentCollection &payments = page.Payments();
    // The items are put into the collection directly, not through the dialog, to get payments with
    // chosen values missing.
    TPaymentItem untyped;
    untyped.StateRegNum = u"4-01-1"_s;
    untyped.PaymentDate = QDate(2024, 1, 1);
    untyped.PaymentPerBond = *TBcd::FromText(u"1");
    untyped.DealerName = u"Дилер"_s;
    untyped.DealerCode = u"D1"_s;
    // The copy lacks the type and the actual date too, and its two owners are empty, so every
    // missing value occurs twice and must still be named once.
    TPaymentItem bare = untyped;
    bare.Owners.append(TOwnerItem{});
    bare.Owners.append(TOwnerItem{});
    payments.Append(untyped);
    payments.Append(bare);
    // The items were appended behind the tree's back, and Shown reads the tree's model, so the
    // tree is rebuilt first.
    payments.RebuildTree();
    EXPECT_EQ(Shown(*editor).first(), u"4-01-1 | 0"_s);
    quint8 level = 0;
    // The first two texts come from the payments, the other six from the empty owners. CheckTexts
    // also sets level, compared below.
    EXPECT_EQ(CheckTexts(page, level),
              (QStringList{
                  u"2 Поле Тип выплаты обязательно для заполнения"_s,
                  u"2 Поле Фактическая дата выплаты обязательно для заполнения"_s,
                  u"2 Поле Наименование владельца облигаций обязательно для заполнения"_s,
                  u"2 Поле Код владельца облигаций обязательно для заполнения"_s,
                  u"2 Поле Счет депо владельца облигаций обязательно для заполнения"_s,
                  u"2 Поле Количество облигаций обязательно для заполнения"_s,
                  u"2 Поле Сумма к выплате обязательно для заполнения"_s,
                  u"2 Поле Код выплаты обязательно для заполнения"_s}));
    EXPECT_EQ(level, lvError);
}

// The actual date not given is stored as the zero date, the planned one as given; both the zero
// date and a null one read back as not given.
TEST_P(DealerReportTest, DatesNotGivenAreStoredAsTheZeroDateAndReadBackUnset)
{
    const int docId = AddReport();
    const int version = TranzitDocId(docId);
    {
        const auto editor = OpenEditor(docId);
        ClickAndFill(*editor, u"btAddPayment", [](QDialog &dialog) {
            FillPayment(dialog, kCoupon);
            setDate(dialog, u"edCbDocDate", u"");
        });
        EXPECT_TRUE(ReportPage(*editor).Payments().Item(0).PaymentDate.isValid());
        EXPECT_FALSE(ReportPage(*editor).Payments().Item(0).CbDocDate.isValid());
        // The page's own Save is called, not the editor's. The check reports a missing actual date
        // as an error, yet the page writes the row.
        ReportPage(*editor).Save();
    }
    // The zero date is day 0 of the OLE and Delphi date count.
    EXPECT_EQ(StoredDate(version, 1, u"cb_doc_date"_s), u"1899-12-30"_s);
    EXPECT_EQ(StoredDate(version, 1, u"payment_date"_s), u"2024-03-14"_s);
    // Written past the page to get a row with both dates and the payment per bond left out, which
    // the page itself does not store for dates.
    Exec(u"insert into rd_payments (tranzit_doc_id, payment_id, state_reg_num) "
         "values (:t, 2, 'NULLDATES')"_s,
         {{u"t"_s, version}});
    const auto editor = OpenEditor(docId);
    const TPaymentCollection &payments = ReportPage(*editor).Payments();
    ASSERT_EQ(payments.Count(), 2);
    EXPECT_FALSE(payments.Item(0).CbDocDate.isValid());
    EXPECT_EQ(payments.Item(0).PaymentDate, QDate(2024, 3, 14));
    EXPECT_FALSE(payments.Item(1).CbDocDate.isValid());
    EXPECT_FALSE(payments.Item(1).PaymentDate.isValid());
    EXPECT_TRUE(payments.Item(1).PaymentPerBond.IsZero());
}

// An insert the database refuses undoes the whole save: the former rows stay, the page stays
// modified, and a later save writes everything.
TEST_P(DealerReportTest, FailingInsertLeavesTheFormerRows)
{
    const int docId = AddReport();
    const int version = TranzitDocId(docId);
    {
        const auto editor = OpenEditor(docId);
        ClickAndFill(*editor, u"btAddPayment", [](QDialog &d) { FillPayment(d, kCoupon); });
        ClickAndFill(*editor, u"btAddOwner", [](QDialog &d) { FillOwner(d, kFirstOwner); });
        ASSERT_TRUE(editor->Save(true));
    }
    // Taken before the refusal is set up: one payment and its one owner, to compare with after the
    // failed save.
    const QStringList former = StoredRows(version);
    // Each database refuses the same owner name by its own means. PostgreSQL checks the rows
    // already there when a constraint is added, and the stored owner has another name, so it is
    // accepted.
    if (GetParam() == test::TestDbKind::PostgreSQL)
        Exec(u"alter table rd_owners add constraint rd_owners_refused check "
             "(owner_name <> 'Отказ')"_s);
    else
        Exec(u"create trigger rd_owners_refused before insert on rd_owners "
             "when new.owner_name = 'Отказ' begin select raise(abort, 'refused'); end"_s);
    const auto editor = OpenEditor(docId);
    ClickAndFill(*editor, u"btAddPayment", [](QDialog &d) { FillPayment(d, kRedemption); });
    ClickAndFill(*editor, u"btAddOwner", [](QDialog &dialog) {
        FillOwner(dialog, kSecondOwner);
        setText(dialog, u"edOwnerName", u"Отказ");
    });
    EXPECT_ANY_THROW(editor->Save(true));
    // The new payment itself would be accepted and only its owner is refused, so a save not undone
    // as a whole would leave different rows here.
    EXPECT_EQ(StoredRows(version), former);
    EXPECT_TRUE(ReportPage(*editor).IsModified());
    // The refused payment was added second, so it is at position 1 with the refused owner at 0,
    // still held by the page after the failure.
    Focus(*editor, 1, 0);
    ClickAndFill(*editor, u"btEdit",
                 [](QDialog &dialog) { setText(dialog, u"edOwnerName", u"Принято"); });
    ASSERT_TRUE(editor->Save(true));
    // Two payments and two owners, one of each from before the failure.
    EXPECT_EQ(StoredRows(version).size(), 4);
}

// A read-only report opens its dialogs read-only and refuses to add, change or delete; a
// payment cannot be collapsed.
TEST_P(DealerReportTest, ReadOnlyReportOnlyShowsAndPaymentsStayExpanded)
{
    const int docId = AddReport();
    {
        const auto editor = OpenEditor(docId);
        ClickAndFill(*editor, u"btAddPayment", [](QDialog &d) { FillPayment(d, kCoupon); });
        ClickAndFill(*editor, u"btAddOwner", [](QDialog &d) { FillOwner(d, kFirstOwner); });
        QTreeView &tree = Tree(*editor);
        const QModelIndex payment = ReportPage(*editor).Payments().Model()->PaymentIndex(0);
        EXPECT_TRUE(tree.isExpanded(payment));
        // Collapses through the tree's own method, as a click on the branch would; the payment has
        // to be open again when the call returns.
        tree.collapse(payment);
        EXPECT_TRUE(tree.isExpanded(payment));
        EXPECT_FALSE(ReportPage(*editor).tlDocCollapsing(payment));
        ASSERT_TRUE(editor->Save(true));
    }
    const auto editor = OpenEditor(docId);
    TPaymentCollection &payments = ReportPage(*editor).Payments();
    payments.SetReadOnly(true);
    // No dialog handler and no answer are set for these three calls, so each has to refuse before
    // it shows a dialog or asks a question.
    EXPECT_FALSE(payments.AddPayment());
    EXPECT_FALSE(payments.AddOwner(0));
    EXPECT_FALSE(payments.DeleteItem(-1, 0));
    Focus(*editor, 0, 0);
    ClickAndFill(
        *editor, u"btEdit",
        [](QDialog &dialog) {
            EXPECT_TRUE(dialogChild<QLineEdit>(dialog, u"edOwnerName").isReadOnly());
            EXPECT_FALSE(dialogChild<QComboBox>(dialog, u"cbRemark").isEnabled());
            // A read-only QLineEdit still takes setText from code. The dialog is then accepted,
            // which proves that the changed text does not reach the payment.
            dialogChild<QLineEdit>(dialog, u"edOwnerName").setText(u"Другой"_s);
        },
        true, u"rd_owners_form_readonly"_s);
    EXPECT_EQ(payments.Item(0).Owners.at(0).OwnerName, u"Иванов Иван"_s);
    EXPECT_FALSE(payments.Modified());
    EXPECT_EQ(payments.Count(), 1);
}

// Runs each test once per database. The kind is what GetParam returns, and TestDbKindName makes it
// part of the test's name.
INSTANTIATE_TEST_SUITE_P(BothKinds, DealerReportTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
