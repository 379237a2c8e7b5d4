/*
 * Exercises the rouble and currency requisites frames over a one-row memory dataset, while the
 * currencies come from a real test database. A test fills the row, binds a frame to it with
 * SetDataSet and runs the frame's checks through the shared syntax checker, then compares the
 * collected texts with the expected ones. Further steps send key events to the edits, to see which
 * characters are taken and what typing does to other fields. The dataset belongs to the fixture
 * and the frames are locals of the test bodies, so the row outlives the frames bound to it.
 */
#include <directories/bank/bank_requisites_frames.h>

#include <foundation/data/field.h>
#include <foundation/data/memory_dataset.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/check_kind.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>

#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A published pair of BIK and correspondent account (a Moscow bank), and settlement accounts
// whose keys were computed over that BIK.
constexpr char16_t kBik[] = u"044525225";
// Ends in 225, the same three digits as the BIK above.
constexpr char16_t kCorr[] = u"30101810400000000225";
// Digits 6 to 8 hold the currency code, 810 here and 978 in the euro account, and digit 9 is the
// key. The two numbers differ in just those places, so a complaint about the second comes from its
// currency code and not from a bad key.
constexpr char16_t kRoubleAccount[] = u"40702810500000001234";
constexpr char16_t kEuroAccount[] = u"40702978400000001234";

// SetUp turns these names into string fields of the row. A name that fill() or a test uses has to
// be listed here.
const char16_t *const kRequisiteFields[] = {
    u"bank_name", u"bank_city", u"bank_bic",   u"bank_corr",  u"inn",       u"kpp",
    u"pay_accoun", u"pay_name", u"addition",   u"currency_c", u"ow_acc",    u"ow_swift",
    u"ow_acc_n1", u"ow_acc_n2", u"ow_addr1",   u"ow_addr2",   u"owner_inn", u"owner_iin",
    u"bank_acc_c", u"ow_b_swift", u"ow_bn_n1", u"ow_bn_n2",   u"ow_bn_a1",  u"ow_bn_a2",
    u"ow_b_bic",  u"md_b_swift", u"md_bn_n1",  u"md_bn_n2",   u"md_bn_a1",  u"md_bn_a2",
    u"md_b_bic"};

// The frames over one requisites row of a memory dataset, the currencies on the database.
class BankRequisites : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        // A skip in the base SetUp ends that function but not this one, hence the test of
        // IsSkipped() before the database is touched.
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        exec(u"insert into currencies (currency_code, name) values ('USD', 'Доллар США'), "
             "('EUR', 'Евро')"_s);
        // The fields are defined before Open, and fill() needs the dataset open.
        for (const char16_t *name : kRequisiteFields)
            m_row.AddField(QString::fromUtf16(name), TFieldType::String, 160);
        m_row.Open();
    }

    // A fresh row holding values (field = value), in browse state.
    void fill(const QVariantMap &values)
    {
        // Rows left by an earlier case go first, so the row appended next is the sole one. Fields
        // missing from values are not set, and fill({}) posts an empty row.
        while (!m_row.IsEmpty())
            m_row.Delete();
        m_row.Append();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_row.FieldByName(it.key()).SetValue(it.value());
        // Post ends the insert, so a frame bound afterwards meets a stored row and not one being
        // edited.
        m_row.Post();
    }
    // The texts of a check run of the frame over the row.
    static QStringList check(TFrameBaseTypeF &frame, bool *result = nullptr)
    {
        // The checker is shared, so the run is opened here, filled by CheckData() and closed by
        // EndCheck(). The texts are copied out before it is closed.
        SyntaxChecker().BeginCheck(nullptr);
        const bool passed = frame.CheckData();
        if (result)
            *result = passed;
        QStringList texts;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i) {
            const TRecError &error = SyntaxChecker().Results().GetItem(i);
            // An error without a text adds an empty string and then its control's object name, so
            // a failed comparison still shows where the error arose.
            texts << error.Text;
            if (error.Text.isEmpty() && error.Control)
                texts << error.Control->objectName();
        }
        SyntaxChecker().EndCheck();
        return texts;
    }
    // Builds the expected text from the application's own message for the kind, with the caption
    // put in, so the tests follow a change of wording.
    static QString message(TCheckKind kind, const QString &caption)
    {
        return FormatCheckMessage(ErrorMessages().Message(kind), {caption});
    }

    TMemoryDataSet m_row;
};

QVariantMap roubleRow(const QString &account, const QString &inn)
{
    // A row that passes the checks as long as the account and the INN passed in do.
    return {{u"bank_name"_s, u"Банк"_s},         {u"bank_city"_s, u"Москва"_s},
            {u"bank_bic"_s, QString::fromUtf16(kBik)}, {u"bank_corr"_s, QString::fromUtf16(kCorr)},
            {u"pay_accoun"_s, account},          {u"inn"_s, inn},
            {u"pay_name"_s, u"ООО Получатель"_s}};
}

