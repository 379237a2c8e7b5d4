#pragma once

#include <platform/core/exceptions.h>

#include <QString>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <source_location>

namespace tarn {

// Nested transactions on the calling thread's connection (the connection of DU()). Only the
// outermost StartTransaction begins a transaction on the database and only the outermost Commit
// or Rollback ends it; inner calls count a depth up and down. An inner Rollback therefore undoes
// nothing by itself: the work is undone only when the outermost level rolls back as well, and
// committed with everything else when it commits.
//
// The depth is counted per connection, by its object (TDbConnection), so threads (each on its
// own connection) never see each other's transactions. A transaction begun on the connection
// behind that object's back is a program fault: it is written to the log, and StartTransaction
// begins again, which SQLite refuses (EDatabaseError) and PostgreSQL lets pass with a warning,
// so that the matching Commit or Rollback of this object ends that transaction.
//
// One object for the program (GetTarnTransaction), used by every thread for its own connection.
// Callers use TTransactionScope, or the pattern
//     StartTransaction; try { ...; Commit } catch { Rollback; throw }.
class TTarnTransaction final
{
public:
    TTarnTransaction() = default;
    Q_DISABLE_COPY_MOVE(TTarnTransaction)

    // Depth 0: begins a transaction, depth 1. Otherwise adds one. A failed begin throws
    // EDatabaseError with the driver's text and leaves the depth at 0; a thread without a data
    // module or connection throws too. where: the caller, for the log.
    void StartTransaction(std::source_location where = std::source_location::current());
    // Depth 1: commits, depth 0. A failed commit throws EDatabaseError and leaves the depth at
    // 1, so that the caller's Rollback still ends the transaction. Deeper: only counts down.
    void Commit(std::source_location where = std::source_location::current());
    // Depth 1: rolls back, depth 0 even when the rollback fails (then EDatabaseError): after a
    // failed rollback the transaction is gone or the connection is. Deeper: only counts down.
    // Commit and Rollback at depth 0 answer a Start that never happened: they touch nothing
    // and write the program log (with where).
    void Rollback(std::source_location where = std::source_location::current());

    // The depth on the calling thread's connection; 0 without a data module or connection.
    int Depth() const;
};

// Runs action once the outermost transaction of GetTarnTransaction on the calling thread's
// connection ends: action(true) after it committed, action(false) after it rolled back (or
// the connection was replaced). Outside a transaction action(true) runs at once. What was
// written inside a transaction is forgotten by its writer only here, so a rollback of the
// caller's transaction leaves it to be written again. Exceptions of action go to the program
// log. For the thread that owns the connection.
void AfterTransactionEnds(std::function<void(bool committed)> action);
// The same for an action that touches nothing of the calling thread (files, say): when the
// transaction's COMMIT is lost on the way and its thread's run ends before the server can say
// what became of it, the action runs on the thread of the program that learns it (see
// TDbConnection), and not at all when the server cannot tell.
void AfterTransactionSettles(std::function<void(bool committed)> action);

// Names the work the calling thread's connection does for the scope's length ("Отправка
// документов № 15"): the words of its COMMIT lost on the way name it, those the program says
// later on another thread too (TDbConnection::WorkName). Restores the name before it when it
// ends. Nothing on a thread without a data module. For the thread that made it.
class TWorkNameScope final
{
public:
    explicit TWorkNameScope(const QString &name);
    ~TWorkNameScope();
    Q_DISABLE_COPY_MOVE(TWorkNameScope)

private:
    QString m_connection; // empty: no connection to name
    QString m_previous;
};

// The program's transaction object, made on first use and kept until exit. Thread-safe.
TTarnTransaction &GetTarnTransaction();

// The enclosing block as one (nested) transaction of GetTarnTransaction on the calling thread's
// connection: made at the start of the block, Commit() as the block's last statement. Leaving
// the block without a successful Commit (an exception, an early return) rolls back; inside an
// outer transaction that only counts down, and the outer level decides. For the thread that
// made it.
class TTransactionScope final
{
public:
    // StartTransaction; throws as it does (nothing is then left to roll back).
    explicit TTransactionScope(std::source_location where = std::source_location::current());
    // Rollback unless Commit succeeded; a failure goes to the program log, never out.
    ~TTransactionScope();
    Q_DISABLE_COPY_MOVE(TTransactionScope)

    // Throws as TTarnTransaction::Commit does; the scope then still rolls back when left.
    void Commit();

private:
    bool m_open = true;
};

// True when the server dropped the calling thread's connection and it was not opened again yet.
bool ThreadConnectionLost();
// Why the calling thread's connection was lost when the program cut it (TDbConnection::
// LossCause), or when the user's cancel of its run ended a wait (RunCancelCutText); empty
// otherwise.
QString ThreadConnectionLossCause();
// Whether error is a lost connection: said so by itself, or the calling thread's connection is
// lost. Such a failure is never tolerated: it ends the whole transaction.
bool IsLostConnection(const std::exception &error);
// For a catch block: the exception in flight thrown on as the words of a lost connection
// (ConnectionLostText with notDone, ConnectionLost() set) when the server dropped the calling
// thread's connection or the exception says it did; otherwise thrown on as it is. Words that say
// what became of a commit lost on the way (IsLostCommitText) are thrown on as they are: what was
// done is the server's to say, not the action's.
[[noreturn]] void RethrowSayingLostConnection(const QString &notDone);
// On the calling thread's connection, before work that would repeat what a commit lost on the
// way did: asks the server what became of it, or of the first of the program's unsettled commits
// to the connection's database (TDbConnection::SettleLostCommit; throws its answer in words, or
// that it is not known yet). Nothing without such a commit or outside a data module.
void SettleLostCommit();

// A step whose failure the enclosing transaction tolerates, on the calling thread's connection:
// inside a transaction of GetTarnTransaction the block runs under a savepoint, so a failed
// statement is undone alone and the transaction stays usable (the server otherwise refuses
// every later statement of an aborted transaction). Outside a transaction nothing is set: each
// statement commits by itself. Release() as the block's last statement keeps the work; leaving
// the block without it rolls back to the savepoint. Scopes nest. For the thread that made it.
class TSavepointScope final
{
public:
    // Sets the savepoint when a transaction is open; throws EDatabaseError when the database
    // refuses, and Exception on a thread without a data module.
    TSavepointScope();
    // Rolls back to the savepoint and releases it unless Release succeeded; a failure goes to
    // the program log, never out.
    ~TSavepointScope();
    Q_DISABLE_COPY_MOVE(TSavepointScope)

    // Keeps the work done since the savepoint; throws EDatabaseError (the scope then still
    // rolls back when left).
    void Release();

private:
    QString m_connection; // empty: no transaction was open, nothing to undo
};

// Runs step as a step whose failure the enclosing transaction tolerates (under a
// TSavepointScope); a failure of step (an Exception) is handed to tolerated, and step's work is
// undone alone. A lost connection is never tolerated: it is thrown on, and ends the transaction.
template <typename Step, typename Tolerated> void RunTolerated(Step &&step, Tolerated &&tolerated)
{
    try {
        TSavepointScope savepoint;
        step();
        savepoint.Release();
    } catch (const Exception &e) {
        if (IsLostConnection(e))
            throw;
        tolerated(e);
    }
}

} // namespace tarn
