/*
 * Answers the migration wizard's questions about its source and target, and creates or drops the
 * target database. Source checks combine the file database with /proc, because a recorded session
 * counts only while its process runs. Target checks use either the caller's connection or a
 * short-lived session of their own, which for server-wide questions goes to the database
 * "postgres". The oid returned by CreatePgDatabase is what DropCreatedPgDatabase needs later to
 * recognise the same database. The rights checks return a refusal as text, empty meaning there is
 * none.
 */
#include "wizard_checks.h"

#include "migration_run.h"
#include "owner_role.h"
#include "pg_session.h"
#include "schema_objects.h"

#include <foundation/db/statement.h>
#include <foundation/log/tarn_log.h>
#include <foundation/system/system_info.h>
#include <platform/core/exceptions.h>
#include <schema/schema.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <optional>

#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kProductName = u"ПО \"Тивер\""_s;

// An empty host means the local server, so messages get a word in its place and read "на сервере
// PostgreSQL (локальном)".
static QString serverCaption(const TPgConnectionParams &params)
{
    return params.host.isEmpty() ? u"(локальном)"_s : params.host;
}

int GetSchemaVersion(const QSqlDatabase &source)
{
    QSqlQuery query(source);
    if (!query.exec(u"select varvalue from control where varname = 'SCHEMA_VERSION' "
                    "and systemid = 'SYS'"_s))
        throw Exception(u"Исходная БД повреждена или не соответствует текущей версии %1"_s.arg(
            kProductName));
    if (!query.next())
        throw Exception(u"Не возможно определить версию схемы данных базы данных %1"_s.arg(
            kProductName));
    // The version is stored as text. Text that is not a whole number becomes 0, which
    // CheckSourceSchemaVersion then refuses like any other wrong version.
    return query.value(0).toString().trimmed().toInt();
}

void CheckSourceSchemaVersion(const QSqlDatabase &source)
{
    if (GetSchemaVersion(source) != kSchemaVersion)
        throw Exception(u"Схема данных базы данных должна быть равной "_s +
                        QString::number(kSchemaVersion));
}

bool IsRunningProgram(qint64 processId, const QString &program)
{
    // Process ids are reused, so a live process is not enough and its name is compared as well.
    // Zero is ruled out first, since that is what an unreadable number from a session row turns
    // into.
    if (processId <= 0 || !IsProcessRunning(processId))
        return false;
    QFile comm(u"/proc/%1/comm"_s.arg(processId));
    if (!comm.open(QIODevice::ReadOnly))
        return false;
    // The kernel ends the name with a newline, hence the trimming. Linux keeps at most 15 bytes of
    // a name in comm, so a longer program name would not match.
    return QString::fromUtf8(comm.readAll()).trimmed() == program;
}

// The executable of a process; an empty text when the process has none any more (it is
// ending: its memory, and with it the link, goes before its state says so), no value when the
// link may not be read (another user's process).
static std::optional<QString> ProcessExecutable(qint64 processId)
{
    const QByteArray link = QFile::encodeName(u"/proc/%1/exe"_s.arg(processId));
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    // readlink adds no terminating zero and returns the length, so the buffer is cut to that
    // length below. errno is examined straight after the call, before anything else can change it.
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (length < 0)
        return errno == EACCES || errno == EPERM ? std::nullopt : std::optional<QString>(QString());
    target.truncate(length);
    return QFile::decodeName(target);
}

qint64 RunningProgramInFolder(const QString &program, const QString &folder)
{
    // The exe link holds a resolved path, so the folder must be resolved too, or a folder reached
    // through a symbolic link would not match. A folder that does not exist gives an empty path,
    // which equals no executable's folder.
    const QString wanted = QFileInfo(folder).canonicalFilePath();
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 process = entry.toLongLong(&number);
        // Entries of /proc that are not numbers are not processes. The wizard skips itself, so it
        // cannot report its own process when it bears the searched name.
        if (!number || process == QCoreApplication::applicationPid() ||
            !IsRunningProgram(process, program))
            continue;
        const std::optional<QString> executable = ProcessExecutable(process);
        if (!executable)
            return process;
        // Only the folder is compared. Linux appends " (deleted)" to the link of an executable
        // replaced on disk, which changes the file name but not the folder, so such a process is
        // still found.
        if (!executable->isEmpty() && QFileInfo(*executable).absolutePath() == wanted)
            return process;
    }
    return 0;
}

