// The registrar orders 35, 35/1 and 37 (and 36, 38, 38/1) as a user makes them: created in the
// new-document dialog on each version of their pages, filled through the controls, saved and
// reopened; the defaults, lookups and checks each version adds.

#include "order_page_fixture.h"
#include "registrar_fill_table.h"

#include <orders/edit_order.h>
#include <orders/editor_doc_operations.h>
#include <orders/order_editor_factory.h>
#include <orders/order_pages.h>
#include <orders/order_view_list.h>
#include <orders/page_not_found_view.h>

#include <documents/services/order_services.h>
#include <documents/tests/doc_manager_fixture.h>
#include <documents/tests/doc_test_database.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/system_settings.h>
#include <shell/new_doc/new_order_form.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/exit_checked_edit.h>
#include <ui/tests/modal_dialog.h>
#include <xml/templates/doc_to_xml_file.h>

#include <QFile>
#include <QTemporaryDir>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using test::TOrderCase;
using test::TOrderEntry;

// Makes registrar orders on a chosen descriptor, works their pages through the controls and checks
// defaults, messages, check texts, stored columns and XML. Apart from the lookup of page classes,
// the tests go through CreateOn, which activates the descriptor before the order is created,
// because the descriptor decides which version of the page opens. Stored values are often changed
// by SQL and the document opened again, since an editor shows the row as it was when opened. The
// bodies of 35, 35/1 and 37 lie in order35, those of 36 and 38 in order36.
class RegistrarOrdersTest : public test::OrderPageTest
{
protected:
    // The registrar orders as the schema seeds them: their descriptors and pages, copy
    // statements, XML templates and the order header and envelope they are written with.
    RegistrarOrdersTest() { m_catalog = test::TestCatalog::AsShipped; }

    // The client, the currency and the directories are seeded before any order exists, so the
    // lookups on the pages have codes to find. Nothing is seeded when the base class is not ready.
    void SetUp() override
    {
        OrderPageTest::SetUp();
        if (!m_ready)
            return;
        AddClientAccountAndSecurity();
        Exec(u"insert into currencies (currency_code, name) values ('RUB', 'Рубль')"_s);
        for (const QString &statement : test::RegistrarDirectoryStatements())
            Exec(statement);
    }
    void Activate(int descriptor) { ActivateDescriptor(descriptor); }

    // The default initiator is the code the tests later expect in the depositor's field, so
    // changing it here changes those expectations.
    int CreateOrder(const QString &orderType, const QString &initiator = u"DEP000000001"_s)
    {
        return CreateOrderIn(orderType, initiator);
    }
    // The order matters: an order created before the activation would be made on whatever
    // descriptor was active until then.
    int CreateOn(int descriptor, const QString &orderType)
    {
        Activate(descriptor);
        return CreateOrder(orderType);
    }

    // Compares whole entries, not parts of them. The "2 " is the level in front of each check
    // text, so the same words reported at another level do not count.
    static bool HasText(const QStringList &texts, const QString &text)
    {
        return texts.contains(u"2 "_s + text);
    }
    // Every case's document on its descriptor, filled, saved and reopened.
    void FillSaveReopen(const TOrderCase &c)
    {
        // The base class does the filling, saving and comparing, and gets the way to create the
        // document as a callback. The call is qualified because this method hides the base one of
        // the same name.
        OrderPageTest::FillSaveReopen(c, [this](const TOrderCase &made) {
            return CreateOn(made.Descriptor, QString::fromUtf16(made.OrderType));
        });
    }
};

TEST_P(RegistrarOrdersTest, ReceiveOrdersOfEveryVersionAreSavedAndReopenedAsEntered)
{
    // All cases run in one database, each on a document of its own.
    for (const TOrderCase &c : test::Order35Cases())
        FillSaveReopen(c);
}

