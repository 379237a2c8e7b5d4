#pragma once

#include <foundation/dm/record_snapshot.h>

#include <QList>
#include <QString>
#include <QVariantList>

namespace tarn {

class TDataSet;
class TQVTADOClientDataSet;

// Utilities over datasets edited in batch mode (changes held in the dataset, written in one
// go). All work on the calling thread's datasets and their connections.

// Posts every active dataset in an edit state, from the last to the first.
void PostDataSets(const QList<TDataSet *> &sets);
// True when any active dataset holds a pending change.
bool DataSetsModified(const QList<TDataSet *> &sets);
// Writes every pending change in one transaction (WriteDataSetsInOneTransaction): deletions
// from the last dataset to the first, then all other changes from the first to the last — list
// masters before their details. The first failure throws EDatabaseError with the database's
// text; nothing is then written and every change of every dataset stays pending. Inside a
// caller's transaction the logs are cleared only when it commits.
void UpdateBatchDataSets(const QList<TDataSet *> &sets);
// Cancels a pending edit, then deletes every row.
void ClearDataSet(TDataSet &dataSet);
// Every row's values in field order (empty for an empty dataset); leaves the dataset on its
// first row.
QList<TRecordSnapshot> DataSetToVarArray(TDataSet &dataSet);
// ClearDataSet, then one appended row per record: the values by position, idField (when
// named) from counter counterName, then fixedValues (field name, value, field name, ...).
void VarArrayToDataSet(TDataSet &dataSet, const QList<TRecordSnapshot> &records,
                       const QString &idField, const QVariantList &fixedValues,
                       const QString &counterName);
// True for none, a read-only table or client dataset, and any dataset that is not a query,
// table or client dataset; false for a query.
bool IsDataSetReadOnly(const TDataSet *dataSet);
// Writes the pending changes of a batch dataset into table tableName on its connection: rows
// found by keyFields (";"-separated), fields mapped by fieldMap ("source=target;...", other
// fields of the same name added) less excludedFields. Rows that are not found are skipped.
void ApplyChangesToTable(TDataSet &dataSet, const QString &tableName, const QString &keyFields,
                         const QString &fieldMap, const QString &excludedFields);

} // namespace tarn
