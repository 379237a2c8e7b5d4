// Named indexes of a dataset: rows found by key through a hash of key texts, not a walk.

#include "dataset.h"

#include <platform/core/exceptions.h>

#include <algorithm>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Parts of a key text: a null and an empty text differ, and no value's text holds the separator.
static constexpr QChar kIndexSeparator = QChar(0x1f);
static constexpr QChar kIndexNull = QChar(0x1e);

// The integer a text writes as QString::number would write it, if it does.
static std::optional<qint64> canonicalInteger(QStringView text)
{
    const QStringView digits = text.startsWith(u'-') ? text.sliced(1) : text;
    if (digits.isEmpty() || digits.size() > 19 || (digits.front() == u'0' && text.size() > 1))
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// An integer's value is its own key; any other value's key is its text, trimmed and lower-cased
// as the options ask (digits and a sign are the same trimmed and in any case).
static std::optional<qint64> indexNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
        return *static_cast<const qlonglong *>(value.constData());
    case QMetaType::Int:
        return *static_cast<const int *>(value.constData());
    default:
        return std::nullopt;
    }
}

static QString indexValueText(const QVariant &value, TIndexOptions options)
{
    if (!value.isValid() || value.isNull())
        return QString::fromRawData(&kIndexNull, 1); // half of all follows: a new row's null key
    if (const std::optional<qint64> number = indexNumber(value))
        return QString::number(*number);
    QString text = value.toString();
    if (options.Trimmed)
        text = text.trimmed();
    if (options.CaseInsensitive)
        text = text.toLower();
    return text;
}

// Fills key (empty) with the key of fieldCount values, valueAt(i) giving the i-th.
template<typename TKey, typename ValueAt>
static void fillIndexKey(TKey &key, size_t fieldCount, TIndexOptions options, ValueAt valueAt)
{
    if (fieldCount != 1) {
        for (size_t i = 0; i < fieldCount; ++i) {
            if (i > 0)
                key.Text += kIndexSeparator;
            key.Text += indexValueText(valueAt(i), options);
        }
        return; // the separator keeps it from reading as a number
    }
    const QVariant &value = valueAt(0);
    std::optional<qint64> number = value.isNull() ? std::nullopt : indexNumber(value);
    if (!number) {
        key.Text = indexValueText(value, options);
        number = canonicalInteger(key.Text);
        if (!number)
            return;
        key.Text.clear();
    }
    key.Number = *number;
    key.IsNumber = true;
}

TDataSet::TIndexKey TDataSet::indexKey(const TIndex &index, const QVariantList &values) const
{
    TIndexKey key;
    fillIndexKey(key, index.FieldIndexes.size(), index.Options,
                 [&values](size_t i) -> const QVariant & {
                     static const QVariant none; // a key of fewer values than fields
                     return qsizetype(i) < values.size() ? values.at(qsizetype(i)) : none;
                 });
    return key;
}

TDataSet::TIndexKey TDataSet::recordKey(const TIndex &index, const TRecord &record) const
{
    // As indexKey of the row's values, without gathering them first: every post asks it.
    TIndexKey key;
    fillIndexKey(key, index.FieldIndexes.size(), index.Options, [&](size_t i) {
        const int field = index.FieldIndexes[i];
        return fieldValueOf(storedValue(record, field), field);
    });
    return key;
}

int TDataSet::indexPosition(const QString &upperName) const
{
    for (size_t i = 0; i < m_indexes.size(); ++i) {
        if (m_indexes[i].Name == upperName)
            return int(i);
    }
    return -1;
}

void TDataSet::AddIndex(const QString &name, const QString &fields, TIndexOptions options)
{
    TIndex index;
    index.Name = name.toUpper();
    index.Fields = fields;
    index.Options = options;
    if (const int at = indexPosition(index.Name); at >= 0)
        m_indexes[size_t(at)] = std::move(index);
    else
        m_indexes.push_back(std::move(index));
    ++m_indexesGeneration;
}

void TDataSet::DeleteIndex(const QString &name)
{
    if (const int at = indexPosition(name.toUpper()); at >= 0) {
        m_indexes.erase(m_indexes.begin() + at);
        ++m_indexesGeneration;
    }
}

bool TDataSet::HasIndex(const QString &name) const
{
    return indexPosition(name.toUpper()) >= 0;
}

