// Rows by bookmark: what a second cursor over the same rows needs to read and change them
// without moving this dataset's cursor or range.

#include "dataset.h"

#include <platform/core/exceptions.h>

#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Reads, changes, adds and deletes rows by bookmark, each call resolving the bookmark anew because
// a record's index changes when records are erased or sorted. Changes pass through one of two
// helpers, which either mark the record for a later write (cached updates) or write at once and
// change the record only when that write succeeded. After that the indexes, the view (m_view, a
// list of record indexes) and the cursor row are brought into line, in that order. Signals go out
// only while controls are enabled.
void TDataSet::storeRecordValues(TRecord &record, QList<QVariant> &&values, bool inserting,
                                 bool normalized)
{
    if (m_cachedUpdates) {
        // Kept once, before the first overwrite: a row changed from A to B to C still has A as its
        // original.
        if (!inserting && !record.Original)
            record.Original = std::make_shared<const QList<QVariant>>(rowValues(record));
        // An Inserted row stays Inserted however often it is edited, so the log still holds one
        // insert.
        if (record.Status == TUpdateStatus::Unmodified)
            record.Status = TUpdateStatus::Modified;
        setRowValues(record, std::move(values), normalized);
        return;
    }
    // A copy to write: values stay whole when the write throws.
    TRowChange change{inserting ? TUpdateStatus::Inserted : TUpdateStatus::Modified, values,
                      record.Original ? *record.Original : rowValues(record)};
    writeChangeNow(change); // throws: nothing changed
    // Taken back from the change, so whatever the write put into its values reaches the row too.
    setRowValues(record, std::move(change.Values));
    record.Original.reset();
    record.Status = TUpdateStatus::Unmodified;
}

// Returns whether the caller must erase the record. False means the record stays in m_records,
// marked Deleted, because the log still has to write the deletion; it then only leaves the view.
bool TDataSet::logRecordDeletion(TRecord &record)
{
    rowsChanged();
    if (!m_cachedUpdates) {
        const QList<QVariant> values = rowValues(record);
        TRowChange change{TUpdateStatus::Deleted, values,
                          record.Original ? *record.Original : values};
        writeChangeNow(change); // throws: nothing changed
        return true;
    }
    if (record.Status == TUpdateStatus::Inserted)
        return true; // never written: nothing to undo in the source
    if (!record.Original)
        record.Original = std::make_shared<const QList<QVariant>>(rowValues(record));
    record.Status = TUpdateStatus::Deleted;
    return false;
}

// Closes the gap in m_view as well: erasing record 2 turns a view of {0, 3, 4} into {0, 2, 3}. The
// view must no longer hold the erased index itself, since that entry would then name the next
// record.
void TDataSet::eraseRecord(int recordIndex)
{
    m_records.erase(m_records.begin() + recordIndex);
    rowsChanged();
    invalidateIndexes(); // the records after it moved
    for (int &i : m_view) {
        if (i > recordIndex)
            --i;
    }
}

// Records marked Deleted are still in m_records, so finding the bookmark is not enough.
int TDataSet::liveRecordIndex(TBookmark bookmark) const
{
    const int index = recordIndexOf(bookmark);
    if (index < 0 || m_records[size_t(index)].Status == TUpdateStatus::Deleted)
        throw EDatabaseError(u"Запись не найдена в наборе данных"_s);
    return index;
}

TBookmark TDataSet::RowBookmark(int row) const
{
    return m_records[size_t(m_view.at(size_t(row)))].Id;
}

bool TDataSet::HasRecord(TBookmark bookmark) const
{
    const int index = recordIndexOf(bookmark);
    return index >= 0 && m_records[size_t(index)].Status != TUpdateStatus::Deleted;
}

QList<QVariant> TDataSet::RecordValues(TBookmark bookmark) const
{
    const TRecord &record = m_records[size_t(liveRecordIndex(bookmark))];
    QList<QVariant> values;
    values.reserve(m_columns);
    for (int i = 0; i < m_columns; ++i)
        values.append(fieldValueOf(storedValue(record, i), i));
    return values;
}

std::vector<TBookmark> TDataSet::RecordBookmarks() const
{
    std::vector<TBookmark> bookmarks;
    bookmarks.reserve(m_records.size());
    for (const TRecord &record : m_records) {
        if (record.Status != TUpdateStatus::Deleted)
            bookmarks.push_back(record.Id);
    }
    return bookmarks;
}

