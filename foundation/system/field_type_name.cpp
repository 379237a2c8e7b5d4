/*
 * Maps a field's data type to a fixed Russian label through one switch; the overload for a field
 * only looks up its type and passes it on.
 */
#include "field_type_name.h"

#include <foundation/data/field.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString GetFieldTypeName(const TField &field)
{
    return GetFieldTypeName(field.DataType());
}

QString GetFieldTypeName(TFieldType type)
{
    // Every text here is Unicode: the separate name of wide strings has no type of its own.
    switch (type) {
    case TFieldType::String:
    case TFieldType::FixedChar:
        return u"Строка"_s;
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Largeint:
    case TFieldType::Float:
    case TFieldType::BCD:
        return u"Число"_s;
    case TFieldType::Boolean:
        return u"Логический"_s;
    case TFieldType::Date:
    case TFieldType::DateTime:
        return u"Дата"_s;
    case TFieldType::Time:
        return u"Время"_s;
    case TFieldType::Blob:
        return u"Бинарный"_s;
    case TFieldType::Memo:
        return u"Мемо"_s;
    // Listed by name with no default label, so a compiler that checks enum switches can warn when
    // a type added later has no case here.
    case TFieldType::AutoInc:
    case TFieldType::Unknown:
        break;
    }
    return u"Не знаю"_s;
}

} // namespace tarn
