#pragma once

#include "order_type_record.h"

#include <vector>

namespace tarn {

// The order types whose pages this library holds, one record each.
std::vector<TOrderTypeRecord> OrderTypeRecords();

} // namespace tarn
