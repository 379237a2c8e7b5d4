#pragma once

#include <QString>

namespace tarn {

// Temporary until the program log lands.
void WriteLog(const QString &text);

} // namespace tarn
