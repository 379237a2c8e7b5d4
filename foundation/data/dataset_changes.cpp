// The change log of datasets: pending changes, writing them back, dropping them.

#include "dataset.h"

#include "write_scope.h"

#include <platform/core/exceptions.h>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Change log

int TDataSet::ChangeCount() const
{
    return int(std::count_if(m_records.begin(), m_records.end(), [](const TRecord &r) {
        return r.Status != TUpdateStatus::Unmodified;
    }));
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    if (m_current < 0)
        return TUpdateStatus::Unmodified;
    return m_records[size_t(m_view[size_t(m_current)])].Status;
}

QList<TRowChange> TDataSet::PendingChanges() const
{
    QList<TRowChange> changes;
    for (const TRecord &record : m_records) {
        if (record.Status == TUpdateStatus::Unmodified)
            continue;
        TRowChange change{record.Status, rowValues(record),
                          record.Original ? *record.Original : rowValues(record)};
        for (int i = 0; i < m_columns; ++i) {
            const TFieldType type = m_fields[size_t(i)]->DataType();
            change.Values[i] = NormalizeFieldValue(type, change.Values.at(i));
            change.OldValues[i] = NormalizeFieldValue(type, change.OldValues.at(i));
        }
        changes.append(change);
    }
    return changes;
}

void TDataSet::CancelUpdates()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Cancel();
    rowsChanged();
    std::erase_if(m_records, [](const TRecord &r) { return r.Status == TUpdateStatus::Inserted; });
    m_written.clear();
    dropSavePoints();
    invalidateIndexes();
    for (TRecord &record : m_records) {
        if (record.Original)
            setRowValues(record, *std::exchange(record.Original, nullptr));
        record.Status = TUpdateStatus::Unmodified;
    }
    const TBookmark bookmark = GetBookmark();
    rebuildView();
    m_current = -1;
    if (!GotoBookmark(bookmark))
        moveTo(m_view.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_view.empty();
    if (!ControlsDisabled())
        Q_EMIT layoutReset();
}

std::unique_ptr<TWriteScope> TDataSet::StartWriteScope()
{
    return std::make_unique<TWriteScope>();
}

bool TDataSet::pendingOfKinds(const TRecord &record, std::initializer_list<TUpdateStatus> kinds)
{
    return record.Status != TUpdateStatus::Unmodified &&
           (kinds.size() == 0 ||
            std::find(kinds.begin(), kinds.end(), record.Status) != kinds.end());
}

TDataSet::TWrittenValues *TDataSet::findWritten(TBookmark id)
{
    const auto it = std::lower_bound(
        m_written.begin(), m_written.end(), id,
        [](const auto &entry, TBookmark key) { return entry.first < key; });
    return it != m_written.end() && it->first == id ? &it->second : nullptr;
}

int TDataSet::writeChanges(int maxErrors, std::initializer_list<TUpdateStatus> kinds,
                           TWriteScope &scope,
                           std::vector<std::pair<size_t, TWrittenValues>> &written, bool &aborted)
{
    // Without a handler every failure aborts, so rows need no savepoints of their own.
    const bool tolerant = bool(OnReconcileError);
    int errors = 0;
    aborted = false;
    for (size_t i = 0; i < m_records.size(); ++i) {
        const TRecord &record = m_records[i];
        // A change written earlier in the caller's transaction is in the database already.
        if (!pendingOfKinds(record, kinds) || findWritten(record.Id))
            continue;
        // Made whole in one go: filling a kept list value by value costs more than the list.
        const QList<QVariant> values = rowValues(record);
        TRowChange change{record.Status, values, record.Original ? *record.Original : values};
        if (tolerant)
            scope.BeginRow(WritesInOneStatement(record.Status));
        try {
            WriteChange(change);
        } catch (const Exception &e) {
            // A lost connection took the whole unit with it: no row of it may be kept or
            // written again on another session, and the caller learns it as it is.
            if (const auto *database = dynamic_cast<const EDatabaseError *>(&e);
                database && database->ConnectionLost())
                throw;
            if (tolerant)
                scope.EndRow(false);
            ++errors;
            const TReconcileAction action =
                tolerant ? OnReconcileError(*this, e, change) : TReconcileAction::Abort;
            aborted = action == TReconcileAction::Abort;
            if (aborted || (maxErrors >= 0 && errors > maxErrors))
                break;
            continue;
        }
        if (tolerant)
            scope.EndRow(true);
        // Values still sharing the row's copy: the write stored nothing into them.
        const bool asSent = change.Values.constData() == values.constData();
        written.emplace_back(i, asSent || record.Status == TUpdateStatus::Deleted
                                    ? TWrittenValues()
                                    : writtenValues(record, change.Values));
    }
    return errors;
}

