/*
 * Decides, from exact and case-sensitive comparisons of a settlement place's code and BIC, which
 * party details an order must carry. In the first two tests a filled BIC settles the answer before
 * the code is read, and an empty code without a BIC answers false.
 */
#include "settlement_rules.h"

#include <documents/lookups/reference_lookups.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool IsDepositorySettlement(const QString &code, const QString &bic)
{
    if (!bic.isEmpty())
        return true;
    return !code.isEmpty() && code != u"MC0009800000"_s && code != u"RDK"_s &&
           code != u"DRAGA_RZQV"_s;
}

bool RequiresAccountNumber(const QString &code, const QString &bic)
{
    if (!bic.isEmpty())
        return true;
    // Unlike IsDepositorySettlement this lets the main registrar through: "MC0009800000" without a
    // BIC gives true here and false there.
    return !code.isEmpty() && code != u"RDK"_s && code != u"DRAGA_RZQV"_s;
}

bool IsMainSettlementCode(const QString &code)
{
    return code == u"MC0009800000"_s;
}

bool IsBankSettlementCode(const QString &code)
{
    return code == u"RDKRZQV"_s || code == u"DRAGA_RZQV"_s;
}

bool RequiresPartyNameOf(const QString &code, const QString &securityRegistrar)
{
    return IsMainSettlementCode(code) || IsBankSettlementCode(code) ||
           IsMainSettlementCode(securityRegistrar);
}

bool RequiresPartyName(const QString &code, const QString &securityCode)
{
    if (IsMainSettlementCode(code) || IsBankSettlementCode(code))
        return true;
    return IsMainSettlementCode(GetSecurityRegistrarCode(securityCode));
}

} // namespace tarn
