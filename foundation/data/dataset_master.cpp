// Master-detail ranges of a dataset, found through a named index.

#include "dataset.h"

#include <foundation/log/tarn_log.h>
#include <foundation/text/text_utils.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void TDataSet::SetMasterLink(TDataSet *master, const QString &masterFields,
                             const QString &indexName)
{
    for (const QMetaObject::Connection &connection : m_masterConnections)
        disconnect(connection);
    m_masterConnections.clear();
    leaveMaster();
    if (master && !HasIndex(indexName))
        throw EDatabaseError(u"Индекс «%1» не найден"_s.arg(indexName));
    m_master = master;
    m_masterFields = masterFields;
    m_masterKeyNames.clear();
    for (const QString &name : masterFields.split(u';', Qt::SkipEmptyParts))
        m_masterKeyNames.append(name.trimmed());
    m_masterKeyGeneration = 0;
    m_masterIndex = indexName;
    m_masterIndexKey = indexName.toUpper();
    m_linkIndexGeneration = 0;
    if (master) {
        const auto follow = [this] { followMaster(); };
        m_masterConnections.push_back(connect(master, &TDataSet::currentRowChanged, this, follow));
        m_masterConnections.push_back(connect(master, &TDataSet::layoutReset, this, follow));
        master->m_details.push_back(this);
        master->m_detailKeyGeneration = 0;
        m_masterConnections.push_back(
            connect(master, &TDataSet::stateChanged, this, [this](TDataSetState state) {
                if (state == TDataSetState::Browse && !masterKeyIs(m_followedKey))
                    followMaster();
            }));
    }
    if (Active())
        followMaster();
}

void TDataSet::leaveMaster()
{
    if (m_master && std::erase(m_master->m_details, this) > 0)
        m_master->m_detailKeyGeneration = 0;
}

bool TDataSet::isDetailKeyField(const TField &field) const
{
    if (m_details.empty())
        return false;
    if (m_detailKeyGeneration != m_fieldsGeneration) {
        m_detailKeyFields.assign(m_fields.size(), false);
        for (const auto &candidate : m_fields)
            m_detailKeyFields[size_t(candidate->Index())] =
                std::any_of(m_details.begin(), m_details.end(), [&](const TDataSet *detail) {
                    return detail->isMasterKeyField(*candidate);
                });
        m_detailKeyGeneration = m_fieldsGeneration;
    }
    return m_detailKeyFields[size_t(field.Index())];
}

void TDataSet::masterFieldChanged(const TField &field)
{
    if (isMasterKeyField(field))
        followMaster();
}

bool TDataSet::resolveMasterKeyFields() const
{
    if (m_masterKeyGeneration == m_master->m_fieldsGeneration)
        return m_masterKeyResolved;
    m_masterKeyFields.clear();
    m_masterKeyResolved = true;
    for (const QString &name : m_masterKeyNames) {
        const TField *field = m_master->FindField(name);
        if (!field) {
            m_masterKeyResolved = false;
            break;
        }
        m_masterKeyFields.push_back(field->Index());
    }
    m_masterKeyGeneration = m_master->m_fieldsGeneration;
    return m_masterKeyResolved;
}

bool TDataSet::isMasterKeyField(const TField &field) const
{
    if (m_master && resolveMasterKeyFields())
        return std::find(m_masterKeyFields.begin(), m_masterKeyFields.end(), field.Index()) !=
               m_masterKeyFields.end();
    return std::any_of(m_masterKeyNames.begin(), m_masterKeyNames.end(), [&](const QString &name) {
        return SameNameIgnoringCase(field.FieldName(), name);
    });
}

bool TDataSet::masterHasRow() const
{
    return m_master && m_master->Active() && m_master->CurrentRow() >= 0;
}

std::optional<QVariantList> TDataSet::masterKey() const
{
    if (!masterHasRow())
        return std::nullopt;
    QVariantList values;
    fillMasterKey(values);
    return values;
}

void TDataSet::fillMasterKey(QVariantList &values) const
{
    if (!resolveMasterKeyFields()) {
        values.clear();
        // Refused by name, as a lookup of a field the master lacks is.
        for (const TField *field : m_master->GetFieldList(m_masterFields))
            values.append(field->Value());
        return;
    }
    // Assigned over the list's own values (a list held here alone keeps its room): every
    // follow makes a key.
    const auto count = qsizetype(m_masterKeyFields.size());
    if (values.size() != count) {
        values.clear();
        values.resize(count);
    }
    QVariant spare;
    for (qsizetype i = 0; i < count; ++i)
        values[i] = m_master->currentValueRef(m_masterKeyFields[size_t(i)], spare);
}

