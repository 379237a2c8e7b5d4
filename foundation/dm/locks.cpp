#include "locks.h"

#include "data_module.h"
#include "sql_dialect.h"
#include "transaction.h"

#include <foundation/data/column_info.h>
#include <foundation/data/db_kind.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/system_info.h>
#include <platform/core/exceptions.h>

#include <foundation/db/db_connection.h>
#include <foundation/db/statement.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <array>
#include <atomic>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---- kinds and identity ------------------------------------------------------------------------

static const std::array<QString, 10> &lkTypeNames()
{
    static const std::array<QString, 10> names{
        u"DICT_EDIT"_s, u"DICT_UPDATE"_s, u"CONNECT"_s, u"TARN_UPDATE"_s, u"RECEIVE_SEND"_s,
        u"AUTO_IE"_s,   u"DOC_EDIT"_s,    u"ONLINE"_s,  u"PARAM"_s,       u"DOC_SEND"_s,
    };
    return names;
}

QString LockTypeName(TLockType kind)
{
    const auto index = std::size_t(kind);
    Q_ASSERT(index < lkTypeNames().size());
    return index < lkTypeNames().size() ? lkTypeNames()[index] : QString();
}

TLockType LockTypeByName(const QString &name)
{
    const auto &names = lkTypeNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return TLockType(i);
    }
    return TLockType::PARAM;
}

TLockIdentity CurrentLockIdentity()
{
    const TTARNParamStore *settings = SettingsStore();
    if (!settings)
        throw Exception(u"Настройки программы не загружены"_s);
    return {settings->GetInt(u"UserID"_s), settings->GetStr(u"ComputerName"_s)};
}

// ---- TLock -------------------------------------------------------------------------------------

TLock::TLock(TLockType kind, const QString &param)
    : TLock(kind, param, CurrentLockIdentity())
{}

TLock::TLock(TLockType kind, const QString &param, TLockIdentity identity)
    : m_lockId(CreateGUIDString())
    , m_kind(kind)
    , m_identity(std::move(identity))
    , m_param(param)
{
    Insert();
}

// For destructors: the log itself may fail (a folder that cannot be made), and nothing may
// leave a destructor.
static void lkLogQuietly(const QString &text) noexcept
{
    try {
        WriteLog(text);
    } catch (...) {
    }
}

// The rows whose delete failed on a lost connection, to be deleted once the server is back.
static QMutex &lkLeftBehindLock()
{
    static QMutex lock;
    return lock;
}

static QStringList &lkLeftBehind()
{
    static QStringList lockIds;
    return lockIds;
}

// Deletes the row of lockId on db unless a transaction still holds it (a session the server has
// not ended yet, behind a network gone silent): true when the row is gone, false when it waits.
static bool lkDeleteLeftBehind(const QSqlDatabase &db, const QString &lockId)
{
    // A query of its own: this may run in the middle of another statement's start.
    QSqlQuery query(db);
    if (DbKindOf(db) != TDBKind::PostgreSQL) {
        RunStatement(query, u"delete from locks where lock_id = :lock_id"_s,
                     {{u"lock_id"_s, lockId}});
        return true;
    }
    // Never waits for the row: the window's thread may be the one asking.
    RunStatement(query,
                 u"with gone as (delete from locks where lock_id in (select lock_id from locks "
                 "where lock_id = :lock_id for update skip locked) returning lock_id) "
                 "select (select count(*) from gone) as deleted, "
                 "(select count(*) from locks where lock_id = :lock_id) as standing"_s,
                 {{u"lock_id"_s, lockId}});
    return !query.next() || query.value(0).toInt() > 0 || query.value(1).toInt() == 0;
}

void ReleaseLocksLeftByLostConnections(const QString &connectionName)
{
    if (connectionName.isEmpty() || !QSqlDatabase::contains(connectionName))
        return;
    // Inside a transaction of the connection (a status bar's tick in a nested loop) the deletes
    // would be part of it, kept or undone with it: they wait for the next time.
    if (TDbConnection::ForConnection(connectionName)->InTransactionBlock())
        return;
    QStringList lockIds;
    {
        const QMutexLocker lock(&lkLeftBehindLock());
        lockIds = std::exchange(lkLeftBehind(), {});
    }
    if (lockIds.isEmpty())
        return;
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    QStringList failed;
    for (const QString &lockId : lockIds) {
        try {
            if (lkDeleteLeftBehind(db, lockId)) {
                lkLogQuietly(u"Снята блокировка, оставшаяся от потерянного соединения: "_s +
                             lockId);
                continue;
            }
            lkLogQuietly(u"Блокировка %1 еще удерживается транзакцией потерянного соединения"_s.arg(
                lockId));
        } catch (const Exception &e) {
            lkLogQuietly(u"Блокировка %1 не снята: %2"_s.arg(lockId, e.Message()));
        }
        failed << lockId;
    }
    if (!failed.isEmpty()) {
        const QMutexLocker lock(&lkLeftBehindLock());
        lkLeftBehind() << failed;
    }
}

