#include "transaction.h"

#include <foundation/connection/sql_trace.h>

#include "data_module.h"

#include <foundation/db/db_connection.h>
#include <foundation/db/statement.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <source_location>
#include <utility>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static TDbConnection &txnConnection()
{
    TDU *du = DU();
    if (!du)
        throw Exception(u"Модуль данных потока не создан"_s);
    return du->Db();
}

static TDbConnection *txnConnectionOrNone()
{
    TDU *du = DU();
    return du ? du->FindDb() : nullptr;
}

void AfterTransactionEnds(std::function<void(bool committed)> action)
{
    if (TDbConnection *connection = txnConnectionOrNone())
        connection->AfterTransactionEnds(std::move(action));
    else
        action(true);
}

static EDatabaseError txnDriverError(const QSqlDatabase &db, const QString &statement)
{
    const QString text =
        db.isOpen() ? db.lastError().text() : u"соединение «%1» закрыто"_s.arg(db.connectionName());
    return EDatabaseError(u"Ошибка базы данных: %1"_s.arg(text), statement);
}

// A Commit or Rollback without its Start: a caller's fault that must not cost the user the
// work, so it is written down and nothing else happens (a negative depth would make the next
// Start count instead of begin, and that work would then be lost with the connection).
static void txnLogUnbalanced(const char *operation, const TDbConnection &connection,
                             std::source_location where = std::source_location::current())
{
    WriteLog(u"%1 без StartTransaction на соединении «%2» (%3:%4)"_s.arg(
        QString::fromLatin1(operation), connection.Name(), QString::fromUtf8(where.file_name()),
        QString::number(where.line())));
}

void TTarnTransaction::StartTransaction()
{
    TDbConnection &connection = txnConnection();
    if (connection.Depth() > 0) {
        // A transaction that lost its connection takes no more work, not even a nested part.
        connection.BeforeWork();
        connection.Nest();
        return;
    }
    // A connection the server dropped is opened again before its new transaction begins, and
    // one idle for a while is asked first whether it still stands.
    connection.BeforeWork();
    QSqlDatabase db = connection.Database();
    bool begun = db.isOpen() && db.transaction();
    bool lost = !begun && connection.Failed(db.lastError());
    // A session that ended just before: nothing had begun, and the begin runs once more on the
    // connection opened again.
    if (lost && connection.ReopenForRetry()) {
        begun = db.transaction();
        lost = !begun && connection.Failed(db.lastError());
    }
    if (!begun) {
        const EDatabaseError error = txnDriverError(db, u"BEGIN"_s);
        if (lost) {
            EDatabaseError said(ConnectionLostText(u"Действие не выполнено."_s), u"BEGIN"_s);
            said.SetConnectionLost(true);
            said.SetDetail(error.Message());
            throw said;
        }
        throw error;
    }
    connection.Answered();
    connection.TransactionBegun();
    TraceTransaction(db.connectionName(), TTraceTransaction::Begin);
}

void TTarnTransaction::Commit()
{
    TDbConnection &connection = txnConnection();
    if (connection.Depth() == 0) {
        txnLogUnbalanced("Commit", connection);
        return;
    }
    // A transaction whose connection was lost commits nothing: its first part is gone with the
    // session, and a later part must not be stored alone. Only its rollback ends it.
    connection.BeforeWork();
    if (connection.Depth() > 1) {
        connection.Unnest();
        return;
    }
    // The depth stays 1 on failure: SQLite keeps the transaction open after a refused COMMIT
    // (a deferred constraint, a busy database), and only the caller's Rollback ends it.
    QSqlDatabase db = connection.Database();
    if (!db.commit()) {
        const EDatabaseError error = txnDriverError(db, u"COMMIT"_s);
        if (connection.Failed(db.lastError())) {
            EDatabaseError lost(ConnectionLostText(u"Действие не выполнено."_s), u"COMMIT"_s);
            lost.SetConnectionLost(true);
            lost.SetDetail(error.Message());
            throw lost;
        }
        throw error;
    }
    connection.Answered();
    TraceTransaction(db.connectionName(), TTraceTransaction::Commit);
    connection.TransactionEnded(true);
}

