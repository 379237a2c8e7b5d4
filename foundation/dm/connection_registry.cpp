/*
 * Keeps a table, under one mutex, of named QtSql connections with their owning thread, open state
 * and optional release function. Opening, cloning or first asking for a connection leads to
 * entryOf, which makes the entry; Close marks it closed and Remove erases it. The pattern
 * throughout is to read or change the table under the lock, copy out what is needed, and call into
 * connections, hooks or releases after unlocking. The hook set is shared and replaced rather than
 * edited. The end of the code builds the process-wide instance and lets it be swapped.
 */
#include "connection_registry.h"

#include "data_module.h"
#include "locks.h"
#include "sql_dialect.h"
#include "system_messages.h"

#include <foundation/data/column_info.h>
#include <foundation/data/db_kind.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TConnectionRegistry::TConnectionRegistry() = default;

// The caller holds m_lock. The pointer goes stale as soon as m_entries grows or loses an element,
// so it must not outlive the locked block.
TConnectionRegistry::TEntry *TConnectionRegistry::find(const QString &connectionName)
{
    for (TEntry &entry : m_entries) {
        if (entry.Name == connectionName)
            return &entry;
    }
    return nullptr;
}

const TConnectionRegistry::TEntry *TConnectionRegistry::find(const QString &connectionName) const
{
    return const_cast<TConnectionRegistry *>(this)->find(connectionName);
}

void TConnectionRegistry::installHooks(TDbConnection &connection) const
{
    connection.SetHooks(m_hooks);
}

void TConnectionRegistry::publishHooks() const
{
    for (const TEntry &entry : m_entries)
        installHooks(*entry.Connection);
    // A registry that is not installed reaches just its own connections, so one built on the side
    // leaves the process default alone.
    if (m_installed)
        TDbConnection::SetDefaultHooks(m_hooks);
}

void TConnectionRegistry::SetInstalled(bool installed)
{
    const QMutexLocker lock(&m_lock);
    m_installed = installed;
    publishHooks();
}

// purpose counts only when an entry is made: Of passes Additional, yet a connection recorded as
// Main stays Main.
TConnectionRegistry::TEntry &TConnectionRegistry::entryOf(const QString &connectionName,
                                                          TConnectionPurpose purpose)
{
    TEntry *entry = find(connectionName);
    // A connection removed behind the registry's back and made again is another connection.
    if (entry && entry->Connection->Dropped()) {
        // The whole entry goes, so the remade connection starts with the calling thread as owner
        // and without the earlier release function.
        std::erase_if(m_entries, [&](const TEntry &each) { return each.Name == connectionName; });
        entry = nullptr;
    }
    if (!entry) {
        std::shared_ptr<TDbConnection> connection = TDbConnection::ForConnection(connectionName);
        installHooks(*connection);
        m_entries.push_back(
            TEntry{connectionName, std::move(connection), purpose, QThread::currentThread()});
        entry = &m_entries.back();
        // The false argument keeps QtSql from opening the connection as a side effect; the entry
        // takes over whatever state it is in.
        entry->Open = QSqlDatabase::database(connectionName, false).isOpen();
    }
    return *entry;
}

void TConnectionRegistry::Opened(const QString &connectionName, TConnectionPurpose purpose,
                                 TRelease release)
{
    std::shared_ptr<TDbConnection> connection;
    {
        const QMutexLocker lock(&m_lock);
        TEntry &entry = entryOf(connectionName, purpose);
        entry.Purpose = purpose;
        entry.Owner = QThread::currentThread();
        entry.Open = true;
        if (release)
            entry.Release = std::move(release);
        connection = entry.Connection;
    }
    // Called after unlocking because QMutex is not recursive: a callback that came back into the
    // registry on this thread would deadlock. The shared pointer copied above keeps the object
    // alive even if its entry is erased meanwhile.
    connection->Opened();
}

void TConnectionRegistry::Reopened(const QString &connectionName)
{
    std::shared_ptr<TDbConnection> connection;
    {
        const QMutexLocker lock(&m_lock);
        TEntry *entry = find(connectionName);
        if (!entry)
            return;
        // Ownership moves to the thread that reopened the connection, while purpose and release
        // stay as recorded.
        entry->Owner = QThread::currentThread();
        entry->Open = true;
        connection = entry->Connection;
    }
    connection->Opened();
}

// For a known name the owner is left unchanged, so a second thread asking gets the same object,
// still recorded as the first thread's.
std::shared_ptr<TDbConnection> TConnectionRegistry::Of(const QString &connectionName)
{
    const QMutexLocker lock(&m_lock);
    return entryOf(connectionName, TConnectionPurpose::Additional).Connection;
}

