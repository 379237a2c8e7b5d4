#include "record_copy.h"

#include "field_values.h"
#include "value_helpers.h"

#include <foundation/data/dataset.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool EnsureEditState(TDataSet &dataSet)
{
    if (dataSet.ReadOnly())
        return false;
    const TDataSetState state = dataSet.State();
    if (!dataSet.IsEmpty() && state != TDataSetState::Edit && state != TDataSetState::Insert)
        dataSet.Edit();
    return true;
}

// Whether the field differs from value; unless compareOnly it then takes it, its dataset put
// into edit state first.
static bool rcWriteIfDiffers(TField &dest, const QVariant &value, bool compareOnly)
{
    if (FieldHoldsValue(dest, value))
        return false;
    if (!compareOnly) {
        EnsureEditState(dest.DataSet());
        dest.SetValue(value);
    }
    return true;
}

bool CopyField(TField &dest, const TField &source, bool compareOnly)
{
    // Binary bodies are compared byte for byte like any other value: counting every non-null
    // body as changed would make identical rows differ and rewrite bodies already there.
    return rcWriteIfDiffers(dest, source.Value(), compareOnly);
}

bool CopyRecord(TDataSet &dest, const TDataSet &source, bool byPosition)
{
    return CopyRecordExcept(dest, source, {}, byPosition, false);
}

static QStringList rcLowered(const QStringList &names)
{
    QStringList lowered;
    lowered.reserve(names.size());
    for (const QString &name : names)
        lowered.append(name.toLower());
    return lowered;
}

bool CopyRecordExcept(TDataSet &dest, const TDataSet &source, const QStringList &except,
                      bool byPosition, bool compareOnly)
{
    return CopyRecordCore(dest, source, rcLowered(except), byPosition, compareOnly);
}

bool CopyRecordCore(TDataSet &dest, const TDataSet &source, const QStringList &lowerExcept,
                    bool byPosition, bool compareOnly)
{
    const int count =
        byPosition ? std::min(dest.FieldCount(), source.FieldCount()) : dest.FieldCount();
    bool differs = false;
    for (int i = 0; i < count; ++i) {
        TField *to = dest.Field(i);
        if (lowerExcept.contains(to->FieldName().toLower()))
            continue;
        const TField *from = byPosition ? source.Field(i) : source.FindField(to->FieldName());
        if (from && CopyField(*to, *from, compareOnly))
            differs = true;
    }
    return differs;
}

// SetFieldValueIfChanged on a field found already.
static bool rcSetIfChanged(TField &field, const QVariant &value, bool checkOnly)
{
    if (VarToText(value).isEmpty() && field.AsString().isEmpty())
        return false;
    return rcWriteIfDiffers(field, value, checkOnly);
}

TMappedRecordCopy::TMappedRecordCopy(TDataSet &dest, const TDataSet &source,
                                     const QStringList &map, const QStringList &except,
                                     bool reverse)
    : m_dest(&dest), m_source(&source), m_destFields(dest), m_sourceFields(source)
{
    const QStringList lowerExcept = rcLowered(except);
    for (int i = 0; i < dest.FieldCount(); ++i) {
        TField *to = dest.Field(i);
        if (lowerExcept.contains(to->FieldName().toLower()))
            continue;
        if (const TField *from = source.FindField(to->FieldName()))
            m_byName.push_back({to, from});
    }
    for (const QString &line : map) {
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (lowerExcept.contains(name.toLower()))
            continue;
        const QString &sourceName = reverse ? value : name;
        const QString &destName = reverse ? name : value;
        const TField &from = source.FieldByName(sourceName);
        m_mapped.push_back({&dest.FieldByName(destName), &from});
    }
}

bool TMappedRecordCopy::Copy(bool checkOnly) const
{
    bool differs = false;
    for (const TPair &pair : m_byName) {
        if (CopyField(*pair.To, *pair.From, checkOnly))
            differs = true;
    }
    for (const TPair &pair : m_mapped) {
        if (rcSetIfChanged(*pair.To, pair.From->Value(), checkOnly))
            differs = true;
    }
    return differs;
}

TMappedRecordCopy::TFieldsSeen::TFieldsSeen(const TDataSet &dataSet)
    : Generation(dataSet.FieldsGeneration())
{
    Marks.reserve(size_t(dataSet.FieldCount()));
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        Marks.push_back({dataSet.Field(i), dataSet.Field(i)->FieldName()});
}