TLock::~TLock()
{
    try {
        Delete();
    } catch (const EDatabaseError &e) {
        if (e.ConnectionLost()) {
            const QMutexLocker lock(&lkLeftBehindLock());
            lkLeftBehind() << m_lockId;
        }
        lkLogQuietly(
            u"Не удалось снять блокировку %1: %2"_s.arg(LockTypeName(m_kind), e.Message()));
    } catch (const Exception &e) {
        lkLogQuietly(
            u"Не удалось снять блокировку %1: %2"_s.arg(LockTypeName(m_kind), e.Message()));
    } catch (...) {
        lkLogQuietly(u"Не удалось снять блокировку %1"_s.arg(LockTypeName(m_kind)));
    }
}

// "tarn_<user id>_<16 hex digits of the computer name's MD5>": what every mark of the
// identity's runs begins with. The server's md5 of a text is that of its UTF-8 bytes, so
// lkIdentityMarkSql says the same in SQL.
static QString lkIdentityMark(const TLockIdentity &identity)
{
    const QByteArray digest =
        QCryptographicHash::hash(identity.ComputerName.toUtf8(), QCryptographicHash::Md5).toHex();
    return u"tarn_%1_%2"_s.arg(identity.UserId).arg(QString::fromLatin1(digest.left(16)));
}

static QString lkIdentityMarkSql(const QString &alias)
{
    return u"('tarn_' || %1.user_id || '_' || substr(md5(%1.pc_name), 1, 16))"_s.arg(alias);
}

void TLock::Insert()
{
    QVariantMap args{{u"lock_id"_s, m_lockId},
                     {u"lock_type"_s, LockTypeName(m_kind)},
                     {u"user_id"_s, m_identity.UserId},
                     {u"pc_name"_s, m_identity.ComputerName},
                     {u"param"_s, m_param.isEmpty() ? QVariant() : QVariant(m_param)}};
    // The row carries the mark of the run whose session inserts it, read on the server from the
    // session itself: a session not (yet) marked, or marked for another workstation, leaves the
    // row unmarked, and it is judged the older way.
    QString holderMark = u"null"_s;
    if (CurrentDBKind() == TDBKind::PostgreSQL) {
        holderMark = u"case when starts_with(current_setting('application_name'), :run_prefix) "
                     "then current_setting('application_name') end"_s;
        args.insert(u"run_prefix"_s, QString(lkIdentityMark(m_identity) + u'_'));
    }
    // The database's clock stamps the row, so the order of locks does not depend on the
    // clocks of the workstations.
    ExecSQLFmt(u"insert into locks (lock_id, lock_type, user_id, pc_name, create_date, param, "
               "holder_mark) values (:lock_id, :lock_type, :user_id, :pc_name, "_s +
                   GetCurrentDateForSQLStatement() + u", :param, "_s + holderMark + u')',
               args);
}

void TLock::Delete()
{
    ExecSQLFmt(u"delete from locks where lock_id = :lock_id"_s, {{u"lock_id"_s, m_lockId}});
    WriteLogFmt(u"Снята блокировка %1"_s, LockTypeName(m_kind));
}

// The kinds lock_rel lists as blocking kind.
static QStringList lkBlockingKinds(TLockType kind)
{
    QStringList kinds;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select block_lock from lock_rel where attempt_lock = :kind"_s,
                                 {{u"kind"_s, LockTypeName(kind)}});
    for (query.First(); !query.Eof(); query.Next())
        kinds.append(query.GetStr(u"block_lock"_s));
    return kinds;
}

// Opens the check of a lock on rows in the order they were inserted, with every row inserted
// before the own one in sight.
//
// The order is lock_no, not create_date: the stamp has whole seconds only, so rows of one
// second would come back in any order and two checks could each find their own row first; and
// on PostgreSQL the stamp is the start of the inserting statement, which may lie before an
// insert that began earlier but was held up. lock_no is handed out while the row is written.
//
// SQLite writes one transaction at a time, so a row numbered before the own one is committed
// before it. PostgreSQL hands out numbers to inserts that have not committed yet: a check could
// miss an older row in flight and grant, while that row's own check, later, finds itself the
// oldest and grants too. A share lock on the table waits for the inserts in flight and holds
// new ones back until the check has read. Inside a caller's transaction the own row is not
// visible to others anyway and the share lock would last to the caller's commit: no wait then.
static TQVTQuery &lkOpenInInsertOrder(TQuerySlot &slot, const QString &sql, const QVariantMap &args)
{
    if (CurrentDBKind() != TDBKind::PostgreSQL || GetTarnTransaction().Depth() > 0)
        return slot.Open(sql, args);
    TTransactionScope transaction;
    ExecSQL(u"lock table locks in share mode"_s);
    TQVTQuery &query = slot.Open(sql, args);
    transaction.Commit();
    return query;
}