// One list is refilled for each row, so a visitor that needs the values later must copy them. The
// visitor must not add or remove records, as the loop runs over m_records itself.
void TDataSet::ForEveryRecord(
    const std::function<void(TBookmark, const QList<QVariant> &)> &visit) const
{
    QList<QVariant> values(m_columns);
    for (const TRecord &record : m_records) {
        if (record.Status == TUpdateStatus::Deleted)
            continue;
        for (int i = 0; i < m_columns; ++i)
            values[i] = fieldValueOf(storedValue(record, i), i);
        visit(record.Id, values);
    }
}

void TDataSet::SetRecordValues(TBookmark bookmark, const QList<QVariant> &values)
{
    checkBrowse();
    checkCanModify();
    const int index = liveRecordIndex(bookmark);
    QList<QVariant> stored(m_columns);
    // Converted before the record is touched: a value that does not convert throws with the row
    // unchanged. Fields beyond the end of values become null, and surplus values are ignored.
    for (int i = 0; i < m_columns && i < values.size(); ++i) {
        const TField &field = *m_fields.at(size_t(i));
        stored[i] = NormalizeFieldValue(field.DataType(), StoredValue(field, values.at(i)));
    }
    storeRecordValues(m_records[size_t(index)], std::move(stored), false);
    indexRecordChanged(index);
    emitRowChanged(viewRowOfRecord(index));
    if (!ControlsDisabled())
        Q_EMIT recordChanged(bookmark);
}

void TDataSet::DeleteRecord(TBookmark bookmark)
{
    checkBrowse();
    checkCanModify();
    const int index = liveRecordIndex(bookmark);
    const int row = viewRowOfRecord(index);
    const bool erase = logRecordDeletion(m_records[size_t(index)]);
    indexRecordGone(index);
    // Leaves the view before eraseRecord shifts the remaining indexes.
    if (row >= 0)
        m_view.erase(m_view.begin() + row);
    if (erase)
        eraseRecord(index);
    // Runs at each return below, so recordChanged comes after rowRemoved and the cursor's move. A
    // deletion that threw above never gets here.
    const auto told = qScopeGuard([&] {
        if (!ControlsDisabled())
            Q_EMIT recordChanged(bookmark);
    });
    if (row < 0)
        return;
    if (row == m_current) {
        // The cursor's own row: it moves on as Delete moves it.
        m_current = -1;
        if (!ControlsDisabled())
            Q_EMIT rowRemoved(row);
        // With three rows, deleting row 1 stays at 1, the former row 2; deleting row 2 gives
        // min(2, 1) = 1; deleting an only row gives min(0, -1) = -1, no current row.
        moveTo(std::min(row, int(m_view.size()) - 1));
        m_bof = row == 0 || m_view.empty();
        m_eof = m_view.empty();
        return;
    }
    if (row < m_current)
        --m_current; // the same row, one place up (views move with the removal)
    if (!ControlsDisabled())
        Q_EMIT rowRemoved(row);
}

TBookmark TDataSet::AppendRecordValues(const QList<QVariant> &values)
{
    checkBrowse();
    checkCanModify();
    QList<QVariant> stored(m_columns);
    for (int i = 0; i < m_columns && i < values.size(); ++i) {
        const TField &field = *m_fields.at(size_t(i));
        stored[i] = NormalizeFieldValue(field.DataType(), StoredValue(field, values.at(i)));
    }
    const qsizetype slot = newSlot();
    m_records.push_back(TRecord{slot, nullptr, TUpdateStatus::Inserted, m_nextId++});
    const int index = int(m_records.size()) - 1;
    try {
        storeRecordValues(m_records.back(), std::move(stored), true);
    } catch (...) {
        // Without this a failed write would leave a row that the source never took.
        m_records.pop_back();
        throw;
    }
    const TBookmark bookmark = m_records.back().Id;
    indexRecordChanged(index);
    if (m_master) {
        // Whether a range takes the row is the index's answer: the view is made again.
        const TBookmark at = GetBookmark();
        rebuildView();
        // With no current row the bookmark is 0, which gives record index -1 and so row -1 again.
        m_current = viewRowOfRecord(recordIndexOf(at));
        if (!ControlsDisabled())
            Q_EMIT layoutReset();
    } else if (passesFilter(index)) {
        // The new record is the last in m_records, so the end is where a walk in record order puts
        // it too.
        m_view.push_back(index);
        if (!ControlsDisabled())
            Q_EMIT rowInserted(int(m_view.size()) - 1);
    }
    // The first visible row of an empty view becomes current.
    if (m_current < 0 && !m_view.empty()) {
        moveTo(0);
        m_bof = true;
        m_eof = false;
    }
    if (!ControlsDisabled())
        Q_EMIT recordChanged(bookmark);
    return bookmark;
}

} // namespace tarn