int TDataSet::ApplyUpdates(int maxErrors, std::initializer_list<TUpdateStatus> kinds)
{
    checkBrowse();
    BeforeApply();
    const std::unique_ptr<TWriteScope> scope = StartWriteScope();
    std::vector<std::pair<size_t, TWrittenValues>> written; // record index, values to store
    bool aborted = false;
    const int errors = writeChanges(maxErrors, kinds, *scope, written, aborted);
    if (aborted)
        return errors; // the scope undoes every row: all of them stay pending
    scope->Commit();
    markWritten(written);
    return errors;
}

int TDataSet::WriteUpdates(int maxErrors, std::initializer_list<TUpdateStatus> kinds)
{
    checkBrowse();
    BeforeApply();
    const std::unique_ptr<TWriteScope> scope = StartWriteScope();
    std::vector<std::pair<size_t, TWrittenValues>> written;
    bool aborted = false;
    const int errors = writeChanges(maxErrors, kinds, *scope, written, aborted);
    if (aborted)
        return errors;
    scope->Commit();
    const auto byId = [](const auto &x, const auto &y) { return x.first < y.first; };
    const auto added = m_written.size();
    m_written.reserve(added + written.size());
    for (auto &[index, values] : written)
        m_written.emplace_back(m_records[index].Id, std::move(values));
    // Rows come in the dataset's order, which a sort may have made other than the ids'.
    std::sort(m_written.begin() + qsizetype(added), m_written.end(), byId);
    std::inplace_merge(m_written.begin(), m_written.begin() + qsizetype(added), m_written.end(),
                       byId);
    return errors;
}

void TDataSet::ForgetWrittenUpdates()
{
    if (m_written.empty())
        return;
    std::vector<std::pair<size_t, TWrittenValues>> written;
    written.reserve(m_written.size());
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (TWrittenValues *values = findWritten(m_records[i].Id))
            written.emplace_back(i, std::move(*values));
    }
    m_written.clear();
    markWritten(written);
}

void TDataSet::DiscardWrittenUpdates()
{
    m_written.clear();
}

void TDataSet::markWritten(const std::vector<std::pair<size_t, TWrittenValues>> &written)
{
    std::vector<TBookmark> deleted;
    for (const auto &[index, values] : written) {
        TRecord &record = m_records[index];
        if (record.Status == TUpdateStatus::Deleted) {
            deleted.push_back(record.Id); // gone from the source: leaves the log below
            continue;
        }
        storeWrittenValues(record, values);
        record.Original.reset();
        record.Status = TUpdateStatus::Unmodified;
    }
    std::sort(deleted.begin(), deleted.end());
    std::erase_if(m_records, [&deleted](const TRecord &r) {
        return std::binary_search(deleted.begin(), deleted.end(), r.Id);
    });
    // The rows are as the source holds them now: nothing to roll back to, keys may be new.
    dropSavePoints();
    indexWrittenRecords(written, !deleted.empty());
    const TBookmark bookmark = GetBookmark();
    rebuildView();
    m_current = -1;
    if (!GotoBookmark(bookmark))
        moveTo(m_view.empty() ? -1 : 0, false);
    if (!ControlsDisabled())
        Q_EMIT layoutReset();
}

} // namespace tarn
