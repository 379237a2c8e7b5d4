/*
 * Keeps a lookup's SQL text, bound values and connection name apart from the dataset that runs
 * them, and hands them over at each opening. New text or a new kind therefore leaves the lookup
 * closed until Open runs again. While the kind is undefined there is no dataset: Open and Close do
 * nothing, but DataSet throws.
 */
#include "query_proxy.h"

#include <ui/ale_query.h>

#include <foundation/data/sql_dataset.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TQueryProxy::TQueryProxy() = default;

TQueryProxy::~TQueryProxy() = default;

void TQueryProxy::SetDatasetType(TCodeEditDatasetType type)
{
    // Repeating the current kind keeps the dataset and its rows; a real change destroys it, so no
    // reference from DataSet may be held across one.
    if (type == m_type)
        return;
    m_type = type;
    m_query.reset();
    switch (type) {
    case TCodeEditDatasetType::cedtBDE:
        m_query = std::make_unique<TAleQuery>();
        break;
    case TCodeEditDatasetType::cedtADO:
    case TCodeEditDatasetType::cedtODAC:
        m_query = std::make_unique<TSqlDataSet>();
        break;
    case TCodeEditDatasetType::cedtUndefined:
        break;
    }
}

void TQueryProxy::Loaded()
{
    if (m_type == TCodeEditDatasetType::cedtUndefined)
        SetDatasetType(TCodeEditDatasetType::cedtADO);
}

void TQueryProxy::SetSQLText(const QString &text, const QVariantMap &args)
{
    Close();
    m_sql = text;
    m_args = args;
}

TSqlDataSet &TQueryProxy::DataSet() const
{
    if (!m_query)
        throw Exception(u"Must define DatasetType"_s);
    return *m_query;
}

bool TQueryProxy::Active() const
{
    return m_query && m_query->Active();
}

QString TQueryProxy::connectionName() const
{
    if (!m_connection.isEmpty())
        return m_connection;
    return DU() ? DU()->Connection() : QString();
}

void TQueryProxy::Open()
{
    if (!m_query || m_query->Active())
        return;
    const QString connection = connectionName();
    QString bare = m_sql;
    // Breaks are stripped only from this copy, for the blank test; the query gets m_sql unchanged,
    // since joined lines could fuse two words.
    bare.remove(u'\r').remove(u'\n');
    if (connection.isEmpty() || bare.trimmed().isEmpty())
        return;
    m_query->SetConnectionName(connection);
    m_query->SetSQL(m_sql);
    m_query->Params().Clear();
    for (auto it = m_args.cbegin(); it != m_args.cend(); ++it)
        m_query->SetParam(it.key(), it.value());
    m_query->Open();
}

void TQueryProxy::Close()
{
    if (m_query)
        m_query->Close();
}

} // namespace tarn
