/*
 * Copies a dataset's current row into a snapshot and writes it back by field position, so a
 * snapshot fits a dataset whose fields stand in the same order. The restore functions check the
 * snapshot's size before the first write. Full and filtered restores then share one loop that
 * enters edit state up front, while the restores of changes compare each field first through
 * FieldHoldsValue. Names matter only for looking a kept value up, not for writing it back.
 */
#include "record_snapshot.h"

#include "data_module.h"
#include "field_values.h"
#include "value_helpers.h"

#include <platform/core/exceptions.h>
#include <foundation/data/dataset.h>
#include <foundation/text/bcd.h>

#include <optional>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---- comparing a field with a value ------------------------------------------------------------

// Decimal values arrive as doubles or integers from the file database and as texts from the
// server; equal numbers must compare equal whichever way they came.
static std::optional<TBcd> rsDecimalOf(const QVariant &value)
{
    // A double is converted directly; anything else, integers included, goes through its trimmed
    // text. Text that is no number gives no decimal, and FieldHoldsValue then compares the plain
    // values.
    if (value.typeId() == QMetaType::Double)
        return TBcd::FromDouble(value.toDouble());
    return TBcd::FromText(value.toString().trimmed());
}

bool FieldHoldsValue(const TField &field, const QVariant &value)
{
    const QVariant current = field.Value();
    const bool valueNull = !value.isValid() || value.isNull();
    // A field without a value matches only a null, so an empty field and a kept 0 differ.
    if (!current.isValid() || valueNull)
        return !current.isValid() && valueNull;
    QVariant wanted;
    try {
        wanted = NormalizeFieldValue(field.DataType(), value);
    } catch (const EConvertError &) {
        // A value that cannot be converted to the field's type counts as different; other
        // exceptions pass through to the caller.
        return false;
    }
    if (field.DataType() == TFieldType::BCD) {
        const std::optional<TBcd> a = rsDecimalOf(current);
        const std::optional<TBcd> b = rsDecimalOf(wanted);
        if (a && b)
            return *a == *b;
    }
    return current == wanted;
}

// ---- the snapshot ------------------------------------------------------------------------------

TRecordSnapshot::TRecordSnapshot(QList<QVariant> values, const QStringList &names)
    : m_values(std::move(values))
    , m_null(false)
{
    // IndexOf's result is used as an index into the values, so 3 names on 2 values must not get
    // through. No names at all is allowed with any number of values.
    if (!names.isEmpty() && names.size() != m_values.size()) {
        throw EArgumentError(u"Снимок записи: %1 имён полей на %2 значений"_s.arg(names.size())
                                 .arg(m_values.size()));
    }
    m_names.reserve(names.size());
    for (const QString &name : names)
        m_names.append(name.toUpper());
}

int TRecordSnapshot::IndexOf(const QString &name) const
{
    // The kept names are in upper case already, so folding the argument is enough to ignore case.
    // With duplicate names the first position wins.
    return int(m_names.indexOf(name.toUpper()));
}

static QList<QVariant> rsCurrentValues(const TDataSet &dataSet)
{
    QList<QVariant> values;
    values.reserve(dataSet.FieldCount());
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        values.append(dataSet.Field(i)->Value());
    return values;
}

TRecordSnapshot SaveRecordToVariant(const TDataSet &dataSet)
{
    QStringList names;
    names.reserve(dataSet.FieldCount());
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        names.append(dataSet.Field(i)->FieldName());
    return TRecordSnapshot(rsCurrentValues(dataSet), names);
}

TRecordSnapshot SaveRecordValues(const TDataSet &dataSet)
{
    return TRecordSnapshot(rsCurrentValues(dataSet));
}

QVariant GetVarFieldValue(const TRecordSnapshot &record, const QString &fieldName)
{
    const int index = record.IndexOf(fieldName);
    if (index < 0) {
        throw Exception(u"GetVarFieldValue:: Поле "_s + fieldName.toUpper() +
                        u" не сохранялось в вариант!"_s);
    }
    return record.Value(index);
}

