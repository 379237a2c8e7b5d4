#pragma once

#include <QString>

namespace tarn {

// The crypto manager and its wrapper serve the GUI thread and the exchange thread alike. A box
// is shown (and logged) only on the GUI thread; on any other thread nobody could answer it, so
// the text is logged and thrown as Exception instead, and the operation stops there.
void CryptoInfo(const QString &text);
void CryptoWarning(const QString &text);

} // namespace tarn