// An open row proves little by itself, since a session that ended abnormally may never have
// written its logout time. Each candidate is therefore checked against the running processes, and
// the first live one is returned. A query that cannot be prepared or run also gives 0.
qint64 LiveWorkstationSession(const QSqlDatabase &source)
{
    QSqlQuery query(source);
    if (!query.prepare(u"select process_id from user_activity where mashine_name = :m "
                       "and logout_time is null and process_id is not null"_s))
        return 0;
    // Process ids mean something only on the computer that issued them, so rows of other computers
    // are left out.
    query.bindValue(u":m"_s, GetComputerNameStr());
    if (!query.exec())
        return 0;
    while (query.next()) {
        const qint64 process = query.value(0).toLongLong();
        if (IsRunningProgram(process, u"tarn"_s))
            return process;
    }
    return 0;
}

QString CheckRights(QSqlDatabase &target, const TPgConnectionParams &params)
{
    // A savepoint needs a transaction around it. Inside the caller's transaction only the
    // savepoint is undone and earlier work stays; otherwise a transaction is opened here and
    // rolled back at the end. If it cannot be opened, the driver's text is returned as the
    // refusal.
    const bool ownTransaction = !PgInTransaction(target);
    if (ownTransaction && !target.transaction())
        return target.lastError().text();
    QString refusal;
    {
        // The inner block ends the savepoint object's life before the surrounding transaction is
        // rolled back.
        TPgSavepoint savepoint(target);
        // Each right the run uses, tried in the order the run needs them; the first missing
        // one is named. Role names of their own, so checks of two wizards do not meet.
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QString owner = PgIdentifier(u"sorvel_check_owner_"_s + suffix);
        const QString member = PgIdentifier(u"sorvel_check_member_"_s + suffix);
        const QString schema = PgIdentifier(WorkstationSchema());
        const QString table = WorkstationName(u"sorvel_check_access"_s);
        const QString view = WorkstationName(u"sorvel_v_check_access"_s);
        const QString definitions = PgIdentifier(u"sorvel_check_definitions_"_s + suffix);
        // Later entries rely on objects made by earlier ones, so the order matters. The table can
        // be handed over only after the owner role exists, the login has joined it and the role
        // may create in the schema. The view goes before the table it selects from.
        const QList<QPair<QString, QStringList>> rights = {
            // The move makes its definitions in a schema of its own (definition_schema.h).
            {u"создание схем в базе данных (CREATE на базу данных)"_s,
             {u"create schema "_s + definitions, u"drop schema "_s + definitions}},
            {u"создание таблиц и представлений"_s,
             {u"create table %1 (test_id int)"_s.arg(table), u"select * from %1"_s.arg(table),
              u"create view %1 as select * from %2"_s.arg(view, table)}},
            {u"создание ролей (CREATEROLE)"_s,
             {u"create role %1 nologin"_s.arg(owner), u"create role %1 nologin"_s.arg(member)}},
            {u"передача таблиц роли-владельцу"_s,
             {u"grant %1 to current_user"_s.arg(owner),
              u"grant usage, create on schema %1 to %2"_s.arg(schema, owner),
              u"alter table %1 owner to %2"_s.arg(table, owner)}},
            {u"выдача роли-владельца другой роли"_s, {u"grant %1 to %2"_s.arg(owner, member)}},
            {u"удаление таблиц и представлений"_s,
             {u"drop view "_s + view, u"drop table "_s + table}},
        };
        QString right;
        try {
            QSqlQuery query(target);
            for (const auto &[name, statements] : rights) {
                // Set before the statements run, so the handler knows which right failed. A login
                // without CREATEROLE passes the first two entries, stops at the first "create
                // role" and is told about "создание ролей (CREATEROLE)".
                right = name;
                for (const QString &statement : statements)
                    RunStatement(query, statement);
            }
        } catch (const EDatabaseError &e) {
            WriteLog(u"Ошибка при проверке прав в базе данных: "_s + e.Message());
            refusal = u"Недостаточно прав для создания или удаления объектов в базе данных %1 на "
                      "сервере PostgreSQL %2. Обратитесь к администратору БД "_s.arg(
                          params.database, serverCaption(params));
            // The server's reason; its statement stays in the log.
            refusal += u"\r\nНет права: %1 (%2)"_s.arg(right, e.Message().section(u'\n', 0, 0));
        }
        // Always undone: the check leaves nothing behind.
        try {
            // After a failed statement PostgreSQL refuses further commands in the transaction
            // until it is rolled back to a savepoint, so this also makes a caller's transaction
            // usable again.
            savepoint.Rollback();
        } catch (const EDatabaseError &) {
        }
    }
    if (ownTransaction)
        target.rollback();
    return refusal;
}

