#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <memory>
#include <optional>

namespace tarn {

// The kinds of database lock, stored in locks.lock_type by name; the order is the kinds'
// ordinal (0 to 9). DOC_SEND is a sending run's claim of a document it carries: unlike the
// others it never nests with a lock of the same workstation (the clerk's own window stays out
// of a document his program is sending).
enum class TLockType : int {
    DICT_EDIT,
    DICT_UPDATE,
    CONNECT,
    TARN_UPDATE,
    RECEIVE_SEND,
    AUTO_IE,
    DOC_EDIT,
    ONLINE,
    PARAM,
    DOC_SEND,
};

// "DICT_EDIT" ... "PARAM", "DOC_SEND".
QString LockTypeName(TLockType kind);
// The kind of a name, compared exactly (case-sensitive); any other name gives PARAM.
TLockType LockTypeByName(const QString &name);

// Who holds a lock: a workstation is a user on a computer (the login refuses a second program
// of the same user on the same computer, so it is one running program). Locks of the same
// identity never block each other, but a send's claim (DOC_SEND): that belongs to its run, not
// to the workstation's other work.
struct TLockIdentity
{
    qint32 UserId = 0;
    QString ComputerName;
};

// The identity of this workstation: settings UserID and ComputerName of SettingsStore().
// Throws EConvertError when UserID is missing or no number, Exception when there is no store.
TLockIdentity CurrentLockIdentity();

// A lock that stands in the way of another, as its check found it.
struct TLockRec
{
    QString LockId;
    TLockType Kind = TLockType::PARAM;
    qint32 UserId = 0;
    QString ComputerName;
};

// One row of table locks: the object exists exactly while its row does. Creating it inserts
// the row (stamped by the database clock), destroying it deletes the row. Holding the object
// is not yet holding the lock: CheckGranted decides, and AcquireLock does both.
//
// All statements run on the data module of the calling thread, so a thread without one cannot
// create a lock, and the destructor of a lock freed on such a thread only logs that its row
// could not be deleted. Take locks outside a transaction: a row inserted inside one is not seen
// by the other workstations before the commit, so it guards nothing until then.
class TLock final
{
public:
    // The identity from CurrentLockIdentity(). param '' means none (stored as null).
    // Throws as CurrentLockIdentity does, and the database error of the insert.
    TLock(TLockType kind, const QString &param);
    // An explicit identity, for a caller acting for another workstation (tests).
    TLock(TLockType kind, const QString &param, TLockIdentity identity);
    // Deletes the row; a failure is logged, never thrown.
    ~TLock();
    Q_DISABLE_COPY_MOVE(TLock)

    const QString &LockId() const { return m_lockId; }
    TLockType Kind() const { return m_kind; }
    qint32 UserId() const { return m_identity.UserId; }
    const QString &ComputerName() const { return m_identity.ComputerName; }
    const QString &Param() const { return m_param; }

    // True when no older lock of another identity (or a send's claim, whoever holds it) stands
    // in the way: one of a kind that lock_rel lists as blocking this one, with the same
    // parameter when this lock has one, held by a user not recorded as deleted.
    // A kind without lock_rel rows is blocked by nothing. Otherwise false, with Conflicts()
    // holding the blocking locks, oldest first. Throws the database errors.
    bool CheckGranted();
    const QList<TLockRec> &Conflicts() const { return m_conflicts; }
    // For each conflict: CR, a blank, the user's name in double quotes, " на компьютере " and
    // the computer's name in double quotes.
    QString ConflictUsers() const;

private:
    void Insert();
    void Delete();

    QString m_lockId;
    TLockType m_kind;
    TLockIdentity m_identity;
    QString m_param;
    QList<TLockRec> m_conflicts;
};

// Creates a lock of kind (its row is inserted) and checks it. Granted: logs "Установлена
// блокировка <kind>", lock holds it, true. Refused: the lock is freed (its row deleted), lock
// is null, and the refusal "Нельзя <attempt> пока <block> у пользовател(я|ей:) <holders>"
// goes, on the GUI thread, to the program log and an information box (false); on any other
// thread (or without an application object) it is thrown as ELockException. A lock held in
// lock before the call is freed first, and outside a transaction the rows this program's runs
// left behind on cut connections are freed before the check (ReleaseLocksLeftByLostConnections).
// Database errors are thrown on every thread.
bool AcquireLock(std::unique_ptr<TLock> &lock, TLockType kind, const QString &param = {});
// The same for an explicit identity.
bool AcquireLock(std::unique_ptr<TLock> &lock, TLockType kind, const QString &param,
                 const TLockIdentity &identity);
// The refusal of a lock whose CheckGranted answered false, as AcquireLock words it, for a
// caller that reports it itself.
QString LockRefusalText(const TLock &lock);

// Turns the nested take/release pairs of one holder into one lock row: the first Lock takes
// the lock, the last matching Unlock frees it. Owned by its holder; one thread.
class TMultiLock final
{
public:
    TMultiLock() = default;
    // Frees a held lock whatever the count.
    ~TMultiLock();
    Q_DISABLE_COPY_MOVE(TMultiLock)

