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

} // namespace tarn
