// Order 16/4 version 2: the receiver's requisites in the directories' rouble or currency frame
// (the order-07 frames stand in for them here), exactly one editable by the currency, the
// columns of the other kind cleared, and the page's checks.

#include "order_fill_tables.h"
#include "order_page_fixture.h"

#include <orders/edit_order.h>
#include <orders/pages/order164_view2.h>

#include <foundation/data/field.h>
#include <tests/support/test_databases.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/forms/directory_services.h>

#include <QLineEdit>
#include <QTest>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using test::TOrderCase;

// The tests share one path: NewOrder makes the document, Body may replace its stored row, and
// OpenEditor then loads it into the page that Page2 returns. Body has to come before OpenEditor,
// so that the page starts from the prepared values.
class Order164View2Test : public test::OrderPageTest
{
protected:
    void SetUp() override
    {
        OrderPageTest::SetUp();
        if (!m_ready)
            return;
        // An empty string from the script call means success; otherwise SetUp stops here.
        ASSERT_EQ(test::RunSchemaScript(m_db->db(), u"320_order164_174_rows.sql"_s), QString());
        AddParticipants();
        Exec(u"insert into currencies (currency_code, name) values ('USD', 'Доллар США'), "
             "('RUB', 'Рубль')"_s);
    }
    // The type is the same 16/4 as in version 1; descriptor 24002 is what selects the second
    // version, so it must be active before the order is created.
    int NewOrder()
    {
        ActivateDescriptor(24002);
        return CreateOrderIn(u"16/4"_s, u"DEP000000001"_s);
    }
    // The document's body row with these columns (constants of the test) and values.
    void Body(int docId, const QString &columns, const QString &values, QVariantMap binds = {})
    {
        // The old row is deleted first, so the document keeps a single body row and columns not
        // named by the caller lose their earlier values.
        Exec(u"delete from order164 where doc_id = :d"_s, {{u"d"_s, docId}});
        // The binds are a copy, so adding the id leaves the caller's map alone. The name d is
        // reserved for it: a caller's own d would be overwritten.
        binds.insert(u"d"_s, docId);
        Exec(u"insert into order164 (doc_id, "_s + columns + u") values (:d, "_s + values + u")"_s,
             binds);
    }
    // The reference points into the editor's page, so the editor must outlive it.
    static TfrmOrder164View2 &Page2(const TfrmEditOrder &editor)
    {
        auto *page = qobject_cast<TfrmOrder164View2 *>(&Page(editor));
        Q_ASSERT(page);
        return *page;
    }

    // As a member, it is built before SetUp and destroyed after TearDown, so the frames are in
    // place whenever a test opens an editor.
    const test::TOrder164RequisiteFrames m_frames;
};

TEST_P(Order164View2Test, ACurrencyPaymentIsSavedAndReopened)
{
    // The row differs from the version 1 case in its descriptor and entries; the body table is the
    // same order164.
    const TOrderCase c = {u"164_2", 24002, u"16/4", u"order164", test::Order164V2Entries()};
    FillSaveReopen(c, [this](const TOrderCase &) { return NewOrder(); });
}

// The sender's account is typed to at most 20 characters, though its column holds 35.
TEST_P(Order164View2Test, TheSendersAccountTakesTwentyCharacters)
{
    const int docId = NewOrder();
    ASSERT_GT(docId, 0);
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TfrmOrder164View2 &page = Page2(*editor);
    auto *account = Control<QLineEdit>(*editor, u"DBEdit2"_s);
    ASSERT_NE(account, nullptr);
    account->setFocus();
    // 25 digits are typed and the first 20 stay, so the closing 23456 is dropped. Both the
    // control's text and the stored field are compared, which would reveal a longer value behind a
    // shortened display.
    QTest::keyClicks(account, u"4070281090000000000123456"_s);
    QTest::keyClick(account, Qt::Key_Return);
    Leave(*account);
    EXPECT_EQ(account->text(), u"40702810900000000001"_s);
    EXPECT_EQ(page.FieldText(u"facial_acc"_s), u"40702810900000000001"_s);
}

TEST_P(Order164View2Test, TheCurrencyChoosesTheFrameAndClearsTheOtherKind)
{
    const int docId = NewOrder();
    ASSERT_GT(docId, 0);
    // Columns of both kinds are filled, the bank name and BIC for roubles and ow_acc and md_b_bic
    // for currency, so each switch below has something to clear.
    Body(docId, u"bank_name, bank_bic, ow_acc, md_b_bic"_s, u"'Банк', '044525225', 'US1', 'X'"_s);
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TfrmOrder164View2 &page = Page2(*editor);
    ASSERT_NE(page.RubleFrame(), nullptr);
    ASSERT_NE(page.CurrencyFrame(), nullptr);
    // The replaced row names no period, yet the opened page has Q.
    EXPECT_EQ(page.FieldText(u"period"_s), u"Q"_s);

    Type(*page.ceCurrencyCode(), u"RUB"_s);
    Leave(*page.ceCurrencyCode());
    // Roubles give rep_form 2 and clear just the currency columns; the bank name survives. USD
    // further down gives 1 and clears the rouble columns instead.
    EXPECT_EQ(page.FieldText(u"rep_form"_s), u"2"_s);
    EXPECT_EQ(page.FieldText(u"ow_acc"_s), QString());
    EXPECT_EQ(page.FieldText(u"md_b_bic"_s), QString());
    EXPECT_EQ(page.FieldText(u"bank_name"_s), u"Банк"_s);
    // These two controls are looked up once and read again after the switch to USD, so the frames
    // must persist and change state rather than be rebuilt.
    auto *bankName = page.RubleFrame()->findChild<QLineEdit *>(u"edBankName"_s);
    auto *owAcc = page.CurrencyFrame()->findChild<QLineEdit *>(u"edOw_acc"_s);
    EXPECT_FALSE(bankName->isReadOnly());
    EXPECT_TRUE(owAcc->isReadOnly());
    // The KPP and the addition are not this order's.
    auto *addition = page.RubleFrame()->findChild<QLineEdit *>(u"edAddition"_s);
    ASSERT_NE(addition, nullptr);
    // isVisibleTo asks whether the control itself is hidden within the page, so the answer does
    // not depend on the window being on screen.
    EXPECT_FALSE(addition->isVisibleTo(&page));

    Type(*page.ceCurrencyCode(), u"USD"_s);
    Leave(*page.ceCurrencyCode());
    EXPECT_EQ(page.FieldText(u"rep_form"_s), u"1"_s);
    EXPECT_EQ(page.FieldText(u"bank_name"_s), QString());
    EXPECT_EQ(page.FieldText(u"bank_bic"_s), QString());
    EXPECT_TRUE(bankName->isReadOnly());
    EXPECT_FALSE(owAcc->isReadOnly());
}

