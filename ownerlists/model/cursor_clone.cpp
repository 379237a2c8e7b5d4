#include "cursor_clone.h"

#include <platform/core/exceptions.h>

#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// While the source's changes come in: the clone's writes are not sent back (they are the
// source's already), and a read-only clone takes them as well.
class TTakingSourceChanges
{
    Q_DISABLE_COPY_MOVE(TTakingSourceChanges)

public:
    TTakingSourceChanges(TDataSet &clone, bool &syncing)
        : m_clone(clone)
        , m_syncing(syncing, true)
        , m_readOnly(clone.ReadOnly())
    {
        clone.SetReadOnly(false);
    }
    ~TTakingSourceChanges() { m_clone.SetReadOnly(m_readOnly); }

private:
    TDataSet &m_clone;
    QScopedValueRollback<bool> m_syncing;
    bool m_readOnly;
};

} // namespace

const QString &TCursorClone::SourceBookmarkField()
{
    static const QString name = u"clone_source_bookmark"_s;
    return name;
}

TCursorClone::TCursorClone(TDataSet &source, QObject *parent)
    : TDataSet(parent)
    , m_source(&source)
{
    connect(&source, &TDataSet::rowChanged, this, [this](int row) { sourceRowChanged(row); });
    connect(&source, &TDataSet::rowInserted, this, [this](int row) {
        // A row being inserted is seen once it is posted.
        if (m_source && m_source->State() != TDataSetState::Insert)
            sourceRowChanged(row);
    });
    connect(&source, &TDataSet::recordChanged, this, [this](TBookmark bookmark) {
        if (!m_writing && !m_syncing)
            syncRecord(bookmark);
    });
    connect(&source, &TDataSet::rowRemoved, this, [this] {
        if (!m_writing && !m_syncing)
            dropGoneRows();
    });
    connect(&source, &TDataSet::layoutReset, this, [this] { sourceReset(); });
    connect(&source, &QObject::destroyed, this, [this] { Close(); });
    connect(this, &TDataSet::stateChanged, this, [this](TDataSetState state) {
        if (state == TDataSetState::Browse && m_stale)
            takeSourceRows();
    });
    if (source.Active())
        Open();
}

TCursorClone::~TCursorClone() = default;

QList<TFieldDef> TCursorClone::InternalOpen()
{
    if (!m_source || !m_source->Active())
        throw EDatabaseError(u"Набор данных, курсор которого повторяет копия, закрыт"_s);
    const int columns = m_source->FieldCount();
    QList<TFieldDef> defs;
    defs.reserve(columns + 1);
    for (int i = 0; i < columns; ++i)
        defs.append(m_source->Field(i)->Def());
    TFieldDef bookmark;
    bookmark.Name = SourceBookmarkField();
    bookmark.DataType = TFieldType::Largeint;
    defs.append(bookmark);
    BeginFetch(columns + 1, m_source->RecordCount());
    const TBookmark pending = sourcePendingRow();
    m_source->ForEveryRecord([&](TBookmark sourceBookmark, const QList<QVariant> &values) {
        if (sourceBookmark == pending)
            return;
        QVariant *row = AppendFetchedRow();
        std::copy(values.begin(), values.end(), row);
        row[columns] = QVariant(qint64(sourceBookmark));
    });
    SetFetchedValuesNormalized(); // the source hands its values in the fields' forms
    m_comparedGeneration = m_source->RowsGeneration();
    return defs;
}

void TCursorClone::Opened()
{
    TField &hidden = *Field(FieldCount() - 1);
    if (hidden.Visible) { // new fields: they look like the source's
        for (int i = 0; i + 1 < FieldCount() && i < m_source->FieldCount(); ++i) {
            const TField &from = *m_source->Field(i);
            TField &to = *Field(i);
            to.DisplayLabel = from.DisplayLabel;
            to.DisplayFormat = from.DisplayFormat;
            to.EditFormat = from.EditFormat;
            to.DisplayWidth = from.DisplayWidth;
            to.Visible = from.Visible;
        }
        hidden.Visible = false;
        hidden.ReadOnly = true;
    }
    m_cloneOf.clear();
    m_cloneOf.reserve(RecordCount());
    ForEveryRecord([this](TBookmark bookmark, const QList<QVariant> &values) {
        m_cloneOf.insert(sourceOf(values), bookmark);
    });
}

void TCursorClone::Closed()
{
    m_cloneOf.clear();
    m_stale = false;
    m_comparedGeneration = 0;
}

TBookmark TCursorClone::sourceOf(const QList<QVariant> &values) const
{
    return values.isEmpty() ? 0 : TBookmark(values.constLast().toLongLong());
}

