#pragma once

#include <QString>

#include <functional>

namespace tarn {

// What the document store needs of the owner lists and corporate actions, which install the
// hooks at start-up. An unset hook means that part is not there: callers treat it as "no
// code".

// Kind of bank requisites.
enum class TBankPropType : int {
    Rouble = 0,   // code "R"
    Currency = 1, // code "C"
};

// "R" or "C".
QString BankPropTypeCode(TBankPropType type);

struct TOwnerListServices
{
    // The only depo account of the corporate action with the required code form; empty when
    // there is none or several.
    std::function<QString(int corpActionId)> GetCorpActionAccountCode;
    // The security of the action's newest notice when it lists one security that is not a
    // share; empty otherwise.
    std::function<QString(int corpActionId)> GetCorpActionSecurityCode;
    // Empties the owner list of an order (register lists, rest and header rows) through the
    // owner-list model, whose instance becomes the process's current one. Calling thread's
    // data module and transaction.
    std::function<void(int docId)> ClearOwnerList;
};

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TOwnerListServices &OwnerListServices();

} // namespace tarn