bool TLock::CheckGranted()
{
    m_conflicts.clear();
    QVariantMap args{{u"lock_id"_s, m_lockId}};
    // Each blocking kind gets a placeholder of its own. A kind that nothing blocks leaves only
    // the own row to find (an empty "in ()" would be a syntax error), and is granted.
    QString blocking;
    const QStringList kinds = lkBlockingKinds(m_kind);
    if (!kinds.isEmpty()) {
        QStringList names;
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const QString name = u"block"_s + QString::number(i);
            names.append(u':' + name);
            args.insert(name, kinds.at(i));
        }
        // A send's claim is its run's alone: the workstation's other work nests with it no more
        // than another workstation's does.
        const QString sameWork = m_kind == TLockType::DOC_SEND
                                     ? u"1 = 0"_s
                                     : u"user_id = :user_id and pc_name = :pc_name "
                                       "and lock_type <> 'DOC_SEND'"_s;
        // A deleted user's rows stop nobody: his program can do nothing more with them.
        blocking = u"(lock_type in ("_s + names.join(u", "_s) + u") and not ("_s + sameWork +
                   u") and not "_s + LockHolderDeletedCondition(u"locks"_s) + u") or "_s;
        if (m_kind != TLockType::DOC_SEND) {
            args.insert(u"user_id"_s, m_identity.UserId);
            args.insert(u"pc_name"_s, m_identity.ComputerName);
        }
    }
    QString sameParam;
    if (!m_param.isEmpty()) {
        sameParam = u" and param = :param"_s;
        args.insert(u"param"_s, m_param);
    }
    TQuerySlot slot;
    TQVTQuery &query = lkOpenInInsertOrder(
        slot,
        u"select lock_id, lock_type, user_id, pc_name from locks where ("_s + blocking +
            u"lock_id = :lock_id)"_s + sameParam + u" order by lock_no"_s,
        args);
    query.First();
    if (!query.Eof() && query.GetStr(u"lock_id"_s) == m_lockId)
        return true;
    for (; !query.Eof(); query.Next()) {
        const QString lockId = query.GetStr(u"lock_id"_s);
        if (lockId == m_lockId)
            continue;
        m_conflicts.append({lockId, LockTypeByName(query.GetStr(u"lock_type"_s)),
                            query.GetInt(u"user_id"_s), query.GetStr(u"pc_name"_s)});
    }
    return false;
}

QString TLock::ConflictUsers() const
{
    QString text;
    for (const TLockRec &conflict : m_conflicts) {
        text += u"\r \""_s + GetLockUserName(conflict.UserId) + u"\" на компьютере \""_s +
                conflict.ComputerName + u'"';
    }
    return text;
}

// ---- AcquireLock -------------------------------------------------------------------------------

static QString lkRefusalText(const TLock &lock)
{
    const QList<TLockRec> &conflicts = lock.Conflicts();
    // The oldest conflict names the activity; without any (the own row vanished under a
    // ReleaseAllLocks of the same workstation) the refusal still reads as one.
    const QString blockName =
        conflicts.isEmpty() ? QString() : GetLockBlockName(conflicts.first().Kind);
    QString text = u"Нельзя %1 пока %2 у пользовател%3 %4"_s.arg(
        GetLockAttemptName(lock.Kind()), blockName, conflicts.size() >= 2 ? u"ей:"_s : u"я"_s,
        lock.ConflictUsers());
    // A holder that is gone will never release: the clerk learns who can.
    for (const TLockRec &conflict : conflicts) {
        if (IsLockHolderGone(conflict)) {
            text += u"\rПрограмма пользователя \"%1\" на компьютере \"%2\" больше не работает с "
                    "базой данных (ее сеанс завершен). Блокировку может снять администратор "
                    "командой \"Снятие блокировок\"."_s.arg(GetLockUserName(conflict.UserId),
                                                            conflict.ComputerName);
        }
    }
    return text;
}

QString LockRefusalText(const TLock &lock)
{
    return lkRefusalText(lock);
}

