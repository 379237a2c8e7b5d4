#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

#include <memory>

class QSqlQuery;

namespace tarn {

// One statement of a dictionary table's plan, prepared once on the calling thread's connection
// and run for every record with that record's values bound (":name" in the text, "name" in the
// map). For the thread whose data module made it.
class TDictStatement final
{
public:
    // Prepares sql; an empty text makes a statement that is never run. Throws EDatabaseError
    // when the database refuses the text.
    explicit TDictStatement(const QString &sql);
    ~TDictStatement();
    Q_DISABLE_COPY_MOVE(TDictStatement)

    bool IsEmpty() const { return !m_query; }
    // Runs with the values bound; throws EDatabaseError with the driver's text.
    void Exec(const QVariantMap &binds);
    // Runs a query with the values bound: whether it gave a row.
    bool HasRow(const QVariantMap &binds);

private:
    QString m_sql;
    QSqlDatabase m_db;
    std::unique_ptr<QSqlQuery> m_query;
};

} // namespace tarn