void TTarnTransaction::Rollback()
{
    TDbConnection &connection = txnConnection();
    if (connection.Depth() == 0) {
        txnLogUnbalanced("Rollback", connection);
        return;
    }
    if (connection.Depth() > 1) {
        connection.Unnest();
        return;
    }
    QSqlDatabase db = connection.Database();
    // A lost connection's transaction ended with its session: there is nothing to roll back.
    const bool rolledBack = connection.Lost() || db.rollback();
    TraceTransaction(db.connectionName(), TTraceTransaction::Rollback);
    connection.TransactionEnded(false);
    if (!rolledBack) {
        const EDatabaseError error = txnDriverError(db, u"ROLLBACK"_s);
        if (!connection.Failed(db.lastError()))
            throw error;
    }
}

int TTarnTransaction::Depth() const
{
    const TDbConnection *connection = txnConnectionOrNone();
    return connection ? connection->Depth() : 0;
}

TTarnTransaction &GetTarnTransaction()
{
    static TTarnTransaction transaction;
    return transaction;
}

TTransactionScope::TTransactionScope()
{
    GetTarnTransaction().StartTransaction();
}

TTransactionScope::~TTransactionScope()
{
    if (!m_open)
        return;
    try {
        GetTarnTransaction().Rollback();
    } catch (const std::exception &e) {
        WriteLog(u"Откат транзакции не удался: "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        WriteLog(u"Откат транзакции не удался"_s);
    }
}

void TTransactionScope::Commit()
{
    GetTarnTransaction().Commit();
    m_open = false;
}

// One name for every scope: savepoints of one name nest as a stack on both databases, and
// release or roll back to the innermost.
static constexpr char16_t kSavepoint[] = u"savepoint tarn_tolerated";
static constexpr char16_t kSavepointRelease[] = u"release savepoint tarn_tolerated";
static constexpr char16_t kSavepointRollback[] = u"rollback to savepoint tarn_tolerated";

static void runSavepointStatement(const QString &connection, const char16_t *sql)
{
    QSqlQuery query(QSqlDatabase::database(connection, false));
    RunStatement(query, QString::fromUtf16(sql));
}

TSavepointScope::TSavepointScope()
{
    if (GetTarnTransaction().Depth() == 0)
        return;
    const QString connection = txnConnection().Name();
    runSavepointStatement(connection, kSavepoint);
    m_connection = connection;
}

TSavepointScope::~TSavepointScope()
{
    if (m_connection.isEmpty())
        return;
    // Rolling back to a savepoint keeps it; the release then ends it.
    try {
        runSavepointStatement(m_connection, kSavepointRollback);
        runSavepointStatement(m_connection, kSavepointRelease);
    } catch (const Exception &e) {
        WriteLog(u"Откат к точке сохранения не удался: "_s + e.Message());
    } catch (...) {
        WriteLog(u"Откат к точке сохранения не удался"_s);
    }
}

void TSavepointScope::Release()
{
    if (m_connection.isEmpty())
        return;
    runSavepointStatement(m_connection, kSavepointRelease);
    m_connection.clear();
}

bool ThreadConnectionLost()
{
    const TDbConnection *connection = txnConnectionOrNone();
    return connection && connection->Lost();
}

bool IsLostConnection(const std::exception &error)
{
    const auto *database = dynamic_cast<const EDatabaseError *>(&error);
    return (database && database->ConnectionLost()) || ThreadConnectionLost();
}

void RethrowSayingLostConnection(const QString &notDone)
{
    const std::exception_ptr error = std::current_exception();
    bool lost = ThreadConnectionLost();
    QString detail;
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError &e) {
        lost = lost || e.ConnectionLost();
        detail =
            e.Detail().isEmpty() && !IsConnectionLostText(e.Message()) ? e.Message() : e.Detail();
    } catch (...) {
    }
    if (!lost)
        std::rethrow_exception(error);
    EDatabaseError said(ConnectionLostText(notDone));
    said.SetConnectionLost(true);
    said.SetDetail(detail);
    throw said;
}

} // namespace tarn
