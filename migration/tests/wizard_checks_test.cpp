/*
 * Runs the wizard's checks against real objects: a temporary SQLite source, live child processes
 * and a PostgreSQL server. The SQLite cases change the source and read the verdict; the process
 * cases run /bin/sleep under chosen names, so that a name, a folder or a process id decides. The
 * server cases skip when PgTestDatabase gives a reason, take their connection from the test
 * settings and put the process id into the names of the databases they create. There the oid from
 * CreatePgDatabase is kept and handed to DropCreatedPgDatabase, whose fate and reason are then
 * compared with what the server holds.
 */
#include "migration_fixture.h"

#include <migration/wizard_checks.h>

#include <foundation/system/system_info.h>
#include <platform/core/exceptions.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The cases share one source and nothing is undone between them, so their order matters: the
// version goes from 86 to 85, then its row is deleted, then the whole table is dropped. Put first,
// the drop would make the other two statements fail. The exact messages tell a wrong version, a
// missing one and a damaged database apart.
TEST(WizardChecks, SchemaVersionOfTheSource)
{
    test::TempSqliteDatabase source;
    EXPECT_EQ(GetSchemaVersion(source.db()), 86);
    EXPECT_NO_THROW(CheckSourceSchemaVersion(source.db()));
    struct Case
    {
        const char *name;
        QString statement;
        QString message;
    };
    const QList<Case> cases = {
        {"another version", u"update control set varvalue = '85' where varname = 'SCHEMA_VERSION'"_s,
         u"Схема данных базы данных должна быть равной 86"_s},
        {"no version row", u"delete from control where varname = 'SCHEMA_VERSION'"_s,
         u"Не возможно определить версию схемы данных базы данных ПО \"Тивер\""_s},
        {"no control table", u"drop table control"_s,
         u"Исходная БД повреждена или не соответствует текущей версии ПО \"Тивер\""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(test::ExecSql(source.db(), c.statement), QString());
        // A check that returns quietly must fail the case too; without the ADD_FAILURE after the
        // call, a missing refusal would pass, since the message is compared only in the catch.
        try {
            CheckSourceSchemaVersion(source.db());
            ADD_FAILURE() << "no refusal";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// A session of a running `tarn` on this computer keeps the wizard off the file; a session row
// whose process is gone or runs another program does not.
TEST(WizardChecks, ALiveWorkstationSessionIsFound)
{
    test::TempSqliteDatabase source;
    QTemporaryDir dir;
    const QString tarn = dir.filePath(u"tarn"_s);
    // Both processes execute the same /bin/sleep and differ in the name they are started under:
    // tarn through the link, sleep directly. What the check matches here is therefore that name,
    // not the file the link leads to.
    ASSERT_TRUE(QFile::link(u"/bin/sleep"_s, tarn));
    QProcess running;
    running.start(tarn, {u"30"_s});
    ASSERT_TRUE(running.waitForStarted());
    QProcess other;
    other.start(u"/bin/sleep"_s, {u"30"_s});
    ASSERT_TRUE(other.waitForStarted());

    // Writes one session row; a logout time closes it. The lambda returns nothing because
    // ASSERT_TRUE leaves its function with a plain return.
    const auto session = [&](qint64 process, const QString &machine, bool open) {
        QSqlQuery insert(source.db());
        insert.prepare(u"insert into user_activity (user_id, mashine_name, login_time, logout_time, "
                       "process_id) values (1, ?, '2026-01-01 10:00:00', ?, ?)"_s);
        insert.addBindValue(machine);
        // A QVariant built from a type alone is null and is bound as SQL NULL, which is how an
        // open session looks in the table.
        insert.addBindValue(open ? QVariant(QMetaType::fromType<QString>())
                                 : QVariant(u"2026-01-01 11:00:00"_s));
        insert.addBindValue(process);
        ASSERT_TRUE(insert.exec());
    };
    // Each of these three rows is wrong in one respect and right in the other two: the program,
    // the open session, the computer. The 0 after them thus shows that none of the three
    // conditions may be left out. Both processes are alive at this point, so a dead process cannot
    // be the reason.
    session(other.processId(), GetComputerNameStr(), true);        // another program
    session(running.processId(), GetComputerNameStr(), false);     // logged out
    session(running.processId(), u"elsewhere"_s, true);            // another computer
    EXPECT_EQ(LiveWorkstationSession(source.db()), 0);
    // The first row that meets all the conditions. The three before it stay in the table, so the
    // check has to pass over them to return this process id.
    session(running.processId(), GetComputerNameStr(), true);
    EXPECT_EQ(LiveWorkstationSession(source.db()), running.processId());
    running.kill();
    // Waiting reaps the child; a killed process that nobody has waited for can still be listed
    // under its id. The row stays open, so only the end of the process turns the answer back to 0.
    running.waitForFinished();
    EXPECT_EQ(LiveWorkstationSession(source.db()), 0);
    other.kill();
    other.waitForFinished();
}

// The switch waits for a `tarn` started from the workstation's folder; one started elsewhere or
// another program there does not count.
TEST(WizardChecks, ARunningProgramIsFoundInItsFolder)
{
    // The folders are declared before the processes and so are destroyed after them: no copy is
    // removed while its QProcess object still stands.
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const auto start = [](QProcess &process, const QString &file) {
        // A copy, not a link as in the test above: the folder decides here, and the executable of
        // a running copy lies in that folder, while a link would lead back to /bin/sleep.
        ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, file));
        process.start(file, {u"60"_s});
        ASSERT_TRUE(process.waitForStarted());
    };
    QProcess here;
    QProcess there;
    QProcess other;
    // An ASSERT inside the lambda leaves only the lambda; this wrapper makes the test stop as well
    // when a process did not start.
    ASSERT_NO_FATAL_FAILURE(start(there, elsewhere.filePath(u"tarn"_s)));
    // tarnx begins with the name looked for, so a comparison by prefix would find it and break the
    // expected 0.
    ASSERT_NO_FATAL_FAILURE(start(other, folder.filePath(u"tarnx"_s)));
    EXPECT_EQ(RunningProgramInFolder(u"tarn"_s, folder.path()), 0);
    ASSERT_NO_FATAL_FAILURE(start(here, folder.filePath(u"tarn"_s)));
    EXPECT_EQ(RunningProgramInFolder(u"tarn"_s, folder.path()), here.processId());
    // All three are waited for, so the last look cannot still meet a process that is on its way
    // out.
    for (QProcess *process : {&here, &there, &other}) {
        process->kill();
        process->waitForFinished();
    }
    EXPECT_EQ(RunningProgramInFolder(u"tarn"_s, folder.path()), 0);
}

// Follows one database from its creation to its drop. The steps build on each other: it must be
// empty when the rights are checked, and the table and the role made on the way must be gone, with
// the session closed, before the drop at the end can be expected to succeed.
TEST(WizardChecks, DatabaseCreatedCheckedAndDropped)
{
    if (!test::PgTestDatabase::SkipReason().isEmpty())
        GTEST_SKIP() << test::PgTestDatabase::SkipReason().toStdString();
    TPgConnectionParams params;
    params.host = test::TestPgSetting(u"host"_s);
    params.port = test::TestPgSetting(u"port"_s).toInt();
    params.user = test::TestPgSetting(u"user"_s);
    // A name that needs quoting.
    params.database = u"Sorvel Новая-"_s + QString::number(QCoreApplication::applicationPid());
    // The oid identifies this very database, while the name could later belong to another one; the
    // drop at the end needs it.
    const quint32 oid = CreatePgDatabase(params);
    // The loser of two creations of one name reads words before the server's text.
    try {
        CreatePgDatabase(params);
        ADD_FAILURE() << "created twice";
    } catch (const EDatabaseError &e) {
        // Only the beginning is compared, because the server's own text follows it.
        EXPECT_TRUE(e.Message().startsWith(
            u"База данных %1 на сервере PostgreSQL %2 создана кем-то другим одновременно с этим "
            "мастером (возможно, другим запуском мастера). Этот мастер ее не создавал и не будет "
            "удалять."_s.arg(params.database, params.host)))
            << e.Message().toStdString();
    }
    {
        // The block ends the life of the connection object and its query before removeDatabase,
        // which otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"sorvel-created"_s);
        ApplyPgConnectionParams(db, params);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(u"select pg_encoding_to_char(encoding) from pg_database "
                               "where datname = current_database()"_s));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), u"UTF8"_s);
        EXPECT_FALSE(TargetHasObjects(db));
        // The rights check leaves nothing behind, inside a caller's transaction or not.
        EXPECT_EQ(CheckRights(db, params), QString());
        EXPECT_FALSE(TargetHasObjects(db));
        // The commit would make permanent anything the check had left in the caller's transaction,
        // and the look after it would then find it.
        ASSERT_TRUE(db.transaction());
        EXPECT_EQ(CheckRights(db, params), QString());
        ASSERT_TRUE(db.commit());
        EXPECT_FALSE(TargetHasObjects(db));
        ASSERT_TRUE(query.exec(u"create table t (x int)"_s));
        EXPECT_TRUE(TargetHasObjects(db));
        // A login without rights on the schema is refused, naming the database.
        ASSERT_TRUE(query.exec(u"create role sorvel_no_rights_%1 login"_s.arg(
            QCoreApplication::applicationPid())));
        // Where every role may create in the schema public by default, the new role would have
        // that right through PUBLIC, and there would be nothing to refuse.
        ASSERT_TRUE(query.exec(u"revoke create on schema public from public"_s));
        // SET ROLE changes the role whose rights count, on the same connection, so the check can
        // be run as the new login without logging in as it.
        ASSERT_TRUE(query.exec(u"set role sorvel_no_rights_%1"_s.arg(QCoreApplication::applicationPid())));
        EXPECT_TRUE(CheckRights(db, params).startsWith(
            u"Недостаточно прав для создания или удаления объектов в базе данных "_s + params.database));
        // Back to the login that made the table: the role without rights neither owns t nor may
        // drop it.
        ASSERT_TRUE(query.exec(u"reset role"_s));
        // A leftover table of another program would make the drop below keep the database, as the
        // last test of the file shows; an open session would do the same.
        ASSERT_TRUE(query.exec(u"drop table t"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"sorvel-created"_s);
    // A role belongs to the server, not to a database, so it would outlive the drop below.
    EXPECT_EQ(test::ExecOnPgServer(u"drop role sorvel_no_rights_%1"_s.arg(QCoreApplication::applicationPid())),
              QString());
    QString reason;
    EXPECT_EQ(DropCreatedPgDatabase(params, oid, QString(), reason), TCreatedDatabaseFate::Dropped)
        << reason.toStdString();
    // Making the name anew through another path proves that the server has let go of it, beyond
    // what the returned fate says.
    EXPECT_EQ(test::ExecOnPgServer(u"create database \"%1\""_s.arg(params.database)), QString())
        << "the name is free again";
    test::ExecOnPgServer(u"drop database \"%1\""_s.arg(params.database));
}

// A database the wizard created is closed to other logins: its owner and a member of a role
// granted CONNECT get in, anyone else does not.
TEST(WizardChecks, ACreatedDatabaseIsClosedToOtherLogins)
{
    if (!test::PgTestDatabase::SkipReason().isEmpty())
        GTEST_SKIP() << test::PgTestDatabase::SkipReason().toStdString();
    // The creator may make databases and roles but is no superuser, for whom
    // has_database_privilege answers true whatever was granted.
    test::TestLogin creator(u"createdb createrole"_s);
    test::TestLogin stranger{QString()};
    TPgConnectionParams params;
    params.host = test::TestPgSetting(u"host"_s);
    params.port = test::TestPgSetting(u"port"_s).toInt();
    params.user = creator.name();
    params.database = u"sorvel_closed_"_s + QString::number(QCoreApplication::applicationPid());
    const quint32 oid = CreatePgDatabase(params);
    // Asks the server about the privilege instead of trying to log in, so passwords and the
    // server's access rules for hosts play no part in the answer.
    const auto connects = [&](const QString &role) {
        return test::PsqlValue(
            u"postgres"_s,
            u"select has_database_privilege('%1', '%2', 'CONNECT')"_s.arg(role, params.database));
    };
    EXPECT_EQ(connects(creator.name()), u"t"_s);
    // PostgreSQL lets PUBLIC connect to a new database by default, so this "f" shows that the
    // creation took that right away.
    EXPECT_EQ(connects(stranger.name()), u"f"_s);
    EXPECT_EQ(test::PsqlValue(u"postgres"_s, u"select pg_get_userbyid(datdba) from pg_database "
                                             "where datname = '%1'"_s.arg(params.database)),
              creator.name());
    QString reason;
    // The creator owns the database, and PostgreSQL refuses to drop a role that owns one, so the
    // database has to go first.
    EXPECT_EQ(DropCreatedPgDatabase(params, oid, QString(), reason), TCreatedDatabaseFate::Dropped);
}

// Rights to create asked before anything is made: the login's own attributes, the first one
// missing named.
TEST(WizardChecks, CreateRightsNameTheMissingRight)
{
    if (!test::PgTestDatabase::SkipReason().isEmpty())
        GTEST_SKIP() << test::PgTestDatabase::SkipReason().toStdString();
    struct Case
    {
        const char *name;
        QString attributes;
        QString missing; // empty: the rights suffice
    };
    // Role attributes such as CREATEDB are not inherited through membership in PostgreSQL, so the
    // last login has neither right although its group has both. With two rights missing, the
    // refusal names CREATEDB, the first one asked for.
    const QList<Case> cases = {
        {"superuser", u"superuser"_s, {}},
        {"administrator", u"createdb createrole"_s, {}},
        {"no CREATEDB", u"createrole"_s, u"создание баз данных (CREATEDB)"_s},
        {"no CREATEROLE", u"createdb"_s, u"создание ролей (CREATEROLE)"_s},
        {"neither, but a member of a role with both", u"in role %1"_s,
         u"создание баз данных (CREATEDB)"_s},
    };
    test::TestLogin administrator(u"createdb createrole"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the last case holds the marker: "in role %1" becomes "in role" and the
        // administrator's name. The other texts pass through replace unchanged.
        test::TestLogin login(QString(c.attributes).replace(u"%1"_s, administrator.name()));
        TPgConnectionParams params;
        params.host = test::TestPgSetting(u"host"_s);
        params.port = test::TestPgSetting(u"port"_s).toInt();
        params.user = login.name();
        // Nothing creates this database; the name is there to appear in the refusal.
        params.database = u"sorvel_never_made"_s;
        const QString refusal = CheckCreateRights(params);
        if (c.missing.isEmpty()) {
            EXPECT_EQ(refusal, QString());
            continue;
        }
        EXPECT_EQ(refusal,
                  u"Недостаточно прав для создания базы данных sorvel_never_made на сервере "
                  "PostgreSQL %1. Обратитесь к администратору БД \r\nНет права: %2 у "
                  "пользователя «%3»"_s.arg(params.host, c.missing, login.name()));
    }
}

// The wizard drops a database it created only while it holds nothing but the workstation's
// objects and no one else is connected; otherwise it stays, open to connections as before.
// The wizard drops the database it created only while it is that database, holds nothing
// another run or program made and no one else is connected: the workstation's objects count as
// its own only under a mark naming its run.
TEST(WizardChecks, ACreatedDatabaseIsDroppedOnlyWhileItIsOursAlone)
{
    if (!test::PgTestDatabase::SkipReason().isEmpty())
        GTEST_SKIP() << test::PgTestDatabase::SkipReason().toStdString();
    const QString ownRun = u"run-of-this-wizard"_s;
    // The move's mark is the record on the database's owner role, naming the database's oid; a
    // comment on the control table is what anyone who owns the table may write.
    const QString ownerRole =
        u"sorvel_drop_owner_"_s + QString::number(QCoreApplication::applicationPid());
    ASSERT_EQ(test::ExecOnPgServer(u"create role %1 nologin"_s.arg(ownerRole)), QString());
    // The guard removes the role on every way out of the test, also when an ASSERT returns early.
    const auto dropOwner =
        qScopeGuard([&] { test::ExecOnPgServer(u"drop role if exists "_s + ownerRole); });
    const auto marked = [&](const QString &run) {
        return QStringList{u"create table control (systemid varchar(20))"_s,
                           uR"(do $$ begin execute format('comment on role %I is %L', '%1',
                'tarn owner: {"database": {"oid": ' || (select oid from pg_database
                where datname = current_database()) || ', "name": "x"}, "schema": 86, '
                || '"run": "%2", "users": []}'); end $$)"_s.arg(ownerRole, run),
                           u"create table documents (doc_id int)"_s};
    };
    struct Case
    {
        const char *name;
        QStringList statements; // run in the created database
        bool stayConnected;     // a session of someone else stays open on it
        bool recreated;         // dropped and made again under the same name before the drop
        TCreatedDatabaseFate fate;
        QString reason;
    };
    // The second and third cases hold the same tables and name the same run; only the place of the
    // mark differs, and that turns Dropped into Kept. A kept database has one reason, compared in
    // full, down to the names of the objects found.
    const QList<Case> cases = {
        {"empty", {}, false, false, TCreatedDatabaseFate::Dropped, {}},
        {"the workstation's schema made by this wizard's run",
         marked(ownRun),
         false,
         false,
         TCreatedDatabaseFate::Dropped,
         {}},
        {"the workstation's schema with this wizard's run named on the control table alone",
         {u"create table control (systemid varchar(20))"_s,
          u"comment on table control is 'tarn: schema 86; run %1; owner %2'"_s.arg(ownRun,
                                                                                   ownerRole),
          u"create table documents (doc_id int)"_s},
         false,
         false,
         TCreatedDatabaseFate::Kept,
         u"в ней есть таблицы ПО \"Тивер\", созданные не этим мастером: control, documents"_s},
        {"the workstation's schema filled by another run",
         marked(u"run-of-another-wizard"_s) + QStringList{u"insert into documents values (1)"_s},
         false, false, TCreatedDatabaseFate::Kept,
         u"в нее перенесены данные другим запуском мастера"_s},
        {"the workstation's tables without a mark",
         {u"create table documents (doc_id int)"_s, u"create view q_persons as select 1 as x"_s},
         false,
         false,
         TCreatedDatabaseFate::Kept,
         u"в ней есть таблицы ПО \"Тивер\", созданные не этим мастером: documents, q_persons"_s},
        {"another program's table",
         {u"create table precious (x int)"_s},
         false,
         false,
         TCreatedDatabaseFate::Kept,
         u"в ней есть объекты других программ: таблица precious"_s},
        {"another program's schema",
         {u"create schema other"_s},
         false,
         false,
         TCreatedDatabaseFate::Kept,
         u"в ней есть объекты других программ: схема other"_s},
        {"another session",
         {},
         true,
         false,
         TCreatedDatabaseFate::Kept,
         u"к ней подключены другие сеансы (1)"_s},
        {"another database of the same name",
         {},
         false,
         true,
         TCreatedDatabaseFate::Kept,
         u"это уже другая база данных с тем же именем: созданная мастером была удалена"_s},
    };
    TPgConnectionParams params;
    params.host = test::TestPgSetting(u"host"_s);
    params.port = test::TestPgSetting(u"port"_s).toInt();
    params.user = test::TestPgSetting(u"user"_s);
    params.database = u"sorvel_drop_"_s + QString::number(QCoreApplication::applicationPid());
    // Declared outside the loop because the check after it needs the last case's value.
    quint32 oid = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        oid = CreatePgDatabase(params);
        ASSERT_NE(oid, 0u);
        // The database made again has the same name and is just as empty, so only its oid tells it
        // from the one the wizard created.
        if (c.recreated) {
            ASSERT_EQ(test::ExecOnPgServer(u"drop database %1"_s.arg(params.database)), QString());
            ASSERT_EQ(test::ExecOnPgServer(u"create database %1"_s.arg(params.database)),
                      QString());
        }
        const QString connection = u"sorvel-someone"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
            ApplyPgConnectionParams(db, params);
            ASSERT_TRUE(db.open());
            for (const QString &statement : c.statements)
                ASSERT_EQ(test::ExecSql(db, statement), QString());
            // Left open, this connection is the one session counted in the expected reason; in the
            // other cases it must be gone before the drop is tried.
            if (!c.stayConnected)
                db.close();
            QString reason;
            EXPECT_EQ(DropCreatedPgDatabase(params, oid, ownRun, reason), c.fate);
            EXPECT_EQ(reason, c.reason);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        const bool kept = c.fate == TCreatedDatabaseFate::Kept;
        EXPECT_EQ(PgDatabaseExists(params), kept);
        if (!kept)
            continue;
        // A refusal must not leave the database closed to new connections.
        EXPECT_EQ(test::PsqlValue(u"postgres"_s, u"select datallowconn from pg_database "
                                                 "where datname = '%1'"_s.arg(params.database)),
                  u"t"_s);
        // Frees the name for the next case; it works only because the connection above was closed
        // first.
        EXPECT_EQ(test::ExecOnPgServer(u"drop database %1"_s.arg(params.database)), QString());
    }
    QString reason;
    // The last case was kept and then dropped by the test itself, so nothing stands under the name
    // any more: that is Gone, not Dropped, since this call removed nothing.
    EXPECT_EQ(DropCreatedPgDatabase(params, oid, ownRun, reason), TCreatedDatabaseFate::Gone);
}

} // namespace
} // namespace tarn
