#pragma once

#include <QString>

namespace tarn {

class TField;
enum class TFieldType;

// The Russian name of the field's data type, as the field-structure view shows it; "Не знаю"
// for types without one (auto-increment keys included).
QString GetFieldTypeName(const TField &field);
QString GetFieldTypeName(TFieldType type);

} // namespace tarn
