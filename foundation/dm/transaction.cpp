/*
 * Ties transactions, savepoints and lost-connection reporting to the calling thread's connection,
 * which is looked up through the thread's data module on each call. Starting, committing and
 * rolling back need that module and throw without it; the queries and the after-transaction hooks
 * also work with no connection. The scope classes undo on destruction whatever was not explicitly
 * committed or released, and log a failed undo instead of throwing. The functions at the end tell
 * a lost connection from other errors and reword the exception for the caller.
 */
#include "transaction.h"

#include "data_module.h"

#include <foundation/db/db_connection.h>
#include <foundation/db/statement.h>
#include <foundation/db/statement_cancel.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include <utility>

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

// With no connection there is no transaction to wait for, so the action runs at once, inside this
// call, and is told true.
void AfterTransactionEnds(std::function<void(bool committed)> action)
{
    if (TDbConnection *connection = txnConnectionOrNone())
        connection->AfterTransactionEnds(std::move(action));
    else
        action(true);
}

void AfterTransactionSettles(std::function<void(bool committed)> action)
{
    if (TDbConnection *connection = txnConnectionOrNone())
        connection->AfterTransactionEnds(std::move(action), true);
    else
        action(true);
}

TWorkNameScope::TWorkNameScope(const QString &name)
{
    TDbConnection *connection = txnConnectionOrNone();
    if (!connection)
        return;
    // The name is kept, not the pointer, so the destructor can tell whether the thread still has
    // the same connection. It stays empty when there was none, and the destructor then does
    // nothing.
    m_connection = connection->Name();
    m_previous = connection->WorkName();
    connection->SetWorkName(name);
}

TWorkNameScope::~TWorkNameScope()
{
    if (m_connection.isEmpty())
        return;
    // The thread's connection may have been replaced meanwhile: only its own is named back.
    if (TDbConnection *connection = txnConnectionOrNone();
        connection && connection->Name() == m_connection)
        connection->SetWorkName(m_previous);
}

void TTarnTransaction::StartTransaction(std::source_location where)
{
    txnConnection().BeginTransaction(where);
}

void TTarnTransaction::Commit(std::source_location where)
{
    txnConnection().CommitTransaction(where);
}

void TTarnTransaction::Rollback(std::source_location where)
{
    txnConnection().RollbackTransaction(where);
}

int TTarnTransaction::Depth() const
{
    const TDbConnection *connection = txnConnectionOrNone();
    return connection ? connection->Depth() : 0;
}

TTarnTransaction &GetTarnTransaction()
{
    // One object serves all threads, because each method goes to the calling thread's own
    // connection.
    static TTarnTransaction transaction;
    return transaction;
}

TTransactionScope::TTransactionScope(std::source_location where)
{
    GetTarnTransaction().StartTransaction(where);
}

TTransactionScope::~TTransactionScope()
{
    if (!m_open)
        return;
    // An exception leaving a destructor would end the program, so a failed rollback is only
    // logged.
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
    // Reached only when the commit did not throw; after a failed commit the destructor still rolls
    // back.
    m_open = false;
}

void SettleLostCommit()
{
    if (TDbConnection *connection = txnConnectionOrNone())
        connection->SettleLostCommit();
}

// One name for every scope: savepoints of one name nest as a stack on both databases, and
// release or roll back to the innermost.
static constexpr char16_t kSavepoint[] = u"savepoint tarn_tolerated";
static constexpr char16_t kSavepointRelease[] = u"release savepoint tarn_tolerated";
static constexpr char16_t kSavepointRollback[] = u"rollback to savepoint tarn_tolerated";

static void runSavepointStatement(const QString &connection, const char16_t *sql)
{
    // The false keeps Qt from opening a closed connection here: a fresh session would know nothing
    // of the savepoint.
    QSqlQuery query(QSqlDatabase::database(connection, false));
    RunStatement(query, QString::fromUtf16(sql));
}

TSavepointScope::TSavepointScope()
{
    // Outside a transaction no savepoint is set and m_connection stays empty, which turns
    // Release() and the destructor into no-ops.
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
    // Cleared after the statement succeeds, so a release that throws leaves the destructor to roll
    // back; a second Release() does nothing.
    m_connection.clear();
}

bool ThreadConnectionLost()
{
    const TDbConnection *connection = txnConnectionOrNone();
    return connection && connection->Lost();
}

QString ThreadConnectionLossCause()
{
    // The run's connection may have been opened again since (its claims freed, say): the cause
    // is the run's.
    if (RunWaitEndedByCancel())
        return RunCancelCutText();
    const TDbConnection *connection = txnConnectionOrNone();
    return connection ? connection->LossCause() : QString();
}

// Once the thread's connection is lost, any exception counts as a loss, even one that is not a
// database error.
bool IsLostConnection(const std::exception &error)
{
    const auto *database = dynamic_cast<const EDatabaseError *>(&error);
    return (database && database->ConnectionLost()) || ThreadConnectionLost();
}

// Call it only from inside a catch block: it works on the exception being handled and always
// leaves by throwing.
void RethrowSayingLostConnection(const QString &notDone)
{
    const std::exception_ptr error = std::current_exception();
    bool lost = ThreadConnectionLost();
    QString detail;
    QString cause = ThreadConnectionLossCause();
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError &e) {
        // A lost commit answer leaves the outcome unknown, so this error passes unchanged rather
        // than being reworded as work not done.
        if (IsLostCommitText(e.Message()))
            throw;
        lost = lost || e.ConnectionLost();
        // The error's own detail wins. With none, the message "disk full" becomes the detail,
        // while a message that is already a connection-loss text leaves it empty.
        detail =
            e.Detail().isEmpty() && !IsConnectionLostText(e.Message()) ? e.Message() : e.Detail();
        // The loss of another connection of the program (the counters') keeps its cause.
        if (cause.isEmpty())
            cause = ConnectionLossCause(e.Message());
    } catch (...) {
    }
    // Not a loss: the caller gets the original exception, with its type intact.
    if (!lost)
        std::rethrow_exception(error);
    EDatabaseError said(ConnectionLostText(notDone, cause));
    said.SetConnectionLost(true);
    said.SetDetail(detail);
    throw said;
}

} // namespace tarn