void TConnectionRegistry::OpenClone(const QString &source, const QString &connectionName,
                                    TConnectionPurpose purpose, TRelease release)
{
    // Carries the error text out of the inner block. The QSqlDatabase handle must be gone before
    // removeDatabase, which expects no copy in use.
    QString failure;
    {
        // Cloning by name reads only the source's settings: safe off the source's thread.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(source, connectionName);
        if (!db.open()) {
            failure = db.lastError().text();
        } else if (DbKindOf(db) == TDBKind::SQLite) {
            try {
                // SQLite keeps custom functions per connection, so a clone does not inherit those
                // of its source.
                RegisterSqliteFunctions(db);
            } catch (const Exception &e) {
                failure = e.Message();
                db.close();
            }
        }
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(connectionName);
        throw EDatabaseError(failure);
    }
    // Recorded last, so a clone that failed to open or to get its functions leaves no entry
    // behind.
    Opened(connectionName, purpose, std::move(release));
}

// Whether a connection's owning thread still runs: only it may use the connection.
static bool crOwnerRuns(const QPointer<QThread> &owner)
{
    // QPointer turns null when the QThread object is destroyed, so null counts as ended, like a
    // finished thread.
    return owner && !owner->isFinished();
}

void TConnectionRegistry::Close(const QString &connectionName)
{
    enum class TCloser { Owner, Heir, Stranger };
    // Owner is also the answer for a name without an entry, which lets such a connection go
    // through the ordinary close below.
    TCloser closer = TCloser::Owner;
    std::shared_ptr<TDbConnection> connection;
    {
        const QMutexLocker lock(&m_lock);
        if (TEntry *entry = find(connectionName)) {
            if (entry->Owner != QThread::currentThread())
                closer = crOwnerRuns(entry->Owner) ? TCloser::Stranger : TCloser::Heir;
            // Another thread's live connection stays as its owner keeps it.
            if (closer != TCloser::Stranger)
                entry->Open = false;
            connection = entry->Connection;
        }
    }
    switch (closer) {
    case TCloser::Stranger:
        // Its transaction, its state and its close hooks belong to the thread that owns it.
        WriteLog(u"Программная ошибка: соединение «%1» закрывается не своим потоком; оставлено "
                 u"ему"_s.arg(connectionName));
        return;
    case TCloser::Heir:
        // A connection left by a thread that has ended can only be forgotten: QtSql hands it
        // to no other thread, and no other thread can reach it any more.
        connection->Abandoned();
        return;
    case TCloser::Owner:
        break;
    }
    // QtSql closes first, so whoever is told afterwards finds the connection already closed.
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::database(connectionName, false).close();
    if (connection) {
        connection->Closed();
        return;
    }
    // A connection the registry never knew still has caches to forget.
    std::shared_ptr<const TDbConnection::THooks> hooks;
    {
        const QMutexLocker lock(&m_lock);
        // Holding the shared set lets the loop run unlocked: a hook added meanwhile goes into a
        // new set and leaves this one as it is.
        hooks = m_hooks;
    }
    for (const auto &hook : hooks->Closed)
        hook(connectionName);
}

void TConnectionRegistry::Remove(const QString &connectionName)
{
    {
        const QMutexLocker lock(&m_lock);
        // Checked here as well as in Close, because Close returns normally after leaving a foreign
        // connection alone, and the steps below would still erase its entry and remove it from
        // QtSql.
        if (const TEntry *entry = find(connectionName);
            entry && entry->Owner != QThread::currentThread() && crOwnerRuns(entry->Owner)) {
            WriteLog(u"Программная ошибка: соединение «%1» удаляется не своим потоком; оставлено "
                     u"ему"_s.arg(connectionName));
            return;
        }
    }
    Close(connectionName);
    {
        const QMutexLocker lock(&m_lock);
        std::erase_if(m_entries, [&](const TEntry &entry) {
            if (entry.Name != connectionName)
                return false;
            // Done before the entry goes, since callers of Of may still hold the object.
            entry.Connection->Drop();
            return true;
        });
    }
    QSqlDatabase::removeDatabase(connectionName);
}

static QString crPurposeText(TConnectionPurpose purpose)
{
    // Without a default branch, compilers can warn when a new purpose has no text here.
    switch (purpose) {
    case TConnectionPurpose::Main:
        return u"основное соединение"_s;
    case TConnectionPurpose::Additional:
        return u"дополнительное соединение"_s;
    case TConnectionPurpose::Counters:
        return u"соединение счетчиков"_s;
    case TConnectionPurpose::Test:
        return u"тестовое соединение"_s;
    }
    return {};
}

