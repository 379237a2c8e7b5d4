#pragma once

#include <foundation/data/field.h>
#include <foundation/data/row_places.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <QHash>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarn {

class Exception;
class TFilterPredicate;
class TWriteScope;

enum class TDataSetState { Inactive, Browse, Edit, Insert };
enum class TUpdateStatus { Unmodified, Modified, Inserted, Deleted };
enum class TReconcileAction { Skip, Abort };

struct TLocateOptions
{
    bool CaseInsensitive = false;
    bool PartialKey = false;
};

// How a named index compares its key texts: as they are, or trimmed and without regard to
// case (owner codes typed by hand and read from files).
struct TIndexOptions
{
    bool CaseInsensitive = false;
    bool Trimmed = false;
};

// A record's identity for bookmarks: stable while the dataset stays open.
using TBookmark = quint64;

// One change to write back: what it is, the row's values now and as they were read.
struct TRowChange
{
    TUpdateStatus Kind = TUpdateStatus::Unmodified;
    QList<QVariant> Values;
    QList<QVariant> OldValues;
};

// Whether two stored values are the same: of one kind, equal, and date-times in one time zone
// (equal date-times of two zones name one moment but read differently).
bool SameStoredValue(const QVariant &a, const QVariant &b);

// The dataset core: fields, an in-memory set of rows with a cursor, browse/edit/insert states
// with old values, a client-side filter, locate and bookmarks, and a change log that a
// subclass writes back (WriteChange). Rows are fetched whole when the dataset opens.
//
// Changes are written back at once when a row is posted or deleted, unless CachedUpdates is on:
// then they wait in the change log for ApplyUpdates. Views (grid models, bound controls) follow
// the dataset through its signals. Owned by its parent or creator; used by one thread.
class TDataSet : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDataSet)

