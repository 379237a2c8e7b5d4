#include "migration_fixture.h"

#include <migration/migration_run.h>
#include <migration/migration_thread.h>
#include <migration/table_transfer.h>

#include <foundation/db/udl_file.h>
#include <foundation/settings/ini_file.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QFile>
#include <QDir>
#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

TEST(MigrationCanonical, DecimalsDatesAndTextsCompareInOneForm)
{
    struct Case
    {
        QString text, canonical;
    };
    const QList<Case> decimals = {{u"0012.500"_s, u"12.5"_s}, {u"-0.00"_s, u"0"_s},
                                  {u"1234567890123456.78"_s, u"1234567890123456.78"_s},
                                  {u"5"_s, u"5"_s},          {u".5"_s, u"0.5"_s},
                                  {u"1,50"_s, u"1.5"_s},     {u"abc"_s, QString()}};
    for (const Case &c : decimals)
        EXPECT_EQ(CanonicalDecimal(c.text), c.canonical) << c.text.toStdString();

    TTargetColumn date{u"d"_s, u"d"_s, TValueKind::Timestamp};
    EXPECT_EQ(CanonicalSourceValue(u"2024-02-29T13:45:59.250"_s, date), u"2024-02-29 13:45:59"_s);
    EXPECT_EQ(CanonicalSourceValue(u"2024-02-29"_s, date), u"2024-02-29 00:00:00"_s);
    TTargetColumn text{u"t"_s, u"t"_s, TValueKind::Text};
    EXPECT_EQ(CanonicalSourceValue(QVariant(QMetaType::fromType<QString>()), text), std::nullopt);
    EXPECT_EQ(CanonicalSourceValue(u""_s, text), TCanonical(QString()));
    TTargetColumn blob{u"b"_s, u"b"_s, TValueKind::Bytes};
    EXPECT_EQ(CanonicalSourceValue(QByteArray("\x00\xff", 2), blob), u"00ff"_s);
    EXPECT_EQ(CanonicalTargetValue(u"00ff"_s, blob), u"00ff"_s);
}

class MigrationRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::PgTestDatabase::SkipReason().isEmpty())
            GTEST_SKIP() << test::PgTestDatabase::SkipReason().toStdString();
        m_source = std::make_unique<test::TempSqliteDatabase>(test::TestCatalog::AsShipped);
        ASSERT_NO_FATAL_FAILURE(test::FillEveryTable(m_source->db()));
        m_userCode = u"u"_s + QUuid::createUuid().toString(QUuid::Id128).left(10);
        QSqlQuery insert(m_source->db());
        ASSERT_TRUE(insert.prepare(u"insert into s_users (user_code, user_name, user_status) "
                                   "values (?, 'Пользователь', 'A')"_s));
        insert.addBindValue(m_userCode.toUpper());
        ASSERT_TRUE(insert.exec());
        m_target = std::make_unique<test::EmptyPgDatabase>();
    }

    void TearDown() override
    {
        if (m_userCode.isEmpty())
            return;
        test::ExecOnPgServer(u"drop role if exists "_s + m_userCode);
        test::ExecOnPgServer(u"drop role if exists os_"_s + m_userCode.mid(1, 8));
    }

    TMigrationOptions options() const
    {
        TMigrationOptions o;
        o.sourceFile = m_source->fileName();
        o.target = m_target->params();
        o.users = {{m_userCode, m_password}};
        o.osUser = u"os_"_s + m_userCode.mid(1, 8);
        return o;
    }

    // Runs and keeps every line it logged.
    bool run(const TMigrationOptions &o, QString *error = nullptr)
    {
        TMigrationRun migration(o);
        QObject::connect(&migration, &TMigrationRun::LogLine,
                         [this](const QString &line) { m_log.append(line); });
        QObject::connect(&migration, &TMigrationRun::ReplaceLastLine,
                         [this](const QString &line) { m_log.append(line); });
        const bool ok = migration.Run();
        if (error)
            *error = migration.ErrorText();
        return ok;
    }

    QVariant targetValue(const QString &sql)
    {
        QSqlQuery query(m_target->db());
        if (!query.exec(sql) || !query.next())
            return u"<error: %1>"_s.arg(query.lastError().text());
        return query.value(0);
    }

    std::unique_ptr<test::TempSqliteDatabase> m_source;
    std::unique_ptr<test::EmptyPgDatabase> m_target;
    QString m_userCode;
    const QString m_password = u"Пароль-7 'x'"_s;
    QStringList m_log;
};

