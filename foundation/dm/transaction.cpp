#include "transaction.h"

#include <foundation/connection/sql_trace.h>

#include "data_module.h"

#include <foundation/db/connection_state.h>
#include <foundation/db/statement.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <source_location>
#include <utility>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The depth of one connection. A connection belongs to the thread that opened it, so a
// thread's own table needs no lock, and another thread's commit can never land on it. The
// driver is remembered because a connection name can be removed and added again: a new
// driver under the old name starts at depth 0, not with a transaction the old one lost.
struct TConnectionTxnDepth
{
    QPointer<QSqlDriver> driver;
    int depth = 0;
    // What waits for the outermost level to end (AfterTransactionEnds).
    std::vector<std::function<void(bool)>> atEnd;
};

static QSqlDatabase txnConnectionOrNone()
{
    const TDU *du = DU();
    return du ? QSqlDatabase::database(du->Connection(), false) : QSqlDatabase();
}

static QSqlDatabase txnConnection()
{
    const TDU *du = DU();
    if (!du)
        throw Exception(u"Модуль данных потока не создан"_s);
    QSqlDatabase db = QSqlDatabase::database(du->Connection(), false);
    if (!db.isValid())
        throw EDatabaseError(
            u"Ошибка базы данных: соединение «%1» не найдено"_s.arg(du->Connection()));
    return db;
}

static QHash<QString, TConnectionTxnDepth> &txnDepths()
{
    thread_local QHash<QString, TConnectionTxnDepth> depths;
    return depths;
}

static void txnRunAtEnd(std::vector<std::function<void(bool)>> actions, bool committed);

static TConnectionTxnDepth &txnEntryOf(const QSqlDatabase &db)
{
    TConnectionTxnDepth &entry = txnDepths()[db.connectionName()];
    if (entry.driver.data() != db.driver()) {
        entry.driver = db.driver();
        entry.depth = 0;
        // The old connection's transaction is gone with it: nothing it wrote was kept.
        txnRunAtEnd(std::exchange(entry.atEnd, {}), false);
    }
    return entry;
}

static int &txnDepthOf(const QSqlDatabase &db)
{
    return txnEntryOf(db).depth;
}

static void txnRunAtEnd(std::vector<std::function<void(bool)>> actions, bool committed)
{
    for (const auto &action : actions) {
        try {
            action(committed);
        } catch (const std::exception &e) {
            WriteLog(u"Действие по завершении транзакции не выполнено: "_s +
                     QString::fromUtf8(e.what()));
        }
    }
}

void AfterTransactionEnds(std::function<void(bool committed)> action)
{
    const QSqlDatabase db = txnConnectionOrNone();
    if (!db.isValid() || txnDepthOf(db) == 0) {
        txnRunAtEnd({std::move(action)}, true);
        return;
    }
    txnEntryOf(db).atEnd.push_back(std::move(action));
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
static void txnLogUnbalanced(const char *operation, const QSqlDatabase &db,
                             std::source_location where = std::source_location::current())
{
    WriteLog(u"%1 без StartTransaction на соединении «%2» (%3:%4)"_s.arg(
        QString::fromLatin1(operation), db.connectionName(), QString::fromUtf8(where.file_name()),
        QString::number(where.line())));
}

void TTarnTransaction::StartTransaction()
{
    QSqlDatabase db = txnConnection();
    int &depth = txnDepthOf(db);
    if (depth > 0) {
        ++depth;
        return;
    }
    // A connection the server dropped is opened again before its new transaction begins.
    ReopenIfLost(db.connectionName());
    if (!db.isOpen() || !db.transaction())
        throw txnDriverError(db, u"BEGIN"_s);
    depth = 1;
    TraceTransaction(db.connectionName(), TTraceTransaction::Begin);
}

void TTarnTransaction::Commit()
{
    QSqlDatabase db = txnConnection();
    int &depth = txnDepthOf(db);
    if (depth == 0) {
        txnLogUnbalanced("Commit", db);
        return;
    }
    if (depth > 1) {
        --depth;
        return;
    }
    // The depth stays 1 on failure: SQLite keeps the transaction open after a refused COMMIT
    // (a deferred constraint, a busy database), and only the caller's Rollback ends it.
    if (!db.commit())
        throw txnDriverError(db, u"COMMIT"_s);
    depth = 0;
    TraceTransaction(db.connectionName(), TTraceTransaction::Commit);
    txnRunAtEnd(std::exchange(txnEntryOf(db).atEnd, {}), true);
}

void TTarnTransaction::Rollback()
{
    QSqlDatabase db = txnConnection();
    int &depth = txnDepthOf(db);
    if (depth == 0) {
        txnLogUnbalanced("Rollback", db);
        return;
    }
    if (depth > 1) {
        --depth;
        return;
    }
    depth = 0;
    const bool rolledBack = db.rollback();
    TraceTransaction(db.connectionName(), TTraceTransaction::Rollback);
    txnRunAtEnd(std::exchange(txnEntryOf(db).atEnd, {}), false);
    if (!rolledBack)
        throw txnDriverError(db, u"ROLLBACK"_s);
}

int TTarnTransaction::Depth() const
{
    // Asked once per id drawn: a connection never begun here is known without looking the
    // connection up (a lock and a copy of its handle).
    const TDU *du = DU();
    if (!du)
        return 0;
    const auto entry = txnDepths().constFind(du->Connection());
    if (entry == txnDepths().cend() || entry->depth == 0)
        return 0;
    const QSqlDatabase db = txnConnectionOrNone();
    return db.isValid() ? txnDepthOf(db) : 0;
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
    const QString connection = txnConnection().connectionName();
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
    const QSqlDatabase db = txnConnectionOrNone();
    return db.isValid() && ServerConnectionLost(db.driver());
}

void RethrowSayingLostConnection(const QString &notDone)
{
    const std::exception_ptr error = std::current_exception();
    bool lost = ThreadConnectionLost();
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError &e) {
        lost = lost || e.ConnectionLost();
    } catch (...) {
    }
    if (!lost)
        std::rethrow_exception(error);
    EDatabaseError said(ConnectionLostText(notDone));
    said.SetConnectionLost(true);
    throw said;
}

void ForgetTransactionDepth(const QString &connectionName)
{
    // A closed connection's transaction is gone with it, and nothing it wrote was kept.
    const auto it = txnDepths().find(connectionName);
    if (it == txnDepths().end())
        return;
    std::vector<std::function<void(bool)>> actions = std::exchange(it->atEnd, {});
    txnDepths().erase(it);
    txnRunAtEnd(std::move(actions), false);
}

} // namespace tarn