public:
    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    // Opening and closing. Open throws what the source throws; the dataset then stays closed.
    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::Inactive; }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return m_state; }

    // Fields exist from the first opening; their settings survive reopening while the source
    // gives the same columns.
    int FieldCount() const { return int(m_fields.size()); }
    TField *Field(int index) const { return m_fields.at(size_t(index)).get(); }
    TField *FindField(const QString &name) const;
    // Throws EDatabaseError "Поле «name» не найдено".
    TField &FieldByName(const QString &name) const;
    // The fields named in a ";"-separated list, in order; throws for a missing name.
    QList<TField *> GetFieldList(const QString &names) const;
    quint64 FieldsGeneration() const { return m_fieldsGeneration; } // see m_fieldsGeneration

    // Navigation over the visible rows (deleted and filtered-out rows are not visible).
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return m_view.empty(); }
    int RecordCount() const { return int(m_view.size()); }
    // 1-based number of the current row; 0 when there is none.
    int RecNo() const { return m_current < 0 ? 0 : m_current + 1; }
    void SetRecNo(int recNo);
    // 0-based visible row of the cursor, -1 when none (for views).
    int CurrentRow() const { return m_current; }

    // Editing. Edit and Insert post a pending edit first; Post writes a non-cached change at
    // once and leaves the dataset in its edit state when that fails.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Whether a field was set since Edit or Insert.
    bool Modified() const { return m_modified; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }

    // Searches the visible rows from the first for keyFields (";"-separated) equal to
    // keyValues (one value, or a QVariantList for several fields); moves there and answers true,
    // or leaves the cursor where it was and answers false.
    virtual bool Locate(const QString &keyFields, const QVariant &keyValues,
                        TLocateOptions options = {});
    // The values of resultFields in the row Locate would find, without moving; null when none.
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues,
                    const QString &resultFields);
    // The first row holding keyValues in keyFields (as Locate compares them), without moving:
    // every row that is not deleted takes part, filtered-out ones included, in the dataset's row
    // order; the row being edited is read from its edit buffer. Its bookmark, or none.
    std::optional<TBookmark> FindFirstRecord(const QString &keyFields, const QVariant &keyValues,
                                             TLocateOptions options = {}) const;

    // Client-side filter: with Filtered on, a row is visible only when both the Filter text and
    // OnFilterRecord accept it (an empty text and no handler accept every row). Changing any of
    // the three refilters at once. Rows are filtered in memory: a filter never reaches SQL, and
    // works after the source's connection is gone.
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool value);
    void SetOnFilterRecord(std::function<bool(TDataSet &)> filter);
    // A restriction of the rows that stays whatever the filter does (a window showing one
    // client's rows under a quick-filter panel that owns OnFilterRecord and Filtered): a row is
    // visible only when it accepts it. Null lifts it. Refilters at once.
    void SetRestriction(std::function<bool(TDataSet &)> restriction);
    // The text in the language of CompileFilter (foundation/data/filter_expression.h), compiled
    // once against the fields. Throws EFilterError for a text that does not compile, keeping
    // the previous filter. Before the first opening the text is only kept and compiled by Open,
    // which then throws EFilterError and stays closed when it does not compile.
    const QString &Filter() const { return m_filterText; }
    void SetFilter(const QString &text);
    void Refilter();

    // Row order: by one field (null first, texts without regard to case), descending when
    // asked, equal values in the source's order; an empty name gives the source's order back.
    // The cursor stays on its row and bookmarks keep theirs. The order is kept when the dataset
    // reopens (while the field exists); a row inserted later stays where it was put until the
    // next sort. Throws EDatabaseError for a field the open dataset does not have.
    void SortByField(const QString &fieldName, bool descending = false);
    const QString &SortFieldName() const { return m_sortField; }
    bool SortDescending() const { return m_sortDescending; }

    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark bookmark) const;
    // Moves to the bookmarked row; false when it is gone or filtered out.
    bool GotoBookmark(TBookmark bookmark);

    // Views stop following while disabled (nested); enabling resets them once.
    void DisableControls() { ++m_controlsDisabled; }
    void EnableControls();
    bool ControlsDisabled() const { return m_controlsDisabled > 0; }

    // The change log.
    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool value) { m_cachedUpdates = value; }
    // Rows inserted, modified or deleted and not yet written back.
    int ChangeCount() const;
    TUpdateStatus UpdateStatus() const;
    // Drops every pending change and restores the rows as read.
    void CancelUpdates();
    // The pending changes in row order (deletions included), values in the fields' types.
    QList<TRowChange> PendingChanges() const;
    // Writes the pending changes back in row order, all in one unit of the source (one
    // transaction, see StartWriteScope). A change that fails is passed to OnReconcileError and
    // stays pending. Abort (or no handler) undoes every row written so far: nothing is written
    // and every change stays pending. Skip undoes that row alone and goes on; with
    // maxErrors >= 0 more than maxErrors failures stop the run (-1: never), keeping the rows
    // written before. Returns the number of failures. With kinds, only the changes of those
    // kinds are written (deletions of details before their masters). A failure to open or
    // commit the unit throws EDatabaseError, and so does a change that met a lost connection
    // (never handed to OnReconcileError): nothing of the unit is kept and every change is then
    // still pending.
    int ApplyUpdates(int maxErrors = -1, std::initializer_list<TUpdateStatus> kinds = {});
    std::function<TReconcileAction(TDataSet &, const Exception &, const TRowChange &)>
        OnReconcileError;

    // Writing and forgetting as two steps, for a caller whose transaction decides: WriteUpdates
    // writes the pending changes as ApplyUpdates does (in a savepoint of the transaction the
    // connection is in) but keeps them pending and marked as written, so that a later
    // WriteUpdates in the same transaction skips them; ForgetWrittenUpdates, once the caller
    // committed, clears them from the log as ApplyUpdates would; DiscardWrittenUpdates, once it
    // rolled back, drops the marks so that every change is written again next time. Between the
    // two steps the dataset is not changed. Returns the number of failures, as ApplyUpdates.
    int WriteUpdates(int maxErrors = -1, std::initializer_list<TUpdateStatus> kinds = {});
    void ForgetWrittenUpdates();
    void DiscardWrittenUpdates();
    // Changes written by WriteUpdates and neither forgotten nor discarded.
    int WrittenCount() const { return int(m_written.size()); }

    // Numbered save points of the change log (a cancelled editor goes back to where it began):
    // SavePoint posts a pending edit and answers a number; RollBackToSavePoint cancels a pending
    // edit and restores every row, its values and its pending change as they were at that save
    // point, inserted rows gone and deleted ones back; later save points are dropped, that one
    // stays usable. ApplyUpdates, ForgetWrittenUpdates, CancelUpdates and closing drop them all.
    // Throws EDatabaseError for a number that is not a save point of the dataset.
    int SavePoint();
    void RollBackToSavePoint(int savePoint);
    int SavePointCount() const { return int(m_savePoints.size()); }

    // Named indexes for finding rows by key without a walk: fields ";"-separated. The index
    // follows posts and deletions of the dataset. Adding a name again replaces that index.
    // Throws EDatabaseError for a field the dataset does not have (on the first find when the
    // dataset is closed) and for an unknown index name.
    void AddIndex(const QString &name, const QString &fields, TIndexOptions options = {});
    void DeleteIndex(const QString &name);
    bool HasIndex(const QString &name) const;
    // The rows of the index holding keyValues (one value, or a QVariantList for several
    // fields), deleted rows left out, in the dataset's row order; filtered-out rows included.
    QList<TBookmark> FindKeyRecords(const QString &indexName, const QVariant &keyValues);
    // Moves to the first visible row FindKeyRecords gives and answers true; false leaves the
    // cursor where it was.
    bool FindKey(const QString &indexName, const QVariant &keyValues);
    // A field's value in a row given by bookmark, without moving (null for an unknown one).
    QVariant BookmarkValue(TBookmark bookmark, int field) const;

    // Master-detail: with a master the dataset shows only its rows whose index indexName holds
    // the master's current values of masterFields (";"-separated, in the order of the index's
    // fields), taken from the index's bucket, never a walk of the rows. It follows the master's
    // cursor (posting a pending edit of its own first) and a row inserted here gets those
    // values in the index's fields before OnNewRecord. A master without a current row leaves
    // no row visible. A null master shows every row again. While the master's controls are
    // disabled the dataset follows only when they are enabled again.
    void SetMasterLink(TDataSet *master, const QString &masterFields, const QString &indexName);
    TDataSet *Master() const { return m_master.data(); }
    // Shows the master's current range now, also while the master's controls are disabled (a
    // check walk over the master that looks at each row's details).
    void FollowMaster() { followMaster(); }

    // Values of visible rows for views; row is 0-based, the edit buffer shows for the current
    // row while editing. Null is an invalid QVariant.
    QVariant RowValue(int row, int field) const;
    TUpdateStatus RowStatus(int row) const;
    // TField::DisplayText (display) or TField::Text of a visible row, hooks included, without
    // moving the cursor: the fields answer for that row while the text is made.
    QString RowText(int row, int field, bool display) const;

    // Rows by bookmark, for a second cursor over the same rows (a clone, see
    // ownerlists/model/cursor_clone.h) that keeps in step without moving this dataset's cursor
    // or range. Every row that is not deleted takes part, filtered-out ones and those outside a
    // master's range included; values are the stored ones in the fields' types (an edit buffer
    // is not read). The changes go into the change log (or are written at once) as a post or a
    // deletion of that row would, without this dataset's cursor events; a pending edit of this
    // dataset is posted first. They throw EDatabaseError for a bookmark of no row.
    TBookmark RowBookmark(int row) const;
    bool HasRecord(TBookmark bookmark) const;
    QList<QVariant> RecordValues(TBookmark bookmark) const;
    void ForEveryRecord(const std::function<void(TBookmark, const QList<QVariant> &)> &visit) const;
    void SetRecordValues(TBookmark bookmark, const QList<QVariant> &values);
    void DeleteRecord(TBookmark bookmark);
    // A new row at the end of the rows, shown when the filter and the range take it.
    TBookmark AppendRecordValues(const QList<QVariant> &values);
    // The three above also tell recordChanged (the row may be one the view does not show).
    // The bookmarks of the rows ForEveryRecord visits, in that order, without their values.
    std::vector<TBookmark> RecordBookmarks() const;
    // Changes whenever a row is added, deleted or given other values, told or not (with the
    // controls disabled, a roll-back, cancelled updates): a second cursor tells by it a reset
    // that changed rows from one that only showed others (a sort, a filter, a master's range).
    quint64 RowsGeneration() const { return m_rowsGeneration; }

    // Events, as forms set them.
    std::function<void(TDataSet &)> AfterOpen;
    std::function<void(TDataSet &)> BeforeClose;
    std::function<void(TDataSet &)> OnNewRecord;
    std::function<void(TDataSet &)> BeforeEdit;
    std::function<void(TDataSet &)> BeforePost;
    std::function<void(TDataSet &)> AfterPost;
    std::function<void(TDataSet &)> AfterCancel;
    std::function<void(TDataSet &)> BeforeDelete;
    std::function<void(TDataSet &)> AfterDelete;
    std::function<void(TDataSet &)> AfterScroll;