TEST_P(Order164View2Test, ChecksReportCodesDealDateAndCurrencyLength)
{
    QString bikText;
    // The expected texts come from the check functions themselves, so a change of wording does not
    // break the test. The SWIFT text carries a %s, which is replaced by the field's caption.
    CheckBIK(u"04452522"_s, bikText);
    QString swiftText;
    CheckSWIFT(u"ABC"_s, swiftText);
    swiftText.replace(u"%s"_s, u"БИК/BIC SWIFT Банка"_s);
    struct Case
    {
        const char16_t *currency;
        const char16_t *bic;
        const char16_t *dealNum;
        QString expected;
        quint8 level;
    };
    // The digit opening each expected text is the level of that message, while the last member is
    // the result of SyntaxCheck. They can differ: the 8-digit BIK is reported with 2, yet the page
    // returns 0. The third case has a deal number without a date, the fourth a currency code of 2
    // characters instead of 3.
    const Case cases[] = {
        {u"RUB", u"04452522", u"", u"2 "_s + bikText, 0},
        {u"USD", u"ABC", u"", u"2 "_s + swiftText, 0},
        {u"USD", u"CHASUS33", u"С-1",
         u"2 Поле 'Дата заключения' должно быть обязательным после заполнения '№ сделки'"_s, 2},
        {u"US", u"CHASUS33", u"", u"1 "_s + FieldLengthMessage(u"Код валюты"_s, 3), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.currency).toStdString());
        const int docId = NewOrder();
        ASSERT_GT(docId, 0);
        // The accounts are the same in each case, so the cases differ in currency, BIC and deal
        // number alone.
        Body(docId, u"currency_c, bic, deal_num, facial_acc, ow_acc"_s,
             u":c, :b, :n, '40702810900000000001', 'US1'"_s,
             {{u"c"_s, QString::fromUtf16(c.currency)},
              {u"b"_s, QString::fromUtf16(c.bic)},
              {u"n"_s, QString::fromUtf16(c.dealNum)}});
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        quint8 level = 0;
        const QStringList texts = CheckTexts(Page(*editor), level);
        // Only the presence of the expected text is required; the page may report other messages
        // too.
        EXPECT_TRUE(texts.contains(c.expected)) << texts.join(u'|').toStdString();
        // The code checks report without making the page's result an error.
        SyntaxChecker().BeginCheck(nullptr);
        // This second run is made for the return value, which is compared with the case's level;
        // the level filled in by CheckTexts is not used.
        EXPECT_EQ(Page(*editor).SyntaxCheck(docId), c.level);
        SyntaxChecker().EndCheck();
    }
}

TEST_P(Order164View2Test, AnErrorOfTheRegistrationPageKeepsItsPage)
{
    const int docId = NewOrder();
    ASSERT_GT(docId, 0);
    // bank_name is left out on purpose, so the required check added to the rouble frame below has
    // an empty field to report.
    Body(docId, u"currency_c, bic, facial_acc"_s, u"'RUB', '044525225', '40702810900000000001'"_s);
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TfrmOrder164View2 &page = Page2(*editor);
    page.RubleFrame()->GetChecks().AddCheck(u"bank_name"_s, u"Наименование банка"_s,
                                            TCheckKind::ckRequired);
    QWidget *registration = editor->Views()->GetView(0);
    SyntaxChecker().BeginCheck(nullptr);
    // The error is added before the page's own check within the same session, so it stands first
    // in the results when the page assigns its index to the frame's errors.
    SyntaxChecker().AddError(lvError, u"Ошибка регистрационной формы"_s, registration, 0);
    page.SyntaxCheck(docId);
    // The results are held by reference and read before EndCheck closes the session.
    const TListError &results = SyntaxChecker().Results();
    ASSERT_GE(results.Count(), 2);
    EXPECT_EQ(results.GetItem(0).PageIndex, 0);
    EXPECT_EQ(results.GetItem(0).Control, registration);
    // Starting from false makes a missing frame error fail the test as well as one with the wrong
    // page index. The search begins at 1 because item 0 is the registration error.
    bool frameErrorMoved = false;
    for (int i = 1; i < results.Count(); ++i)
        if (results.GetItem(i).Text.contains(u"Наименование банка"_s))
            frameErrorMoved = results.GetItem(i).PageIndex == page.PageIndex();
    EXPECT_TRUE(frameErrorMoved);
    SyntaxChecker().EndCheck();
}

INSTANTIATE_TEST_SUITE_P(BothKinds, Order164View2Test,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
