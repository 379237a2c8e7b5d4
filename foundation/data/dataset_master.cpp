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
    if (master && !HasIndex(indexName))
        throw EDatabaseError(u"Индекс «%1» не найден"_s.arg(indexName));
    m_master = master;
    m_masterFields = masterFields;
    m_masterIndex = indexName;
    if (master) {
        const auto follow = [this] { followMaster(); };
        m_masterConnections.push_back(connect(master, &TDataSet::currentRowChanged, this, follow));
        m_masterConnections.push_back(connect(master, &TDataSet::layoutReset, this, follow));
        // Every value set on the master passes here: its key names are split once.
        QStringList keyNames;
        for (const QString &name : masterFields.split(u';', Qt::SkipEmptyParts))
            keyNames.append(name.trimmed());
        m_masterConnections.push_back(
            connect(master, &TDataSet::fieldChanged, this, [this, keyNames](TField *field) {
                for (const QString &name : keyNames) {
                    if (SameNameIgnoringCase(field->FieldName(), name)) {
                        followMaster();
                        return;
                    }
                }
            }));
    }
    if (Active())
        followMaster();
}

std::optional<QVariantList> TDataSet::masterKey() const
{
    if (!m_master || !m_master->Active() || m_master->CurrentRow() < 0)
        return std::nullopt;
    QVariantList values;
    for (const TField *field : m_master->GetFieldList(m_masterFields))
        values.append(field->Value());
    return values;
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
    rebuildView();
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
    m_view.clear();
    const std::optional<QVariantList> key = masterKey();
    if (!key)
        return true;
    const auto it = m_indexes.find(m_masterIndex.toUpper());
    if (it == m_indexes.end())
        throw EDatabaseError(u"Индекс «%1» не найден"_s.arg(m_masterIndex));
    if (!it->Built)
        buildIndex(*it);
    const auto bucket = it->Buckets.constFind(indexKey(*it, *key));
    if (bucket == it->Buckets.cend())
        return true;
    for (const int record : *bucket) {
        if (m_records[size_t(record)].Status != TUpdateStatus::Deleted && passesFilter(record))
            m_view.push_back(record);
    }
    return true;
}

void TDataSet::fillMasterLinks()
{
    if (!m_master)
        return;
    const std::optional<QVariantList> key = masterKey();
    const auto it = m_indexes.constFind(m_masterIndex.toUpper());
    if (!key || it == m_indexes.cend())
        return;
    const QList<TField *> fields = GetFieldList(it->Fields);
    for (qsizetype i = 0; i < fields.size() && i < key->size(); ++i)
        m_buffer[fields.at(i)->Index()] = NormalizeFieldValue(fields.at(i)->DataType(), key->at(i));
}

} // namespace tarn
