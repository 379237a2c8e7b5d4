#pragma once

#include <QString>

namespace tarn {

// What the settlement place of a receive or deliver order (version 4 on) asks of the parties,
// from the texts of its code and BIC. The code lists are kept as the depository gave them:
// "RDK" counts as a registrar in the first two and "RDKRZQV" as the bank's place in the third,
// although they name the same kind of place.

// Settled at a depository: a BIC, or a code other than the main registrar's and the two bank
// places "RDK" and "DRAGA_RZQV".
bool IsDepositorySettlement(const QString &code, const QString &bic);
// The counterpart's account number is needed: a BIC, or a code other than "RDK" and
// "DRAGA_RZQV".
bool RequiresAccountNumber(const QString &code, const QString &bic);
// "MC0009800000", the main registrar.
bool IsMainSettlementCode(const QString &code);
// "RDKRZQV" or "DRAGA_RZQV".
bool IsBankSettlementCode(const QString &code);
// The party's name and account are needed: settled at the main registrar or a bank place, or
// the security is kept by the main registrar (securityRegistrar: its registrar's code).
bool RequiresPartyNameOf(const QString &code, const QString &securityRegistrar);
// RequiresPartyNameOf with the registrar of the security looked up (only when the code does not
// already decide). Throws the database's errors.
bool RequiresPartyName(const QString &code, const QString &securityCode);

// The registrar the bridge orders (37, 38) settle with.
inline constexpr char16_t kBridgeSettlementCode[] = u"MC0079900000";

} // namespace tarn
