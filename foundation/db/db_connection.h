#pragma once

#include <QPointer>
#include <QSqlDriver>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <utility>
#include <vector>

class QSqlDatabase;
class QSqlError;

namespace tarn {

class TServerProbe;

// One QtSql connection to the program's database and what belongs to its life: its handle, the
// transaction begun through it (its depth and what waits for its end), whether the server
// dropped it, the session that statements kept prepared on it belong to, how long it has been
// idle, and what is done when it closes or is opened again.
//
// Every transaction on the connection begins and ends here (BeginTransaction,
// CommitTransaction, RollbackTransaction): the program's transaction object and a dataset's own
// write unit come through these, never through the driver's own transaction functions. A
// transaction block the driver reports at depth 0 was begun around this object, a program
// fault: it is written to the log with its place and counted as a transaction all the same.
//
// Life of a server connection:
// - Work at depth 0 (a transaction, a statement outside one, a counter draw, a kept statement)
//   begins only after BeforeWork: a connection the server dropped, or whose driver closed
//   without its owner closing it, is opened again then, and one idle for longer than
//   IdleCheckAfter() is first asked a round trip, answered within AnswerTimeout(), so that a
//   dead connection is found before the work, not by it.
// - A loss met inside a transaction ends that transaction as a whole: the connection is never
//   opened again inside it; every later statement and commit of it throws the lost-connection
//   error until its outermost rollback, and the next work after that opens the connection
//   again.
// - A statement outside any transaction that met a loss runs once more on the connection opened
//   again (ReopenForRetry) when running it again cannot store anything twice: a read, or a
//   statement the server undid (StatementUndone: it ended the session, or cancelled it). A write
//   whose answer was lost may have been applied (it commits by itself): it is not run again,
//   and the words say that whether it was done is not known (WriteNotKnownText).
// - A server that cannot be heard (the round trip unanswered, a statement or an open that
//   waited and failed) is not waited for again on the owner's thread: a probe asks it off that
//   thread, and until it answers, work on the connection fails at once with the lost words.
// - A COMMIT whose answer was lost (the bound, a network cut, a restart, the cut of a run's
//   "Отмена") may have been applied: the transaction's id is read just before the COMMIT. On a
//   thread whose waits are bound (the window's, the counters') the id is kept with what waits
//   for the transaction's end, and the words say that whether it was stored is not known yet;
//   the next transaction begun on the connection first asks the server (pg_xact_status): the
//   waiting actions then run with its answer, and the answer is said in place of that
//   transaction, which does not begin (it was planned before the answer). On any other thread
//   (a worker's run, whose connection ends with it) the server is asked at once on a session of
//   its own, within AnswerTimeout(): stored, the commit succeeds; not stored, it fails as a
//   loss before the COMMIT does; while the server cannot say yet, the commit goes to the
//   program's list of unsettled commits, as does one kept by a connection that closes. The
//   next transaction begun on any of the program's connections to that database then asks the
//   server about the first of them and says the answer in place of its own work, naming the
//   work that was cut (WorkName, e.g. "Отправка документов № 15"). A transaction that wrote
//   nothing has no id, and its lost commit stored nothing.
// - On a connection whose waits are bound (TServerWaitBound::AppliesHere) a wait for a row
//   another session holds ends after TServerWaitBound::RowWaitLimit() (the server's
//   lock_timeout, set at the first work of each session): the statement fails as a row wait
//   (IsRowWaitEnded), the connection stays.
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
    // Whether work waits for a server that could not be heard to answer a probe: until then
    // it fails at once.
    bool AwaitsServer() const;

