#pragma once

#include "order_fillers.h"

#include <QString>

#include <vector>

namespace tarn {

class TDataSet;

// Shared by the summary fillers of this folder only.

// The fillers, one of each kind.
std::vector<TOrderFieldFiller> MakeOrderFieldFillers();

// The display text of a column of the current row: empty for null, dates as "dd.MM.yyyy"
// (with the time when there is one), numbers with the decimal comma.
QString OrderFillerText(const TDataSet &row, const QString &column);

} // namespace tarn
