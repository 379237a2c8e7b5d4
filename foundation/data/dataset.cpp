/*
 * Holds fetched rows in memory and offers one current row for reading, moving and editing. Three
 * steps lead to a value: m_current is a place in m_view, m_view lists the shown records in order,
 * and a record's slot finds its values. Edits collect in m_buffer and reach the row only in Post,
 * so Cancel just drops them. Open fetches, matches the fields, sorts, filters and only then leaves
 * the inactive state. While controls are disabled the layout, row and state signals are held back,
 * but handlers such as AfterPost still run.
 */
#include "dataset.h"

#include "filter_expression.h"

#include <foundation/text/text_utils.h>
#include <platform/core/exceptions.h>

#include <QMetaMethod>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <atomic>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// One counter serves all datasets and threads, so two datasets do not share a number, and a
// remembered number shows whether the fields are still the same.
static quint64 nextFieldsGeneration()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

TDataSet::TDataSet(QObject *parent)
    : QObject(parent), m_fieldsGeneration(nextFieldsGeneration())
{}

TDataSet::~TDataSet()
{
    leaveMaster();
}

// Qt calls this in the thread that makes the connection, which need not be the dataset's own, so
// the bits are atomic. They are only added here: after a disconnect the signal is still emitted,
// merely to nobody.
void TDataSet::connectNotify(const QMetaMethod &signal)
{
    QObject::connectNotify(signal);
    static const std::array<std::pair<QMetaMethod, TNotice>, 5> notices{{
        {QMetaMethod::fromSignal(&TDataSet::rowChanged), TNotice::RowChanged},
        {QMetaMethod::fromSignal(&TDataSet::currentRowChanged), TNotice::CurrentRowChanged},
        {QMetaMethod::fromSignal(&TDataSet::rowInserted), TNotice::RowInserted},
        {QMetaMethod::fromSignal(&TDataSet::stateChanged), TNotice::StateChanged},
        {QMetaMethod::fromSignal(&TDataSet::fieldChanged), TNotice::FieldChanged},
    }};
    quint32 bits = 0;
    for (const auto &[method, notice] : notices) {
        // A connection not naming one signal may hear any.
        if (!signal.isValid() || signal == method)
            bits |= 1u << unsigned(notice);
    }
    m_heardNotices.fetch_or(bits, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TDataSet::Open()
{
    if (Active())
        return;
    try {
        const QList<TFieldDef> defs = InternalOpen();
        // A source that appended rows has already given the width to BeginFetch; with no rows the
        // definitions decide it.
        if (m_records.empty())
            m_columns = int(defs.size());
        Q_ASSERT(m_columns == defs.size());
        syncFields(defs);
        // Fresh rows come in the source's order: only a chosen sort has work to do.
        if (!m_sortField.isEmpty())
            sortRecords();
        // The fields may be new: the filter's indexes are resolved against these.
        m_filterPredicate = CompileFilter(m_filterText, *this);
        invalidateIndexes();
        rebuildView();
    } catch (...) {
        // The state has not left Inactive yet, so a failed open leaves a closed dataset without
        // rows.
        m_records.clear();
        clearValues();
        m_view.clear();
        throw;
    }
    // Set directly and not through moveTo: layoutReset covers the whole view, and AfterScroll does
    // not run on opening. An empty result is at both ends at once and has no current row.
    m_current = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    setState(TDataSetState::Browse);
    if (!ControlsDisabled())
        Q_EMIT layoutReset();
    // The subclass's hook comes before the handler, so AfterOpen sees the fields as the subclass
    // left them.
    Opened();
    if (AfterOpen)
        AfterOpen(*this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    // The handler still finds the rows in place; everything below takes them away.
    if (BeforeClose)
        BeforeClose(*this);
    InternalClose();
    m_written.clear();
    dropSavePoints();
    invalidateIndexes();
    m_records.clear();
    clearValues();
    m_view.clear();
    // An edit still open at this point is dropped, neither posted nor followed by AfterCancel.
    m_buffer.clear();
    m_insertedRecord = -1;
    m_modified = false;
    m_current = -1;
    m_bof = m_eof = true;
    rowsChanged();
    // Announced once the rows are gone, so a listener that reads the dataset finds it empty and
    // not half cleared.
    setState(TDataSetState::Inactive);
    if (!ControlsDisabled())
        Q_EMIT layoutReset();
    Closed();
}

// Pointers to fields outlive a reopen only if the columns agree in number, order, type and name
// (ignoring case). Otherwise every TField is destroyed and made anew, and pointers held elsewhere
// dangle.
void TDataSet::syncFields(const QList<TFieldDef> &defs)
{
    // The same columns keep their fields, and with them what forms set on them.
    const bool same =
        size_t(defs.size()) == m_fields.size() &&
        std::equal(defs.begin(), defs.end(), m_fields.begin(),
                   [](const TFieldDef &def, const std::unique_ptr<TField> &f) {
                       return def.Name.compare(f->FieldName(), Qt::CaseInsensitive) == 0 &&
                              def.DataType == f->DataType();
                   });
    if (same) {
        for (int i = 0; i < defs.size(); ++i)
            m_fields[size_t(i)]->setDef(defs.at(i));
        // The names may be spelled otherwise now.
        m_fieldsGeneration = nextFieldsGeneration();
        return;
    }
    m_fields.clear();
    m_fields.reserve(size_t(defs.size()));
    for (int i = 0; i < defs.size(); ++i)
        m_fields.push_back(std::make_unique<TField>(*this, defs.at(i), i));
    m_fieldsGeneration = nextFieldsGeneration();
}

// clearValues gives up the old slots, so the records that name them have to go in the same step.
// expectedRows only reserves room; 0 or less reserves nothing.
void TDataSet::BeginFetch(int columns, qsizetype expectedRows)
{
    m_columns = columns;
    clearValues();
    m_records.clear();
    rowsChanged();
    if (expectedRows > 0)
        m_records.reserve(size_t(expectedRows));
}

void TDataSet::clearValues()
{
    // New values count as the driver gave them, so reads convert them until they are marked as
    // normalized.
    m_storedNormalized = false;
    m_places.Clear();
}

qsizetype TDataSet::newSlot()
{
    rowsChanged();
    return m_places.Take(m_columns);
}

// The caller writes the row's m_columns values through the returned pointer. The id comes from a
// running count and does not depend on the record's index.
QVariant *TDataSet::AppendFetchedRow()
{
    const qsizetype slot = newSlot();
    m_records.push_back(TRecord{slot, nullptr, TUpdateStatus::Unmodified, m_nextId++});
    return rowStart(slot);
}

QList<QVariant> TDataSet::rowValues(const TRecord &record) const
{
    const QVariant *start = rowStart(record.Slot);
    return QList<QVariant>(start, start + m_columns);
}

bool SameStoredValue(const QVariant &a, const QVariant &b)
{
    // Equality alone is too loose: an int 5 equals a double 5.0, and 12:00 UTC equals 14:00 at
    // +02:00, since both name one instant. Type, time spec and offset must therefore agree too.
    if (a.metaType() != b.metaType() || !(a == b))
        return false;
    if (a.metaType().id() != QMetaType::QDateTime)
        return true;
    const QDateTime first = a.toDateTime();
    const QDateTime second = b.toDateTime();
    return first.timeSpec() == second.timeSpec() && first.offsetFromUtc() == second.offsetFromUtc();
}

// Has to be called before the row is written: with a save point open the old values are remembered
// here, and afterwards they would be lost.
QVariant *TDataSet::rowToOverwrite(const TRecord &record)
{
    rowsChanged();
    if (!m_savePoints.empty())
        rememberBeforeImage(record.Slot);
    return rowStart(record.Slot);
}

// Keeps the rule behind m_storedNormalized: while it is true, each stored value is in its field's
// form and is returned without converting.
void TDataSet::normalizeStoredRow(QVariant *row, qsizetype columns, bool normalized)
{
    // Values a source wrote back (read again after the write) may come as the driver gives them.
    // One that does not convert is kept as it came and fails when read, as any stored value:
    // from then on reads convert again.
    if (!m_storedNormalized || normalized)
        return;
    try {
        for (qsizetype i = 0; i < columns; ++i)
            NormalizeFieldValueInPlace(m_fields.at(size_t(i))->DataType(), row[i]);
    } catch (const EConvertError &) {
        m_storedNormalized = false;
    }
}

// values may hold no more than m_columns entries, since the row has no room beyond its slot.
void TDataSet::setRowValues(const TRecord &record, const QList<QVariant> &values, bool normalized)
{
    QVariant *row = rowToOverwrite(record);
    std::copy(values.begin(), values.end(), row);
    normalizeStoredRow(row, values.size(), normalized);
}

void TDataSet::setRowValues(const TRecord &record, QList<QVariant> &&values, bool normalized)
{
    QVariant *row = rowToOverwrite(record);
    // Swapped, not moved: the row's old values leave with the list, none destroyed here (a
    // moved-from value is destroyed all the same).
    std::swap_ranges(values.begin(), values.end(), row);
    normalizeStoredRow(row, values.size(), normalized);
}

// Most of a written row comes back as it went: only the values that differ are kept and stored
// (a key the database made, a value the write rounded).
TDataSet::TWrittenValues TDataSet::writtenValues(const TRecord &record,
                                                 const QList<QVariant> &back) const
{
    // A stored row (null, 5, "a") read back as (17, 5, "a") gives the single pair 0 and 17.
    TWrittenValues differing;
    const QVariant *row = rowStart(record.Slot);
    for (qsizetype i = 0; i < back.size(); ++i) {
        if (!SameStoredValue(row[i], back.at(i)))
            differing.emplace_back(int(i), back.at(i));
    }
    return differing;
}

void TDataSet::storeWrittenValues(const TRecord &record, const TWrittenValues &values)
{
    // When nothing differed, no before-image is taken and the rows do not count as changed.
    if (values.empty())
        return;
    rowsChanged();
    if (!m_savePoints.empty())
        rememberBeforeImage(record.Slot);
    QVariant *row = rowStart(record.Slot);
    for (const auto &[i, value] : values) {
        row[i] = value;
        if (!m_storedNormalized)
            continue;
        try {
            NormalizeFieldValueInPlace(m_fields.at(size_t(i))->DataType(), row[i]);
        } catch (const EConvertError &) {
            m_storedNormalized = false; // kept as it came, as setRowValues does
        }
    }
}

QVariant TDataSet::bufferValue(int field) const
{
    return fieldValueOf(m_buffer.at(field), field);
}

QVariant TDataSet::fieldValueOf(const QVariant &stored, int field) const
{
    if (m_storedNormalized)
        return stored;
    return NormalizeFieldValue(m_fields.at(size_t(field))->DataType(), stored);
}

// A source that can write overrides this; without an override every write ends here.
void TDataSet::WriteChange(TRowChange &)
{
    throw EDatabaseError(u"Набор данных не поддерживает изменение записей"_s);
}

// ---------------------------------------------------------------------------------------------
// Fields

TField *TDataSet::FindField(const QString &name) const
{
    // Fields are compared in column order, so of two with the same name the first is found.
    for (const auto &field : m_fields) {
        if (SameNameIgnoringCase(field->FieldName(), name))
            return field.get();
    }
    return nullptr;
}

TField &TDataSet::FieldByName(const QString &name) const
{
    TField *field = FindField(name);
    if (!field)
        throw EDatabaseError(u"Поле «%1» не найдено"_s.arg(name));
    return *field;
}

QList<TField *> TDataSet::GetFieldList(const QString &names) const
{
    QList<TField *> fields;
    // "id; name" gives both fields, as the spaces are trimmed. An empty text gives an empty list,
    // and an unknown name throws.
    for (const QString &name : names.split(u';', Qt::SkipEmptyParts))
        fields.append(&FieldByName(name.trimmed()));
    return fields;
}

const QVariant &TDataSet::heldValue(int field) const
{
    // The order of the checks matters. m_filterRecord comes first so that RowText can make fields
    // read another row even during an edit, then the buffer with its unposted values, then the
    // stored row. With m_current 1 and m_view {4, 7}, record 7 is read.
    if (m_filterRecord >= 0)
        return storedValue(m_records[size_t(m_filterRecord)], field);
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return m_buffer.at(field);
    if (m_current < 0) {
        static const QVariant none;
        return none;
    }
    return storedValue(m_records[size_t(m_view[size_t(m_current)])], field);
}

QVariant TDataSet::currentValue(int field) const
{
    return fieldValueOf(heldValue(field), field);
}

// An edit in progress does not show here, since it lives in the buffer. A record with Original
// answers from it, otherwise the stored row is still the original; an inserted row has no earlier
// values and gives null.
QVariant TDataSet::originalValue(int field) const
{
    if (m_current < 0)
        return {};
    const TRecord &record = m_records[size_t(m_view[size_t(m_current)])];
    if (record.Status == TUpdateStatus::Inserted)
        return {};
    const QVariant &value =
        record.Original ? record.Original->at(field) : storedValue(record, field);
    return fieldValueOf(value, field);
}

void TDataSet::setCurrentValue(TField &field, QVariant &&value)
{
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        throw EDatabaseError(u"Набор данных не в режиме редактирования или вставки"_s);
    if (field.ReadOnly)
        throw EDatabaseError(u"Поле «%1» нельзя изменять"_s.arg(field.FieldName()));
    // Runs before the buffer is touched, so a handler that throws leaves the old value in place.
    if (field.OnValidate)
        field.OnValidate(field, value);
    if (StoresAsNull(field, value))
        value = QVariant();
    NormalizeFieldValueInPlace(field.DataType(), value); // most values are in form: no copy
    // Swapped in: the value replaced leaves with the caller's, not through a moved-from one.
    m_buffer[field.Index()].swap(value);
    // Set even when the new value equals the old one. Post stores an edit only if this is true.
    m_modified = true;
    // The handler runs after the swap and so reads the new value. It also runs with controls
    // disabled, when details and signals are skipped.
    if (field.OnChange)
        field.OnChange(field);
    if (!ControlsDisabled()) {
        // By position: a detail following its key does not link or unlink details. Most values
        // set are on no detail's key: one look at the master's own list spares asking each.
        if (!m_details.empty() && isDetailKeyField(field)) {
            for (size_t i = 0; i < m_details.size(); ++i)
                m_details[i]->masterFieldChanged(field);
        }
        if (heard(TNotice::FieldChanged))
            Q_EMIT fieldChanged(&field);
        if (heard(TNotice::RowChanged))
            Q_EMIT rowChanged(m_current);
    }
}

QVariant TDataSet::RowValue(int row, int field) const
{
    // The row being edited answers from the buffer, so a view shows what is not yet posted.
    if (row == m_current && (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert))
        return bufferValue(field);
    const TRecord &record = m_records[size_t(m_view.at(size_t(row)))];
    return fieldValueOf(storedValue(record, field), field);
}

QString TDataSet::RowText(int row, int field, bool display) const
{
    const TField &f = *m_fields.at(size_t(field));
    if (row == m_current)
        return display ? f.DisplayText() : f.Text();
    // Field reads look at m_filterRecord first, so setting it makes the text code work on this row
    // without moving the cursor or sending notices. The guard puts the old value back even if
    // making the text throws.
    const int previous = std::exchange(m_filterRecord, m_view.at(size_t(row)));
    const auto restore = qScopeGuard([this, previous] { m_filterRecord = previous; });
    return display ? f.DisplayText() : f.Text();
}

TUpdateStatus TDataSet::RowStatus(int row) const
{
    return m_records[size_t(m_view.at(size_t(row)))].Status;
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TDataSet::checkActive() const
{
    if (!Active())
        throw EDatabaseError(u"Операция невозможна: набор данных закрыт"_s);
}

// First, Next and the other moves begin here. If Post throws, the move does not happen and the
// cursor stays on the edited row.
void TDataSet::checkBrowse()
{
    checkActive();
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Post();
}

// An unchanged number is no move and tells nobody. Insert, Cancel and Delete therefore set
// m_current to -1 first: deleting row 2 of five puts another row at number 2, and that has to be
// announced.
void TDataSet::moveTo(int row, bool notify)
{
    if (row == m_current)
        return;
    m_current = row;
    if (notify && !ControlsDisabled() && heard(TNotice::CurrentRowChanged))
        Q_EMIT currentRowChanged(row);
    if (notify && AfterScroll)
        AfterScroll(*this);
}

void TDataSet::First()
{
    checkBrowse();
    moveTo(m_view.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_view.empty();
}

void TDataSet::Last()
{
    checkBrowse();
    moveTo(int(m_view.size()) - 1);
    m_bof = m_view.empty();
    m_eof = true;
}

void TDataSet::Next()
{
    checkBrowse();
    if (m_current + 1 < int(m_view.size())) {
        moveTo(m_current + 1);
        m_bof = m_eof = false;
    } else {
        // On the last row the cursor stays where it is and only m_eof turns true, which is what
        // ends a loop over Next and Eof.
        m_eof = true;
        m_bof = m_view.empty();
    }
}

void TDataSet::Prior()
{
    checkBrowse();
    if (m_current > 0) {
        moveTo(m_current - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
        m_eof = m_view.empty();
    }
}

// A step that only meets the end is not counted. On the fourth of five rows MoveBy(3) moves once,
// then meets the end and returns 1. Backward moves are counted below zero.
int TDataSet::MoveBy(int distance)
{
    int moved = 0;
    for (; distance > 0 && !m_eof; --distance) {
        Next();
        if (!m_eof)
            ++moved;
    }
    for (; distance < 0 && !m_bof; ++distance) {
        Prior();
        if (!m_bof)
            --moved;
    }
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    checkBrowse();
    if (m_view.empty())
        return;
    // Record numbers count from 1 and are pulled into range: with five rows, 0 goes to the first
    // and 99 to the fifth.
    moveTo(std::clamp(recNo, 1, int(m_view.size())) - 1);
    m_bof = m_eof = false;
}

// ---------------------------------------------------------------------------------------------
// Editing

void TDataSet::checkCanModify() const
{
    if (m_readOnly)
        throw EDatabaseError(u"Набор данных только для чтения: изменение невозможно"_s);
}

void TDataSet::setState(TDataSetState state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (!ControlsDisabled() && heard(TNotice::StateChanged))
        Q_EMIT stateChanged(state);
}

void TDataSet::Edit()
{
    checkActive();
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return;
    checkCanModify();
    // With no row to edit, the edit becomes an insert, and BeforeEdit does not run.
    if (m_view.empty()) {
        Insert();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    // A copy is edited, so the stored row keeps its values until Post. Clearing m_modified lets
    // Post recognise an untouched edit.
    m_buffer = rowValues(m_records[size_t(m_view[size_t(m_current)])]);
    m_modified = false;
    setState(TDataSetState::Edit);
}

void TDataSet::Insert()
{
    checkBrowse();
    checkCanModify();
    // In an empty dataset m_current is -1, so the new row goes to place 0.
    beginInsert(std::max(m_current, 0));
}

void TDataSet::Append()
{
    checkBrowse();
    checkCanModify();
    beginInsert(int(m_view.size()));
}

void TDataSet::beginInsert(int row)
{
    const qsizetype slot = newSlot();
    // The record goes to the end of m_records, so indexes already in m_view stay right; only the
    // view places it at row. Cancel relies on it being the last record.
    m_records.push_back(TRecord{slot, nullptr, TUpdateStatus::Inserted, m_nextId++});
    m_insertedRecord = int(m_records.size()) - 1;
    m_view.insert(m_view.begin() + row, m_insertedRecord);
    // The buffer keeps its room from row to row: an insert makes no list of its own.
    m_buffer.clear();
    m_buffer.resize(m_columns);
    m_modified = false;
    m_bof = m_eof = false;
    m_current = -1; // the old row number may no longer name the old row
    setState(TDataSetState::Insert);
    if (!ControlsDisabled() && heard(TNotice::RowInserted))
        Q_EMIT rowInserted(row);
    // This and OnNewRecord come after the Insert state and the empty buffer are set up, since a
    // field can be set only in an edit state. OnNewRecord runs last, with the cursor already on
    // the new row.
    fillMasterLinks();
    moveTo(row);
    if (OnNewRecord)
        OnNewRecord(*this);
}

void TDataSet::writeChangeNow(TRowChange &change)
{
    WriteChange(change);
}

void TDataSet::Post()
{
    checkActive();
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        return;
    bool refused = false;
    // Listeners may still set fields here, or refuse: a refusal throws EAbort and the edit stays
    // open.
    Q_EMIT updateRecord(&refused);
    if (refused)
        throw EAbort();
    // Runs before the check of required fields, so the handler can still fill them.
    if (BeforePost)
        BeforePost(*this);
    for (const auto &field : m_fields) {
        // A read-only field is let through, since setCurrentValue would refuse to fill it.
        if (field->Required && !field->ReadOnly && !m_buffer.at(field->Index()).isValid())
            throw EDatabaseError(u"Поле «%1» должно иметь значение"_s.arg(field->DisplayLabel));
    }
    TRecord &record = m_records[size_t(m_view[size_t(m_current)])];
    const bool inserting = m_state == TDataSetState::Insert;
    // An untouched edit ends without a write and without AfterPost, while an insert is stored even
    // if no field was set.
    if (!inserting && !m_modified) {
        setState(TDataSetState::Browse);
        return;
    }
    // Throws: the dataset stays in its edit state. Else the buffer's values went into the row,
    // and the buffer keeps its room for the next edit.
    storeRecordValues(record, std::move(m_buffer), inserting, true);
    m_insertedRecord = -1;
    m_buffer.clear();
    indexRecordChanged(m_view[size_t(m_current)]);
    setState(TDataSetState::Browse);
    emitRowChanged(m_current);
    if (AfterPost)
        AfterPost(*this);
}

void TDataSet::Cancel()
{
    if (m_state == TDataSetState::Insert) {
        const int row = m_current;
        m_view.erase(m_view.begin() + row);
        m_records.erase(m_records.begin() + m_insertedRecord); // always the last record
        rowsChanged();
        m_insertedRecord = -1;
        m_buffer.clear();
        m_current = -1; // the row is gone: nothing may read it while views catch up
        setState(TDataSetState::Browse);
        if (!ControlsDisabled())
            Q_EMIT rowRemoved(row);
        // After cancelling an append to three rows, row is 3 and the size is 3 again, so the
        // cursor goes to 2, the last row. With no rows left it stays -1.
        moveTo(std::min(row, int(m_view.size()) - 1));
        m_eof = m_view.empty();
    } else if (m_state == TDataSetState::Edit) {
        m_buffer.clear();
        setState(TDataSetState::Browse);
        // The row reads from its stored values again, so views that showed the buffer have to
        // redraw it.
        emitRowChanged(m_current);
    } else {
        return;
    }
    m_modified = false;
    if (AfterCancel)
        AfterCancel(*this);
}

void TDataSet::Delete()
{
    checkActive();
    // A row not yet posted only needs cancelling, and neither BeforeDelete nor AfterDelete runs
    // for it.
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_state == TDataSetState::Edit)
        Cancel();
    checkCanModify();
    if (m_view.empty())
        throw EDatabaseError(u"Невозможно выполнить операцию над пустым набором данных"_s);
    if (BeforeDelete)
        BeforeDelete(*this);
    const int row = m_current;
    const int index = m_view[size_t(row)];
    // Comes before the view is changed, so if it throws the row stays. When the result is false
    // the record remains in m_records and is only taken out of the view.
    const bool erase = logRecordDeletion(m_records[size_t(index)]);
    indexRecordGone(index);
    m_view.erase(m_view.begin() + row);
    if (erase)
        eraseRecord(index);
    m_current = -1; // the row is gone: nothing may read it while views catch up
    if (!ControlsDisabled())
        Q_EMIT rowRemoved(row);
    moveTo(std::min(row, int(m_view.size()) - 1));
    // Judged by the place of the deleted row: removing the first leaves the cursor at the start.
    // Removing the last moves it to the row before, and m_eof turns true only if no rows are left.
    m_bof = row == 0 || m_view.empty();
    m_eof = m_view.empty();
    if (AfterDelete)
        AfterDelete(*this);
}

void TDataSet::emitRowChanged(int row)
{
    if (row >= 0 && !ControlsDisabled() && heard(TNotice::RowChanged))
        Q_EMIT rowChanged(row);
}

} // namespace tarn