    // enabled false: true and nothing else. No lock held: AcquireLock (refusals as there),
    // the count becomes 1. A lock held: the count grows by 1; a kind or parameter other than
    // the held one is a program error (EArgumentError).
    bool Lock(TLockType kind, const QString &param, bool enabled = true);
    // enabled false: nothing. Otherwise the count drops by 1 and the lock is freed at 0. An
    // Unlock without a Lock is a program error: logged, nothing else happens.
    void Unlock(bool enabled = true);

    int Count() const { return m_count; }
    // The held lock, or null.
    const TLock *Held() const { return m_lock.get(); }

    // Later locks are taken for identity instead of CurrentLockIdentity(): a thread that acts
    // as another workstation (tests of two workstations in one process). Only while nothing
    // is held (EArgumentError otherwise).
    void SetIdentity(const TLockIdentity &identity);

private:
    std::unique_ptr<TLock> m_lock;
    int m_count = 0;
    std::optional<TLockIdentity> m_identity;
};

// The rows of locks freed while the server was away (their delete failed on a lost connection,
// a run's claims among them) are deleted on connectionName, a working connection of the program
// (one opened again, or the main one at the status bar's tick or before a run takes its locks),
// outside any transaction (inside one of that connection nothing is done: they wait); a row a
// transaction of the lost session still holds (the server has not ended it yet) is not waited for,
// and it and those that fail again wait for the next time. Nothing without such rows. Any thread
// that owns the connection.
void ReleaseLocksLeftByLostConnections(const QString &connectionName);

// Deletes every lock row of this workstation's identity (CurrentLockIdentity), the rows a run
// that ended abnormally left behind; at login and at exit.
void ReleaseAllLocks();
void ReleaseAllLocks(const TLockIdentity &identity);

// Whether a lock's holder still runs, as the server database knows it. Every server session of
// a program run carries that run's mark as its application name (MarkServerSession), and every
// lock row the run inserts carries it too (locks.holder_mark, written from the inserting
// session's own application name when that is a mark of the row's user and computer): a holder
// is gone when no session of the database carries its row's mark, whether or not its CONNECT
// row still stands. A session an earlier run of the same workstation left on the server is of
// another run: it keeps nobody's rows of this run. A row without a mark (an older program's, or
// one taken for another identity) is judged by its user and computer: gone when their CONNECT
// row stands while no session carries a mark of theirs; without a CONNECT row it is taken as
// running. The file database knows no sessions: nobody is gone there, and rows carry no mark.
//
// This run's part of its marks: 12 hex digits drawn once per process.
QString ProgramRunId();
// The mark of an identity's run on the server: "tarn_<user id>_<16 hex digits of the computer
// name's MD5>_<run id>", within the server's 63 characters of an application name.
QString ServerSessionMark(const TLockIdentity &identity, const QString &runId = ProgramRunId());
// Marks the calling thread's connection with this run's mark for this workstation
// (CurrentLockIdentity), and the named connection's options with it, so that connections cloned
// from it or opened again carry it too. Nothing on the file database. Throws the database error.
// Before the run's first lock: a row inserted on a session not yet marked carries no mark.
void MarkServerSession(const QString &sourceConnection);
// An SQL condition on a locks row of alias (its user_id, pc_name and holder_mark): true when its
// holder is gone; "1 = 0" on the file database. A server that started less than
// LockHolderGrace() ago calls nobody gone: its restart ended every program's sessions, and the
// programs that still run open theirs again within seconds (the status bar's tick).
QString LockHolderGoneCondition(const QString &alias);
// 60 s; tests set it to play a server that has just started (a long grace) or long ago (none).
std::chrono::seconds LockHolderGrace();
void SetLockHolderGrace(std::chrono::seconds grace);
// Whether the holder of the lock is gone.
bool IsLockHolderGone(const TLockRec &lock);
// An SQL condition on a locks row of alias: its user is recorded as deleted (s_users status
// "D"). Such a row stops nobody (CheckGranted passes over it) and the lock list removes it: the
// deleted user's program can do nothing more with the database (on a server his login lost
// its access with the deletion).
QString LockHolderDeletedCondition(const QString &alias);
bool IsLockHolderDeleted(const TLockRec &lock);

// True when anyone holds a lock of kind.
bool IsLockTypeUsed(TLockType kind);
// True when the database has the lock tables (locks and lock_types), asked of the catalog;
// throws the database error when the catalog cannot be read (a lost connection).
bool LockTablesExist();

// The words of the refusal from lock_types: the refused action (after "Нельзя") and the
// holding activity (after "пока"); '' when the kind has no row.
QString GetLockAttemptName(TLockType kind);
QString GetLockBlockName(TLockType kind);
// s_users.user_name of the user; '' when there is no such user or no table s_users.
QString GetLockUserName(qint32 userId);

} // namespace tarn
