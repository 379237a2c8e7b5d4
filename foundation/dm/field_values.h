#pragma once

#include <QVariant>

namespace tarn {

class TField;

// Shared by the record snapshot and record copy helpers (not for other callers).

// Whether the field's current value equals value: both null, or value converted to the
// field's type is the same (1 and "1" for a number field, 1.5 and "1.50" for a decimal one).
// A value that does not convert to the field's type differs.
bool FieldHoldsValue(const TField &field, const QVariant &value);

} // namespace tarn