Q_SIGNALS:
    // Post is about to write the row: bound controls put their pending text into the fields
    // now. A control whose text was refused (the user was told) sets *refused, and the post
    // ends silently (EAbort).
    void updateRecord(bool *refused);
    // Everything may have changed (opened, closed, refiltered, controls enabled again).
    void layoutReset();
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentRowChanged(int row);
    void stateChanged(tarn::TDataSetState state);
    void fieldChanged(tarn::TField *field);
    // A row was changed, added or deleted by bookmark (SetRecordValues, AppendRecordValues,
    // DeleteRecord), shown or not.
    void recordChanged(tarn::TBookmark bookmark);

protected:
    // Reads the source: calls BeginFetch with the column count, fills rows through
    // AppendFetchedRow, and returns the field definitions.
    virtual QList<TFieldDef> InternalOpen() = 0;
    virtual void InternalClose() {}
    // After the dataset opened (before AfterOpen) and after it closed: subclasses' own work.
    virtual void Opened() {}
    virtual void Closed() {}
    // Writes one change to the source; throws on failure. May fill values the source made
    // (a new key) into change.Values.
    virtual void WriteChange(TRowChange &change);
    // Whether WriteChange writes a change of this kind with one statement that writes nothing
    // when it fails: such a row needs no savepoint of its own on a source whose failed
    // statements undo themselves. A subclass that writes more must answer false.
    virtual bool WritesInOneStatement(TUpdateStatus kind) const
    {
        Q_UNUSED(kind);
        return false;
    }
    // Before ApplyUpdates writes anything: a subclass checks its setup and throws to refuse.
    virtual void BeforeApply() {}
    // The unit ApplyUpdates writes in; the base has no transactions (TWriteScope does nothing).
    virtual std::unique_ptr<TWriteScope> StartWriteScope();

    // Whether a field stores a value set by code or a control as null (subclasses store '' so).
    // Asked of every value set: it answers without making a value.
    virtual bool StoresAsNull(const TField &field, const QVariant &value) const
    {
        Q_UNUSED(field);
        Q_UNUSED(value);
        return false;
    }
    // The value a field stores when code or a control sets it.
    QVariant StoredValue(const TField &field, const QVariant &value) const
    {
        return StoresAsNull(field, value) ? QVariant() : value;
    }

    // For InternalOpen: the column count of the rows to come, and room for rows if known.
    void BeginFetch(int columns, qsizetype expectedRows = 0);
    // Appends a row of null values and gives its first value; the source fills the row's
    // values in field order, as it reads them (they are normalised when read). The pointer is
    // valid until the next append.
    QVariant *AppendFetchedRow();
    // For InternalOpen, once the rows are in: the source put every value in its field's form
    // (NormalizeFieldValueInPlace with the types InternalOpen returns), so reads hand stored
    // values on as they are, and rows written back are stored in that form too.
    void SetFetchedValuesNormalized() { m_storedNormalized = true; }

    // Notes which of the signals emitted per value set, append or post has ever had a receiver.
    // A subclass overriding it calls this one.
    void connectNotify(const QMetaMethod &signal) override;

