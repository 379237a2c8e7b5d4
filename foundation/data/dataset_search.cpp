// Client-side filter, locate and bookmarks of datasets.

#include "dataset.h"

#include "filter_expression.h"

#include <foundation/text/bcd.h>
#include <platform/core/exceptions.h>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Filter, locate, bookmarks

bool TDataSet::passesFilter(int recordIndex)
{
    // The fields read the row being judged while a handler runs.
    const auto accepts = [this, recordIndex](const std::function<bool(TDataSet &)> &handler) {
        // Must be back at -1 on both ways out, or fields would go on reading the judged row
        // instead of the cursor's.
        m_filterRecord = recordIndex;
        bool accepted = false;
        try {
            accepted = handler(*this);
        } catch (...) {
            m_filterRecord = -1;
            throw;
        }
        m_filterRecord = -1;
        return accepted;
    };
    // The restriction applies even while filtering is off; m_filtered governs only the filter text
    // and the handler. A row must pass all that are set.
    if (m_restriction && !accepts(m_restriction))
        return false;
    if (!m_filtered)
        return true;
    const TRecord &record = m_records[size_t(recordIndex)];
    if (m_filterPredicate && !m_filterPredicate->Accepts(rowStart(record.Slot)))
        return false;
    return !m_filter || accepts(m_filter);
}

// Fills m_view with record indexes in record order, unless rebuildRangeView has answered for the
// view. It leaves m_current alone, which may then name another row or none, so callers take a
// bookmark first and set the cursor afterwards.
void TDataSet::rebuildView()
{
    if (rebuildRangeView())
        return;
    m_view.clear();
    m_view.reserve(m_records.size());
    for (int i = 0; i < int(m_records.size()); ++i) {
        if (m_records[size_t(i)].Status != TUpdateStatus::Deleted && passesFilter(i))
            m_view.push_back(i);
    }
}

void TDataSet::SetFiltered(bool value)
{
    if (value == m_filtered)
        return;
    m_filtered = value;
    Refilter();
}

void TDataSet::SetOnFilterRecord(std::function<bool(TDataSet &)> filter)
{
    m_filter = std::move(filter);
    if (m_filtered)
        Refilter();
}

// Rebuilds whether or not m_filtered is set, unlike the filter setters, because passesFilter
// always asks the restriction.
void TDataSet::SetRestriction(std::function<bool(TDataSet &)> restriction)
{
    m_restriction = std::move(restriction);
    if (!Active())
        return;
    checkBrowse();
    rebuildViewAt(GetBookmark());
}

void TDataSet::SetFilter(const QString &text)
{
    // Compiled before anything changes: a text that does not compile leaves the old filter.
    std::unique_ptr<TFilterPredicate> predicate;
    // Without fields only the text is kept, and the null predicate rejects no row.
    if (!m_fields.empty())
        predicate = CompileFilter(text, *this);
    m_filterText = text;
    m_filterPredicate = std::move(predicate);
    if (m_filtered)
        Refilter();
}

void TDataSet::Refilter()
{
    if (!Active())
        return;
    checkBrowse();
    rebuildViewAt(GetBookmark());
}

// 0 stands for no current row; recordIndexOf answers -1 for it without searching.
TBookmark TDataSet::GetBookmark() const
{
    return m_current < 0 ? 0 : m_records[size_t(m_view[size_t(m_current)])].Id;
}

// Also finds records marked Deleted, so callers that need a live row check the status or go on
// through the view.
int TDataSet::recordIndexOf(TBookmark bookmark) const
{
    if (bookmark == 0)
        return -1;
    const auto it = std::find_if(m_records.begin(), m_records.end(),
                                 [bookmark](const TRecord &r) { return r.Id == bookmark; });
    return it == m_records.end() ? -1 : int(it - m_records.begin());
}

