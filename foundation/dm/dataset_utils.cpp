/*
 * Writes edits held in batch-mode datasets to the database, saves and reloads whole datasets as
 * record snapshots, and replays pending changes on another table. UpdateBatchDataSets is the main
 * write path: it posts open edits, leaves out inactive datasets, then runs applyBatchKinds over
 * the rest in two passes inside one transaction. The order of the list carries meaning, masters
 * before details, and both PostDataSets and the deletion pass walk it backwards.
 * ApplyChangesToTable takes a separate route, row by row through a table opened for the call.
 */
#include "dataset_utils.h"

#include <foundation/data/client_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/data/qvt_table.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/dataset_apply.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

#include <QScopeGuard>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static bool inEditState(const TDataSet &dataSet)
{
    return dataSet.State() == TDataSetState::Edit || dataSet.State() == TDataSetState::Insert;
}

void PostDataSets(const QList<TDataSet *> &sets)
{
    // With masters first in the list, walking backwards posts a detail's row while its master is
    // still in its own edit state.
    for (auto it = sets.crbegin(); it != sets.crend(); ++it) {
        if ((*it)->Active() && inEditState(**it))
            (*it)->Post();
    }
}

bool DataSetsModified(const QList<TDataSet *> &sets)
{
    return std::any_of(sets.begin(), sets.end(), [](const TDataSet *set) {
        return set->Active() && set->ChangeCount() > 0;
    });
}

// Writes the changes of the given kinds; the first failure is thrown with its own text.
static void applyBatchKinds(TDataSet &dataSet, std::initializer_list<TUpdateStatus> kinds)
{
    QString failure;
    // The temporary handler keeps the message and aborts, so the write stops at the first rejected
    // row; the dataset's own handler is not called meanwhile.
    auto previous = std::exchange(dataSet.OnReconcileError,
                                  [&failure](TDataSet &, const Exception &e, const TRowChange &) {
                                      failure = e.Message();
                                      return TReconcileAction::Abort;
                                  });
    // Puts the caller's handler back on return and on a throw: the temporary one refers to the
    // local failure and must not outlive this call.
    const auto restore = qScopeGuard([&] { dataSet.OnReconcileError = std::move(previous); });
    // Errors come back as a count, so they are turned into an exception here; without it the
    // transaction around the passes would not learn of the failure.
    if (dataSet.WriteUpdates(0, kinds) > 0)
        throw EDatabaseError(failure);
}

void UpdateBatchDataSets(const QList<TDataSet *> &sets)
{
    // Edits still open are posted first, so that the passes below write them too.
    PostDataSets(sets);
    QList<TDataSet *> active;
    for (TDataSet *set : sets) {
        if (set->Active())
            active.append(set);
    }
    for (TDataSet *set : active)
        set->DisableControls();
    const auto enable = qScopeGuard([&active] {
        for (auto it = active.crbegin(); it != active.crend(); ++it)
            (*it)->EnableControls();
    });
    WriteDataSetsInOneTransaction(active, [&active] {
        // Details' deletions go before their masters'; masters' new rows before their details'.
        for (auto it = active.crbegin(); it != active.crend(); ++it)
            applyBatchKinds(**it, {TUpdateStatus::Deleted});
        for (TDataSet *set : active)
            applyBatchKinds(*set, {TUpdateStatus::Modified, TUpdateStatus::Inserted});
    });
}

void ClearDataSet(TDataSet &dataSet)
{
    dataSet.Cancel();
    while (!dataSet.IsEmpty()) {
        // Starts from the first row each time, so the loop does not depend on where Delete leaves
        // the cursor.
        dataSet.First();
        dataSet.Delete();
    }
}

QList<TRecordSnapshot> DataSetToVarArray(TDataSet &dataSet)
{
    QList<TRecordSnapshot> records;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        records.append(SaveRecordValues(dataSet));
    dataSet.First();
    return records;
}

void VarArrayToDataSet(TDataSet &dataSet, const QList<TRecordSnapshot> &records,
                       const QString &idField, const QVariantList &fixedValues,
                       const QString &counterName)
{
    ClearDataSet(dataSet);
    for (const TRecordSnapshot &record : records) {
        dataSet.Append();
        RestoreRecord(dataSet, record);
        // The new id is set after the restore and so replaces the one saved in the record;
        // fixedValues come last and win over both.
        if (!idField.isEmpty()) {
            const TDU *du = DU();
            dataSet.FieldByName(idField).SetValue(
                GetCounterList(du ? du->Connection() : QString()).NextId(counterName));
        }
        // Takes names and values in pairs and ignores a trailing name without a value: of 3
        // entries only the pair at 0 and 1 is applied.
        for (qsizetype i = 0; i + 1 < fixedValues.size(); i += 2)
            dataSet.FieldByName(fixedValues.at(i).toString()).SetValue(fixedValues.at(i + 1));
        dataSet.Post();
    }
}