bool TargetHasObjects(const QSqlDatabase &target)
{
    QSqlQuery query(target);
    // Counts ordinary and partitioned tables, views and materialized views. A schema holding only
    // sequences or indexes counts as empty.
    RunStatement(query,
                 u"select count(*) from pg_class c join pg_namespace n "
                 "on n.oid = c.relnamespace where n.nspname = :s "
                 "and c.relkind in ('r', 'v', 'm', 'p')"_s,
                 {{u"s"_s, WorkstationSchema()}});
    return query.next() && query.value(0).toInt() > 0;
}

namespace {

// A session of the wizard's own (ApplyWizardSession) on one database, closed and removed with
// the object.
class TPgOwnConnection final
{
public:
    // Throws EDatabaseError with the driver's message when the connection fails, Exception with
    // ServerVersionRefusal's words on a server the workstation cannot use.
    explicit TPgOwnConnection(const TPgConnectionParams &params,
                              const QString &applicationName = u"sorvel"_s)
        : m_name(u"sorvel-own-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // Both texts are declared outside the block because the QSqlDatabase handle inside it must
        // be gone before removeDatabase is called; Qt warns about a connection still in use
        // otherwise.
        QString failure;
        QString refusal;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
            ApplyWizardSession(db, params, applicationName);
            if (!db.open())
                failure = db.lastError().text();
            else
                refusal = ServerVersionRefusal(db);
            if (!refusal.isEmpty())
                db.close();
        }
        if (!failure.isEmpty() || !refusal.isEmpty()) {
            QSqlDatabase::removeDatabase(m_name);
            if (!refusal.isEmpty())
                throw Exception(refusal);
            EDatabaseError error(failure);
            // Marks the error as a connection failure, so a handler can tell it from a statement
            // the server refused.
            error.SetConnectionLost(true);
            throw error;
        }
    }
    ~TPgOwnConnection()
    {
        // The false argument keeps Qt from reopening a closed connection just to close it. The
        // temporary handle dies at the end of this statement, before the removal. Queries and
        // handles taken from db() must likewise be destroyed before this object, which declaring
        // them after it ensures.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The object owns the connection registered under its name; a copy would close and remove it
    // while the other still used it.
    Q_DISABLE_COPY_MOVE(TPgOwnConnection)

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// Keeps the server and login and changes only the database, since the one in params may not exist
// yet and cannot be dropped from a session inside itself.
TPgConnectionParams wcMaintenance(const TPgConnectionParams &params)
{
    TPgConnectionParams master = params;
    master.database = u"postgres"_s;
    return master;
}

} // namespace

bool PgDatabaseExists(const TPgConnectionParams &params)
{
    TPgOwnConnection master(wcMaintenance(params));
    // The name is bound as a value, so it is compared exactly, including case, and needs no
    // identifier quoting.
    return PgValue(master.db(), u"select count(*) from pg_database where datname = :n"_s,
                   {{u"n"_s, params.database}})
               .toInt() > 0;
}

QString CheckCreateRights(const TPgConnectionParams &params)
{
    TPgOwnConnection master(wcMaintenance(params));
    QSqlQuery query(master.db());
    RunStatement(query, u"select rolsuper, rolcreatedb, rolcreaterole, current_user from pg_roles "
                        "where rolname = current_user"_s);
    // A superuser passes without further questions, as the two attributes are not needed then.
    // Otherwise CREATEDB is examined first, so a login lacking both attributes is told only about
    // CREATEDB.
    if (!query.next() || query.value(0).toBool())
        return {};
    // Attributes are the login's own: a role it is a member of does not lend them.
    QString right;
    if (!query.value(1).toBool())
        right = u"создание баз данных (CREATEDB)"_s;
    else if (!query.value(2).toBool())
        right = u"создание ролей (CREATEROLE)"_s;
    else
        return {};
    return u"Недостаточно прав для создания базы данных %1 на сервере PostgreSQL %2. Обратитесь к "
           "администратору БД \r\nНет права: %3 у пользователя «%4»"_s.arg(
               params.database, serverCaption(params), right, query.value(3).toString());
}

QString LeftoverOwnerRefusal(const TPgConnectionParams &params, bool newNameIfTaken)
{
    TPgOwnConnection master(wcMaintenance(params));
    try {
        // The chosen role is not used; only whether the choice is refused matters. EDatabaseError
        // is caught ahead of the general Exception, so a server failure is passed on and not
        // returned as a refusal text.
        ChooseOwnerRole(master.db(), params.database, std::nullopt, newNameIfTaken);
    } catch (const EDatabaseError &) {
        throw;
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

// 42P04 when the other creation committed first, 23505 on the catalog's unique index when both
// were under way at once.
static bool wcCreatedMeanwhile(const EDatabaseError &e)
{
    // Code 23505 stands for a violation of any unique index, so the index name is looked for as
    // well. The server does not translate identifiers, so this works with messages in any
    // language.
    return e.NativeCode() == u"42P04" ||
           (e.NativeCode() == u"23505" && e.Message().contains(u"pg_database_datname_index"_s));
}

quint32 CreatePgDatabase(const TPgConnectionParams &params, const QString &tablespace)
{
    const QString name = PgIdentifier(params.database);
    // template0 lets the encoding differ from the server's default, which a copy of template1 may
    // not allow.
    QString statement = u"create database %1 encoding 'UTF8' template template0"_s.arg(name);
    // Without this clause PostgreSQL makes the connected role the owner, which is what happens for
    // an empty user name or operating system authentication.
    if (!params.user.isEmpty() && !params.osAuthentication)
        statement += u" owner "_s + PgIdentifier(params.user);
    if (!tablespace.trimmed().isEmpty())
        statement += u" tablespace "_s + PgIdentifier(tablespace.trimmed());
    TPgConnectionParams master = wcMaintenance(params);
    TPgOwnConnection connection(master);
    QSqlQuery query(connection.db());
    try {
        RunStatement(query, statement);
    } catch (const EDatabaseError &e) {
        if (!wcCreatedMeanwhile(e))
            throw;
        EDatabaseError created(
            u"База данных %1 на сервере PostgreSQL %2 создана кем-то другим одновременно с этим "
            "мастером (возможно, другим запуском мастера). Этот мастер ее не создавал и не будет "
            "удалять. Вернитесь на страницу «Данные», чтобы мастер проверил ее, или выберите "
            "другую базу данных.\r\nСообщение сервера: %3"_s.arg(
                params.database, serverCaption(params), e.Message().section(u'\n', 0, 0)),
            statement);
        // The replacement error keeps the server's code, so callers can still recognise the case
        // by it.
        created.SetNativeCode(e.NativeCode());
        throw created;
    }
    // Every login of the server may connect to a new database; on a shared server the others
    // would list its tables.
    try {
        RunStatement(query, u"revoke connect, temporary on database %1 from public"_s.arg(name));
    } catch (const EDatabaseError &) {
        // CREATE DATABASE cannot run in a transaction, so there is nothing to roll back and the
        // new database has to be dropped explicitly. A failure of that drop is swallowed, so that
        // the caller gets the original error from the revoke.
        try {
            RunStatement(query, u"drop database %1"_s.arg(name));
        } catch (const EDatabaseError &) {
        }
        throw;
    }
    return PgValue(connection.db(), u"select oid from pg_database where datname = :n"_s,
                   {{u"n"_s, params.database}})
        .toUInt();
}

namespace {

// Why the database the wizard created is not its own alone any more, seen from inside it;
// empty when it may go.
QString wcNotOursAlone(QSqlDatabase &inside, const QString &ownRun)
{
    // Foreign objects are looked for first and decide the matter even when the mark names this
    // run.
    const QStringList others = OtherObjects(inside);
    if (!others.isEmpty())
        return u"в ней есть объекты других программ: "_s + ShortList(others);
    // A mark only the control table's comment bears anyone who owns the table may have written.
    if (const std::optional<TDatabaseMark> mark = ReadDatabaseMark(inside);
        mark && !mark->fromControlComment) {
        // A mark from the owner role settles the question: another run's keeps the database, our
        // own lets it go without looking at its tables.
        if (mark->run != ownRun)
            return u"в нее перенесены данные другим запуском мастера"_s;
        return {};
    }
    // Without a mark of ours, whatever stands under the workstation's names was made by
    // someone else: an earlier form of the wizard, the workstation itself, another program.
    QStringList found;
    QSqlQuery query(inside);
    RunStatement(query,
                 u"select c.relkind::text, c.relname from pg_class c "
                 "join pg_namespace n on n.oid = c.relnamespace where n.nspname = :s "
                 "and c.relkind in ('r', 'p', 'v', 'm', 'S', 'f') order by c.relname"_s,
                 {{u"s"_s, WorkstationSchema()}});
    while (query.next()) {
        const QString name = query.value(1).toString();
        // Only names on the program's own object list are collected here, whatever kind of
        // relation bears them.
        if (std::any_of(ProgramSchemaObjects().cbegin(), ProgramSchemaObjects().cend(),
                        [&name](const TSchemaObject &object) { return object.name == name; }))
            found.append(name);
    }
    if (found.isEmpty())
        return {};
    return u"в ней есть таблицы ПО \"Тивер\", созданные не этим мастером: "_s + ShortList(found);
}

} // namespace

TCreatedDatabaseFate DropCreatedPgDatabase(const TPgConnectionParams &params, quint32 oid,
                                           const QString &ownRun, QString &reason)
{
    reason.clear();
    TPgConnectionParams master = wcMaintenance(params);
    TPgOwnConnection maintenance(master);
    const QSqlDatabase db = maintenance.db();
    // Looks the oid up by name each time it is called and gives 0 when no such database exists. It
    // is asked twice, because the name may pass to another database between the first look and the
    // refusal of new connections.
    const auto currentOid = [&] {
        return PgValue(db, u"select oid from pg_database where datname = :n"_s,
                       {{u"n"_s, params.database}})
            .toUInt();
    };
    const quint32 found = currentOid();
    if (found == 0)
        return TCreatedDatabaseFate::Gone;
    const QString anotherDatabase =
        u"это уже другая база данных с тем же именем: созданная мастером была удалена"_s;
    if (found != oid) {
        reason = anotherDatabase;
        return TCreatedDatabaseFate::Kept;
    }
    const QString name = PgIdentifier(params.database);
    // The look at its objects is taken from inside before anyone else may come in; from then on
    // nothing can change there but through a session that is already open.
    std::optional<TPgOwnConnection> inside;
    // Must be opened before connections are refused, or the wizard could be shut out of the
    // database it has to inspect. Its process id is taken so that it is not counted among the
    // foreign sessions.
    inside.emplace(params);
    const int insideProcess = PgValue(inside->db(), u"select pg_backend_pid()"_s).toInt();
    const auto allowConnections = [&](bool allow) {
        PgValue(db, u"alter database %1 allow_connections %2"_s.arg(name, allow ? u"true"_s
                                                                                : u"false"_s));
    };
    // Stands outside the try block: if this statement fails, connections were not refused and
    // there is nothing to restore.
    allowConnections(false);
    try {
        // Background workers (autovacuum) have no user; DROP DATABASE ends them itself.
        const int sessions = PgValue(db,
                                     u"select count(*) from pg_stat_activity where datname = :n "
                                     "and pid <> :p and usesysid is not null"_s,
                                     {{u"n"_s, params.database}, {u"p"_s, insideProcess}})
                                 .toInt();
        if (currentOid() != oid)
            reason = anotherDatabase;
        else if (sessions)
            reason = u"к ней подключены другие сеансы (%1)"_s.arg(sessions);
        else {
            // This handle is confined to its block, so it is gone before inside.reset() removes
            // the connection.
            QSqlDatabase insideDb = inside->db();
            reason = wcNotOursAlone(insideDb, ownRun);
        }
        if (!reason.isEmpty()) {
            inside.reset();
            allowConnections(true);
            return TCreatedDatabaseFate::Kept;
        }
        // DROP DATABASE fails while any session is connected, including the wizard's own.
        inside.reset();
        PgValue(db, u"drop database "_s + name);
    } catch (const EDatabaseError &) {
        // Tries to reopen the database after a failed check or drop. A second failure is ignored,
        // so the first error is the one reported.
        try {
            allowConnections(true);
        } catch (const EDatabaseError &) {
        }
        throw;
    }
    return TCreatedDatabaseFate::Dropped;
}

QStringList ProgramUsersWithAccess(const QSqlDatabase &db, const QString &ownerRole,
                                   const QStringList &codes)
{
    QStringList users;
    // Without an owner role there is no membership to test, so the server is not asked.
    if (ownerRole.isEmpty())
        return users;
    // The wizard's own login is no program user: it may change roles.
    static const QString sql = uR"(select count(*) from pg_roles r join pg_roles o on o.rolname = :o
        where r.rolname::text in (:c, lower(:c)) and r.rolcanlogin
          and r.rolname <> session_user and r.rolname <> current_user and not %1
          and exists (select 1 from pg_auth_members m where m.member = r.oid
                      and m.roleid = o.oid)
          and has_database_privilege(r.oid, current_database(), 'CONNECT'))"_s.arg(
        RoleHasServerRightsSql(u"r"_s));
    QSqlQuery query(db);
    for (const QString &code : codes) {
        const QString trimmed = code.trimmed();
        RunStatement(query, sql, {{u"o"_s, ownerRole}, {u"c"_s, trimmed}});
        // Codes are compared and returned trimmed, and repeats are dropped: "OP1" and " OP1 " give
        // one entry. The count may be 2 when roles "OP1" and "op1" both qualify, hence the test
        // for more than 0. The result holds the program's code, not the role name that matched.
        if (query.next() && query.value(0).toInt() > 0 && !users.contains(trimmed))
            users.append(trimmed);
    }
    return users;
}

bool InspectMovedDatabaseLocked(const TPgConnectionParams &params, const QStringList &userCodes,
                                const std::function<void(const TMovedDatabase &)> &decide,
                                TMoveLockHolder *holder)
{
    TPgOwnConnection connection(params, QString::fromLatin1(kSwitchSessionName));
    QSqlDatabase db = connection.db();
    // The lock belongs to this session, so it ends when the connection object is destroyed, on a
    // normal return as well as when decide throws. The holder is asked for only when the lock was
    // not obtained and the caller wants to know.
    if (!TryHoldDatabaseMoveLock(db)) {
        if (holder)
            *holder = MoveLockHolder(db);
        return false;
    }
    TMovedDatabase found;
    found.mark = ReadDatabaseMark(db);
    if (found.mark) {
        // Users are gathered only when the owner role may serve, so an empty list beside a refusal
        // does not mean that nobody has access.
        found.ownerRefusal = OwnerRoleRefusal(db, *found.mark, params.database);
        if (found.ownerRefusal.isEmpty())
            found.usersWithAccess = ProgramUsersWithAccess(db, found.mark->ownerRole, userCodes);
    }
    // Called also when no mark was found, with all fields empty, so decide has to handle that
    // case. It must act before it returns, because the lock is let go right after.
    decide(found);
    return true;
}

} // namespace tarn