QList<QVariant> TCursorClone::withSource(QList<QVariant> values, TBookmark sourceBookmark) const
{
    values.append(QVariant(qint64(sourceBookmark)));
    return values;
}

TBookmark TCursorClone::SourceBookmark() const
{
    if (!Active() || CurrentRow() < 0)
        return 0;
    return TBookmark(Field(FieldCount() - 1)->AsLargeInt());
}

bool TCursorClone::GotoSourceBookmark(TBookmark sourceBookmark)
{
    const auto it = m_cloneOf.constFind(sourceBookmark);
    return it != m_cloneOf.cend() && GotoBookmark(*it);
}

void TCursorClone::Resync()
{
    takeSourceRows();
}

bool TCursorClone::canSync()
{
    if (!Active() || !m_source || !m_source->Active())
        return false;
    if (State() != TDataSetState::Browse) {
        m_stale = true; // taken when this cursor's edit ends
        return false;
    }
    return true;
}

TBookmark TCursorClone::sourcePendingRow() const
{
    return m_source->State() == TDataSetState::Insert ? m_source->GetBookmark() : 0;
}

void TCursorClone::sourceReset()
{
    // While this cursor writes, the source's rows change by that write alone (see WriteChange);
    // while it takes the source's changes, they do not change.
    if (m_writing || m_syncing || !m_source)
        return;
    if (!m_source->Active())
        Close();
    else if (m_stale || m_source->RowsGeneration() != m_comparedGeneration)
        takeSourceRows(); // else the source only shows other rows, or the same in another order
}

void TCursorClone::dropGoneRows()
{
    if (!canSync())
        return;
    std::vector<TBookmark> live = m_source->RecordBookmarks();
    std::sort(live.begin(), live.end());
    std::vector<TBookmark> gone; // the source's bookmarks
    for (auto it = m_cloneOf.cbegin(); it != m_cloneOf.cend(); ++it) {
        if (!std::binary_search(live.begin(), live.end(), it.key()))
            gone.push_back(it.key());
    }
    {
        const TTakingSourceChanges taking(*this, m_syncing);
        for (const TBookmark sourceBookmark : gone)
            DeleteRecord(m_cloneOf.take(sourceBookmark));
    }
    tookToldChange();
}

void TCursorClone::tookToldChange()
{
    // The source tells of a change only while its controls are enabled, and a change it does
    // not tell of row by row (its controls disabled, a roll-back, written keys) is followed by a
    // reset while they are: rows in step before the change that was told are in step after it.
    if (m_comparedGeneration != 0 && !m_stale)
        m_comparedGeneration = m_source->RowsGeneration();
}

void TCursorClone::takeSourceRows()
{
    if (!canSync())
        return;
    m_stale = false;
    TDataSet &source = *m_source;
    const qsizetype columns = FieldCount() - 1;
    // The source's rows, their values side by side.
    const TBookmark pending = sourcePendingRow();
    std::vector<TBookmark> theirs;
    std::vector<QVariant> values;
    QHash<TBookmark, qsizetype> positionOf;
    theirs.reserve(size_t(m_cloneOf.size()));
    values.reserve(size_t(m_cloneOf.size() * columns));
    positionOf.reserve(m_cloneOf.size());
    source.ForEveryRecord([&](TBookmark sourceBookmark, const QList<QVariant> &row) {
        if (sourceBookmark == pending)
            return;
        positionOf.insert(sourceBookmark, qsizetype(theirs.size()));
        theirs.push_back(sourceBookmark);
        values.insert(values.end(), row.begin(), row.begin() + columns);
    });
    const auto valuesAt = [&](qsizetype position) {
        const auto first = values.begin() + position * columns;
        return withSource(QList<QVariant>(first, first + columns), theirs[size_t(position)]);
    };
    // What differs: rows gone (their source bookmarks), rows changed (mine, their position).
    std::vector<TBookmark> gone;
    std::vector<std::pair<TBookmark, qsizetype>> changed;
    std::vector<bool> present(theirs.size());
    ForEveryRecord([&](TBookmark mine, const QList<QVariant> &row) {
        const TBookmark sourceBookmark = sourceOf(row);
        const auto found = positionOf.constFind(sourceBookmark);
        if (found == positionOf.cend()) {
            gone.push_back(sourceBookmark);
            return;
        }
        present[size_t(*found)] = true;
        const auto first = values.begin() + *found * columns;
        if (!std::equal(row.begin(), row.begin() + columns, first, SameStoredValue))
            changed.emplace_back(mine, *found);
    });
    const qsizetype added = std::count(present.begin(), present.end(), false);
    if (qsizetype(gone.size() + changed.size()) + added > kRowByRowLimit) {
        readAgain();
        return;
    }
    const TTakingSourceChanges taking(*this, m_syncing);
    for (const TBookmark sourceBookmark : gone)
        DeleteRecord(m_cloneOf.take(sourceBookmark));
    for (const auto &[mine, position] : changed)
        SetRecordValues(mine, valuesAt(position));
    for (size_t position = 0; position < present.size(); ++position) {
        if (!present[position])
            m_cloneOf.insert(theirs[position], AppendRecordValues(valuesAt(qsizetype(position))));
    }
    m_comparedGeneration = source.RowsGeneration();
}

