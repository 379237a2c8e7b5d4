#pragma once

#include <foundation/data/sqlite_statement.h>
#include <foundation/data/write_scope.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <array>
#include <memory>
#include <optional>

struct sqlite3;

namespace tarn {

class TDbConnection;

// ApplyUpdates' unit on a QtSql connection: its own transaction, begun and ended through the
// connection's object (TDbConnection) like every other, or a savepoint inside the one the
// connection is already in, so that the outer transaction still decides. Rows are savepoints
// within it. For the thread that owns the connection.
class TSqlWriteScope final : public TWriteScope
{
public:
    // Opens the unit; throws EDatabaseError when the database refuses.
    explicit TSqlWriteScope(const QSqlDatabase &db);
    // Undoes the unit unless it was committed; failures go to the program log, never out.
    ~TSqlWriteScope() override;

    void BeginRow(bool oneStatement) override;
    void EndRow(bool keep) override;
    void Commit() override;

private:
    // Runs a statement of code constants through the statement runner.
    void run(const char *sql);
    // A row's savepoint statement (see kRowStatements), run thousands of times in one unit: on
    // the file database prepared once and, after Qt's first run, stepped straight on SQLite
    // (Qt's run costs more than the savepoint); the server cannot prepare a savepoint, and runs
    // its text on a query kept for the unit.
    void runRow(int statement);
    void undo();

    QSqlDatabase m_db;
    std::shared_ptr<TDbConnection> m_connection;
    // A row of one statement on the file database goes without a savepoint: SQLite undoes a
    // failed statement itself and keeps the transaction. The connection's count of changed
    // rows then proves, at a failure, that the row left nothing behind.
    sqlite3 *m_sqlite = nullptr;
    std::optional<qint64> m_unguardedRowChanges;
    bool m_ownTransaction = false; // begun here, not a savepoint in the caller's
    bool m_open = true;
    bool m_prepareRows = false;
    std::array<std::optional<QSqlQuery>, 3> m_rowQueries;
    std::array<TSqliteStraight, 3> m_rowStraight;
};

} // namespace tarn