TEST_P(RegistrarOrdersTest, EverySeededPageResolvesToItsClass)
{
    const TOrderEditorFactory &pages = test::ProgramOrderPages();
    // The pairs are written out by hand and not read from the catalog, so a page added to the seed
    // has to be added here too. The uid joins order and version: 351_3 is version 3 of order 35/1.
    const std::pair<const char16_t *, const char16_t *> classes[] = {
        {u"35_1", u"TfrmOrder35View"},     {u"351_1", u"TfrmOrder351View"},
        {u"37_1", u"TfrmOrder37View"},     {u"35_2", u"TfrmOrder35View2"},
        {u"37_2", u"TfrmOrder37View2"},    {u"35_3", u"TfrmOrder35View3"},
        {u"351_3", u"TfrmOrder351View3"},  {u"37_3", u"TfrmOrder37View3"},
        {u"36_1", u"TfrmOrder36View"},     {u"38_1", u"TfrmOrder38View"},
        {u"381_1", u"TfrmOrder381View"},   {u"36_2", u"TfrmOrder36View2"},
        {u"38_2", u"TfrmOrder38View2"},
    };
    for (const auto &[uid, className] : classes) {
        const TOrderViewClass *found = pages.Find(QString::fromUtf16(uid));
        // Stops at the first uid without a class, as the pointer is dereferenced next.
        ASSERT_NE(found, nullptr) << QString::fromUtf16(uid).toStdString();
        EXPECT_EQ(found->ClassName, QString::fromUtf16(className));
    }
}

TEST_P(RegistrarOrdersTest, ReceiveDefaultsAndTheSendersAccount)
{
    // Order 37 gets the bridge's registrar, 35 none; the initiator becomes the depositor.
    for (const auto &[descriptor, type, registrar] :
         {std::tuple{22031, u"37"_s, u"MC0079900000"_s}, std::tuple{22011, u"35"_s, QString()},
          std::tuple{22033, u"37"_s, u"MC0079900000"_s}}) {
        SCOPED_TRACE(descriptor);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(descriptor, type));
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edREESTR_COD"_s)->text(), registrar);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edDEPONENT_C"_s)->text(), u"DEP000000001"_s);
    }
    // Order 37's lookup knows the bridge's three registrars only.
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(22031, u"37"_s));
        auto *registrar = Control<TDBCodeEdit>(*editor, u"edREESTR_COD"_s);
        // The unknown code is typed before the known one in the same control, so Found() has to
        // change with the text and not keep its first answer.
        Type(*registrar, u"MC0099900000"_s);
        EXPECT_FALSE(registrar->Found());
        Type(*registrar, u"MC0002500000"_s);
        EXPECT_TRUE(registrar->Found());
    }
    // A sender with one account fills it, with two leaves it; the name comes along.
    struct Case
    {
        const char16_t *sender;
        const char16_t *account;
        const char16_t *name;
    };
    for (const Case &c : {Case{u"SND1", u"ACC-ONE", u"ООО \"Один счет\""},
                          Case{u"SND2", u"", u"ООО \"Два счета\""}}) {
        SCOPED_TRACE(QString::fromUtf16(c.sender).toStdString());
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(22011, u"35"_s));
        auto *sender = Control<TDBCodeEdit>(*editor, u"edSENDER_COD"_s);
        Type(*sender, QString::fromUtf16(c.sender));
        // The account and the name are read only after the field is left, as a user would leave
        // it.
        Leave(*sender);
        // SND1 has one account and gets ACC-ONE. SND2 has two, so the choice stays with the user
        // and the field is empty, while the name is filled for both.
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edSR_ACC_C"_s)->text(), QString::fromUtf16(c.account));
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edFULL_NAME"_s)->text(), QString::fromUtf16(c.name));
    }
}

TEST_P(RegistrarOrdersTest, TheAmountKeepsThirteenIntegerDigits)
{
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(22011, u"35"_s));
    QLineEdit &amount = *Control<QLineEdit>(*editor, u"edSEC_PRICE"_s);
    amount.setFocus();
    // Typed key by key, because setting the text from code would bypass the control's limits on
    // what a user may enter.
    QTest::keyClicks(&amount, u"1234567890123"_s);
    // The fourteenth integer digit is refused and the text stays as it was.
    QTest::keyClicks(&amount, u"4"_s);
    EXPECT_EQ(amount.text(), u"1234567890123"_s);
    // The comma and two decimals are still taken after thirteen digits, so the limit is on the
    // integer part and not on the sixteen characters as a whole.
    QTest::keyClicks(&amount, u",45"_s);
    EXPECT_EQ(amount.text(), u"1234567890123,45"_s);
}

