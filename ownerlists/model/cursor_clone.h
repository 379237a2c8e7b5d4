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
// The clone keeps the source's bookmark of each row in a hidden last field. Opens with the
// source; closes when the source closes or is destroyed. Owned by its creator; the source's
// thread.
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
    // Takes every row again from the source, the cursor staying on its row where it still is.
    void Resync();

protected:
    QList<TFieldDef> InternalOpen() override;
    void Opened() override;
    void Closed() override;
    void WriteChange(TRowChange &change) override;

private:
    void sourceRowChanged(int row);
    // Takes one row of the source again: its values, or its absence.
    void syncRecord(TBookmark sourceBookmark);
    TBookmark sourceOf(const QList<QVariant> &values) const;
    QList<QVariant> withSource(QList<QVariant> values, TBookmark sourceBookmark) const;

    QPointer<TDataSet> m_source;
    QHash<TBookmark, TBookmark> m_cloneOf; // source bookmark -> this dataset's
    bool m_writing = false; // an edit of this cursor is going to the source
    bool m_syncing = false; // a change of the source is coming in
    bool m_stale = false;   // the source changed while this cursor was editing
};

} // namespace tarn
