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
    QVariantList values;
    values.reserve(qsizetype(index.FieldIndexes.size()));
    for (const int field : index.FieldIndexes)
        values.append(fieldValueOf(storedValue(record, field), field));
    return indexKey(index, values);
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
    for (const TRecord &record : m_records) {
        if (record.Status == TUpdateStatus::Deleted)
            continue;
        QString key = recordKey(index, record);
        index.Buckets[key].push_back(record.Id);
        index.KeyOf.insert(record.Id, std::move(key));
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

void TDataSet::indexRecordGone(TBookmark id)
{
    for (TIndex &index : m_indexes) {
        if (!index.Built)
            continue;
        const auto key = index.KeyOf.find(id);
        if (key == index.KeyOf.end())
            continue;
        const auto bucket = index.Buckets.find(*key);
        if (bucket != index.Buckets.end()) {
            std::erase(*bucket, id);
            if (bucket->empty())
                index.Buckets.erase(bucket);
        }
        index.KeyOf.erase(key);
    }
}

void TDataSet::indexRecordChanged(const TRecord &record)
{
    if (m_indexes.isEmpty())
        return;
    indexRecordGone(record.Id);
    for (TIndex &index : m_indexes) {
        if (!index.Built)
            continue;
        QString key = recordKey(index, record);
        index.Buckets[key].push_back(record.Id);
        index.KeyOf.insert(record.Id, std::move(key));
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

QList<TBookmark> TDataSet::FindKeyRecords(const QString &indexName, const QVariant &keyValues)
{
    TIndex &index = usableIndex(indexName);
    const QVariantList values = keyValues.typeId() == QMetaType::QVariantList
                                    ? keyValues.toList()
                                    : QVariantList{keyValues};
    const auto bucket = index.Buckets.constFind(indexKey(index, values));
    if (bucket == index.Buckets.cend())
        return {};
    QList<TBookmark> found(bucket->begin(), bucket->end());
    if (found.size() > 1) {
        // Posts append to a bucket: put its rows back in the dataset's order.
        QHash<TBookmark, size_t> position;
        for (size_t i = 0; i < m_records.size(); ++i)
            position.insert(m_records[i].Id, i);
        std::sort(found.begin(), found.end(), [&position](TBookmark a, TBookmark b) {
            return position.value(a) < position.value(b);
        });
    }
    return found;
}

bool TDataSet::FindKey(const QString &indexName, const QVariant &keyValues)
{
    checkBrowse();
    for (const TBookmark bookmark : FindKeyRecords(indexName, keyValues)) {
        if (GotoBookmark(bookmark))
            return true;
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
