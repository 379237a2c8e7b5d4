/*
 * Carries values from a source row into a target row and reports those that could not go in as
 * read. CopyMappedFields walks the pairs and passes each value to SetNotedFieldValue, which lets
 * SetImportedFieldValue do the writing and turns its result into a note. The list of pairs is the
 * only state kept; editing and posting the target row is left to the caller.
 */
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

void TFieldMappingCollection::CopyMappedFields(const TDataSet &source, TDataSet &target,
                                               const TImportedValueNotes &notes) const
{
    for (const TFieldMappingItem &item : m_items) {
        const TField *from = source.FindField(item.SourceField);
        TField *to = target.FindField(item.TargetField);
        if (!from || !to)
            continue;
        // The label reads like "bank_name (BANK_NAME)". Code that filters notes by target takes
        // the part before the first space, so this form must be kept.
        SetNotedFieldValue(*to, from->Value(), notes,
                           to->FieldName() + u" ("_s + from->FieldName() + u')');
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

TImportedValueChange SetImportedFieldValue(TField &field, const QVariant &value)
{
    // Only texts need converting; a value that already has another type, such as a date, goes
    // straight to the last SetValue.
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.isEmpty()) {
            field.Clear();
            return TImportedValueChange::None;
        }
        // A text of 12 characters for a field of size 10 keeps its first 10 and returns Cut. A
        // text field whose size is 0 skips this and takes the whole text.
        if (isTextField(field) && field.Size() > 0 && text.size() > field.Size()) {
            field.SetValue(text.left(field.Size()));
            return TImportedValueChange::Cut;
        }
        if (isDateField(field)) {
            const std::optional<QDate> date = ProgramTextToDate(text.trimmed());
            // A blank text of a dBASE date column is no date, and nothing is lost with it.
            if (!date && !text.trimmed().isEmpty()) {
                field.Clear();
                return TImportedValueChange::Blanked;
            }
            field.SetValue(date ? QVariant(*date) : QVariant());
            return TImportedValueChange::None;
        }
    }
    field.SetValue(value);
    return TImportedValueChange::None;
}

void SetNotedFieldValue(TField &field, const QVariant &value, const TImportedValueNotes &notes,
                        const QString &label)
{
    const TImportedValueChange change = SetImportedFieldValue(field, value);
    // The note carries the value as given, not the shortened one, so the user can see what was
    // lost.
    if (change != TImportedValueChange::None && notes)
        notes({label.isEmpty() ? field.FieldName() : label, field.Size(), value, change});
}

} // namespace tarn
