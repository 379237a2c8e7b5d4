#pragma once

#include <foundation/db/db_connection.h>

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class QSqlDatabase;

namespace tarn {

// What a connection is for; the refusal of an exclusive use names it.
enum class TConnectionPurpose { Main, Additional, Counters, Test };

// Every QtSql connection of the process that talks to the program's database: its connection
// object (TDbConnection: the connection's life, transaction and session), the thread that opened
// it (a connection belongs to that thread) and its purpose. It opens clones of the main
// connection on the calling thread, closes connections and tells the caches that hold
// per-connection state (close hooks; reopen hooks once a lost connection was opened again), and
// closes every connection of the process before an exclusive use of the file database: a
// connection that lives on a worker thread of its own (the counter list's) is handed back by its
// owner's release function and opened again by its owner on next use; any other connection
// still open on another thread refuses the exclusive use.
//
// Owned by its accessor (ConnectionRegistry); any thread, every member serialises on the
// registry's lock. Close hooks and release functions run without it held.
class TConnectionRegistry final
{
public:
    // Called with the name of a connection that has just been closed, on its owning thread (on
    // the forgetting thread for one whose thread has ended).
    using TCloseHook = std::function<void(const QString &connectionName)>;
    // Closes the connection from the thread that owns it, and returns once it is closed.
    using TRelease = std::function<void()>;

    TConnectionRegistry();
    Q_DISABLE_COPY_MOVE(TConnectionRegistry)

    // Records the connection as open and owned by the calling thread; a known name keeps its
    // purpose and release unless given again.
    void Opened(const QString &connectionName, TConnectionPurpose purpose, TRelease release = {});
    // Opened for a known name (after a reopen): nothing for an unknown one.
    void Reopened(const QString &connectionName);
    // The object of the named QtSql connection (which must exist; EDatabaseError otherwise),
    // recorded as the calling thread's on first use.
    std::shared_ptr<TDbConnection> Of(const QString &connectionName);
    // Opens a clone of source (a connection of any thread: only its settings are read) under
    // name on the calling thread, with the file database's own functions, and records it.
    // Throws EDatabaseError with the driver's text; the failed clone is removed again.
    void OpenClone(const QString &source, const QString &connectionName, TConnectionPurpose purpose,
                   TRelease release = {});
    // Closes the connection on the calling thread, which owns it, and runs the close hooks
    // there; the record stays, closed. Also for connections the registry does not know. A
    // connection whose thread has ended is forgotten instead (TDbConnection::Abandoned); one
    // whose thread still runs is left to it (a program fault, logged).
    void Close(const QString &connectionName);
    // Close, then forgets the connection and removes it from QtSql. No QSqlDatabase copy of it
    // may be alive. Not for a connection whose thread still runs elsewhere (logged, left).
    void Remove(const QString &connectionName);

    // Before an exclusive use of the database: closes every connection of the calling thread
    // except keepOpen, then releases those of other threads that can be released. Throws
    // Exception naming what holds the database, with nothing closed, while another thread
    // holds a connection open that cannot be released.
    void CloseAll(const QString &keepOpen = {});

    bool IsOpen(const QString &connectionName) const;

    void AddCloseHook(TCloseHook hook);
    // Called with the name of a connection the server had dropped, once it was opened again,
    // on the owning thread, before the statement that needed it.
    void AddReopenHook(TCloseHook hook);
    // Whether this is the process's registry (ConnectionRegistry, SetConnectionRegistry set it).
    void SetInstalled(bool installed);

private:
    struct TEntry
    {
        QString Name;
        std::shared_ptr<TDbConnection> Connection;
        TConnectionPurpose Purpose = TConnectionPurpose::Main;
        QPointer<QThread> Owner; // not owned
        bool Open = false;
        TRelease Release;
    };

    TEntry *find(const QString &connectionName);
    const TEntry *find(const QString &connectionName) const;
    QStringList heldElsewhere() const;
    // The entry of the connection, made for the calling thread when missing; under m_lock.
    TEntry &entryOf(const QString &connectionName, TConnectionPurpose purpose);
    void installHooks(TDbConnection &connection) const;
    using THookList = std::vector<std::function<void(const QString &)>>;
    void addHook(TCloseHook hook, THookList TDbConnection::THooks::*list);
    // Hands the hooks to every connection of the registry, and as the default to connections
    // made before a registry knew them when this is the installed one; under m_lock.
    void publishHooks() const;

    mutable QMutex m_lock;
    std::vector<TEntry> m_entries;
    bool m_installed = false;
    // Shared with every connection object; replaced whole when a hook is added.
    std::shared_ptr<const TDbConnection::THooks> m_hooks =
        std::make_shared<const TDbConnection::THooks>();
};

// The process's registry, made on first use with the foundation's caches as close hooks
// (column descriptions, cached values) and the reopen hooks of a lost connection (the lock rows
// it could not delete, the system messages it could not write).
TConnectionRegistry &ConnectionRegistry();
// Puts registry in place of the current one (tests) and returns that one.
std::unique_ptr<TConnectionRegistry>
SetConnectionRegistry(std::unique_ptr<TConnectionRegistry> registry);
// A registry with the foundation's close hooks, as ConnectionRegistry makes it.
std::unique_ptr<TConnectionRegistry> MakeConnectionRegistry();

} // namespace tarn