    // Before a piece of work (see the class comment). Inside a transaction the lost connection
    // throws; at depth 0 a lost, broken, closed by its driver or, after being idle (or when
    // askServer says so), unanswering server connection is opened again. Throws EDatabaseError
    // with ConnectionLost() set, in the words of ConnectionLostText, when it cannot be had:
    // the work has not begun.
    void BeforeWork(bool askServer = false);
    // The server answered a statement: the connection is not idle.
    void Answered();
    // A statement on the connection failed with error after waiting for it that long:
    // records a loss (the driver's connection error, a broken or closed connection) and
    // answers whether it was one. A loss after a long wait is a server that cannot be heard.
    bool Failed(const QSqlError &error,
                std::chrono::milliseconds waited = std::chrono::milliseconds(0));
    // A wait of the window's thread that TServerWaitBound cut (detail: the driver's words): the
    // connection is lost and not opened again before the server answers a probe (the cut
    // statement may still run once the server wakes, and is never sent again); throws the lost
    // words with the bound as their cause (LossCause), those of WriteNotKnownText for a write
    // outside any transaction (mayBeApplied).
    [[noreturn]] void CutByWaitBound(const QString &detail, bool mayBeApplied = false);
    // For a statement of the calling thread that failed on a lost connection, begun when
    // SessionEndNotices() was noticesBefore: whether the server undid it or never ran it: its
    // answer carries the code of a session the server ended (57P01 to 57P03) or of a statement
    // it cancelled (57014, a run's "Отмена"), or the server's last words to the session came
    // while no statement was under way (an idle session ended) and the statement met the closed
    // socket.
    static bool StatementUndone(const QSqlError &error, quint64 noticesBefore);
    static quint64 SessionEndNotices();
    // A write outside any transaction lost its answer: throws the lost words of
    // WriteNotKnownText with the connection's loss cause (ConnectionLost() set).
    [[noreturn]] void ThrowWriteNotKnown(const QString &detail) const;
    // Whether a commit of this connection lost on the way waits for the server to say what
    // became of it.
    bool HasLostCommit() const { return m_lostCommit.has_value(); }
    // At depth 0, with a commit of this connection lost on the way: asks the server what became
    // of it. Answered, the actions that waited for its transaction's end run with the answer,
    // and the answer is thrown in words (IsLostCommitText; EDatabaseError with ConnectionLost()
    // set, as the tail of a loss); while the server cannot be reached, or still runs the commit,
    // throws that it is not known yet. Then the same for the first commit of the program's list
    // of unsettled commits to this connection's database. Nothing without such a commit.
    void SettleLostCommit();
    // What the work under way on the connection is, in words a clerk knows ("Отправка
    // документов № 15"): the words of its COMMIT lost on the way name it, also those said later
    // by another connection. Empty: none (the words then speak of changes).
    const QString &WorkName() const { return m_workName; }
    void SetWorkName(QString name) { m_workName = std::move(name); }
    // Why the connection was lost, when the program cut it (TServerWaitBound::CutText); empty
    // otherwise, and again once it is opened.
    const QString &LossCause() const { return m_lossCause; }
    // After a statement outside any transaction failed on a lost connection: opens the
    // connection again, for the statement to run once more (true). False inside a transaction
    // (where also counts a block the driver reports, see InTransactionBlock), when the
    // connection is not lost or while it awaits the server; throws as BeforeWork when it cannot
    // be opened.
    bool ReopenForRetry();

    // Opened on purpose (a start, a clone, an exclusive or shared reopening): a new session.
    void Opened();
    // Closed on purpose: the open transaction is gone (its waiting actions are told it rolled
    // back), a new session begins at the next open, the Closed hooks run. For the owning thread.
    void Closed();
    // Forgotten with the thread that owned it, which has ended: closed, its transaction's
    // waiting actions dropped unrun (what they would touch went with that thread), the Closed
    // hooks run on the calling thread, the only one left to run them.
    void Abandoned();

    // The transaction begun through the connection (the transaction object keeps it).
    int Depth() const { return m_depth; }
    // Whether work runs inside a transaction block: one begun through this object, or one the
    // driver reports at depth 0, begun around it (a program fault, written to the log once per
    // block with where).
    bool InTransactionBlock(std::source_location where = std::source_location::current());
    // Depth 0: begins a transaction (depth 1) after BeforeWork; a begin that met a session
    // ended just before runs once more on the connection opened again. Deeper: only counts up,
    // after BeforeWork (a lost transaction takes nothing more). Throws EDatabaseError (the
    // lost words when the connection is lost) and leaves the depth as it was. where: the
    // caller, for the log of a block begun around this object.
    void BeginTransaction(std::source_location where = std::source_location::current());
    // Depth 1: commits, depth 0. A failed commit throws EDatabaseError and leaves the depth at
    // 1, so that the caller's rollback still ends the transaction; a lost transaction's commit
    // throws the lost words. Deeper: only counts down. At depth 0 nothing but a log line (where).
    void CommitTransaction(std::source_location where = std::source_location::current());
    // Depth 1: rolls back, depth 0 even when the rollback fails (then EDatabaseError, unless
    // the connection was lost: its transaction ended with its session). Deeper: only counts
    // down. At depth 0 nothing but a log line (where).
    void RollbackTransaction(std::source_location where = std::source_location::current());
    // action(committed) once the outermost transaction ends; at depth 0 action(true) at once.
    // An action that touches nothing of the owning thread (files, say) may be given anyThread:
    // when the transaction's COMMIT goes to the program's list of unsettled commits, it goes
    // with it and runs on the thread that learns the server's answer (never when the server
    // cannot tell); any other action is then dropped (logged), as the thread's work is over.
    void AfterTransactionEnds(std::function<void(bool committed)> action, bool anyThread = false);

