#pragma once

#include <foundation/data/dataset.h>

#include <QHash>
#include <QPointer>

namespace tarn {

// A second cursor over the rows of a dataset (the source): it shows every row of the source
// that is not deleted, filtered-out ones and those outside the source's master range included,
// with a cursor, filter, sort, indexes and range of its own. The two see the same data: a post,
// deletion or new row on either side is seen by the other at once, and what the source changed
// while its controls were disabled is taken again when they are enabled (its layout reset).
// Edits made through the clone go into the source's change log (or are written by it) as the
// source's own would; the clone keeps no log of its own, so leave its CachedUpdates off.
//
// The clone keeps the source's bookmark of each row in a hidden last field. A change the source
// tells of changes that row alone; a reset of the source (controls enabled again, a roll-back,
// a sort, a filter, a master's range) is compared with the rows only when the source's rows
// changed, and then only the rows that differ change here: the other rows keep their
// bookmarks and the cursor its row. Opens with the source; closes when the source closes or is
// destroyed. Owned by its creator; the source's thread.
//
// The rows are the clone's own: its sort orders its records, its filter and indexes read its
// rows, its edit is posted into its row before it goes to the source, and each row holds one
// more value. What a row copies is the values' places: texts and other heavy values are
// implicitly shared with the source's (a copied QVariant shares its string's data).
class TCursorClone final : public TDataSet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCursorClone)

public:
    // The hidden field holding the source's bookmark of a row.
    static const QString &SourceBookmarkField();

    // Opens at once when the source is open.
    explicit TCursorClone(TDataSet &source, QObject *parent = nullptr);
    ~TCursorClone() override;

    TDataSet *Source() const { return m_source.data(); }
    // The source's bookmark of the current row; 0 when there is none.
    TBookmark SourceBookmark() const;
    // Moves to the row of a source bookmark; false when it is not visible here.
    bool GotoSourceBookmark(TBookmark sourceBookmark);
    // Puts the rows in step with the source's: rows the source lost leave, its new rows come,
    // changed ones take its values; the cursor stays on its row where it still is. Many
    // differences at once (a bulk load) are taken by reading every row again.
    void Resync();

protected:
    QList<TFieldDef> InternalOpen() override;
    void Opened() override;
    void Closed() override;
    void WriteChange(TRowChange &change) override;

private:
    // More differing rows than this are taken by reading every row again: a change of one row
    // looks its record up by bookmark (a walk of the records), a reading copies every value.
    static constexpr qsizetype kRowByRowLimit = 256;

    void sourceRowChanged(int row);
    void sourceReset();
    // Takes one row of the source again, as the source told of it.
    void syncRecord(TBookmark sourceBookmark);
    // The row's values, or its absence.
    void takeRecord(TBookmark sourceBookmark);
    // After a change the source told of was taken: keeps the rows known to be in step.
    void tookToldChange();
    // Whether this cursor can take the source's changes now; false marks them to be taken once
    // its edit ends.
    bool canSync();
    // Drops the rows whose source rows are gone (the source told of a removed row).
    void dropGoneRows();
    // The differences between the source's rows and these, taken.
    void takeSourceRows();
    // Every row read again from the source.
    void readAgain();
    // The source's row being inserted: none of this cursor's until it is posted.
    TBookmark sourcePendingRow() const;
    TBookmark sourceOf(const QList<QVariant> &values) const;
    QList<QVariant> withSource(QList<QVariant> values, TBookmark sourceBookmark) const;

    QPointer<TDataSet> m_source;
    QHash<TBookmark, TBookmark> m_cloneOf; // source bookmark -> this dataset's
    // The source's RowsGeneration at which these rows were last known to be the source's; 0
    // while they are not.
    quint64 m_comparedGeneration = 0;
    bool m_writing = false; // an edit of this cursor is going to the source
    bool m_syncing = false; // a change of the source is coming in
    bool m_stale = false;   // the source changed while this cursor was editing
};

} // namespace tarn
