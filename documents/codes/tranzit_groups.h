#pragma once

#include <QString>
#include <QtGlobal>

namespace tarn {

// The groups of transit order types: which new-document dialog, editor toolbar and caption a
// transit document gets. Pure functions, any thread.
enum class TTranzitGroup : quint8 {
    tgAgreements,  // agreements and subscription lists
    tgRegistry,    // orders to registrars
    tgUntyped,     // untyped documents
    tgOther,       // every other code
    tgRZQ,         // the RZQ bank's depository orders
    tgRepoRequest, // settlement REPO deal requests
};

// The group of the order type (codes compared exactly); tgOther for a code in no group.
TTranzitGroup GetTranzitGroup(const QString &orderTypeId);
// The group's Russian name, nominative or genitive; empty for tgOther, which has none.
QString GetTranzitGroupName(TTranzitGroup group, bool genitive);
// The group's order types as an SQL list of quoted code constants ("'2LISTRU', '2SELL4RU'");
// empty for tgOther. Only these constants are ever put into a statement.
QString GetTranzitGroupCodes(TTranzitGroup group);

// The sides of a transit agreement.
enum class TAgrSide : quint8 {
    asSeller,
    asBuyer,
    asClearing,
    asSide1,
    asSide2,
    asSellerGuarantor,
    asBuyerGuarantor,
    asSellerRepresentative,
    asBuyerRepresentative,
};
// The side's one-letter code (column seller_or_buyer of the requisite tables) and its Russian
// genitive name. The representatives have neither: asking is a program error (EArgumentError).
QString AgrSideToCode(TAgrSide side);
QString AgrSideToName(TAgrSide side);
// The prefix of the side's agreement columns ("with", "dep", "side1", ...); empty for the
// clearing organisation.
QString AgrSideToKey(TAgrSide side);

// How a transit document travels: encrypted for the recipient, open, or as the document says.
enum class TEnvelopeKind : quint8 { ekClosed, ekOpen, ekInDocument };
QString EnvelopeKindToStr(TEnvelopeKind kind);
// "OPN" open, "CLS" closed (case counts), any other text ekInDocument.
TEnvelopeKind StrToEnvelopeKind(const QString &code);

} // namespace tarn
