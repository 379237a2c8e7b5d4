// Named indexes of a dataset: rows found by key through a hash of key texts, not a walk.

#include "dataset.h"

#include <platform/core/exceptions.h>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Parts of a key text: a null and an empty text differ, and no value's text holds the separator.
static constexpr QChar kIndexSeparator = QChar(0x1f);
static constexpr QChar kIndexNull = QChar(0x1e);

static QString indexValueText(const QVariant &value, TIndexOptions options)
{
    if (!value.isValid() || value.isNull())
        return QString(kIndexNull);
    // Keys are mostly integers, whose text the variant's conversion makes at several times the
    // cost; digits and a sign are the same trimmed and in any case.
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
        return QString::number(*static_cast<const qlonglong *>(value.constData()));
    case QMetaType::Int:
        return QString::number(*static_cast<const int *>(value.constData()));
    default:
        break;
    }
    QString text = value.toString();
    if (options.Trimmed)
        text = text.trimmed();
    if (options.CaseInsensitive)
        text = text.toLower();
    return text;
}

QString TDataSet::indexKey(const TIndex &index, const QVariantList &values) const
{
    QString key;
    for (size_t i = 0; i < index.FieldIndexes.size(); ++i) {
        if (i > 0)
            key += kIndexSeparator;
        key += indexValueText(values.value(qsizetype(i)), index.Options);
    }
    return key;
}

QString TDataSet::recordKey(const TIndex &index, const TRecord &record) const
{
    // As indexKey of the row's values, without gathering them first: every post asks it.
    QString key;
    for (size_t i = 0; i < index.FieldIndexes.size(); ++i) {
        if (i > 0)
            key += kIndexSeparator;
        const int field = index.FieldIndexes[i];
        key += indexValueText(fieldValueOf(storedValue(record, field), field), index.Options);
    }
    return key;
}

void TDataSet::AddIndex(const QString &name, const QString &fields, TIndexOptions options)
{
    TIndex index;
    index.Fields = fields;
    index.Options = options;
    m_indexes.insert(name.toUpper(), std::move(index));
}

void TDataSet::DeleteIndex(const QString &name)
{
    m_indexes.remove(name.toUpper());
}

bool TDataSet::HasIndex(const QString &name) const
{
    return m_indexes.contains(name.toUpper());
}

void TDataSet::buildIndex(TIndex &index)
{
    index.FieldIndexes.clear();
    for (const TField *field : GetFieldList(index.Fields))
        index.FieldIndexes.push_back(field->Index());
    index.Buckets.clear();
    index.KeyOf.clear();
    index.Buckets.reserve(qsizetype(m_records.size()));
    index.KeyOf.reserve(qsizetype(m_records.size()));
    for (int i = 0; i < int(m_records.size()); ++i) {
        // A row being inserted enters when it is posted.
        if (m_records[size_t(i)].Status == TUpdateStatus::Deleted || i == m_insertedRecord)
            continue;
        QString key = recordKey(index, m_records[size_t(i)]);
        index.Buckets[key].push_back(i);
        index.KeyOf.insert(i, std::move(key));
    }
    index.Built = true;
}

TDataSet::TIndex &TDataSet::usableIndex(const QString &name)
{
    const auto it = m_indexes.find(name.toUpper());
    if (it == m_indexes.end())
        throw EDatabaseError(u"Индекс «%1» не найден"_s.arg(name));
    checkActive();
    if (!it->Built)
        buildIndex(*it);
    return *it;
}

// Takes recordIndex out of its bucket (ascending positions), dropping an emptied bucket.
static void eraseFromBucket(QHash<QString, std::vector<int>> &buckets, const QString &key,
                            int recordIndex)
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
        if (!index.Built)
            continue;
        const auto key = index.KeyOf.find(recordIndex);
        if (key == index.KeyOf.end())
            continue;
        eraseFromBucket(index.Buckets, *key, recordIndex);
        index.KeyOf.erase(key);
    }
}

void TDataSet::indexRecordChanged(int recordIndex)
{
    for (TIndex &index : m_indexes) {
        if (!index.Built)
            continue;
        QString key = recordKey(index, m_records[size_t(recordIndex)]);
        const auto old = index.KeyOf.find(recordIndex);
        if (old != index.KeyOf.end()) {
            // Most edits leave the indexed fields alone; moving the row out of a bucket shared
            // by thousands (every shareholder of one list) and back costs two shifts of it.
            if (*old == key)
                continue;
            eraseFromBucket(index.Buckets, *old, recordIndex);
        }
        std::vector<int> &bucket = index.Buckets[key];
        bucket.insert(std::upper_bound(bucket.begin(), bucket.end(), recordIndex), recordIndex);
        index.KeyOf.insert(recordIndex, std::move(key));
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