// An index of -1 gives -1, as the view holds only real indexes. That lets callers pass on the
// result of recordIndexOf unchecked.
int TDataSet::viewRowOfRecord(int recordIndex) const
{
    const auto it = std::find(m_view.begin(), m_view.end(), recordIndex);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const
{
    return viewRowOfRecord(recordIndexOf(bookmark)) >= 0;
}

// Reaches only rows in the view: for a row that is filtered out or deleted it returns false and
// the cursor stays.
bool TDataSet::GotoBookmark(TBookmark bookmark)
{
    const int row = viewRowOfRecord(recordIndexOf(bookmark));
    if (row < 0)
        return false;
    moveTo(row);
    m_bof = m_eof = false;
    return true;
}

static bool locateMatches(const TField &field, const QVariant &fieldValue, const QVariant &wanted,
                          TLocateOptions options)
{
    // A null key matches only a null field, and a null field matches no other key.
    if (!wanted.isValid() || wanted.isNull())
        return !fieldValue.isValid();
    if (!fieldValue.isValid())
        return false;
    // Either option turns a comparison of any type into one of texts: with PartialKey, the key 12
    // finds the integer 125.
    if (IsTextType(field.DataType()) || options.PartialKey || options.CaseInsensitive) {
        const QString text = fieldValue.toString();
        const QString key = wanted.toString();
        const Qt::CaseSensitivity cs =
            options.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return options.PartialKey ? text.startsWith(key, cs) : text.compare(key, cs) == 0;
    }
    // Asked before the numeric case, which covers BCD as well: a double holds only about 15
    // digits, so two different 18-digit amounts could come out equal.
    if (field.DataType() == TFieldType::BCD)
        return TBcd::FromText(NormalizeFieldValue(TFieldType::BCD, fieldValue).toString()) ==
               TBcd::FromText(NormalizeFieldValue(TFieldType::BCD, wanted).toString());
    // Integer fields are compared as doubles too. Normalized to the integer type, a key of 5.5
    // would round to 6 and wrongly find 6; as doubles the two differ.
    if (IsNumericType(field.DataType()))
        return NormalizeFieldValue(TFieldType::Float, fieldValue).toDouble() ==
               NormalizeFieldValue(TFieldType::Float, wanted).toDouble();
    // The key takes the field's own form first: for a Date field its time of day is dropped, for a
    // Boolean "yes" becomes true. A key that cannot be converted throws.
    return NormalizeFieldValue(field.DataType(), wanted) == fieldValue;
}

// Must run before locateRowMatches, which reads one value per field without checking the count.
static void locateCheckKeyCount(const QList<TField *> &fields, const QVariantList &values)
{
    if (fields.size() != values.size())
        throw EArgumentError(u"Число значений поиска не совпадает с числом полей"_s);
}

// Whether every key field's value, as valueOf(field index) gives it, matches its key value.
template <typename TValueOf>
static bool locateRowMatches(const QList<TField *> &fields, const QVariantList &values,
                             TLocateOptions options, const TValueOf &valueOf)
{
    for (int k = 0; k < fields.size(); ++k) {
        const TField &field = *fields.at(k);
        if (!locateMatches(field, valueOf(field.Index()), values.at(k), options))
            return false;
    }
    return true;
}

// Searches the view, so rows that are filtered out are not found, and the result is a view row,
// not a record index.
std::optional<int> TDataSet::findRow(const QList<TField *> &fields, const QVariantList &values,
                                     TLocateOptions options) const
{
    locateCheckKeyCount(fields, values);
    for (int row = 0; row < int(m_view.size()); ++row) {
        if (locateRowMatches(fields, values, options,
                             [this, row](int field) { return RowValue(row, field); }))
            return row;
    }
    return std::nullopt;
}

// A single field takes a bare value or a list of one. For several fields a bare value such as 5
// becomes an empty list, which the count check then refuses.
static QVariantList locateValues(const QVariant &keyValues, qsizetype fieldCount)
{
    if (fieldCount > 1 || keyValues.metaType().id() == QMetaType::QVariantList)
        return keyValues.toList();
    return {keyValues};
}

QVariant TDataSet::recordValue(int recordIndex, int field) const
{
    const bool editing = m_state == TDataSetState::Edit || m_state == TDataSetState::Insert;
    // The row being edited is judged by its edit buffer, as its record does not hold the pending
    // values yet.
    if (editing && m_current >= 0 && m_view[size_t(m_current)] == recordIndex)
        return bufferValue(field);
    return fieldValueOf(storedValue(m_records[size_t(recordIndex)], field), field);
}

// Walks the records rather than the view and leaves the cursor alone. It can therefore return a
// row that is filtered out, for which GotoBookmark gives false.
std::optional<TBookmark> TDataSet::FindFirstRecord(const QString &keyFields,
                                                   const QVariant &keyValues,
                                                   TLocateOptions options) const
{
    checkActive();
    const QList<TField *> fields = GetFieldList(keyFields);
    const QVariantList values = locateValues(keyValues, fields.size());
    locateCheckKeyCount(fields, values);
    for (int i = 0; i < int(m_records.size()); ++i) {
        if (m_records[size_t(i)].Status == TUpdateStatus::Deleted)
            continue;
        if (locateRowMatches(fields, values, options,
                             [this, i](int field) { return recordValue(i, field); }))
            return m_records[size_t(i)].Id;
    }
    return std::nullopt;
}

bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    checkBrowse();
    const QList<TField *> fields = GetFieldList(keyFields);
    const std::optional<int> row = findRow(fields, locateValues(keyValues, fields.size()), options);
    if (!row)
        return false;
    // Reached only on a match; otherwise the cursor, m_bof and m_eof stay as they were.
    moveTo(*row);
    m_bof = m_eof = false;
    return true;
}

// Leaves the cursor where it is. One result field gives its bare value, several give a list in the
// order named, and no match gives an invalid value, just as a null field would.
QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues,
                          const QString &resultFields)
{
    checkActive();
    const QList<TField *> fields = GetFieldList(keyFields);
    const std::optional<int> row = findRow(fields, locateValues(keyValues, fields.size()), {});
    if (!row)
        return {};
    const QList<TField *> results = GetFieldList(resultFields);
    if (results.size() == 1)
        return RowValue(*row, results.front()->Index());
    QVariantList values;
    for (const TField *field : results)
        values.append(RowValue(*row, field->Index()));
    return values;
}

void TDataSet::EnableControls()
{
    // Calls nest: at a count of 2 the first call only lowers it to 1, and the second signals. A
    // surplus call at 0 does nothing. The one reset stands in for the row signals held back
    // meanwhile.
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0) {
        Q_EMIT layoutReset();
        Q_EMIT currentRowChanged(m_current);
    }
}

} // namespace tarn
