#pragma once

#include <foundation/core/exceptions.h>

#include <QString>

class QSqlQuery;

namespace tarn {

// A statement the database refused or could not run. The message carries the driver's text
// for the user; the statement is kept apart for the log. Bound values are never part of
// either, so a secret passed as a value cannot leak through this exception.
class EDatabaseError : public Exception
{
public:
    EDatabaseError(QString message, QString statement,
                   std::source_location where = std::source_location::current());

    // Made from a query whose prepare or exec failed.
    static EDatabaseError FromQuery(const QSqlQuery &query, const QString &statement,
                                    std::source_location where = std::source_location::current());

    const QString &Statement() const { return m_statement; }
    QString ClassName() const override;

private:
    QString m_statement;
};

} // namespace tarn
