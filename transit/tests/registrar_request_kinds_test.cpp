/*
 * Checks, without a database, how a request kind code is turned into a rule and how a registrar's
 * security is turned into text. Both tests walk a table of cases and compare whole results, so a
 * change of order, wording or number format in either function shows up here. A failing case is
 * named by its trace: the kind code in the first test, the case name in the second.
 */
#include <transit/registrar_request_kinds.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

TEST(RegistrarRequestKinds, KindShowsItsPanelsAndKeepsOnlyWhatItUses)
{
    // The columns that describe the security, in the order ClearedColumns() gives them after the
    // request's own columns; the comparison of string lists depends on that order.
    const QStringList security{u"security_type"_s,  u"nominal_value"_s,  u"nom_currency_code"_s,
                               u"state_reg_num"_s,  u"state_reg_date"_s, u"issue_code"_s,
                               u"issue_category"_s};
    struct Case
    {
        QString kind;
        // A set of rp flags joined with |; 0 means that the kind shows no panel.
        int panels;
        bool counterparty;
        QStringList cleared;
    };
    // The last two rows expect the same rule for a null kind and for a lower-case "hold": no
    // panels, and the dates and the quantity cleared. Kind codes are therefore matched with their
    // case.
    const Case cases[] = {
        // A statement of holdings keeps its date and drops the counterparty with its bases.
        {u"HOLD"_s, rpReestr, false,
         QStringList{u"start_date"_s, u"end_date"_s, u"quantity_bcd"_s} + security},
        {u"TRAN"_s, rpOperations | rpSecurity, false, {u"balance_date"_s, u"quantity_bcd"_s}},
        {u"CONF"_s, rpConfirmation | rpSecurity, true,
         {u"balance_date"_s, u"start_date"_s, u"end_date"_s}},
        {u"AVAI"_s, rpAvailability | rpSecurity, false, {u"start_date"_s, u"end_date"_s}},
        {QString(), 0, false,
         {u"balance_date"_s, u"start_date"_s, u"end_date"_s, u"quantity_bcd"_s}},
        {u"hold"_s, 0, false,
         {u"balance_date"_s, u"start_date"_s, u"end_date"_s, u"quantity_bcd"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        const TRequestKindRule rule = RequestKindRule(c.kind);
        EXPECT_EQ(rule.Panels, c.panels);
        EXPECT_EQ(rule.KeepsCounterparty, c.counterparty);
        EXPECT_EQ(rule.ClearedColumns(), c.cleared);
    }
}

TEST(RegistrarRequestKinds, SecurityTextNamesWhatTheSecurityHas)
{
    struct Case
    {
        const char *name;
        TRegistrarSecurity security;
        QString text;
    };
    // Amounts are rounded to three places with a decimal comma: 1000.5 becomes 1000,500, 0.0015
    // becomes 0,002 and an empty amount 0,000. The bond has a category, yet its text leaves it
    // out. An unknown date or ISIN keeps its label with nothing after it.
    const Case cases[] = {
        {"a share with its category and type",
         {u"SHAR"_s, u"ORDN"_s, u"Обыкновенные"_s, u"1-01-00001-A"_s, QDate(2004, 5, 6),
          u"RU0001234567"_s, u"1000.5"_s, u"RUB"_s},
         u"Вид ЦБ: SHAR; Категория ЦБ: ORDN; Тип ЦБ: Обыкновенные\r\nГос. рег. номер: "
         "1-01-00001-A; Дата гос. регистрации: 06.05.2004; Код ISIN: RU0001234567\r\n"
         "Номинал: 1000,500 (RUB)"_s},
        {"a bond without a type",
         {u"BOND"_s, u"ORDN"_s, {}, u"4-01"_s, {}, {}, u"0.0015"_s, u"USD"_s},
         u"Вид ЦБ: BOND\r\nГос. рег. номер: 4-01; Дата гос. регистрации: ; Код ISIN: \r\n"
         "Номинал: 0,002 (USD)"_s},
        {"nothing known", {}, u"Вид ЦБ: \r\nГос. рег. номер: ; Дата гос. регистрации: ; "
                              "Код ISIN: \r\nНоминал: 0,000 ()"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegistrarSecurityText(c.security), c.text);
    }
}

} // namespace
} // namespace tarn
