/*
 * Builds the exception for a failed query by reading the query's last error, so it must be made
 * before that query runs anything else.
 */
#include "database_error.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

EDatabaseError::EDatabaseError(QString message, QString statement, std::source_location where)
    : Exception(std::move(message), where)
    , m_statement(std::move(statement))
{}

EDatabaseError EDatabaseError::FromQuery(const QSqlQuery &query, const QString &statement,
                                         std::source_location where)
{
    // Passing where on matters: left to its default, it would record this line instead of the
    // caller's.
    return EDatabaseError(u"Ошибка базы данных: %1"_s.arg(query.lastError().text()), statement,
                          where);
}

QString EDatabaseError::ClassName() const
{
    return u"EDatabaseError"_s;
}

} // namespace tarn