QString GetVarFieldText(const TRecordSnapshot &record, const QString &fieldName)
{
    return VarToText(GetVarFieldValue(record, fieldName));
}

// ---- writing a snapshot back -------------------------------------------------------------------

// Checked before the first write, so a mismatched snapshot leaves the row untouched instead of
// half restored.
static void rsCheckFits(const TDataSet &dataSet, const TRecordSnapshot &record)
{
    if (record.IsNull())
        throw EArgumentError(u"Восстановление записи из пустого снимка"_s);
    // Keeps Value(i) within range in the restore loops. Extra values are accepted and ignored: 5
    // values on 4 fields leave the fifth unused.
    if (record.Count() < dataSet.FieldCount()) {
        throw EArgumentError(
            u"Снимок записи из %1 значений не подходит к набору из %2 полей"_s.arg(record.Count())
                .arg(dataSet.FieldCount()));
    }
}

static void rsEditIfBrowsing(TDataSet &dataSet)
{
    // A dataset already being edited or inserted into stays in that state, so this may be called
    // before each write.
    if (dataSet.State() == TDataSetState::Browse)
        dataSet.Edit();
}

enum class TRestoreWhich { All, Except, Only };

static bool rsTakes(const QString &name, TRestoreWhich which, const QStringList &names)
{
    switch (which) {
    case TRestoreWhich::Except:
        // Case matters here, unlike in IndexOf: "name" in the list does not select a field called
        // "NAME".
        return !names.contains(name);
    case TRestoreWhich::Only:
        return names.contains(name);
    case TRestoreWhich::All:
        break;
    }
    return true;
}

static void rsRestore(TDataSet &dataSet, const TRecordSnapshot &record, TRestoreWhich which,
                      const QStringList &names)
{
    rsCheckFits(dataSet, record);
    // Comes before the fields are chosen, so a browsing dataset enters edit state even when the
    // list selects no field.
    rsEditIfBrowsing(dataSet);
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField *field = dataSet.Field(i);
        if (rsTakes(field->FieldName(), which, names))
            field->SetValue(record.Value(i));
    }
}

void RestoreRecord(TDataSet &dataSet, const TRecordSnapshot &record)
{
    rsRestore(dataSet, record, TRestoreWhich::All, {});
}

void RestoreRecordExcept(TDataSet &dataSet, const TRecordSnapshot &record,
                         const QStringList &except)
{
    rsRestore(dataSet, record, TRestoreWhich::Except, except);
}

void RestoreRecordFields(TDataSet &dataSet, const TRecordSnapshot &record, const QStringList &names)
{
    rsRestore(dataSet, record, TRestoreWhich::Only, names);
}

void RestoreRecordChangesExcept(TDataSet &dataSet, const TRecordSnapshot &record,
                                const QStringList &except)
{
    rsCheckFits(dataSet, record);
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField *field = dataSet.Field(i);
        // An excluded field is skipped without being compared. Edit state is entered only at the
        // first field that differs.
        if (except.contains(field->FieldName()) || FieldHoldsValue(*field, record.Value(i)))
            continue;
        rsEditIfBrowsing(dataSet);
        field->SetValue(record.Value(i));
    }
}

void RestoreRecordChanges(TDataSet &dataSet, const TRecordSnapshot &record)
{
    RestoreRecordChangesExcept(dataSet, record, {});
}

// ---- a single row from a statement -------------------------------------------------------------

bool GetSQLRecordFmt(const QString &sql, const QVariantMap &args, TRecordSnapshot &record,
                     const QString &, bool raiseIfMany)
{
    // Cleared first, so a caller's earlier row does not survive an empty result, several rows or a
    // failing statement.
    record = TRecordSnapshot();
    // A slot of its own per call: the thread's value query is the data module's private slot,
    // and a slot taken here goes back however this ends.
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(sql, args);
    const int rows = query.RecordCount();
    // The row has to be copied before the query is closed below.
    if (rows == 1)
        record = SaveRecordToVariant(query);
    query.Close();
    if (rows > 1 && raiseIfMany)
        throw Exception(u"Более одной записи в запросе "_s + sql);
    return rows == 1;
}

} // namespace tarn
