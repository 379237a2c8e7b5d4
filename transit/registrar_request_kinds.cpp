/*
 * Maps a kind code to a rule of panel bits and keep flags, turns such a rule into a list of column
 * names, and formats a security as display text. RequestKindRule returns a copy of a table row,
 * and ClearedColumns works from the flags of that copy alone. The security text is independent of
 * the kinds and takes its decimal separator and date format from ProgramFormat.
 */
#include "registrar_request_kinds.h"

#include <foundation/core/program_locale.h>
#include <foundation/text/bcd.h>

#include <array>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TRequestKindRule RequestKindRule(const QString &kind)
{
    // Values follow the member order of the struct: kind, panels, balance date, period,
    // counterparty, quantity, security. Reordering the bool members there would silently change
    // the meaning of these rows.
    static const std::array<TRequestKindRule, 4> rules{{
        {u"HOLD"_s, rpReestr, true, false, false, false, false},
        {u"TRAN"_s, rpOperations | rpSecurity, false, true, false, false, true},
        {u"CONF"_s, rpConfirmation | rpSecurity, false, false, true, true, true},
        {u"AVAI"_s, rpAvailability | rpSecurity, true, false, false, true, true},
    }};
    for (const TRequestKindRule &rule : rules) {
        // The match is exact and case-sensitive, so "hold" falls through to the rule below the
        // loop.
        if (rule.Kind == kind)
            return rule;
    }
    return TRequestKindRule{kind, 0, false, false, false, false, true};
}

QStringList TRequestKindRule::ClearedColumns() const
{
    // For "TRAN" the result is balance_date and quantity_bcd, as that rule keeps the period and
    // the security. KeepsCounterparty adds no column to this list.
    QStringList columns;
    if (!KeepsBalanceDate)
        columns << u"balance_date"_s;
    if (!KeepsPeriod)
        columns << u"start_date"_s << u"end_date"_s;
    if (!KeepsQuantity)
        columns << u"quantity_bcd"_s;
    if (!KeepsSecurity) {
        columns << u"security_type"_s << u"nominal_value"_s << u"nom_currency_code"_s
                << u"state_reg_num"_s << u"state_reg_date"_s << u"issue_code"_s
                << u"issue_category"_s;
    }
    return columns;
}

QString RegistrarSecurityText(const TRegistrarSecurity &security)
{
    const QString category = security.SecurityType == u"SHAR"
                                 ? u"; Категория ЦБ: "_s + security.IssueCategory
                                 : QString();
    const QString type =
        security.SecTypeName.isEmpty() ? QString() : u"; Тип ЦБ: "_s + security.SecTypeName;
    // Text that gives no number is shown as 0, so the nominal line is never left blank.
    const std::optional<TBcd> nominal = TBcd::FromText(security.NominalValue);
    const QString nominalText = (nominal ? *nominal : TBcd::FromText(u"0").value())
                                    .RoundedTo(3)
                                    .ToText(ProgramFormat().DecimalSeparator);
    const QString date = security.StateRegDate.isValid()
                             ? security.StateRegDate.toString(ProgramFormat().ShortDateFormat)
                             : QString();
    // One arg call fills all eight places in a single pass, so a "%1" inside a value is not
    // replaced in turn.
    return u"Вид ЦБ: %1%2%3\r\nГос. рег. номер: %4; Дата гос. регистрации: %5; Код ISIN: %6\r\n"
           "Номинал: %7 (%8)"_s.arg(security.SecurityType, category, type, security.StateRegNum,
                                    date, security.IsinCode, nominalText,
                                    security.NominalCurrency);
}

} // namespace tarn
