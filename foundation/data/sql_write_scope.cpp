#include "sql_write_scope.h"

#include "db_kind.h"

#include <foundation/db/db_connection.h>
#include <foundation/db/statement.h>
#include <foundation/dm/sqlite_handle.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QSqlQuery>

#include <sqlite3.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Fixed names: savepoints nest as a stack on both databases, so a nested run reuses them safely.
static constexpr char kApplySavepoint[] = "savepoint tarn_apply";
static constexpr char kApplyRelease[] = "release savepoint tarn_apply";
static constexpr char kApplyRollback[] = "rollback to savepoint tarn_apply";
static constexpr QStringView kRowStatements[] = {u"savepoint tarn_apply_row",
                                                 u"release savepoint tarn_apply_row",
                                                 u"rollback to savepoint tarn_apply_row"};
enum { kRowSavepoint, kRowRelease, kRowRollback };
TSqlWriteScope::TSqlWriteScope(const QSqlDatabase &db)
    : m_db(db)
    , m_connection(TDbConnection::ForConnection(db.connectionName()))
    , m_prepareRows(DbKindOf(db) == TDBKind::SQLite)
{
    // The unit's transaction is the connection's like any other: a loss inside it is then
    // never mended by running a row again on a new session, and its commit throws.
    if (!m_connection->InTransactionBlock()) {
        m_connection->BeginTransaction();
        m_ownTransaction = true;
        return;
    }
    run(kApplySavepoint);
}

TSqlWriteScope::~TSqlWriteScope()
{
    if (!m_open)
        return;
    try {
        undo();
    } catch (const Exception &e) {
        WriteLog(u"Откат записи изменений не выполнен: "_s + e.Message());
    }
}

void TSqlWriteScope::run(const char *sql)
{
    QSqlQuery query(m_db);
    RunStatement(query, QString::fromLatin1(sql));
}

void TSqlWriteScope::undo()
{
    m_open = false;
    if (m_ownTransaction) {
        m_connection->RollbackTransaction();
        return;
    }
    // Rolling back to a savepoint keeps it; the release then ends it (and on SQLite a
    // transaction the savepoint began).
    run(kApplyRollback);
    run(kApplyRelease);
}

void TSqlWriteScope::runRow(int statement)
{
    // The text of a constant, not copied: a straight run needs it only for a failure's text.
    const QString sql = QString::fromRawData(kRowStatements[statement].data(),
                                             kRowStatements[statement].size());
    std::optional<QSqlQuery> &query = m_rowQueries[size_t(statement)];
    TSqliteStraight &straight = m_rowStraight[size_t(statement)];
    if (straight.Armed() && straight.Wrote(*query, sql, {}, {}))
        return;
    if (!query) {
        query.emplace(m_db);
        if (m_prepareRows)
            PrepareStatement(*query, sql);
    }
    if (!m_prepareRows) {
        RunStatement(*query, sql);
        return;
    }
    RunPrepared(*query, sql, {});
    straight.Arm(*query, {});
}

void TSqlWriteScope::BeginRow(bool oneStatement)
{
    if (oneStatement && m_prepareRows) {
        if (!m_sqlite)
            m_sqlite = SqliteHandle(m_db);
        m_unguardedRowChanges = sqlite3_total_changes64(m_sqlite);
        return;
    }
    runRow(kRowSavepoint);
}

void TSqlWriteScope::EndRow(bool keep)
{
    if (const std::optional<qint64> before = std::exchange(m_unguardedRowChanges, std::nullopt)) {
        // A failure that ended the transaction, or a row that wrote before it failed after all,
        // cannot be undone alone: the whole unit is.
        if (!keep && (sqlite3_get_autocommit(m_sqlite) ||
                      sqlite3_total_changes64(m_sqlite) != *before))
            throw EDatabaseError(u"Ошибка базы данных: неудачная запись строки не отменена"_s);
        return;
    }
    if (!keep)
        runRow(kRowRollback);
    runRow(kRowRelease);
}

void TSqlWriteScope::Commit()
{
    if (m_ownTransaction) {
        m_connection->CommitTransaction();
    } else {
        run(kApplyRelease);
    }
    m_open = false;
}

} // namespace tarn