private:
    friend class TField;

    // Rows keep their values in m_places (row_places.h), a record naming its place.
    struct TRecord
    {
        qsizetype Slot = 0;                      // number of the row's place in m_places
        // As read; set at the first change. Held apart: most records never change, and the
        // record stays small for the vector of a whole list.
        std::shared_ptr<const QList<QVariant>> Original;
        TUpdateStatus Status = TUpdateStatus::Unmodified;
        TBookmark Id = 0;
    };

    // What a written change leaves to store: the values the write gave back that differ from
    // the row's (a key the database made, a value rounded to its column), by field; none when
    // the row stands as the dataset holds it, so a written row keeps no copy of its values.
    using TWrittenValues = std::vector<std::pair<int, QVariant>>;
    QVariant *rowStart(qsizetype slot) const { return m_places.Row(slot); }
    const QVariant &storedValue(const TRecord &record, int field) const
    {
        return rowStart(record.Slot)[field];
    }
    // A stored value in its field's form.
    QVariant fieldValueOf(const QVariant &stored, int field) const;
    void clearValues();
    QList<QVariant> rowValues(const TRecord &record) const;
    // normalized: the values are in their fields' form already (an edit buffer).
    void setRowValues(const TRecord &record, const QList<QVariant> &values,
                      bool normalized = false);
    // The same, the values moved into the row; the list keeps its room (an edit buffer's for
    // the next edit) and is left with values to drop (the row's old ones).
    void setRowValues(const TRecord &record, QList<QVariant> &&values, bool normalized = false);
    // What both setRowValues share: before the values go in, and after (normalising them).
    QVariant *rowToOverwrite(const TRecord &record);
    void normalizeStoredRow(QVariant *row, qsizetype columns, bool normalized);
    // Values a write gave back, stored where they differ from the row's.
    void storeWrittenValues(const TRecord &record, const TWrittenValues &values);
    // A value of the edit buffer in its field's form: set values are stored so, and so are
    // the row's own when the dataset stores every value in that form.
    QVariant bufferValue(int field) const;
    qsizetype newSlot();
    QVariant currentValue(int field) const;
    // What currentValue converts: the value held for the current row (the edit buffer's while
    // editing), a null one without a row.
    const QVariant &heldValue(int field) const;
    // currentValue without a copy where the held value is in its field's form already; spare
    // holds the converted value otherwise. For code reading another dataset's keys at every
    // follow.
    const QVariant &currentValueRef(int field, QVariant &spare) const
    {
        const QVariant &held = heldValue(field);
        if (m_storedNormalized)
            return held;
        spare = NormalizeFieldValue(m_fields[size_t(field)]->DataType(), held);
        return spare;
    }
    QVariant originalValue(int field) const;
    // value is the caller's to drop: it is stored, and leaves with the value it replaced.
    void setCurrentValue(TField &field, QVariant &&value);
    void checkActive() const;
    void checkBrowse(); // posts a pending edit
    void checkCanModify() const;
    void syncFields(const QList<TFieldDef> &defs);
    void rebuildView();
    void sortRecords();
    // Rebuilds the visible rows and puts the cursor on bookmark's row (else the first).
    void rebuildViewAt(TBookmark bookmark);
    bool passesFilter(int recordIndex);
    void moveTo(int row, bool notify = true);
    void setState(TDataSetState state);
    int recordIndexOf(TBookmark bookmark) const;
    int viewRowOfRecord(int recordIndex) const;
    std::optional<int> findRow(const QList<TField *> &fields, const QVariantList &values,
                               TLocateOptions options) const;
    // The value of a field of m_records[recordIndex], the edit buffer for the row being edited.
    QVariant recordValue(int recordIndex, int field) const;
    void beginInsert(int row);
    void writeChangeNow(TRowChange &change);
    static bool pendingOfKinds(const TRecord &record, std::initializer_list<TUpdateStatus> kinds);
    TWrittenValues writtenValues(const TRecord &record, const QList<QVariant> &back) const;
    void markWritten(const std::vector<std::pair<size_t, TWrittenValues>> &written);
    void emitRowChanged(int row);
    // The signals emitted for every value set, append and post. Emitting one to no receiver
    // still costs a signal activation each time; a bulk import sets hundreds of thousands of
    // values with none connected. A signal once connected is emitted from then on, also after
    // its receivers left (disconnects are not tracked: a wrong guess only costs an emission).
    enum class TNotice : quint8 {
        RowChanged,
        CurrentRowChanged,
        RowInserted,
        StateChanged,
        FieldChanged,
    };
    bool heard(TNotice notice) const
    {
        return (m_heardNotices.load(std::memory_order_relaxed) & (1u << unsigned(notice))) != 0;
    }
    // Connections may be made from another thread than the dataset's.
    std::atomic<quint32> m_heardNotices{0};
    // The change log's part of a post (store == the row's new values, in stored form) and of a
    // deletion (answers whether the record is to be erased); shared by the cursor's Post and
    // Delete and the by-bookmark changes (dataset_records.cpp).
    void storeRecordValues(TRecord &record, QList<QVariant> &&values, bool inserting,
                           bool normalized = false);
    bool logRecordDeletion(TRecord &record);
    void eraseRecord(int recordIndex);
    int liveRecordIndex(TBookmark bookmark) const;

    std::vector<std::unique_ptr<TField>> m_fields;
    // Changes whenever m_fields is made anew or renamed; unique among all datasets, never 0.
    quint64 m_fieldsGeneration = 0;
    std::vector<TRecord> m_records;
    TRowPlaces m_places;
    int m_columns = 0;
    bool m_storedNormalized = false; // see SetFetchedValuesNormalized
    std::vector<int> m_view;         // visible rows: indexes into m_records
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    TDataSetState m_state = TDataSetState::Inactive;
    QList<QVariant> m_buffer; // the current row's values while editing
    bool m_modified = false;
    int m_insertedRecord = -1; // the record Insert made, until Post or Cancel
    bool m_readOnly = false;
    bool m_filtered = false;
    // The record the fields answer for instead of the cursor's: the one OnFilterRecord is
    // asked about, or the one RowText reads.
    mutable int m_filterRecord = -1;
    std::function<bool(TDataSet &)> m_filter;
    std::function<bool(TDataSet &)> m_restriction;
    QString m_filterText;
    std::unique_ptr<TFilterPredicate> m_filterPredicate; // null: the text accepts every row
    int m_controlsDisabled = 0;
    bool m_cachedUpdates = false;
    TBookmark m_nextId = 1;
    quint64 m_rowsGeneration = 1; // see RowsGeneration
    void rowsChanged() { ++m_rowsGeneration; }
    QString m_sortField; // empty: the source's order
    bool m_sortDescending = false;

    // Write-then-forget (dataset_changes.cpp): the changes WriteUpdates wrote, sorted by
    // record id.
    std::vector<std::pair<TBookmark, TWrittenValues>> m_written;
    TWrittenValues *findWritten(TBookmark id); // null: not written
    int writeChanges(int maxErrors, std::initializer_list<TUpdateStatus> kinds, TWriteScope &scope,
                     std::vector<std::pair<size_t, TWrittenValues>> &written, bool &aborted);

    // Save points (dataset_savepoints.cpp): the records as they were, and the values of every
    // row place overwritten since (kept at its first overwrite), so a save point costs the
    // record list and not a copy of every value.
    struct TSavePoint
    {
        int Number = 0;
        std::vector<TRecord> Records;
        qsizetype SlotCount = 0; // places made later belong to rows the save point lacks
        QHash<qsizetype, QList<QVariant>> Images;
    };
    std::vector<TSavePoint> m_savePoints;
    int m_nextSavePoint = 1;
    void rememberBeforeImage(qsizetype slot);
    void dropSavePoints() { m_savePoints.clear(); }

    // Named indexes (dataset_index.cpp): buckets of record positions by key, built on
    // first use and kept up to date by posts and deletions; changes that move records (a
    // sort, an erased row, a roll-back) make them be built again.
    // A key as its text, or as the integer that text writes canonically: keys are mostly one
    // integer field, and an integer compares and hashes without a text being made. Keys equal
    // as texts are equal here.
    struct TIndexKey
    {
        QString Text; // empty for a number
        qint64 Number = 0;
        bool IsNumber = false;
        friend bool operator==(const TIndexKey &, const TIndexKey &) = default;
        friend size_t qHash(const TIndexKey &key, size_t seed = 0) noexcept
        {
            return key.IsNumber ? qHash(key.Number, seed) : qHash(key.Text, seed);
        }
    };
    struct TIndex
    {
        QString Name; // upper-case
        QString Fields;
        TIndexOptions Options;
        std::vector<int> FieldIndexes;
        QHash<TIndexKey, std::vector<int>> Buckets; // ascending record positions
        std::vector<std::optional<TIndexKey>> KeyOf; // by record position: its bucket's key
        bool Built = false;
    };
    // A dataset has a few indexes, and every post walks them: a list, not a hash (whose walk
    // steps over every empty place of its table).
    std::vector<TIndex> m_indexes;
    // Changes whenever an index is added, replaced or deleted (pointers into m_indexes lapse).
    quint64 m_indexesGeneration = 1;
    // The place in m_indexes of the index of that name, -1 for none.
    int indexPosition(const QString &upperName) const;
    TIndexKey indexKey(const TIndex &index, const QVariantList &values) const;
    TIndexKey recordKey(const TIndex &index, const TRecord &record) const;
    void buildIndex(TIndex &index);
    TIndex &usableIndex(const QString &name);
    // The ascending record positions of a key, deleted rows left out.
    const std::vector<int> *indexedRecords(const QString &indexName, const QVariant &keyValues);
    void indexRecordChanged(int recordIndex);
    void indexRecordGone(int recordIndex);
    void invalidateIndexes();
    // After written changes left the log: the rows the source gave other values are indexed
    // anew, or every index is built again when erased rows moved the records after them.
    void indexWrittenRecords(const std::vector<std::pair<size_t, TWrittenValues>> &written,
                             bool recordsMoved);

    // Master-detail (dataset_master.cpp).
    QPointer<TDataSet> m_master;
    QString m_masterFields;
    QStringList m_masterKeyNames; // m_masterFields split and trimmed
    QString m_masterIndex;
    QString m_masterIndexKey; // m_masterIndex upper-case, as m_indexes names it
    // The link's index, found by name once per m_indexesGeneration (0: not yet) rather than at
    // every follow.
    TIndex *m_linkIndex = nullptr; // null: no index of that name
    quint64 m_linkIndexGeneration = 0;
    TIndex *linkIndex();
    std::vector<QMetaObject::Connection> m_masterConnections;
    // Every master append and every value set on it passes through the link: the master's key
    // fields are looked up by name once per set of its fields (see m_fieldsGeneration).
    mutable std::vector<int> m_masterKeyFields;
    mutable quint64 m_masterKeyGeneration = 0; // m_fieldsGeneration they belong to, 0: none
    mutable bool m_masterKeyResolved = false;  // false: the master lacks one of them
    bool resolveMasterKeyFields() const;
    bool isMasterKeyField(const TField &field) const;
    // The master's current values of the link, none when it has no current row.
    std::optional<QVariantList> masterKey() const;
    bool masterHasRow() const;
    // The master's current values of the link into values (its room reused), for a master
    // with a current row.
    void fillMasterKey(QVariantList &values) const;
    // masterKey() == key, without making the list (asked at every return of the master to
    // browse).
    bool masterKeyIs(const std::optional<QVariantList> &key) const;
    // The key the detail's rows were last chosen by: a master edit cancelled puts its old key
    // back without a value set, and the detail follows it back on the master's return to browse.
    std::optional<QVariantList> m_followedKey;
    // Where the next follow makes its key (see followMaster); a new row's links are made in it
    // too, between follows.
    QVariantList m_nextFollowedKey;
    // The details linked to this dataset: told of a value set here directly, not through
    // fieldChanged (a signal call per detail for every value set cost more than the rest of
    // the set). A detail leaves the list when it is unlinked or destroyed.
    std::vector<TDataSet *> m_details;
    // Whether any linked detail's key holds the field: by field position, made again when the
    // fields or the details change (generation 0).
    mutable std::vector<bool> m_detailKeyFields;
    mutable quint64 m_detailKeyGeneration = 0;
    bool isDetailKeyField(const TField &field) const;
    void masterFieldChanged(const TField &field);
    void leaveMaster();
    void followMaster();
    void fillMasterLinks();
    // Builds the view of the master's range and answers true; false without a master.
    bool rebuildRangeView();
    // The view of the rows linked to key (none for no key).
    void fillRangeView(const std::optional<QVariantList> &key);
};

} // namespace tarn