TEST_F(MigrationRunTest, EveryTableMovesAndIsVerified)
{
    // Every statement of the run goes to the server's log, which must not hold the password.
    ASSERT_EQ(test::ExecOnPgServer(u"alter database %1 set log_statement = 'all'"_s.arg(m_target->name())),
              QString());
    // A body kept on disk comes back; one whose file is missing is named and stays on disk.
    QTemporaryDir files;
    ASSERT_TRUE(QDir().mkpath(files.filePath(u"0009000"_s)));
    QFile body(GetDiskFileName(files.path(), 900005));
    ASSERT_TRUE(body.open(QIODevice::WriteOnly));
    body.write(QByteArray("тело файла\0\xff", 21));
    body.close();
    QSqlQuery onDisk(m_source->db());
    ASSERT_TRUE(onDisk.exec(u"update files_arh set move_hdd = 'Y', file_body = null "
                            "where file_id in (900005, 900100)"_s));
    TMigrationOptions o = options();
    o.returnFiles = true;
    o.filesFolder = files.path();
    o.osAuthentication = true;
    QString error;
    ASSERT_TRUE(run(o, &error)) << error.toStdString() << "\n"
                                << m_log.join(u'\n').toStdString();
    EXPECT_EQ(targetValue(u"select file_body from files_arh where file_id = 900005"_s).toByteArray(),
              QByteArray("тело файла\0\xff", 21));
    EXPECT_EQ(targetValue(u"select move_hdd from files_arh where file_id = 900005"_s), u"N"_s);
    EXPECT_EQ(targetValue(u"select move_hdd from files_arh where file_id = 900100"_s), u"Y"_s);
    EXPECT_TRUE(m_log.join(u'\n').contains(u"Не найден файл "_s + GetDiskFileName(files.path(), 900100)));
    // With the operating-system user's login, that user has a role of its own name that
    // holds the rights, a workstation user row and the administrators' group.
    EXPECT_EQ(targetValue(u"select count(*) from pg_roles r where r.rolname = '%1' and r.rolcanlogin "
                          "and pg_has_role(r.oid, current_database() || '_owner', 'member')"_s
                              .arg(o.osUser))
                  .toInt(),
              1);
    EXPECT_EQ(targetValue(u"select count(*) from s_users u join s_group_members g "
                          "on g.user_id = u.user_id and g.group_id = 1 where u.user_code = '%1'"_s
                              .arg(o.osUser))
                  .toInt(),
              1);
    const QString log = m_log.join(u'\n');
    EXPECT_TRUE(log.contains(u"Проверка перенесенных данных: Выполнено"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Проверка сохраненных запросов: Выполнено"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Создание индексов: Выполнено"_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(m_password));
    QFile serverLog(test::TestPgSetting(u"host"_s) + u"/server.log"_s);
    ASSERT_TRUE(serverLog.open(QIODevice::ReadOnly));
    const QString statements = QString::fromUtf8(serverLog.readAll());
    EXPECT_TRUE(statements.contains(u"create role \"%1\" login password 'SCRAM-SHA-256$"_s.arg(m_userCode)));
    EXPECT_FALSE(statements.contains(m_password));

    // The command-line tools agree on every table's rows.
    const QStringList tables = test::PgBaseTables(*m_target);
    ASSERT_GT(tables.size(), 100);
    const auto inFile = test::SqliteTableCounts(m_source->fileName(), tables);
    const auto onServer = test::PsqlTableCounts(*m_target, tables);
    ASSERT_EQ(inFile.size(), tables.size());
    // The operating-system user is added after the verification, a row of each.
    auto changed = onServer;
    for (const QString &table : {u"s_users"_s, u"s_group_members"_s})
        changed[table] = QString::number(changed.value(table).toInt() - 1);
    EXPECT_EQ(inFile, changed);
    EXPECT_GE(inFile.value(u"order04"_s).toInt(), 3);
    EXPECT_GE(inFile.value(u"o_status"_s).toInt(), 3);
    // Tables the copy list does not name are carried after it with their rows: the REPO
    // credit documents' among them.
    for (const QString &unlisted : {u"rc_credi_letter"_s, u"rc_credi_deal"_s, u"rc_status"_s})
        EXPECT_GE(onServer.value(unlisted).toInt(), 3) << unlisted.toStdString();

    // Texts, decimals, blobs and dates arrived exactly; null and '' stay apart.
    EXPECT_EQ(targetValue(u"select pay_sum::text from order170 where doc_id = 900001"_s),
              u"1234567890123456.41"_s);
    EXPECT_EQ(targetValue(u"select count(*) from order170 where base_on = ''"_s).toInt(), 1);
    EXPECT_EQ(targetValue(u"select count(*) from order170 where base_on is null"_s).toInt(), 1);
    EXPECT_EQ(targetValue(u"select to_char(doc_date, 'YYYY-MM-DD HH24:MI:SS') from documents "
                          "where doc_id = 900100"_s),
              u"2024-02-29 13:45:52"_s);
    EXPECT_EQ(targetValue(u"select count(*) from documents where doc_date is null "
                          "and doc_id = 900005"_s).toInt(), 1);
    EXPECT_EQ(targetValue(u"select base_on from order170 where doc_id = 900001"_s).toString(),
              (u"ЯИван 'О\"Брайен' ёЁ\tтаб\nстрока\\конец — ещё текст для ширины поля"_s));

    // New rows take new keys past the copied ones.
    EXPECT_EQ(targetValue(u"insert into documents (doc_type) values ('X') returning doc_id"_s).toInt(),
              900101);
    const int lastUser = targetValue(u"select max(user_id) from s_users"_s).toInt();
    EXPECT_GT(lastUser, 900100); // the workstation's user and the operating-system user
    EXPECT_EQ(targetValue(u"insert into s_users (user_code) values ('new') returning user_id"_s).toInt(),
              lastUser + 1);

    // The user's role logs in with the typed password, through its verifier.
    ASSERT_EQ(test::ExecOnPgServer(u"do $$ begin create role tarn_password_roles nologin; "
                                   "exception when duplicate_object then null; end $$"_s),
              QString());
    ASSERT_EQ(test::ExecOnPgServer(u"grant tarn_password_roles to "_s + m_userCode), QString());
    // The workstation switched to the server reaches it through its tarn.udl as the data module
    // does: the user code in lower case as the role, the password typed at login.
    test::TempProgramDir workstation;
    SwitchWorkstationToServer(workstation.path(), m_target->params());
    const TPgConnectionParams switched =
        PgConnectionParamsFromUDL(TUDLFile(workstation.filePath(u"tarn.udl"_s)));
    const int documents = test::QueryValue(m_source->db(), u"select count(*) from documents"_s).toInt();
    for (const auto &[password, opens] :
         QList<QPair<QString, bool>>{{m_password, true}, {u"wrong"_s, false}}) {
        const QString name = u"sorvel-login-"_s + QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            TPgConnectionParams login = switched;
            login.user = m_userCode.toUpper().toLower();
            login.password = password;
            ApplyPgConnectionParams(db, login);
            EXPECT_EQ(db.open(), opens) << db.lastError().text().toStdString();
            if (opens) {
                QSqlQuery query(db);
                EXPECT_TRUE(query.exec(u"select count(*) from documents"_s))
                    << query.lastError().text().toStdString();
                EXPECT_TRUE(query.next());
                EXPECT_EQ(query.value(0).toInt(), documents + 1); // and the one added above
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // A second run starts from a clean schema and an existing role keeps its password.
    m_log.clear();
    ASSERT_TRUE(run(options(), &error)) << error.toStdString();
    EXPECT_TRUE(m_log.join(u'\n').contains(u"роль уже существует"_s));
}

// Changes to the target after its copy that row counts alone do not see, each with what the
// verification says of it.
struct TargetFault
{
    const char *name;
    QString table;
    QString statement;
    QString expected;
};

QList<TargetFault> TargetFaults()
{
    return {
        {"a row deleted", u"s_users"_s, u"delete from s_users where user_id = 900005"_s,
         u"в таблице s_users на сервере нет строки user_id=900005"_s},
        {"a decimal changed in its last digit", u"order170"_s,
         u"update order170 set pay_sum = pay_sum + 0.01 where doc_id = 900001"_s,
         u"в таблице order170, строка doc_id=900001, поле pay_sum различается"_s},
        {"a date shifted by an hour", u"documents"_s,
         u"update documents set doc_date = doc_date + interval '1 hour' where doc_id = 900100"_s,
         u"в таблице documents, строка doc_id=900100, поле doc_date различается"_s},
        {"an extra row", u"documents"_s,
         u"insert into documents (doc_id, doc_type) values (950000, 'X')"_s,
         u"в таблице documents на сервере лишняя строка doc_id=950000"_s},
    };
}

TEST_F(MigrationRunTest, VerificationNamesADifferenceAndLeavesTheTargetAsBefore)
{
    const QList<TargetFault> faults = TargetFaults();
    for (const TargetFault &fault : faults) {
        SCOPED_TRACE(fault.name);
        TMigrationOptions o = options();
        QString applied;
        o.onMoment = [&](const QString &moment, QSqlDatabase &db) {
            if (moment != u"copied")
                return;
            QSqlQuery query(db);
            if (!query.exec(fault.statement))
                applied = query.lastError().text();
        };
        QString error;
        EXPECT_FALSE(run(o, &error));
        EXPECT_EQ(applied, QString());
        EXPECT_TRUE(error.contains(fault.expected)) << error.toStdString();
        EXPECT_EQ(m_target->objectCount(), 0);
        EXPECT_EQ(targetValue(u"select count(*) from pg_roles where rolname = '%1'"_s.arg(m_userCode))
                      .toInt(),
                  0);
    }
}

// The check apart from the code under test: every table exported by sqlite3 and by psql in key
// order, in one canonical text, gives the same digest on both sides; a value changed on the
// server after the move (the faults above, committed) changes its table's digest.
TEST_F(MigrationRunTest, DigestsOfACanonicalExportAgreeAndSeeAChange)
{
    // The operating-system user has its rows in the file already: the run adds none, and every
    // table stays as copied.
    ASSERT_EQ(test::ExecSql(m_source->db(), u"insert into s_users (user_code, user_status) "
                                            "values ('%1', 'A')"_s.arg(options().osUser)),
              QString());
    ASSERT_EQ(test::ExecSql(m_source->db(), u"insert into s_group_members (user_id, group_id) "
                                            "select user_id, 1 from s_users where user_code = '%1'"_s
                                                .arg(options().osUser)),
              QString());
    QString error;
    ASSERT_TRUE(run(options(), &error)) << error.toStdString();
    const QList<test::ExportTable> tables = test::PgExportTables(*m_target);
    ASSERT_GT(tables.size(), 100);
    const auto inFile = test::SqliteTableDigests(m_source->fileName(), tables);
    auto onServer = test::PsqlTableDigests(*m_target, tables);
    ASSERT_EQ(inFile.size(), tables.size());
    for (auto it = inFile.cbegin(); it != inFile.cend(); ++it) {
        EXPECT_EQ(it.value(), onServer.value(it.key())) << it.key().toStdString();
        // Rows in every table: the digests compare data, not empty exports.
        EXPECT_GE(it.value().section(u' ', 0, 0).toInt(), 3) << it.key().toStdString();
    }

    for (const TargetFault &fault : TargetFaults()) {
        SCOPED_TRACE(fault.name);
        QSqlQuery query(m_target->db());
        ASSERT_TRUE(query.exec(fault.statement)) << query.lastError().text().toStdString();
        QList<test::ExportTable> changed;
        for (const test::ExportTable &table : tables) {
            if (table.name == fault.table)
                changed.append(table);
        }
        const QString digest = test::PsqlTableDigests(*m_target, changed).value(fault.table);
        EXPECT_NE(digest, onServer.value(fault.table));
        EXPECT_NE(digest, inFile.value(fault.table));
        onServer[fault.table] = digest;
    }
}

TEST_F(MigrationRunTest, ATextLongerThanItsColumnStopsTheRun)
{
    // The file database does not enforce widths; the server does.
    QSqlQuery update(m_source->db());
    ASSERT_TRUE(update.exec(u"update documents set doc_type = 'ДЛИННЫЙ_ТИП' where doc_id = 900005"_s));
    QString error;
    EXPECT_FALSE(run(options(), &error));
    EXPECT_TRUE(error.contains(u"таблица documents, поле doc_type, ключ doc_id=900005"_s))
        << error.toStdString();
    EXPECT_EQ(m_target->objectCount(), 0);
}

// A table only the file has is named and left; a table of the schema the file lacks ends the run.
TEST_F(MigrationRunTest, TablesTheTwoSidesDoNotShare)
{
    ASSERT_EQ(test::ExecSql(m_source->db(), u"create table own_notes (id integer primary key, note text)"_s),
              QString());
    ASSERT_EQ(test::ExecSql(m_source->db(), u"drop table o_status"_s), QString());
    QString error;
    EXPECT_FALSE(run(options(), &error));
    EXPECT_TRUE(error.contains(u"нет таблицы o_status"_s)) << error.toStdString();
    EXPECT_TRUE(m_log.contains(u"Следующие таблицы не будут перенесены из базы данных: own_notes"_s))
        << m_log.join(u'\n').toStdString();
    EXPECT_EQ(m_target->objectCount(), 0);
}

// The window's way: the run on a thread of its own, its lines queued to the window's thread,
// its connections gone with it.
TEST_F(MigrationRunTest, RunsOnAWorkerThreadAndReportsByQueuedSignals)
{
    QSqlQuery update(m_source->db());
    ASSERT_TRUE(update.exec(u"update documents set doc_type = 'ДЛИННЫЙ_ТИП' where doc_id = 900001"_s));
    TMigrationThread thread(options());
    QObject window;
    QStringList lines;
    bool onWindowThread = true;
    QObject::connect(&thread, &TMigrationThread::LogLine, &window, [&](const QString &line) {
        onWindowThread = onWindowThread && QThread::currentThread() == window.thread();
        lines.append(line);
    });
    QSignalSpy finished(&thread, &QThread::finished);
    thread.start();
    ASSERT_TRUE(finished.wait(30000));
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_FALSE(thread.Succeeded());
    EXPECT_TRUE(thread.ErrorText().contains(u"ключ doc_id=900001"_s)) << thread.ErrorText().toStdString();
    EXPECT_TRUE(onWindowThread);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), u"Ход процесса переноса данных: "_s);
    EXPECT_EQ(lines.last(), u"Произошла ошибка - "_s + thread.ErrorText());
    for (const QString &name : QSqlDatabase::connectionNames())
        EXPECT_FALSE(name.startsWith(u"sorvel-source"_s) || name.startsWith(u"sorvel-target"_s))
            << name.toStdString();
}

TEST(MigrationSwitch, WorkstationFilesNameTheServerWithoutALogin)
{
    test::TempProgramDir dir;
    dir.writeFile(u"tarn.ini"_s, test::Win1251Lines({u"[Params]"_s, u"CurrentDB=ACCESS"_s,
                                                     u"DatabaseFile=/x/DataQvt.db"_s}));
    TPgConnectionParams params;
    params.host = u"db.example"_s;
    params.port = 5433;
    params.database = u"tarn"_s;
    params.user = u"admin"_s;
    params.password = u"secret-pw"_s;
    SwitchWorkstationToServer(dir.path(), params);
    TIniFile ini(dir.filePath(u"tarn.ini"_s));
    const auto section = ini.ReadSection(u"Params"_s);
    ASSERT_EQ(section.size(), 2);
    EXPECT_EQ(section.at(0).value, u"SQLSERVER"_s);
    const TPgConnectionParams read = PgConnectionParamsFromUDL(TUDLFile(dir.filePath(u"tarn.udl"_s)));
    EXPECT_EQ(read.host, u"db.example"_s);
    EXPECT_EQ(read.port, 5433);
    EXPECT_EQ(read.database, u"tarn"_s);
    EXPECT_FALSE(dir.readFile(u"tarn.udl"_s).contains(QByteArray("secret-pw")));
    EXPECT_FALSE(dir.readFile(u"tarn.udl"_s).contains(QByteArray("s\0e\0c\0r\0e\0t", 11)));
}

TEST(MigrationFiles, DiskFileNameOfABody)
{
    EXPECT_EQ(GetDiskFileName(u"/f/Files"_s, 1234567), u"/f/Files/0012345/1234567.ufd"_s);
    EXPECT_EQ(GetDiskFileName(u"/f/Files"_s, 57), u"/f/Files/0000000/57.ufd"_s);
}

} // namespace
} // namespace tarn