static bool lkAcquire(std::unique_ptr<TLock> &lock, std::unique_ptr<TLock> candidate)
{
    if (candidate->CheckGranted()) {
        WriteLogFmt(u"Установлена блокировка %1"_s, LockTypeName(candidate->Kind()));
        lock = std::move(candidate);
        return true;
    }
    const QString message = lkRefusalText(*candidate);
    candidate.reset();
    // Off the GUI thread nobody can be shown a box: the caller gets the refusal to report.
    if (!IsGuiThread())
        throw ELockException(message);
    LogInfoMsg(message);
    return false;
}

// Before a lock is taken: the rows a run of this program left behind when its connection was
// cut (its own claims among them) must not refuse it.
static void lkReleaseLeftBehindFirst()
{
    const TDU *du = DU();
    if (du && GetTarnTransaction().Depth() == 0)
        ReleaseLocksLeftByLostConnections(du->Connection());
}

bool AcquireLock(std::unique_ptr<TLock> &lock, TLockType kind, const QString &param)
{
    lock.reset();
    lkReleaseLeftBehindFirst();
    return lkAcquire(lock, std::make_unique<TLock>(kind, param));
}

bool AcquireLock(std::unique_ptr<TLock> &lock, TLockType kind, const QString &param,
                 const TLockIdentity &identity)
{
    lock.reset();
    lkReleaseLeftBehindFirst();
    return lkAcquire(lock, std::make_unique<TLock>(kind, param, identity));
}

// ---- TMultiLock --------------------------------------------------------------------------------

TMultiLock::~TMultiLock() = default;

bool TMultiLock::Lock(TLockType kind, const QString &param, bool enabled)
{
    if (!enabled)
        return true;
    if (!m_lock) {
        const bool granted = m_identity ? AcquireLock(m_lock, kind, param, *m_identity)
                                        : AcquireLock(m_lock, kind, param);
        if (!granted)
            return false;
        m_count = 1;
        return true;
    }
    if (m_lock->Kind() != kind || m_lock->Param() != param) {
        throw EArgumentError(u"Запрошена блокировка %1 \"%2\", а удерживается %3 \"%4\""_s.arg(
            LockTypeName(kind), param, LockTypeName(m_lock->Kind()), m_lock->Param()));
    }
    ++m_count;
    return true;
}

void TMultiLock::Unlock(bool enabled)
{
    if (!enabled)
        return;
    // Unlock runs on the way out of failed operations too; throwing here would hide the
    // failure that is on its way, so an unmatched call is only recorded.
    if (m_count <= 0) {
        WriteLogFmt(u"%1:%2: снятие блокировки без установки"_s, QString::fromUtf8(__FILE__),
                    __LINE__);
        return;
    }
    if (--m_count == 0)
        m_lock.reset();
}

void TMultiLock::SetIdentity(const TLockIdentity &identity)
{
    if (m_lock)
        throw EArgumentError(u"Смена владельца удерживаемой блокировки"_s);
    m_identity = identity;
}

// ---- lock table queries ------------------------------------------------------------------------

void ReleaseAllLocks()
{
    ReleaseAllLocks(CurrentLockIdentity());
}

void ReleaseAllLocks(const TLockIdentity &identity)
{
    ExecSQLFmt(u"delete from locks where user_id = :user_id and pc_name = :pc_name"_s,
               {{u"user_id"_s, identity.UserId}, {u"pc_name"_s, identity.ComputerName}});
}

QString ProgramRunId()
{
    // Drawn once: every session of this process carries it, none of another run's does.
    static const QString run =
        QString::number(QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFFFull, 16)
            .rightJustified(12, u'0');
    return run;
}

QString ServerSessionMark(const TLockIdentity &identity, const QString &runId)
{
    return lkIdentityMark(identity) + u'_' + runId;
}

void MarkServerSession(const QString &sourceConnection)
{
    if (CurrentDBKind() != TDBKind::PostgreSQL)
        return;
    const QString mark = ServerSessionMark(CurrentLockIdentity());
    GetSQLValueFmt(u"select set_config('application_name', :mark, false)"_s,
                   {{u"mark"_s, mark}});
    if (!QSqlDatabase::contains(sourceConnection))
        return;
    QSqlDatabase source = QSqlDatabase::database(sourceConnection, false);
    QStringList options;
    for (const QString &option : source.connectOptions().split(u';', Qt::SkipEmptyParts)) {
        if (!option.trimmed().startsWith(u"application_name"_s))
            options << option;
    }
    // The mark has letters, digits and "_" only: no quoting in the driver's option text.
    options << u"application_name="_s + mark;
    source.setConnectOptions(options.join(u';'));
}

