#pragma once

#include <QString>

namespace tarn {

// A setting of the program's settings store; empty when there is no store (tests, tools).
QString CryptoSetting(const QString &name);

} // namespace tarn