void TDataSet::buildIndex(TIndex &index)
{
    index.FieldIndexes.clear();
    for (const TField *field : GetFieldList(index.Fields))
        index.FieldIndexes.push_back(field->Index());
    index.Buckets.clear();
    index.Buckets.reserve(qsizetype(m_records.size()));
    index.KeyOf.assign(m_records.size(), std::nullopt);
    for (int i = 0; i < int(m_records.size()); ++i) {
        // A row being inserted enters when it is posted.
        if (m_records[size_t(i)].Status == TUpdateStatus::Deleted || i == m_insertedRecord)
            continue;
        TIndexKey key = recordKey(index, m_records[size_t(i)]);
        index.Buckets[key].push_back(i);
        index.KeyOf[size_t(i)] = std::move(key);
    }
    index.Built = true;
}

TDataSet::TIndex &TDataSet::usableIndex(const QString &name)
{
    const int at = indexPosition(name.toUpper());
    if (at < 0)
        throw EDatabaseError(u"Индекс «%1» не найден"_s.arg(name));
    checkActive();
    TIndex &index = m_indexes[size_t(at)];
    if (!index.Built)
        buildIndex(index);
    return index;
}

// Takes recordIndex out of its bucket (ascending positions), dropping an emptied bucket.
template<typename TBuckets, typename TKey>
static void eraseFromBucket(TBuckets &buckets, const TKey &key, int recordIndex)
{
    const auto bucket = buckets.find(key);
    if (bucket == buckets.end())
        return;
    const auto at = std::lower_bound(bucket->begin(), bucket->end(), recordIndex);
    if (at != bucket->end() && *at == recordIndex)
        bucket->erase(at);
    if (bucket->empty())
        buckets.erase(bucket);
}

void TDataSet::indexRecordGone(int recordIndex)
{
    for (TIndex &index : m_indexes) {
        if (!index.Built || size_t(recordIndex) >= index.KeyOf.size())
            continue;
        std::optional<TIndexKey> &key = index.KeyOf[size_t(recordIndex)];
        if (!key)
            continue;
        eraseFromBucket(index.Buckets, *key, recordIndex);
        key.reset();
    }
}

void TDataSet::indexRecordChanged(int recordIndex)
{
    for (TIndex &index : m_indexes) {
        if (!index.Built)
            continue;
        TIndexKey key = recordKey(index, m_records[size_t(recordIndex)]);
        if (index.KeyOf.size() <= size_t(recordIndex))
            index.KeyOf.resize(std::max(m_records.size(), size_t(recordIndex) + 1));
        std::optional<TIndexKey> &old = index.KeyOf[size_t(recordIndex)];
        if (old) {
            // Most edits leave the indexed fields alone; moving the row out of a bucket shared
            // by thousands (every shareholder of one list) and back costs two shifts of it.
            if (*old == key)
                continue;
            eraseFromBucket(index.Buckets, *old, recordIndex);
        }
        std::vector<int> &bucket = index.Buckets[key];
        bucket.insert(std::upper_bound(bucket.begin(), bucket.end(), recordIndex), recordIndex);
        old = std::move(key);
    }
}

void TDataSet::invalidateIndexes()
{
    for (TIndex &index : m_indexes) {
        index.Built = false;
        index.Buckets.clear();
        index.KeyOf.clear();
    }
}

void TDataSet::indexWrittenRecords(const std::vector<std::pair<size_t, TWrittenValues>> &written,
                                   bool recordsMoved)
{
    if (recordsMoved) {
        invalidateIndexes();
        return;
    }
    for (const auto &[record, values] : written) {
        if (!values.empty())
            indexRecordChanged(int(record));
    }
}

const std::vector<int> *TDataSet::indexedRecords(const QString &indexName,
                                                 const QVariant &keyValues)
{
    TIndex &index = usableIndex(indexName);
    const QVariantList values = keyValues.typeId() == QMetaType::QVariantList
                                    ? keyValues.toList()
                                    : QVariantList{keyValues};
    const auto bucket = index.Buckets.constFind(indexKey(index, values));
    return bucket == index.Buckets.cend() ? nullptr : &*bucket;
}

QList<TBookmark> TDataSet::FindKeyRecords(const QString &indexName, const QVariant &keyValues)
{
    QList<TBookmark> found;
    if (const std::vector<int> *records = indexedRecords(indexName, keyValues)) {
        for (const int record : *records)
            found.append(m_records[size_t(record)].Id);
    }
    return found;
}

bool TDataSet::FindKey(const QString &indexName, const QVariant &keyValues)
{
    checkBrowse();
    const std::vector<int> *records = indexedRecords(indexName, keyValues);
    if (!records)
        return false;
    for (const int record : *records) {
        const int row = viewRowOfRecord(record);
        if (row >= 0) {
            moveTo(row);
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

QVariant TDataSet::BookmarkValue(TBookmark bookmark, int field) const
{
    const int index = recordIndexOf(bookmark);
    if (index < 0)
        return {};
    return recordValue(index, field);
}

} // namespace tarn
