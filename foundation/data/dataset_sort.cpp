// Row order of datasets: sorting by one field.

#include "dataset.h"

#include <foundation/text/bcd.h>

#include <QDateTime>

#include <algorithm>
#include <compare>

namespace tarn {

// a and b in their field type's canonical form (see NormalizeFieldValue); texts already folded.
static std::weak_ordering dsCompareValues(TFieldType type, const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() <=> b.isValid();
    if (IsTextType(type))
        return a.toString().compare(b.toString()) <=> 0;
    if (type == TFieldType::BCD) {
        const std::optional<TBcd> x = TBcd::FromText(a.toString());
        const std::optional<TBcd> y = TBcd::FromText(b.toString());
        if (x && y)
            return *x <=> *y;
        return x.has_value() <=> y.has_value();
    }
    if (IsIntegerType(type))
        return a.toLongLong() <=> b.toLongLong();
    if (type == TFieldType::Float)
        return std::weak_order(a.toDouble(), b.toDouble());
    if (type == TFieldType::Boolean)
        return a.toBool() <=> b.toBool();
    if (type == TFieldType::Time)
        return a.toTime().msecsSinceStartOfDay() <=> b.toTime().msecsSinceStartOfDay();
    if (IsDateTimeType(type))
        return a.toDateTime().toMSecsSinceEpoch() <=> b.toDateTime().toMSecsSinceEpoch();
    return std::weak_ordering::equivalent; // blobs and unknown types keep the source's order
}

void TDataSet::sortRecords()
{
    const TField *field = m_sortField.isEmpty() ? nullptr : FindField(m_sortField);
    struct TSortKey
    {
        QVariant Value;
        TBookmark Id;
        size_t Record;
    };
    // Keys are made once per row, not once per comparison: a sort compares n log n times.
    std::vector<TSortKey> keys;
    keys.reserve(m_records.size());
    for (size_t i = 0; i < m_records.size(); ++i) {
        QVariant value;
        if (field) {
            value = fieldValueOf(storedValue(m_records[i], field->Index()), field->Index());
            if (value.isValid() && IsTextType(field->DataType()))
                value = value.toString().toCaseFolded();
        }
        keys.push_back({std::move(value), m_records[i].Id, i});
    }
    // Ids grow in the order the source gave the rows: they break ties and restore that order.
    std::sort(keys.begin(), keys.end(), [&](const TSortKey &x, const TSortKey &y) {
        if (field) {
            std::weak_ordering order = dsCompareValues(field->DataType(), x.Value, y.Value);
            if (m_sortDescending)
                order = 0 <=> order;
            if (order != 0)
                return order < 0;
        }
        return x.Id < y.Id;
    });
    std::vector<TRecord> sorted;
    sorted.reserve(m_records.size());
    for (const TSortKey &key : keys)
        sorted.push_back(std::move(m_records[key.Record]));
    m_records = std::move(sorted);
    invalidateIndexes();
}

void TDataSet::SortByField(const QString &fieldName, bool descending)
{
    if (Active() && !fieldName.isEmpty())
        FieldByName(fieldName);
    m_sortField = fieldName;
    m_sortDescending = descending;
    if (!Active())
        return;
    checkBrowse(); // a pending insert names its record by index: post it first
    const TBookmark bookmark = GetBookmark(); // before the rows move under the view
    sortRecords();
    rebuildViewAt(bookmark);
}

void TDataSet::rebuildViewAt(TBookmark bookmark)
{
    rebuildView();
    m_current = -1;
    if (!GotoBookmark(bookmark))
        moveTo(m_view.empty() ? -1 : 0, false);
    m_bof = true;
    m_eof = m_view.empty();
    if (!ControlsDisabled())
        Q_EMIT layoutReset();
}

} // namespace tarn