bool IsDataSetReadOnly(const TDataSet *dataSet)
{
    if (!dataSet)
        return true;
    if (qobject_cast<const TQVTADOTable *>(dataSet) || qobject_cast<const TQVTClientDataSet *>(dataSet))
        return dataSet->ReadOnly();
    if (qobject_cast<const TSqlDataSet *>(dataSet))
        return false;
    // Any other kind of dataset counts as read-only, so a new editable class needs a branch above.
    return true;
}

// source=target pairs: the given map, then every field of the dataset that the table has by
// the same name, less the excluded ones.
static QList<QPair<TField *, TField *>> mappedFields(TDataSet &source, TDataSet &target,
                                                     const QString &fieldMap,
                                                     const QString &excludedFields)
{
    const QStringList excluded = excludedFields.split(u';', Qt::SkipEmptyParts);
    const auto isExcluded = [&excluded](const QString &name) {
        return excluded.contains(name.trimmed(), Qt::CaseInsensitive);
    };
    QList<QPair<TField *, TField *>> map;
    QStringList mappedSources;
    // With the map "ID=CODE" and fields ID and NAME on both sides, the result is ID to CODE and
    // NAME to NAME. ID is remembered in mappedSources, so the loop over equal names does not pair
    // it a second time.
    for (const QString &entry : fieldMap.split(u';', Qt::SkipEmptyParts)) {
        const QString from = entry.section(u'=', 0, 0).trimmed();
        mappedSources.append(from);
        if (!isExcluded(from))
            map.append(qMakePair(&source.FieldByName(from), &target.FieldByName(entry.section(u'=', 1).trimmed())));
    }
    for (int i = 0; i < source.FieldCount(); ++i) {
        TField *field = source.Field(i);
        TField *same = target.FindField(field->FieldName());
        if (same && !mappedSources.contains(field->FieldName(), Qt::CaseInsensitive)
            && !isExcluded(field->FieldName()))
            map.append(qMakePair(field, same));
    }
    return map;
}

void ApplyChangesToTable(TDataSet &dataSet, const QString &tableName, const QString &keyFields,
                         const QString &fieldMap, const QString &excludedFields)
{
    const auto *sqlSet = qobject_cast<const TSqlDataSet *>(&dataSet);
    TQVTADOTable table;
    // A query brings its own connection, other datasets use the data module's. The name must be
    // set before the table opens.
    table.SetConnectionName(sqlSet ? sqlSet->ConnectionName() : DU()->Connection());
    table.OpenTable(tableName);
    dataSet.DisableControls();
    const auto enable = qScopeGuard([&dataSet] { dataSet.EnableControls(); });

    const QList<QPair<TField *, TField *>> map = mappedFields(dataSet, table, fieldMap, excludedFields);
    // The key names are looked up in the dataset here and in the table by Locate below, so they
    // must be the same on both sides; fieldMap does not translate them.
    const QList<TField *> keys = dataSet.GetFieldList(keyFields);
    for (const TRowChange &change : dataSet.PendingChanges()) {
        // Expects the table to be in append or edit state already. Values come from the change
        // record by the source field's index, not from the dataset's current row.
        const auto copyInto = [&] {
            for (const auto &[from, to] : map)
                to->SetValue(change.Values.at(from->Index()));
            table.Post();
        };
        if (change.Kind == TUpdateStatus::Inserted) {
            table.Append();
            copyInto();
            continue;
        }
        // One key column is looked up by its current value, several by their old values.
        QVariantList keyValues;
        for (const TField *key : keys)
            keyValues.append(keys.size() == 1 ? change.Values.at(key->Index())
                                              : change.OldValues.at(key->Index()));
        if (!table.Locate(keyFields, keys.size() == 1 ? keyValues.front() : QVariant(keyValues)))
            continue;
        if (change.Kind == TUpdateStatus::Deleted) {
            table.Delete();
        } else {
            table.Edit();
            copyInto();
        }
    }
}

} // namespace tarn
