#pragma once

#include <QString>
#include <QVariant>

namespace tarn {

// "dd.MM.yyyy" of a stored date or moment; empty for none.
QString DayText(const QVariant &value);

} // namespace tarn