    // Work begun on a server connection idle for longer than this asks the server a round trip
    // first (5 s; tests set less).
    static std::chrono::milliseconds IdleCheckAfter();
    static void SetIdleCheckAfter(std::chrono::milliseconds idle);
    // How long that round trip waits for the answer before the connection counts as lost
    // (setting ServerAnswerTimeout, 3 s; tests set less).
    static std::chrono::milliseconds AnswerTimeout();
    static void SetAnswerTimeout(std::chrono::milliseconds timeout);

private:
    TDbConnection(QString name, QSqlDriver *driver);

    [[noreturn]] void throwLost(const QString &detail) const;
    // The wait the bound cut ended the session: lost, the words' cause, the probe.
    void noteCutByWaitBound(const QString &detail);
    // One BEGIN under the bound (see the .cpp).
    bool beginBound();
    struct TAtEnd
    {
        std::function<void(bool)> Action;
        bool AnyThread = false;
    };
    struct TLostCommit
    {
        QString Xid;
        std::vector<TAtEnd> AtEnd;
        QString Work;   // WorkName() at the COMMIT
        QString Server; // the database the id is asked in (see the .cpp)
    };

    // The COMMIT of transaction xid lost on the way (see the class comment): returns only when
    // the server said at once that it was stored (the transaction then ended as committed);
    // otherwise throws what the server said, or that it is not known yet.
    void keepLostCommit(const QString &xid, const QString &detail);
    // What the server says of transaction xid, asked on this connection: committed, aborted, or
    // nothing it can tell; throws that it still runs it, or the loss met asking.
    std::optional<bool> askXactStatus(const QString &xid, const QString &work);
    void settleOwnLostCommit();
    void settleUnsettledCommits();
    // A lost commit this connection can no longer ask about goes to the program's list.
    void handOver(TLostCommit lost, const QString &why);
    // The bound on row waits for the session, once per session, at depth 0.
    void applyRowWaitLimit();
    bool brokenNow() const;
    bool driverInTransaction() const;
    // The round trip of an idle connection: false when the server did not answer in time
    // (the connection is then closed and awaits the server) or the connection broke.
    bool answersRoundTrip();
    void reopen();
    // Work waits from now on for the server to answer a probe.
    void awaitServer();
    void runHooks(bool reopened);
    void endTransaction(bool committed);

    const QString m_name;
    const QPointer<QSqlDriver> m_driver;
    const bool m_server;
    std::atomic<bool> m_dropped = false;
    std::atomic<std::shared_ptr<const THooks>> m_hooks;

    std::atomic<quint64> m_session;
    bool m_lost = false;
    bool m_closed = false;       // on purpose, by its owner
    bool m_foreignBlock = false; // a block begun around this object was seen and logged
    QString m_lossCause;
    std::chrono::steady_clock::time_point m_lastAnswer;
    std::unique_ptr<TServerProbe> m_probe; // while work awaits the server

    int m_depth = 0;
    std::vector<TAtEnd> m_atEnd;
    QString m_workName;

    std::optional<TLostCommit> m_lostCommit;
    // The open transaction's COMMIT was lost on the way: its rollback undoes nothing.
    bool m_commitLostOpen = false;
    qint64 m_rowWaitMs = 0; // the session's lock_timeout as set; 0: not set
};

// The words of a lost connection to the server: that it was lost (or cause, a sentence, when the
// program cut it), what was not done (a sentence, e.g. "Документы не отправлены."), and that the
// next action connects again.
QString ConnectionLostText(const QString &notDone, const QString &cause = {});
// Whether a message is already in those words.
bool IsConnectionLostText(const QString &message);
// The cause a message of ConnectionLostText names when the program cut the connection (the
// bound's words); empty for any other message.
QString ConnectionLossCause(const QString &message);
// Whether a message says what became of a commit lost on the way (stored, not stored, not known
// yet), a write outside a transaction among them (WriteNotKnownText): words that callers adding
// what their action left undone keep as they are.
bool IsLostCommitText(const QString &message);
// The words of a write outside any transaction whose answer was lost: it may have been applied,
// and the server cannot be asked (its transaction's id was never known).
QString WriteNotKnownText();
// Logs the commits lost on the way that the server has not yet said anything about (the program
// closes); nothing when there are none.
void LogUnsettledCommits();
// Whether error is the lost COMMIT of the very work that threw it (the work may be stored), as
// opposed to the server's answer about an earlier one, said in place of work that did not begin.
bool IsLostCommitOfThisWork(const std::exception &error);
// For a statement that has just failed with error on driver, a connection no object was made
// for: whether it is a server connection that is lost (broken, closed by Qt's driver on finding
// it broken, or ended by the server). Never for the file database, whose driver calls some
// refused statements connection errors.
bool StatementFailedOnLostConnection(const QSqlDriver *driver, const QSqlError &error);

} // namespace tarn
