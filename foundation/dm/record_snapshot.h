#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace tarn {

class TDataSet;

// A copy of a dataset's current row: the field values in field order and, when taken with
// SaveRecordToVariant, the field names in upper case. Forms keep one to put a row back after a
// cancelled edit; packed rows travel as lists of them. A default-made snapshot is null (no row
// was taken). A value; any thread.
class TRecordSnapshot final
{
public:
    TRecordSnapshot() = default;
    // Names, when given, are one per value (else EArgumentError) and are kept upper-cased.
    explicit TRecordSnapshot(QList<QVariant> values, const QStringList &names = {});

    bool IsNull() const { return m_null; }
    int Count() const { return int(m_values.size()); }
    const QList<QVariant> &Values() const { return m_values; }
    const QVariant &Value(int index) const { return m_values.at(index); }
    // Upper-cased; empty for a snapshot of values only (SaveRecordValues).
    const QStringList &Names() const { return m_names; }
    // Position of a field name in any case; -1 when the snapshot does not keep it.
    int IndexOf(const QString &name) const;

private:
    QList<QVariant> m_values;
    QStringList m_names;
    bool m_null = true;
};

// The current row with its field names; a dataset without a current row gives nulls.
TRecordSnapshot SaveRecordToVariant(const TDataSet &dataSet);
// The current row's values only.
TRecordSnapshot SaveRecordValues(const TDataSet &dataSet);

// The value kept for a field name in any case. A name the snapshot does not keep throws
// Exception "GetVarFieldValue:: Поле <NAME> не сохранялось в вариант!".
QVariant GetVarFieldValue(const TRecordSnapshot &record, const QString &fieldName);
// The same as text (VarToText; null gives an empty text).
QString GetVarFieldText(const TRecordSnapshot &record, const QString &fieldName);

// Writing a snapshot back, by field position, into the current row; either kind of snapshot
// will do. A browsing dataset is put into edit state; nothing is posted. A null snapshot or one
// with fewer values than the dataset has fields throws EArgumentError before anything changes.
// Field names in the lists are compared exactly.
void RestoreRecord(TDataSet &dataSet, const TRecordSnapshot &record);
void RestoreRecordExcept(TDataSet &dataSet, const TRecordSnapshot &record,
                         const QStringList &except);
// Only the fields named.
void RestoreRecordFields(TDataSet &dataSet, const TRecordSnapshot &record,
                         const QStringList &names);
// Only the fields whose value differs from the kept one; a dataset whose row already holds the
// snapshot is left as it is (not put into edit state).
void RestoreRecordChanges(TDataSet &dataSet, const TRecordSnapshot &record);
void RestoreRecordChangesExcept(TDataSet &dataSet, const TRecordSnapshot &record,
                                const QStringList &except);

// The one row of a statement as a snapshot with names, on a query slot of the calling thread's
// data module taken and given back for this call. One row: true. No row: false. Several rows:
// false, or with raiseIfMany Exception "Более одной записи в запросе <sql>". The record is null
// unless the answer is true. Values are bound as in OpenSQLFmt; the connection name is ignored.
bool GetSQLRecordFmt(const QString &sql, const QVariantMap &args, TRecordSnapshot &record,
                     const QString &connectionName = {}, bool raiseIfMany = false);

} // namespace tarn
