#pragma once

class QLineEdit;

namespace tarn {

// The money amounts of the order pages: at most 9999999999999.99.
inline constexpr int kMoneyIntDigits = 13;
inline constexpr int kMoneyDecimals = 2;

// Keeps a number typed into edit within intDigits before the decimal separator and fracDigits
// after it: a longer text undoes the last change. The undo history is cleared every time, so
// each key stroke is undone alone. For the key-up and text-edited handlers of amount edits
// (order pages, the security editor's face value).
void LimitNumericEditDigits(QLineEdit *edit, int intDigits, int fracDigits);

} // namespace tarn
