/*
 * Reads field values so that a field missing from the file acts like an empty one, which lets
 * callers pass on lookups unchecked.
 */
#include "dbf_record_values.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>

namespace tarn {

QString DbfFieldText(const TField *field)
{
    return field ? field->AsString() : QString();
}

QString DbfRecordText(const TDataSet &dbf, const QString &name)
{
    return DbfFieldText(dbf.FindField(name));
}

QVariant DbfRecordTextOrNull(const TDataSet &dbf, const QString &name)
{
    const QString text = DbfRecordText(dbf, name);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant DbfSecValue(const TField *field)
{
    if (!field || field->IsNull())
        return {};
    const QString text =
        IsNumericType(field->DataType()) ? field->Value().toString() : field->AsString();
    // Trimming only decides whether the value is blank: "  " becomes null, while " A" is bound
    // with its leading space.
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text);
}

} // namespace tarn
