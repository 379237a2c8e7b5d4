#pragma once

#include <QPointer>
#include <QSqlDriver>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlError;

namespace tarn {

// One QtSql connection to the program's database and what belongs to its life: its handle, the
// depth of the transaction begun through it and what waits for that transaction's end, whether
// the server dropped it, the session that statements kept prepared on it belong to, how long
// it has been idle, and what is done when it closes or is opened again.
//
// Life of a server connection:
// - Work at depth 0 (a transaction, a statement outside one, a counter draw, a kept statement)
//   begins only after BeforeWork: a connection the server dropped is opened again then, and one
//   idle for longer than IdleCheckAfter() is first asked a round trip, so that a dead
//   connection is found before the work, not by it.
// - A loss met inside a transaction ends that transaction as a whole: the connection is never
//   opened again inside it; every later statement and commit of it throws the lost-connection
//   error until its outermost rollback, and the next work after that opens the connection
//   again.
// - A statement outside any transaction that met a loss may run once more on the connection
//   opened again (ReopenForRetry): it did not run.
// The file database's connections are never lost; BeforeWork does nothing for them.
//
// Made by the connection registry, one per QtSql connection; the registry and the statements
// kept prepared on the connection hold it. Used by the thread that owns the connection, except
// Session() and OfDriver, which any thread may call.
class TDbConnection final
{
public:
    // Run with the connection's name on the owning thread: Closed once the connection was
    // closed (its session's caches go), Reopened once a lost one was opened again.
    struct THooks
    {
        std::vector<std::function<void(const QString &connectionName)>> Closed;
        std::vector<std::function<void(const QString &connectionName)>> Reopened;
    };

    // The object of the named QtSql connection (which must exist), made on first use and found
    // again by its driver: one object per connection, whoever asks.
    static std::shared_ptr<TDbConnection> ForConnection(const QString &connectionName);
    // The object of the connection whose driver this is; null when none was made.
    static std::shared_ptr<TDbConnection> OfDriver(const QSqlDriver *driver);

    ~TDbConnection();
    Q_DISABLE_COPY_MOVE(TDbConnection)

    const QString &Name() const { return m_name; }
    bool IsServer() const { return m_server; }
    // The QtSql connection (invalid once it was removed).
    QSqlDatabase Database() const;
    // True once its QtSql connection was removed, or the registry forgot it: a connection of
    // that name made later is another object.
    bool Dropped() const;
    void Drop();
    void SetHooks(std::shared_ptr<const THooks> hooks);
    // The hooks of connections that have none of their own (made before the registry knew
    // them): the installed registry's.
    static void SetDefaultHooks(std::shared_ptr<const THooks> hooks);

    // Changes whenever the connection is closed or opened, so a statement prepared on it knows
    // that its session is gone. Any thread.
    quint64 Session() const { return m_session.load(std::memory_order_acquire); }
    // Whether the server dropped the connection and it was not opened again yet.
    bool Lost() const { return m_lost; }

    // Before a piece of work (see the class comment). Inside a transaction the lost connection
    // throws; at depth 0 a lost, broken or, after being idle, unanswering server connection is
    // opened again. Throws EDatabaseError with ConnectionLost() set, in the words of
    // ConnectionLostText, when it cannot be had: the work has not begun.
    void BeforeWork();
    // The server answered a statement: the connection is not idle.
    void Answered();
    // A statement on the connection failed with error: records a loss (the driver's connection
    // error, a broken or closed connection) and answers whether it was one.
    bool Failed(const QSqlError &error);
    // After a statement outside any transaction failed on a lost connection: opens the
    // connection again, for the statement to run once more (true). False inside a transaction
    // or when the connection is not lost; throws as BeforeWork when it cannot be opened.
    bool ReopenForRetry();

    // Opened on purpose (a start, a clone, an exclusive or shared reopening): a new session.
    void Opened();
    // Closed on purpose: the open transaction is gone (its waiting actions are told it rolled
    // back), a new session begins at the next open, the Closed hooks run.
    void Closed();

    // The transaction begun through the connection (the transaction object keeps it).
    int Depth() const { return m_depth; }
    // The outermost begin succeeded: depth 1.
    void TransactionBegun();
    // An inner begin or end: the depth counts up or down (above 1 only).
    void Nest() { ++m_depth; }
    void Unnest();
    // The outermost commit or rollback ended the transaction: depth 0, and what waited for the
    // end runs with committed.
    void TransactionEnded(bool committed);
    // action(committed) once the outermost transaction ends; at depth 0 action(true) at once.
    void AfterTransactionEnds(std::function<void(bool committed)> action);

    // Work begun on a server connection idle for longer than this asks the server a round trip
    // first (5 s; tests set less).
    static std::chrono::milliseconds IdleCheckAfter();
    static void SetIdleCheckAfter(std::chrono::milliseconds idle);

private:
    TDbConnection(QString name, QSqlDriver *driver);

    [[noreturn]] void throwLost(const QString &detail) const;
    bool brokenNow() const;
    bool answersRoundTrip() const;
    void reopen();
    void runHooks(bool reopened);
    void endTransaction(bool committed);

    const QString m_name;
    const QPointer<QSqlDriver> m_driver;
    const bool m_server;
    std::atomic<bool> m_dropped = false;
    std::atomic<std::shared_ptr<const THooks>> m_hooks;

    std::atomic<quint64> m_session;
    bool m_lost = false;
    bool m_closed = false; // on purpose, by its owner
    std::chrono::steady_clock::time_point m_lastAnswer;

    int m_depth = 0;
    std::vector<std::function<void(bool)>> m_atEnd;
};

// The words of a lost connection to the server: that it was lost, what was not done (a
// sentence, e.g. "Документы не отправлены."), and that the next action connects again.
QString ConnectionLostText(const QString &notDone);
// Whether a message is already in those words.
bool IsConnectionLostText(const QString &message);
// For a statement that has just failed with error on driver, a connection no object was made
// for: whether it is a server connection that is lost (broken, closed by Qt's driver on finding
// it broken, or ended by the server). Never for the file database, whose driver calls some
// refused statements connection errors.
bool StatementFailedOnLostConnection(const QSqlDriver *driver, const QSqlError &error);

} // namespace tarn
