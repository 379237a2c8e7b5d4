#include "field_mapping.h"

#include <foundation/core/program_locale.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void TFieldMappingCollection::Add(const QString &sourceField, const QString &targetField)
{
    m_items.append({sourceField, targetField});
}

const TFieldMappingItem &TFieldMappingCollection::Item(int index) const
{
    if (index < 0 || index >= m_items.size())
        throw EArgumentError(u"Нет пары полей с номером %1"_s.arg(index));
    return m_items.at(index);
}

void TFieldMappingCollection::CopyMappedFields(const TDataSet &source, TDataSet &target) const
{
    for (const TFieldMappingItem &item : m_items) {
        const TField *from = source.FindField(item.SourceField);
        TField *to = target.FindField(item.TargetField);
        if (from && to)
            SetImportedFieldValue(*to, from->Value());
    }
}

static bool isDateField(const TField &field)
{
    return field.DataType() == TFieldType::Date || field.DataType() == TFieldType::DateTime;
}

static bool isTextField(const TField &field)
{
    return field.DataType() == TFieldType::String || field.DataType() == TFieldType::FixedChar;
}

void SetImportedFieldValue(TField &field, const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.isEmpty()) {
            field.Clear();
            return;
        }
        if (isTextField(field) && field.Size() > 0 && text.size() > field.Size()) {
            field.SetValue(text.left(field.Size()));
            return;
        }
        if (isDateField(field)) {
            const std::optional<QDate> date = ProgramTextToDate(text.trimmed());
            field.SetValue(date ? QVariant(*date) : QVariant());
            return;
        }
    }
    field.SetValue(value);
}

} // namespace tarn