TEST_P(RegistrarOrdersTest, VersionTwoClearsTheOperationModeOnceAndOnlyWhenEditable)
{
    const int docId = CreateOn(22012, u"35"_s);
    // After the save the document has its row in order35, which the update below relies on.
    OpenEditor(docId)->Save(true);
    Exec(u"update order35 set oper_mode = '1' where doc_id = :d"_s, {{u"d"_s, docId}});
    const QString info = u"Значение поля \"Режим исполнения операции\" было приведено\r"
                         "в соответствие с действующим порядком"_s;
    // The messages add up over the whole test, so only those after this mark belong to the
    // opening.
    qsizetype before = (*m_messages)->Shown().size();
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        // Exactly one message, and it comes while the document is being opened, before anything is
        // saved.
        EXPECT_EQ((*m_messages)->Shown().mid(before), QStringList{info});
        ASSERT_TRUE(editor->Save(true));
    }
    // Read as text, so a null and an empty value both pass as cleared.
    EXPECT_EQ(Value(u"select oper_mode from order35 where doc_id = :d"_s, {{u"d"_s, docId}})
                  .toString(),
              QString());
    // The old value is put back, and the status then makes the document read only: the same row
    // that was corrected above must now be left alone.
    Exec(u"update order35 set oper_mode = '1' where doc_id = :d"_s, {{u"d"_s, docId}});
    Exec(u"update documents set doc_status = 'CHECK' where doc_id = :d"_s, {{u"d"_s, docId}});
    before = (*m_messages)->Shown().size();
    // The editor is dropped at once, as the opening alone would bring the message.
    OpenEditor(docId);
    EXPECT_EQ((*m_messages)->Shown().size(), before);
    EXPECT_EQ(Value(u"select oper_mode from order35 where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"1"_s));
}

TEST_P(RegistrarOrdersTest, Order37VersionThreeAsksForTheCounterOrderAndSaysSoOnce)
{
    const int docId = CreateOn(22033, u"37"_s);
    ASSERT_TRUE(OpenEditor(docId)->Save(true));
    // A new order of this version already holds "Y", so the "N" below can only come from the
    // update.
    EXPECT_EQ(Value(u"select need_cvit from order35 where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"Y"_s));
    const QString info = u"Значение поля \"Необходимость встречного поручения\" было приведено\r"
                         "в соответствие с действующим порядком"_s;
    // A stored "N" becomes "Y" on an editable open, with one information, and is saved so.
    Exec(u"update order35 set need_cvit = 'N' where doc_id = :d"_s, {{u"d"_s, docId}});
    qsizetype before = (*m_messages)->Shown().size();
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        EXPECT_EQ((*m_messages)->Shown().mid(before), QStringList{info});
        EXPECT_TRUE(Control<QCheckBox>(*editor, u"cbNEED_CVIT"_s)->isChecked());
        ASSERT_TRUE(editor->Save(true));
    }
    // The editor above is closed by now, so this reads what the save wrote and not what the page
    // showed.
    EXPECT_EQ(Value(u"select need_cvit from order35 where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"Y"_s));
    // Read only: shown as stored, without a word.
    Exec(u"update order35 set need_cvit = 'N' where doc_id = :d"_s, {{u"d"_s, docId}});
    Exec(u"update documents set doc_status = 'CHECK' where doc_id = :d"_s, {{u"d"_s, docId}});
    before = (*m_messages)->Shown().size();
    {
        // The box must show the stored "N": correcting only the display would hide what the
        // document really holds.
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        EXPECT_EQ((*m_messages)->Shown().size(), before);
        EXPECT_FALSE(Control<QCheckBox>(*editor, u"cbNEED_CVIT"_s)->isChecked());
    }
    EXPECT_EQ(Value(u"select need_cvit from order35 where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"N"_s));
}

TEST_P(RegistrarOrdersTest, VersionChecksOfTheReceivePages)
{
    const QString bothEmpty = u"Поля \"Реестродержатель/Депозитарий\" и \"BIC места расчетов\" "
                              "не могут быть пустыми одновременно"_s;
    const QString bothFilled = u"Поля \"Реестродержатель/Депозитарий\" и \"BIC места расчетов\" "
                               "не могут быть заполнены одновременно"_s;
    const QString amountAlone =
        u"\"Сумма (цена) сделки\" и \"Валюта сделки\" должны заполняться одновременно"_s;
    const QString mustPay = u"Параметр [Оплата перевода получателем] должен быть установлен"_s;
    struct Case
    {
        const char *title;
        int descriptor;
        const char16_t *type;
        const char16_t *registrar;
        const char16_t *bic;
        const char16_t *amount;
        // Looked at only together with type 35/1; in the rows of other orders the value has no
        // effect.
        bool receiverPays;
        // Other errors of the page are allowed, since the orders are mostly left unfilled; only
        // the texts named here and in absent are judged.
        QStringList expected; // among the errors
        QStringList absent;
    };
    // The two rows with the amount 100 differ in the version alone: 35_2 accepts an amount without
    // a currency, 35_3 reports it.
    const Case cases[] = {
        {"37_2 both empty", 22032, u"37", u"", u"", u"", false, {bothEmpty}, {bothFilled}},
        {"37_2 both filled", 22032, u"37", u"MC0079900000", u"ABCDRUMM", u"", false,
         {bothFilled}, {bothEmpty}},
        {"37_2 the BIC alone", 22032, u"37", u"", u"ABCDRUMM", u"", false, {},
         {bothFilled, bothEmpty}},
        {"35_2 takes an amount alone", 22012, u"35", u"", u"", u"100", false, {}, {amountAlone}},
        {"35_3 refuses an amount alone", 22013, u"35", u"", u"", u"100", false, {amountAlone}, {}},
        {"351_3 refuses a receiver who does not pay", 22023, u"35/1", u"", u"", u"", false,
         {mustPay}, {}},
        {"351_3 new pays", 22023, u"35/1", u"", u"", u"", true, {}, {mustPay}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const std::unique_ptr<TfrmEditOrder> editor =
            OpenEditor(CreateOn(c.descriptor, QString::fromUtf16(c.type)));
        // Typed even when empty. A new order 37 comes with the registrar MC0079900000, so without
        // this the "both empty" case would still hold a code.
        Type(*Control<QLineEdit>(*editor, u"edREESTR_COD"_s), QString::fromUtf16(c.registrar));
        Type(*Control<QLineEdit>(*editor, u"edREESTR_BIC"_s), QString::fromUtf16(c.bic));
        Type(*Control<QLineEdit>(*editor, u"edSEC_PRICE"_s), QString::fromUtf16(c.amount));
        // A new 35/1 opens with the box ticked, so the refused state is put into the row by SQL
        // instead.
        if (!c.receiverPays && QString::fromUtf16(c.type) == u"35/1"_s) {
            EXPECT_TRUE(Control<QCheckBox>(*editor, u"cbRECIV_PAYMENT"_s)->isChecked());
            Exec(u"update order35 set reciv_payment = 'N' where doc_id = :d"_s,
                 {{u"d"_s, Page(*editor).DocID()}});
            ASSERT_TRUE(editor->Save(true));
            const std::unique_ptr<TfrmEditOrder> reopened = OpenEditor(Page(*editor).DocID());
            Exec(u"update order35 set reciv_payment = 'N' where doc_id = :d"_s,
                 {{u"d"_s, Page(*editor).DocID()}});
            // Opened after the last update, so this page holds the "N"; its texts are the ones
            // checked.
            const std::unique_ptr<TfrmEditOrder> again = OpenEditor(Page(*editor).DocID());
            const QStringList texts = CheckTexts(Page(*again));
            EXPECT_TRUE(HasText(texts, mustPay)) << texts.join(u'|').toStdString();
            // Leaves out the common comparison below: for this case mustPay is asserted above and
            // not taken from expected.
            continue;
        }
        const QStringList texts = CheckTexts(Page(*editor));
        // An expected text must come exactly once, so an error reported twice fails as well.
        for (const QString &text : c.expected)
            EXPECT_EQ(texts.count(u"2 "_s + text), 1) << texts.join(u'|').toStdString();
        for (const QString &text : c.absent)
            EXPECT_FALSE(HasText(texts, text)) << texts.join(u'|').toStdString();
    }
}

TEST_P(RegistrarOrdersTest, DeliverOrdersOfEveryVersionAreSavedAndReopenedAsEntered)
{
    for (const TOrderCase &c : test::Order36Cases())
        FillSaveReopen(c);
}

TEST_P(RegistrarOrdersTest, DeliverDefaultsAndThePledge)
{
    // 38/1 gets the bridge's registrar but not the initiator as sender; 38 both, 36 the sender.
    struct Case
    {
        // The descriptor picks both the order and its version; 38 is tried on two of them and must
        // give the same defaults.
        int descriptor;
        const char16_t *type;
        const char16_t *registrar;
        const char16_t *sender;
    };
    for (const Case &c : {Case{22061, u"38/1", u"MC0079900000", u""},
                          Case{22051, u"38", u"MC0079900000", u"DEP000000001"},
                          Case{22052, u"38", u"MC0079900000", u"DEP000000001"},
                          Case{22041, u"36", u"", u"DEP000000001"}}) {
        SCOPED_TRACE(c.descriptor);
        const std::unique_ptr<TfrmEditOrder> editor =
            OpenEditor(CreateOn(c.descriptor, QString::fromUtf16(c.type)));
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edREESTR_COD"_s)->text(),
                  QString::fromUtf16(c.registrar));
        // On these pages the edDEPONENT_C field holds the sender. For 38/1 it must be empty
        // although the order has an initiator.
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edDEPONENT_C"_s)->text(),
                  QString::fromUtf16(c.sender));
    }
    // A null pledge shows "free of obligations" and is saved as "N".
    const int docId = CreateOn(22041, u"36"_s);
    ASSERT_TRUE(OpenEditor(docId)->Save(true));
    // No new document is left with a null here, so it is made by SQL to stand for a row without a
    // pledge value.
    Exec(u"update order36 set promise_ch = null where doc_id = :d"_s, {{u"d"_s, docId}});
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        EXPECT_TRUE(Control<QRadioButton>(*editor, u"rbPROMISE_N"_s)->isChecked());
        EXPECT_FALSE(Control<QRadioButton>(*editor, u"rbPROMISE_Y"_s)->isChecked());
        // The pledge buttons are not touched; the edit of another field gives the save something
        // to write, and the "N" comes from the page itself.
        Type(*Control<QLineEdit>(*editor, u"edBASE_ON"_s), u"Приложение"_s);
        ASSERT_TRUE(editor->Save(true));
    }
    EXPECT_EQ(Value(u"select promise_ch from order36 where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"N"_s));
}

TEST_P(RegistrarOrdersTest, Order36VersionTwoRequiresTheIdentityDocumentWithoutASettlementPlace)
{
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(22042, u"36"_s));
    const QStringList identity = {
        u"2 Поле «Удостоверяющий документ» должно быть заполнено"_s,
        u"2 Поле «Номер удостоверяющего документа» должно быть заполнено"_s,
        u"2 Поле «Серия удостоверяющего документа» должно быть заполнено"_s,
        u"2 Поле «Дата выдачи удостоверяющего документа» должно быть заполнено"_s,
        u"2 Поле «Орган, выдавший удост. документ» должно быть заполнено"_s,
    };
    // Runs the whole check again at each call and keeps only the five identity texts, in the order
    // they were reported, so the comparison below also fixes that order.
    const auto identityErrors = [&] {
        QStringList found;
        for (const QString &text : CheckTexts(Page(*editor)))
            if (identity.contains(text))
                found << text;
        return found;
    };
    EXPECT_EQ(identityErrors(), identity);
    QLineEdit &bic = *Control<QLineEdit>(*editor, u"edREESTR_BIC"_s);
    // The BIC alone names a settlement place, after which none of the five fields is required.
    Type(bic, u"ABCDRUMM"_s);
    EXPECT_TRUE(identityErrors().isEmpty());
    EXPECT_NE(Control<QLineEdit>(*editor, u"edRECV_NAME"_s)->palette().color(QPalette::Base),
              QColor(Qt::cyan));
    // The BIC is still there, so with a code added both are filled and the other rule applies.
    Type(*Control<QLineEdit>(*editor, u"edREESTR_COD"_s), u"MC0002500000"_s);
    EXPECT_TRUE(HasText(CheckTexts(Page(*editor)),
                        u"Поля «Реестродержатель/Депозитарий» и «BIC места расчетов» не могут "
                        "быть заполнены одновременно"_s));
}

TEST_P(RegistrarOrdersTest, Order38VersionTwoStoresNullsInTheColumnsItDoesNotShow)
{
    const int docId = CreateOn(22052, u"38"_s);
    ASSERT_TRUE(OpenEditor(docId)->Save(true));
    // These eight columns have no controls on this page, so they can be filled only by SQL.
    Exec(u"update order36 set recv_num = 'N1', recv_part = 'P1', recv_date = '2024-01-01', "
         "recv_organ = 'ОВД', reestr_bic = 'ABCDRUMM', oper_date = '2024-01-02', "
         "need_cvit = 'Y', oper_mode = '1' where doc_id = :d"_s,
         {{u"d"_s, docId}});
    // Opened and saved without an edit: the nulls must come from the save itself and not from a
    // change by the user.
    ASSERT_TRUE(OpenEditor(docId)->Save(true));
    // All conditions are joined by "and", so the count is 1 only if every one of the eight columns
    // is null and drops to 0 if a single value survives.
    EXPECT_EQ(Value(u"select count(*) from order36 where doc_id = :d and recv_num is null and "
                    "recv_part is null and recv_date is null and recv_organ is null and "
                    "reestr_bic is null and oper_date is null and need_cvit is null and "
                    "oper_mode is null"_s,
                    {{u"d"_s, docId}})
                  .toInt(),
              1);
}

TEST_P(RegistrarOrdersTest, EveryBodyIsWrittenToXmlByItsSeededTemplate)
{
    struct Case
    {
        int descriptor;
        const char16_t *type;
        const char16_t *body; // a code constant of the test
        // The names go into the SQL text as they are, which is why full, a reserved word in
        // PostgreSQL, is quoted. In the XML that column is written as full_form.
        const char16_t *columns;
        const char16_t *values;
        const char16_t *expected;
    };
    // Orders 40 and 4C are taken along here, though the other tests do not create them by hand.
    const Case cases[] = {
        {22013, u"35", u"order35", u"dep_acc_c, doc_date", u"'MS1234567891', '2024-02-01'",
         u"<ORDER35><dep_acc_c>MS1234567891</dep_acc_c><doc_date>2024-02-01</doc_date></ORDER35>"},
        {22042, u"36", u"order36", u"full_name, promise_ch", u"'Ivanov', 'N'",
         u"<ORDER36><full_name>Ivanov</full_name><promise_ch>N</promise_ch></ORDER36>"},
        {22072, u"40", u"order40", u"rep_form, \"full\"", u"'1', 'S'",
         u"<ORDER40><rep_form>1</rep_form><full_form>S</full_form></ORDER40>"},
        {22132, u"4C", u"order4c", u"rep_form, report_no", u"'2', 'R-1'",
         u"<ORDER4C><rep_form>2</rep_form><report_no>R-1</report_no></ORDER4C>"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.descriptor);
        const int docId = CreateOn(c.descriptor, QString::fromUtf16(c.type));
        ASSERT_GT(docId, 0);
        // The row is replaced, so that only the listed columns hold values. The expected text runs
        // from the opening to the closing tag of the body, so the columns left null must give no
        // element at all.
        Exec(u"delete from "_s + QString::fromUtf16(c.body) + u" where doc_id = :d"_s,
             {{u"d"_s, docId}});
        Exec(u"insert into "_s + QString::fromUtf16(c.body) + u" (doc_id, "_s +
                 QString::fromUtf16(c.columns) + u") values (:d, "_s +
                 QString::fromUtf16(c.values) + u")"_s,
             {{u"d"_s, docId}});
        // Each document writes to a file named after its id, in a directory that is removed when
        // the test ends.
        const QString file = dir.filePath(QString::number(docId) + u".xml"_s);
        DocToXMLFile(docId, file, false);
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The values are Latin: the file's single-byte encoding reads as Latin-1.
        const QString text = QString::fromLatin1(written.readAll());
        // The closing tag is not part of the comparison, so this asks only that the type written
        // begins with the expected one.
        EXPECT_TRUE(text.contains(u"<order_t_id>"_s + QString::fromUtf16(c.type)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.expected))) << text.toStdString();
    }
}

// Every test above runs on both kinds of database, so the defaults, corrections and stored nulls
// have to come out the same on each.
INSTANTIATE_TEST_SUITE_P(BothKinds, RegistrarOrdersTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