TEST_P(BankRequisites, RoubleRequisites)
{
    TfrmRubleRequisitions2 frame;
    const QString codeError = u"В 6,7,8 разрядах счета "_s + QString::fromUtf16(kEuroAccount) +
                              u" для рублевых счетов должен быть код 810"_s;
    const QString innError = u"ИНН должен быть строкой длиной 10 или 12 символов"_s;
    // The INN cases go by length: 10 and 12 digits pass, 11 fails. Twenty zeros pass as an account
    // although places 6 to 8 then hold 000 and not 810. The last two cases share one row and
    // differ in InnRequired alone.
    const struct
    {
        const char *name;
        QVariantMap row;
        bool innRequired;
        QStringList errors;
    } cases[] = {
        {"valid", roubleRow(QString::fromUtf16(kRoubleAccount), u"7707083893"_s), true, {}},
        {"978 in places 6 to 8", roubleRow(QString::fromUtf16(kEuroAccount), u"7707083893"_s),
         true, {codeError}},
        {"twenty zeros", roubleRow(QString(20, u'0'), u"770708389312"_s), true, {}},
        {"INN of 11", roubleRow(QString::fromUtf16(kRoubleAccount), u"77070838931"_s), true,
         {innError}},
        {"no INN, required", roubleRow(QString::fromUtf16(kRoubleAccount), QString()), true,
         {message(TCheckKind::ckRequired, u"ИНН"_s)}},
        {"no INN, not required", roubleRow(QString::fromUtf16(kRoubleAccount), QString()), false,
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        frame.InnRequired = c.innRequired;
        fill(c.row);
        frame.SetDataSet(&m_row);
        bool passed = false;
        EXPECT_EQ(check(frame, &passed), c.errors);
        // The result of CheckData() has to agree with the list: true exactly when no error was
        // collected.
        EXPECT_EQ(passed, c.errors.isEmpty());
    }
    // The account edits take digits only.
    QTest::keyClicks(frame.edPayAccoun(), u"12ab3"_s);
    // From "12ab3" the digits 123 remain. Looking at the tail makes it irrelevant whether they
    // follow or replace the account already shown, which ends in 234.
    EXPECT_TRUE(frame.edPayAccoun()->text().endsWith(u"123"_s));
}

TEST_P(BankRequisites, FieldsRequiredInTheBlockOnlyOnceItIsUsed)
{
    TfrmRubleRequisitions2 frame;
    fill({});
    frame.SetDataSet(&m_row);
    // The owner makes the bank's name required in the block, and drops the frame's own rules.
    frame.GetChecks().Clear();
    // With the row empty this check stays silent. Once bank_city is filled the block counts as
    // used, and the missing bank_name is reported with the ordinary ckRequired message.
    frame.GetChecks().AddCheck(u"bank_name"_s, u"Банк"_s, TCheckKind::ckRequiredInBlock);
    EXPECT_EQ(check(frame), QStringList());
    fill({{u"bank_city"_s, u"Тула"_s}});
    EXPECT_EQ(check(frame), QStringList{message(TCheckKind::ckRequired, u"Банк"_s)});
    // A second run over the same row gives the same single error, so results do not pile up from
    // run to run.
    EXPECT_EQ(check(frame), QStringList{message(TCheckKind::ckRequired, u"Банк"_s)});
    // Emptying the row lifts the requirement again, without a new SetDataSet call.
    fill({});
    EXPECT_EQ(check(frame), QStringList());
}

QVariantMap currencyRow(const QVariantMap &beneficiary)
{
    QVariantMap row{{u"currency_c"_s, u"USD"_s},      {u"ow_acc"_s, u"DE89370400440532013000"_s},
                    {u"ow_b_swift"_s, u"DEUTDEFF"_s}};
    // Inserting a map replaces equal keys, so a case can also override the base values: the one
    // without a currency puts a null over "USD".
    row.insert(beneficiary);
    return row;
}

TEST_P(BankRequisites, CurrencyRequisites)
{
    TfrmCurrencyReq2 frame;
    const QString swiftOrName = u"Необходимо чтобы одно из полей \"Код SWIFT/BIC\" или "
                                "\"Наименование/Name\" было заполнено"_s;
    // The beneficiary is given either by a SWIFT code or by a name with an address. Both together
    // yield two errors, for the name and for the address; neither yields one that mentions both
    // ways.
    const struct
    {
        const char *name;
        QVariantMap row;
        QStringList errors; // in full, or one that begins with the SWIFT caption
    } cases[] = {
        {"a SWIFT code", currencyRow({{u"ow_swift"_s, u"SABRRUMM"_s}}), {}},
        {"six letters and two digits", currencyRow({{u"ow_swift"_s, u"SABRRU12"_s}}), {}},
        {"a name with its address",
         currencyRow({{u"ow_acc_n1"_s, u"John Smith"_s}, {u"ow_addr1"_s, u"London, UK"_s}}),
         {}},
        {"a SWIFT code and a name",
         currencyRow({{u"ow_swift"_s, u"SABRRUMM"_s}, {u"ow_acc_n1"_s, u"John Smith"_s},
                      {u"ow_addr1"_s, u"London"_s}}),
         {message(TCheckKind::ckMustBeEmpty, u"Наименование/Name"_s),
          message(TCheckKind::ckMustBeEmpty, u"Адрес/Address"_s)}},
        {"neither", currencyRow({}), {swiftOrName}},
        {"a name without an address", currencyRow({{u"ow_acc_n1"_s, u"John Smith"_s}}),
         {u"При заполнении поля \"Наименование/Name\" должно быть заполнено поле "
          "\"Адрес/Address\""_s}},
        {"an account at the bank without an intermediary",
         currencyRow({{u"ow_swift"_s, u"SABRRUMM"_s}, {u"bank_acc_c"_s, u"12345"_s}}),
         {u"При заполнении поля \"Номер счета/Account\" необходимо заполнения одного из полей "
          "\"Код SWIFT/BIC\" или \"Наименование/Name\""_s}},
        {"no currency", currencyRow({{u"ow_swift"_s, u"SABRRUMM"_s}, {u"currency_c"_s, QVariant()}}),
         {message(TCheckKind::ckRequired, u"Код валюты"_s)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A stored row: the frame is bound to it as it is (while a row is edited, a SWIFT code
        // typed empties the party's name and address).
        frame.SetDataSet(nullptr);
        fill(c.row);
        frame.SetDataSet(&m_row);
        bool passed = false;
        EXPECT_EQ(check(frame, &passed), c.errors);
        EXPECT_EQ(passed, c.errors.isEmpty());
    }
    // Typing a SWIFT code into a row being edited empties the beneficiary's name.
    frame.SetDataSet(nullptr);
    fill(currencyRow({{u"ow_acc_n1"_s, u"John Smith"_s}, {u"ow_addr1"_s, u"London"_s}}));
    frame.SetDataSet(&m_row);
    // The row has to be in edit state for the typed code to clear the name. Cancel below drops the
    // change before the next row is filled.
    m_row.Edit();
    QTest::keyClicks(frame.edOwSwift(), u"SABRRUMM"_s);
    EXPECT_TRUE(m_row.FieldByName(u"ow_acc_n1"_s).IsNull());
    m_row.Cancel();
    // A SWIFT code of nine characters: the 8-or-11 message with the beneficiary's caption.
    frame.SetDataSet(nullptr);
    fill(currencyRow({{u"ow_swift"_s, u"SABRRUMM1"_s}}));
    frame.SetDataSet(&m_row);
    const QStringList errors = check(frame);
    // Stops here on an empty list, as front() below needs an element.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(u"Код SWIFT (BIC/BEI)"_s)) << errors.front().toStdString();
    // Outside the SWIFT character set nothing is typed.
    frame.SetDataSet(nullptr);
    fill(currencyRow({}));
    frame.SetDataSet(&m_row);
    // Typed one character at a time as the keyboard sends them (letters beyond ASCII too).
    for (const QChar c : u"Jöhn Ж+"_s)
        QTest::sendKeyEvent(QTest::Click, frame.edOwAccN1(), Qt::Key_A, QString(c),
                            Qt::NoModifier);
    // Of "Jöhn Ж+" the ö and the Ж are dropped, while the space and the plus sign stay.
    EXPECT_EQ(frame.edOwAccN1()->text(), u"Jhn +"_s);
    // Without its field the additional information stays hidden.
    EXPECT_TRUE(frame.pnAddInfo()->isHidden());
}

TEST_P(BankRequisites, Pictures)
{
    test::TShotFolder shots;
    TfrmRubleRequisitions2 rouble;
    fill(roubleRow(QString::fromUtf16(kRoubleAccount), u"7707083893"_s));
    rouble.SetDataSet(&m_row);
    // The frame stands alone here, with no window to lay it out, so it is brought to its own
    // preferred size before the picture.
    rouble.adjustSize();
    shots.Save(rouble, u"ruble_requisitions2"_s);
    TfrmCurrencyReq2 currency;
    // Refills the row the rouble frame is still bound to; its picture is already saved by then.
    fill(currencyRow({{u"ow_acc_n1"_s, u"John Smith"_s}, {u"ow_addr1"_s, u"London, UK"_s}}));
    currency.SetDataSet(&m_row);
    currency.adjustSize();
    shots.Save(currency, u"currency_req2"_s);
    EXPECT_EQ(currency.ceCurrencyCode()->text(), u"USD"_s);
}

// Runs the tests once per database kind. The requisites row lives in memory in both runs, the
// currencies in the database.
INSTANTIATE_TEST_SUITE_P(BothKinds, BankRequisites,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
