#pragma once

#include <foundation/data/write_scope.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

namespace tarn {

// ApplyUpdates' unit on a QtSql connection: its own transaction, or a savepoint inside the one
// the connection is already in (begun by the program's transaction object or by the caller),
// so that the outer transaction still decides. Rows are savepoints within it. For the thread
// that owns the connection.
class TSqlWriteScope final : public TWriteScope
{
public:
    // Opens the unit; throws EDatabaseError when the database refuses.
    explicit TSqlWriteScope(const QSqlDatabase &db);
    // Undoes the unit unless it was committed; failures go to the program log, never out.
    ~TSqlWriteScope() override;

    void BeginRow() override;
    void EndRow(bool keep) override;
    void Commit() override;

private:
    // Runs a statement of code constants through the statement runner.
    void run(const char *sql);
    // The same for a statement run once per row: on the file database prepared once and kept in
    // kept (the server cannot prepare savepoint statements).
    void runRowStatement(std::optional<QSqlQuery> &kept, const char *sql);
    void undo();

    QSqlDatabase m_db;
    bool m_ownTransaction = false; // begun here, not a savepoint in the caller's
    bool m_open = true;
    std::optional<QSqlQuery> m_rowSavepoint;
    std::optional<QSqlQuery> m_rowRelease;
};

} // namespace tarn