static std::atomic<int> &lkHolderGraceSeconds()
{
    static std::atomic<int> seconds = 60;
    return seconds;
}

std::chrono::seconds LockHolderGrace()
{
    return std::chrono::seconds(lkHolderGraceSeconds().load());
}

void SetLockHolderGrace(std::chrono::seconds grace)
{
    lkHolderGraceSeconds().store(int(grace.count()));
}

QString LockHolderGoneCondition(const QString &alias)
{
    if (CurrentDBKind() != TDBKind::PostgreSQL)
        return u"1 = 0"_s;
    const QString identityMark = lkIdentityMarkSql(alias);
    // A marked row is its run's: gone when no session carries that run's mark, whatever else
    // stands in locks. An unmarked one has only its user and computer to go by: gone when their
    // session row stands and no session carries a mark of theirs (an older program's marks are
    // the identity's alone, this program's add the run).
    const QString gone =
        u"case when %1.holder_mark is not null then not exists (select 1 from pg_stat_activity "
        "activity where activity.datname = current_database() and activity.application_name = "
        "%1.holder_mark) "
        "else exists (select 1 from locks session_row where session_row.lock_type = 'CONNECT' "
        "and session_row.user_id = %1.user_id and session_row.pc_name = %1.pc_name) "
        "and not exists (select 1 from pg_stat_activity activity where activity.datname = "
        "current_database() and (activity.application_name = %2 or "
        "substr(activity.application_name, 1, length(%2) + 1) = %2 || '_')) end"_s.arg(
            alias, identityMark);
    // A restart ends every session at once; the programs that still run open theirs again
    // within seconds, and until the grace after the start has passed nobody is called gone.
    return u"(pg_postmaster_start_time() < current_timestamp - interval '%1 seconds' and (%2))"_s
        .arg(lkHolderGraceSeconds().load())
        .arg(gone);
}

QString LockHolderDeletedCondition(const QString &alias)
{
    return u"exists (select 1 from s_users deleted_user where deleted_user.user_id = %1.user_id "
           "and trim(deleted_user.user_status) = 'D')"_s.arg(alias);
}

bool IsLockHolderDeleted(const TLockRec &lock)
{
    return GetSQLValueFmt(u"select count(*) from locks l where l.lock_id = :lock_id and "_s +
                              LockHolderDeletedCondition(u"l"_s),
                          {{u"lock_id"_s, lock.LockId}})
               .toInt() > 0;
}

bool IsLockHolderGone(const TLockRec &lock)
{
    if (CurrentDBKind() != TDBKind::PostgreSQL)
        return false;
    return GetSQLValueFmt(u"select count(*) from locks l where l.lock_id = :lock_id and "_s +
                              LockHolderGoneCondition(u"l"_s),
                          {{u"lock_id"_s, lock.LockId}})
               .toInt() > 0;
}

bool IsLockTypeUsed(TLockType kind)
{
    return GetSQLValueFmt(u"select count(*) from locks where lock_type = :kind"_s,
                          {{u"kind"_s, LockTypeName(kind)}})
               .toInt() > 0;
}

bool LockTablesExist()
{
    // The catalog answers without a statement that could fail: a missing table spoils no open
    // PostgreSQL transaction, and a lost connection is thrown instead of taken for one.
    const TDU *du = DU();
    if (!du)
        throw Exception(u"Модуль данных потока не создан"_s);
    const QSqlDatabase db = QSqlDatabase::database(du->Connection(), false);
    return TableExists(db, u"locks"_s) && TableExists(db, u"lock_types"_s);
}

static QString lkTypeColumn(TLockType kind, const QString &column)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select * from lock_types where lock_type = :kind"_s,
                                 {{u"kind"_s, LockTypeName(kind)}});
    return query.IsEmpty() ? QString() : query.GetStr(column);
}

QString GetLockAttemptName(TLockType kind)
{
    return lkTypeColumn(kind, u"attempt_name"_s);
}

QString GetLockBlockName(TLockType kind)
{
    return lkTypeColumn(kind, u"block_name"_s);
}

QString GetLockUserName(qint32 userId)
{
    // The user table belongs to the login; a database without it (yet) names nobody.
    const TDU *du = DU();
    if (!TableExists(QSqlDatabase::database(du ? du->Connection() : QString(), false),
                     u"s_users"_s))
        return {};
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select user_name from s_users where user_id = :user_id"_s,
                                 {{u"user_id"_s, userId}});
    return query.IsEmpty() ? QString() : query.GetStr(u"user_name"_s);
}

} // namespace tarn