// The generation moves with every opening, also when the same columns keep their field objects
// (a pooled query read again per row of a fill): then the marks tell whether the pairs made by
// name still hold, and the new generation is remembered so the next call answers at once. A
// field object is compared by address only, never read, until its place shows it is still
// there.
bool TMappedRecordCopy::TFieldsSeen::Match(const TDataSet &dataSet) const
{
    if (dataSet.FieldsGeneration() == Generation)
        return true;
    if (size_t(dataSet.FieldCount()) != Marks.size())
        return false;
    for (size_t i = 0; i < Marks.size(); ++i) {
        const TField *field = dataSet.Field(int(i));
        if (field != Marks[i].Field || field->FieldName() != Marks[i].Name)
            return false;
    }
    Generation = dataSet.FieldsGeneration();
    return true;
}

bool TMappedRecordCopy::Fits(const TDataSet &dest, const TDataSet &source) const
{
    return &dest == m_dest && &source == m_source && m_destFields.Match(dest) &&
           m_sourceFields.Match(source);
}

bool CopyRecordMapped(TDataSet &dest, const TDataSet &source, const QStringList &map,
                      bool checkOnly, const QStringList &except, bool reverse)
{
    return TMappedRecordCopy(dest, source, map, except, reverse).Copy(checkOnly);
}

bool CompareMappedRecord(TDataSet &dest, const TDataSet &source, const QStringList &map,
                         const QStringList &except, bool reverse)
{
    return CopyRecordMapped(dest, source, map, true, except, reverse);
}

bool CompareDataSets(TDataSet &first, TDataSet &second, const QStringList &map, bool reverse,
                     const QStringList &except)
{
    if (first.RecordCount() != second.RecordCount())
        return false;
    if (first.RecordCount() == 0)
        return true;
    return CompareDataSets(first, second, TMappedRecordCopy(first, second, map, except, reverse));
}

bool CompareDataSets(TDataSet &first, TDataSet &second, const TMappedRecordCopy &rows)
{
    if (first.RecordCount() != second.RecordCount())
        return false;
    if (first.RecordCount() == 0)
        return true;
    // A plain walk rather than the thread's scan loop, so a caller's own loop is not disturbed.
    second.First();
    for (first.First(); !first.Eof(); first.Next()) {
        if (rows.Copy(true))
            return false;
        second.Next();
    }
    return true;
}

bool CompareRecords(const TDataSet &first, const TDataSet &second, const QStringList &except,
                    QString *differingField)
{
    if (differingField)
        differingField->clear();
    const QStringList upperExcept = [&except] {
        QStringList upper;
        for (const QString &name : except)
            upper.append(name.toUpper());
        return upper;
    }();
    for (int i = 0; i < second.FieldCount(); ++i) {
        const TField *right = second.Field(i);
        const QString upperName = right->FieldName().toUpper();
        const TField *left = first.FindField(right->FieldName());
        if (!left || upperExcept.contains(upperName))
            continue;
        if (left->AsString().trimmed() != right->AsString().trimmed()) {
            if (differingField)
                *differingField = upperName;
            return false;
        }
    }
    return true;
}

QVariant ValueFromDBF(const TField &from, TFieldType toType)
{
    // A date into a date: its text would only be asked whether it is empty, which it is for a
    // missing or invalid date alone. A load asks this for every row.
    if (from.DataType() == TFieldType::Date && IsDateTimeType(toType)) {
        return from.Value().toDate().isValid() ? QVariant(from.AsDateTime()) : QVariant();
    }
    const QString text = from.AsString();
    // A DBF keeps an empty number as blanks.
    const bool blankNumber = IsNumericType(from.DataType()) && text.trimmed().isEmpty();
    if (from.IsNull() || text.isEmpty() || blankNumber)
        return {};
    if (IsDateTimeType(toType))
        return from.AsDateTime();
    return text;
}

void CopyRecordFromDBF(TDataSet &table, const TDataSet &dbf)
{
    for (int i = 0; i < table.FieldCount(); ++i) {
        TField *to = table.Field(i);
        if (const TField *from = dbf.FindField(to->FieldName()))
            to->SetValue(ValueFromDBF(*from, to->DataType()));
    }
}

bool AreFieldsNullExcept(const TDataSet &dataSet, const QStringList &except)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField *field = dataSet.Field(i);
        if (!except.contains(field->FieldName()) && !field->IsNull())
            return false;
    }
    return true;
}

bool SetFieldValueIfChanged(TDataSet &dataSet, const QString &fieldName, const QVariant &value,
                            bool checkOnly)
{
    return rcSetIfChanged(dataSet.FieldByName(fieldName), value, checkOnly);
}

} // namespace tarn
