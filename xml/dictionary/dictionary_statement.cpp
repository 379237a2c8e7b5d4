#include "dictionary_statement.h"

#include <foundation/data/sql_dataset.h>
#include <foundation/db/statement.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDictStatement::TDictStatement(const QString &sql)
    : m_sql(sql)
{
    if (sql.isEmpty())
        return;
    const TDU *du = DU();
    if (!du)
        throw Exception(u"Модуль данных потока не создан"_s);
    m_db = QSqlDatabase::database(du->Connection(), false);
    m_query = std::make_unique<QSqlQuery>(m_db);
    m_query->setForwardOnly(true);
    PrepareStatement(*m_query, sql);
}

TDictStatement::~TDictStatement() = default;

void TDictStatement::Exec(const QVariantMap &binds)
{
    if (!m_query)
        return;
    TParams params;
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        params.Set(it.key(), it.value());
    // Values are converted for the connection's database, as the datasets convert them.
    RunPrepared(*m_query, m_sql, StatementBinds(m_db, m_sql, params));
}

bool TDictStatement::HasRow(const QVariantMap &binds)
{
    Exec(binds);
    const bool found = m_query && m_query->next();
    if (m_query)
        m_query->finish(); // the server streams rows: free the connection for the next statement
    return found;
}

} // namespace tarn