void TCursorClone::readAgain()
{
    const TBookmark at = SourceBookmark();
    const QScopedValueRollback syncing(m_syncing, true);
    // The cursor stays on its row: no scroll to tell of, unless the row is gone.
    auto afterScroll = std::exchange(AfterScroll, {});
    DisableControls();
    const auto restore = qScopeGuard([&] {
        AfterScroll = std::move(afterScroll);
        EnableControls();
    });
    Close();
    Open();
    if (at != 0 && !GotoSourceBookmark(at) && !IsEmpty() && afterScroll)
        afterScroll(*this);
}

void TCursorClone::sourceRowChanged(int row)
{
    if (m_writing || m_syncing || !Active() || !m_source || !m_source->Active())
        return;
    TDataSet &source = *m_source;
    if (row < 0 || row >= source.RecordCount())
        return;
    if (row == source.CurrentRow() && source.State() != TDataSetState::Browse)
        return; // an edit not posted yet
    syncRecord(source.RowBookmark(row));
}

void TCursorClone::syncRecord(TBookmark sourceBookmark)
{
    if (!canSync())
        return;
    {
        const TTakingSourceChanges taking(*this, m_syncing);
        takeRecord(sourceBookmark);
    }
    tookToldChange();
}

void TCursorClone::takeRecord(TBookmark sourceBookmark)
{
    const auto it = m_cloneOf.constFind(sourceBookmark);
    if (!m_source->HasRecord(sourceBookmark)) {
        if (it != m_cloneOf.cend()) {
            const TBookmark mine = *it;
            m_cloneOf.erase(it);
            DeleteRecord(mine);
        }
        return;
    }
    const QList<QVariant> values =
        withSource(m_source->RecordValues(sourceBookmark), sourceBookmark);
    if (it == m_cloneOf.cend())
        m_cloneOf.insert(sourceBookmark, AppendRecordValues(values));
    else if (RecordValues(*it) != values)
        SetRecordValues(*it, values);
}

void TCursorClone::WriteChange(TRowChange &change)
{
    if (m_syncing)
        return; // the source's own change, already there
    if (!m_source || !m_source->Active())
        throw EDatabaseError(u"Набор данных, курсор которого повторяет копия, закрыт"_s);
    if (change.Kind == TUpdateStatus::Unmodified)
        return;
    // The source's own pending edit is posted first (as its by-bookmark changes would), told as
    // any post of it: this write's own changes are the only ones the source makes below.
    if (m_source->State() != TDataSetState::Browse)
        m_source->Post();
    const bool inStep = !m_stale && m_comparedGeneration == m_source->RowsGeneration();
    const qsizetype columns = change.Values.size() - 1;
    const QScopedValueRollback writing(m_writing, true);
    // A posted row keeps the values as the source stored them (it may store some otherwise, an
    // empty text as null), so that it stays the source's row.
    switch (change.Kind) {
    case TUpdateStatus::Inserted: {
        const TBookmark sourceBookmark = m_source->AppendRecordValues(change.Values.first(columns));
        change.Values = withSource(m_source->RecordValues(sourceBookmark), sourceBookmark);
        m_cloneOf.insert(sourceBookmark, GetBookmark());
        break;
    }
    case TUpdateStatus::Modified: {
        const TBookmark sourceBookmark = sourceOf(change.OldValues);
        m_source->SetRecordValues(sourceBookmark, change.Values.first(columns));
        change.Values = withSource(m_source->RecordValues(sourceBookmark), sourceBookmark);
        break;
    }
    case TUpdateStatus::Deleted: {
        const TBookmark sourceBookmark = sourceOf(change.OldValues);
        m_source->DeleteRecord(sourceBookmark);
        m_cloneOf.remove(sourceBookmark);
        break;
    }
    case TUpdateStatus::Unmodified:
        break;
    }
    if (inStep)
        m_comparedGeneration = m_source->RowsGeneration();
}

} // namespace tarn
