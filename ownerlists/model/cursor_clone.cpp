#include "cursor_clone.h"

#include <platform/core/exceptions.h>

#include <QScopeGuard>
#include <QScopedValueRollback>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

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
            Resync();
    });
    connect(&source, &TDataSet::layoutReset, this, [this] {
        if (m_writing || m_syncing)
            return;
        if (m_source && !m_source->Active())
            Close();
        else
            Resync();
    });
    connect(&source, &QObject::destroyed, this, [this] { Close(); });
    connect(this, &TDataSet::stateChanged, this, [this](TDataSetState state) {
        if (state == TDataSetState::Browse && m_stale)
            Resync();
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
    m_source->ForEveryRecord([&](TBookmark sourceBookmark, const QList<QVariant> &values) {
        QVariant *row = AppendFetchedRow();
        std::copy(values.begin(), values.end(), row);
        row[columns] = QVariant(qint64(sourceBookmark));
    });
    SetFetchedValuesNormalized(); // the source hands its values in the fields' forms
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
    if (!Active() || !m_source || !m_source->Active())
        return;
    if (State() != TDataSetState::Browse) {
        m_stale = true; // taken when this cursor's edit ends
        return;
    }
    m_stale = false;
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
    if (!Active() || !m_source || !m_source->Active())
        return;
    if (State() != TDataSetState::Browse) {
        m_stale = true;
        return;
    }
    const QScopedValueRollback syncing(m_syncing, true);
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
    const qsizetype columns = change.Values.size() - 1;
    const QScopedValueRollback writing(m_writing, true);
    switch (change.Kind) {
    case TUpdateStatus::Inserted: {
        const TBookmark sourceBookmark = m_source->AppendRecordValues(change.Values.first(columns));
        change.Values[columns] = QVariant(qint64(sourceBookmark));
        m_cloneOf.insert(sourceBookmark, GetBookmark());
        break;
    }
    case TUpdateStatus::Modified:
        m_source->SetRecordValues(sourceOf(change.OldValues), change.Values.first(columns));
        break;
    case TUpdateStatus::Deleted: {
        const TBookmark sourceBookmark = sourceOf(change.OldValues);
        m_source->DeleteRecord(sourceBookmark);
        m_cloneOf.remove(sourceBookmark);
        break;
    }
    case TUpdateStatus::Unmodified:
        break;
    }
}

} // namespace tarn