// The caller holds m_lock. An open connection counts as held if another thread owns it and it has
// no release function; CloseAll's keepOpen makes no exception here.
QStringList TConnectionRegistry::heldElsewhere() const
{
    QStringList held;
    for (const TEntry &entry : m_entries) {
        if (!entry.Open || entry.Owner == QThread::currentThread() || entry.Release)
            continue;
        QString text = crPurposeText(entry.Purpose) + u" «"_s + entry.Name + u'»';
        // A destroyed thread leaves Owner null; its connection is then listed without a thread
        // name.
        if (entry.Owner && !entry.Owner->objectName().isEmpty())
            text += u" потока «"_s + entry.Owner->objectName() + u'»';
        held.append(text);
    }
    return held;
}

void TConnectionRegistry::CloseAll(const QString &keepOpen)
{
    QStringList own;
    // Copies, because a release may end in Remove, as the counter list's does, and that erases the
    // entry along with the function stored in it.
    std::vector<TRelease> releases;
    {
        const QMutexLocker lock(&m_lock);
        if (const QStringList held = heldElsewhere(); !held.isEmpty())
            throw Exception(
                u"Соединение с базой данных открыто в другом потоке: %1.\r"
                u"Дождитесь окончания его работы и повторите попытку"_s.arg(held.join(u", "_s)));
        // Runs under the same lock as the check above, so an open entry of another thread surely
        // has a release function here. With "main" and "x" owned by this thread and keepOpen
        // "main", own becomes just "x".
        for (const TEntry &entry : m_entries) {
            if (!entry.Open || entry.Name == keepOpen)
                continue;
            if (entry.Owner == QThread::currentThread())
                own.append(entry.Name);
            else
                releases.push_back(entry.Release);
        }
    }
    // Names were gathered first because Close takes m_lock itself.
    for (const QString &name : own)
        Close(name);
    // Each owner closes its connection on its own thread; the lock is free meanwhile, since
    // the owner reports the close here.
    for (const TRelease &release : releases)
        release();
}

bool TConnectionRegistry::IsOpen(const QString &connectionName) const
{
    const QMutexLocker lock(&m_lock);
    const TEntry *entry = find(connectionName);
    // Answers from the recorded state without asking the driver; an unknown name gives false.
    return entry && entry->Open;
}

void TConnectionRegistry::addHook(TCloseHook hook, THookList TDbConnection::THooks::*list)
{
    const QMutexLocker lock(&m_lock);
    // The connections hold the set they were given: a new set replaces it whole.
    auto hooks = std::make_shared<TDbConnection::THooks>(*m_hooks);
    ((*hooks).*list).push_back(std::move(hook));
    m_hooks = std::move(hooks);
    // Without this, connections already handed out would keep the previous set and miss the new
    // hook.
    publishHooks();
}

void TConnectionRegistry::AddCloseHook(TCloseHook hook)
{
    addHook(std::move(hook), &TDbConnection::THooks::Closed);
}

void TConnectionRegistry::AddReopenHook(TCloseHook hook)
{
    addHook(std::move(hook), &TDbConnection::THooks::Reopened);
}

// The result is not installed yet; that is left to the caller.
std::unique_ptr<TConnectionRegistry> MakeConnectionRegistry()
{
    auto registry = std::make_unique<TConnectionRegistry>();
    registry->AddCloseHook(&ForgetColumnInfo);
    registry->AddCloseHook(&ForgetCachedSQLValues);
    // The new session starts without what the old one left undone, and with what it could not
    // write.
    registry->AddReopenHook(&ReleaseLocksLeftByLostConnections);
    registry->AddReopenHook(&WritePendingSystemMessages);
    return registry;
}

static std::unique_ptr<TConnectionRegistry> &installedConnectionRegistry()
{
    // Never destroyed at exit: connections may still be closed by late destructors.
    static auto *registry = [] {
        // The language runs this initialiser once even with several threads arriving together, and
        // installation finishes before the first caller gets the registry.
        auto *made = new std::unique_ptr<TConnectionRegistry>(MakeConnectionRegistry());
        (*made)->SetInstalled(true);
        return made;
    }();
    return *registry;
}

TConnectionRegistry &ConnectionRegistry()
{
    return *installedConnectionRegistry();
}

std::unique_ptr<TConnectionRegistry>
SetConnectionRegistry(std::unique_ptr<TConnectionRegistry> registry)
{
    // registry must not be null. References obtained earlier from ConnectionRegistry still mean
    // the previous registry, which lives only as long as the returned pointer.
    registry->SetInstalled(true);
    std::unique_ptr<TConnectionRegistry> previous =
        std::exchange(installedConnectionRegistry(), std::move(registry));
    // From here on, adding a hook to the previous registry no longer changes the process default.
    previous->SetInstalled(false);
    return previous;
}

} // namespace tarn