bool TDataSet::masterKeyIs(const std::optional<QVariantList> &key) const
{
    if (!masterHasRow())
        return !key;
    if (!key || !resolveMasterKeyFields())
        return masterKey() == key;
    if (key->size() != qsizetype(m_masterKeyFields.size()))
        return false;
    QVariant spare;
    for (size_t i = 0; i < m_masterKeyFields.size(); ++i) {
        if (m_master->currentValueRef(m_masterKeyFields[i], spare) != key->at(qsizetype(i)))
            return false;
    }
    return true;
}

void TDataSet::followMaster()
{
    if (!Active())
        return;
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) {
        // As a scroll of its own would: the pending row is posted, or dropped when refused.
        try {
            Post();
        } catch (const Exception &e) {
            WriteLog(u"Запись детали отменена при смене главной записи: "_s + e.Message());
            Cancel();
        }
    }
    // An empty range that stays empty moves nothing: no reset, no scroll. A new master row
    // makes its details follow twice (to the row, then to the key it is given), mostly from
    // one empty range to another.
    const bool wasEmpty = m_view.empty() && m_current == -1 && m_bof && m_eof &&
                          m_state == TDataSetState::Browse;
    if (masterHasRow()) {
        // Made in the list the key before last was made in, so a follow allocates nothing;
        // the followed key changes only once the new one is whole.
        fillMasterKey(m_nextFollowedKey);
        if (!m_followedKey)
            m_followedKey.emplace();
        m_followedKey->swap(m_nextFollowedKey);
    } else {
        m_followedKey.reset();
    }
    if (m_master)
        fillRangeView(m_followedKey);
    else
        rebuildView();
    if (wasEmpty && m_view.empty())
        return;
    m_current = -1;
    moveTo(m_view.empty() ? -1 : 0, false);
    m_bof = true;
    m_eof = m_view.empty();
    if (!ControlsDisabled())
        Q_EMIT layoutReset();
    if (AfterScroll)
        AfterScroll(*this);
}

bool TDataSet::rebuildRangeView()
{
    if (!m_master)
        return false;
    fillRangeView(masterKey());
    return true;
}

void TDataSet::fillRangeView(const std::optional<QVariantList> &key)
{
    m_view.clear();
    if (!key)
        return;
    TIndex *found = linkIndex();
    if (!found)
        throw EDatabaseError(u"Индекс «%1» не найден"_s.arg(m_masterIndex));
    TIndex &index = *found;
    if (!index.Built)
        buildIndex(index);
    const auto bucket = index.Buckets.constFind(indexKey(index, *key));
    if (bucket == index.Buckets.cend())
        return;
    for (const int record : *bucket) {
        if (m_records[size_t(record)].Status != TUpdateStatus::Deleted && passesFilter(record))
            m_view.push_back(record);
    }
}

TDataSet::TIndex *TDataSet::linkIndex()
{
    if (m_linkIndexGeneration != m_indexesGeneration) {
        const int at = indexPosition(m_masterIndexKey);
        m_linkIndex = at < 0 ? nullptr : &m_indexes[size_t(at)];
        m_linkIndexGeneration = m_indexesGeneration;
    }
    return m_linkIndex;
}

void TDataSet::fillMasterLinks()
{
    if (!masterHasRow())
        return;
    const TIndex *index = linkIndex();
    if (!index)
        return;
    // Made in the follows' spare list (the next follow makes its key there anew): every new
    // detail row asks it.
    fillMasterKey(m_nextFollowedKey);
    const QVariantList &key = m_nextFollowedKey;
    std::vector<int> named; // an index not built yet knows its fields only by name
    if (!index->Built) {
        for (const TField *field : GetFieldList(index->Fields))
            named.push_back(field->Index());
    }
    const std::vector<int> &fields = index->Built ? index->FieldIndexes : named;
    for (size_t i = 0; i < fields.size() && qsizetype(i) < key.size(); ++i)
        m_buffer[fields[i]] =
            NormalizeFieldValue(Field(fields[i])->DataType(), key.at(qsizetype(i)));
}

} // namespace tarn
