#pragma once

#include <QString>

namespace tarn {

// Kind of bank requisites.
enum class TBankPropType : int {
    Rouble = 0,   // code "R"
    Currency = 1, // code "C"
};

// "R" or "C".
QString BankPropTypeCode(TBankPropType type);

} // namespace tarn
