#include "migration_fixture.h"

#include <migration/migration_run.h>
#include <migration/migration_thread.h>
#include <migration/table_transfer.h>
#include <migration/pg_session.h>
#include <migration/wizard_checks.h>

#include <foundation/connection/dm.h>
#include <foundation/connection/login.h>
#include <foundation/core/program_dir.h>
#include <foundation/db/udl_file.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>
#include <foundation/settings/ini_file.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <schema/schema.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QFile>
#include <QDir>
#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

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

// A text the copy cannot read is named so that its row can be found: its bytes as a literal
// both databases take, and its letters with each unreadable byte written out.
TEST(MigrationCanonical, AnUnreadableTextIsShownAsItsBytesAndLetters)
{
    struct Case
    {
        QByteArray bytes;
        QString caption;
    };
    const QList<Case> cases = {
        // "База" in Windows-1251 with 0x98, which that code page has no character for.
        {QByteArray::fromHex("C1E098E7E0"), u"x'C1E098E7E0' («Ба\\x98за»)"_s},
        // UTF-8 with a zero byte: the letters around it as UTF-8.
        {QByteArray::fromHex("D091D0B000D0B7"), u"x'D091D0B000D0B7' («Ба\\x00з»)"_s},
        {QByteArray::fromHex("98"), u"x'98' («\\x98»)"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UnreadableTextCaption(c.bytes), c.caption) << c.bytes.toHex().toStdString();
}

// A table of the test's own on both sides, copied and checked as the run copies and checks.
class MigrationVerifyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::PgTestDatabase::SkipReason().isEmpty())
            GTEST_SKIP() << test::PgTestDatabase::SkipReason().toStdString();
        m_source = std::make_unique<test::TempSqliteDatabase>();
        m_target = std::make_unique<test::EmptyPgDatabase>();
    }

    // Makes name on both sides; rows are inserted on the file's side only (its own statements,
    // so bytes in Windows-1251 are written as they are).
    void makeTable(const QString &name, const QString &columns, const QStringList &rows)
    {
        ASSERT_EQ(test::CreateScratchTable(m_source->db(), name, columns), QString());
        ASSERT_EQ(test::CreateScratchTable(m_target->db(), name, columns), QString());
        for (const QString &row : rows)
            ASSERT_EQ(test::ExecSql(m_source->db(), u"insert into %1 values (%2)"_s.arg(name, row)),
                      QString())
                << row.toStdString();
    }

    // The table as the run sees it, every column carried.
    TTargetTable table(const QString &name)
    {
        for (TTargetTable t : ReadTargetTables(m_target->db())) {
            if (t.name != name)
                continue;
            t.sourceName = name;
            for (TTargetColumn &column : t.columns)
                column.sourceName = column.name;
            return t;
        }
        ADD_FAILURE() << "no table " << name.toStdString();
        return {};
    }

    // The check's error after change on the server, in a transaction rolled back afterwards (the
    // check's cursor lives in one, as in the run); empty when it passed.
    QString checkAfter(const TTargetTable &t, const QString &change)
    {
        QSqlDatabase db = m_target->db();
        EXPECT_TRUE(db.transaction());
        if (!change.isEmpty()) {
            EXPECT_EQ(test::ExecSql(db, change), QString()) << change.toStdString();
        }
        QString error;
        try {
            VerifyTableRows(m_source->db(), db, t);
        } catch (const Exception &e) {
            error = e.Message();
        }
        EXPECT_TRUE(db.rollback());
        return error;
    }

    std::unique_ptr<test::TempSqliteDatabase> m_source;
    std::unique_ptr<test::EmptyPgDatabase> m_target;
};

// The file's rows and the server's are read in one order of the values compared: texts decoded
// first. Windows-1251 orders "№", "ё", "Ё", dashes and quotes otherwise than Unicode, and its
// bytes otherwise than UTF-8's; a date may be written two ways in the file. Equal tables pass,
// with a key and without one; a value changed, a row lost or added on the way is found.
TEST_F(MigrationVerifyTest, BothSidesAreOrderedByTheDecodedValues)
{
    // Texts as cast(x'..' as text) are Windows-1251 bytes: "№ 5", "ёлка", "Ёж", "a–b", "«ключ»",
    // "я", "Я", "№ 6 ёж".
    ASSERT_NO_FATAL_FAILURE(makeTable(
        u"vf_keyed"_s,
        u"code varchar(40) primary key, note varchar(60), "
        "amount decimal_text(10, 2) collate decimal"_s,
        {u"cast(x'B92035' as text), cast(x'B8EBEAE0' as text), 1.5"_s,
         u"'№ 4', 'ёлка', 2"_s,
         u"cast(x'B8EBEAE0' as text), 'ель', 3.25"_s,
         u"'ель', cast(x'A8E6' as text), null"_s,
         u"cast(x'A8E6' as text), null, 0"_s,
         u"'Жук', '', -1"_s,
         u"cast(x'619662' as text), 'a–b', 5"_s,
         u"'a—b', cast(x'619662' as text), 6"_s,
         u"cast(x'ABEAEBFEF7BB' as text), '\"ключ\"', 7"_s,
         u"'\"ключ\"', cast(x'ABEAEBFEF7BB' as text), 8"_s,
         u"'''ключ''', 'одинарные', 9"_s,
         u"cast(x'FF' as text), 'я', 10"_s,
         u"'Я', cast(x'DF' as text), 11"_s,
         u"'abc', 'ABC', 12"_s,
         u"'ABC', 'abc', 13"_s,
         // UTF-8 kept as a blob in a text column.
         u"cast(x'D0B1' as blob), 'б', 14"_s,
         u"cast(x'B9203620B8E6' as text), '№ 6 ёж', 15"_s}));
    // No key: the rows are ordered by every column; two rows equal once decoded, one of them
    // twice, and a date written as a day and as its midnight.
    ASSERT_NO_FATAL_FAILURE(makeTable(
        u"vf_loose"_s,
        u"name varchar(40), made datetime, amount decimal_text(10, 2) collate decimal, "
        "flag integer"_s,
        {u"cast(x'B8E6' as text), '2024-01-02', 1.5, 1"_s,
         u"'ёж', '2024-01-02 00:00:00', 1.5, 1"_s,
         u"'ёж', '2024-01-02 00:00:00', 1.5, 1"_s,
         u"'x', '2024-01-02', 2, 0"_s,
         u"'x', '2024-01-02 00:00:00', 1, 0"_s,
         u"'x', '2024-01-02T10:00:00', 1, 0"_s,
         u"cast(x'A8E6' as text), null, null, null"_s,
         u"null, '2023-12-31 23:59:59', 0, 1"_s,
         u"cast(x'B92037' as text), '2024-02-29 13:45:59', 3, 2"_s,
         u"'№ 8', '2024-02-29 13:45:59', 3, 2"_s}));

    const TTargetTable keyed = table(u"vf_keyed"_s);
    const TTargetTable loose = table(u"vf_loose"_s);
    ASSERT_EQ(keyed.keyColumns.size(), 1);
    ASSERT_TRUE(loose.keyColumns.isEmpty());
    const auto noNote = [](const QString &) {};
    EXPECT_EQ(CopyTableRows(m_source->db(), m_target->db(), keyed, noNote), 17);
    EXPECT_EQ(CopyTableRows(m_source->db(), m_target->db(), loose, noNote), 10);
    EXPECT_EQ(test::QueryValue(m_target->db(), u"select string_agg(note, '|' order by amount) "
                                               "from vf_keyed where amount between 7 and 8"_s)
                  .toString(),
              u"\"ключ\"|«ключ»"_s);

    struct Case
    {
        const char *name;
        const TTargetTable &table;
        QString change; // on the server after the copy
        QString error;  // the start of the check's error; empty: it passes
    };
    const QList<Case> cases = {
        {"equal, with a key", keyed, {}, {}},
        {"equal, without a key", loose, {}, {}},
        {"a value of a Windows-1251 key's row", keyed,
         u"update vf_keyed set note = 'ёлкa' where code = '№ 5'"_s,
         u"Проверка: в таблице vf_keyed, строка code=№ 5, поле note различается: \"ёлка\" в "
         "файле, \"ёлкa\" на сервере"_s},
        {"a Windows-1251 key's row lost", keyed, u"delete from vf_keyed where code = 'Ёж'"_s,
         u"Проверка: в таблице vf_keyed на сервере нет строки code=Ёж"_s},
        {"a row added", keyed, u"insert into vf_keyed (code) values ('ёлка!')"_s,
         u"Проверка: в таблице vf_keyed на сервере лишняя строка code=ёлка!"_s},
        {"a key changed", keyed, u"update vf_keyed set code = 'a-b' where code = 'a–b'"_s,
         u"Проверка: в таблице vf_keyed на сервере лишняя строка code=a-b"_s},
        {"a value of a row without a key", loose,
         u"update vf_loose set amount = 1.6 "
         "where ctid = (select min(ctid) from vf_loose where name = 'ёж')"_s,
         u"Проверка: в таблице vf_loose на сервере "_s},
        {"one of two equal rows lost", loose,
         u"delete from vf_loose "
         "where ctid = (select max(ctid) from vf_loose where name = 'ёж')"_s,
         u"Проверка: в таблице vf_loose на сервере нет строки "_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = checkAfter(c.table, c.change);
        if (c.error.isEmpty()) {
            EXPECT_EQ(error, QString());
        } else {
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        }
    }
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
    ASSERT_EQ(test::RequirePasswordOf(m_userCode), QString());
    // The workstation switched to the server starts on it as tarn does: its own data module
    // reads the switched settings and connection file (under the program's name), the user logs
    // in with the code as typed and the password given in the wizard, and the documents list.
    test::TempProgramDir workstation;
    SwitchWorkstationToServer(workstation.path(), m_target->params());
    for (const auto &[from, to] : {std::pair{u"tarn.ini"_s, ProgramFileWithExt(u".ini"_s)},
                                   std::pair{u"tarn.udl"_s, GetUDLFileName()}})
        ASSERT_TRUE(QFile::copy(workstation.filePath(from), to)) << to.toStdString();
    QStringList documents;
    {
        QSqlQuery query(m_source->db());
        ASSERT_TRUE(query.exec(u"select doc_id from documents order by doc_id"_s));
        while (query.next())
            documents.append(query.value(0).toString());
    }
    documents.append(u"900101"_s); // the one added above
    for (const auto &[password, opens] :
         QList<QPair<QString, bool>>{{m_password, true}, {u"wrong"_s, false}}) {
        test::ScopedScriptedMessages messages;
        CreateSettingsStore();
        InitThreadDU();
        const TLoginPrompt previous =
            SetLoginPrompt([&, password = password](const QString &, const QString &, bool) {
                return std::optional<TLoginAnswer>(
                    TLoginAnswer{m_userCode.toUpper(), password, false});
            });
        const auto restore = qScopeGuard([&] {
            SetLoginPrompt(previous);
            FreeThreadDU();
            FreeSettingsStore();
            SetCurrentDBKind(TDBKind::SQLite);
        });
        TDm dm;
        ASSERT_EQ(dm.DataModuleCreate(), opens) << messages->Shown().join(u" / "_s).toStdString();
        if (!opens) {
            EXPECT_EQ(messages->Shown().size(), 1);
            continue;
        }
        EXPECT_EQ(CurrentDBKind(), TDBKind::PostgreSQL);
        EXPECT_EQ(dm.ConnectionString(), u"FILE NAME="_s + GetUDLFileName());
        QSqlQuery query(QSqlDatabase::database(TDm::PriorConnectionName()));
        ASSERT_TRUE(query.exec(u"select doc_id from documents order by doc_id"_s))
            << query.lastError().text().toStdString();
        QStringList listed;
        while (query.next())
            listed.append(query.value(0).toString());
        EXPECT_EQ(listed, documents);
    }

    // A second run starts from a clean schema; the database's own user, ticked or not, keeps
    // his access and his password, and nobody is said to be without access.
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        m_log.clear();
        TMigrationOptions again = options();
        again.users.first().grantExistingRole = ticked;
        ASSERT_TRUE(run(again, &error)) << error.toStdString();
        EXPECT_TRUE(m_log.contains(
            u"Пользователь %1 уже является пользователем базы данных %2: "
            "доступ сохранен, пароль не изменен"_s.arg(m_userCode, m_target->name())))
            << m_log.join(u'\n').toStdString();
        EXPECT_TRUE(m_log.contains(u"Процес переноса данных завершен успешно"_s))
            << m_log.join(u'\n').toStdString();
        EXPECT_TRUE(m_log.filter(u"не получил"_s).isEmpty()) << m_log.join(u'\n').toStdString();
    }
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
        {"a row deleted", u"s_users"_s, u"delete from public.s_users where user_id = 900005"_s,
         u"в таблице s_users на сервере нет строки user_id=900005"_s},
        {"a decimal changed in its last digit", u"order170"_s,
         u"update public.order170 set pay_sum = pay_sum + 0.01 where doc_id = 900001"_s,
         u"в таблице order170, строка doc_id=900001, поле pay_sum различается"_s},
        {"a date shifted by an hour", u"documents"_s,
         u"update public.documents set doc_date = doc_date + interval '1 hour' where doc_id = 900100"_s,
         u"в таблице documents, строка doc_id=900100, поле doc_date различается"_s},
        {"an extra row", u"documents"_s,
         u"insert into public.documents (doc_id, doc_type) values (950000, 'X')"_s,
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
    // The file database does not enforce widths; the server does (doc_num is varchar(25)). The
    // count of characters agrees with its number.
    const QList<QPair<int, QString>> lengths = {
        {41, u"41 символ"_s}, {42, u"42 символа"_s}, {45, u"45 символов"_s}};
    for (const auto &[length, count] : lengths) {
        SCOPED_TRACE(length);
        ASSERT_EQ(
            test::ExecSql(m_source->db(), u"update documents set doc_num = '%1' "
                                          "where doc_id = 900005"_s.arg(QString(length, u'Ж'))),
            QString());
        QString error;
        EXPECT_FALSE(run(options(), &error));
        EXPECT_TRUE(error.endsWith(u"таблица documents, поле doc_num, ключ doc_id=900005 (%1 при "
                                   "ширине поля 25)"_s.arg(count)))
            << error.toStdString();
        EXPECT_EQ(m_target->objectCount(), 0);
    }
}

// Texts that are not UTF-8 (outside tools and old files write the workstation's old code page)
// arrive as their characters, each named in the log; the verification reads the file's bytes the
// same way, so a character replaced on the way is a difference.
TEST_F(MigrationRunTest, Windows1251TextsArriveAsTheirCharacters)
{
    // "Номер №5" and "Цена «ёлки»" as Windows-1251 writes them.
    const QString numberIn1251 =
        u"update documents set doc_num = cast(x'CDEEECE5F020B935' as text) "
        "where doc_id = 900001"_s;
    const QString descriptionIn1251 =
        u"update orders set description = "
        "cast(x'D6E5EDE020ABB8EBEAE8BB' as text) where doc_id = 900005"_s;
    ASSERT_EQ(test::ExecSql(m_source->db(), numberIn1251), QString());
    ASSERT_EQ(test::ExecSql(m_source->db(), descriptionIn1251), QString());
    // Keys too: "№ 5 ёлка" and "База" in Windows-1251 beside a UTF-8 one.
    ASSERT_EQ(test::ExecSql(m_source->db(),
                            u"insert into bases (base) values (cast(x'B9203520B8EBEAE0' as text)), "
                            "(cast(x'C1E0E7E0' as text)), ('база №2')"_s),
              QString());
    QString error;
    ASSERT_TRUE(run(options(), &error)) << error.toStdString();
    EXPECT_EQ(targetValue(u"select string_agg(base, '|' order by base collate \"C\") from bases "
                          "where base in ('№ 5 ёлка', 'База', 'база №2')"_s)
                  .toString(),
              u"База|база №2|№ 5 ёлка"_s);
    EXPECT_EQ(targetValue(u"select doc_num from documents where doc_id = 900001"_s).toString(),
              u"Номер №5"_s);
    EXPECT_EQ(targetValue(u"select description from orders where doc_id = 900005"_s).toString(),
              u"Цена «ёлки»"_s);
    for (const QString &where : {u"таблица documents, поле doc_num, ключ doc_id=900001"_s,
                                 u"таблица orders, поле description, ключ doc_id=900005"_s,
                                 u"таблица bases, поле base, ключ base=№ 5 ёлка"_s,
                                 u"таблица bases, поле base, ключ base=База"_s})
        EXPECT_TRUE(
            m_log.contains(u"Текст не в кодировке UTF-8 прочитан как Windows-1251: "_s + where))
            << m_log.join(u'\n').toStdString();
    EXPECT_EQ(m_log.filter(u"прочитан как Windows-1251"_s).size(), 4);

    struct Case
    {
        const char *name;
        QString sourceChange;
        QString targetChange; // after the copy
        QString error;
        QString undo; // of the source change
    };
    const QList<Case> cases = {
        {"a byte Windows-1251 has no character for",
         u"update orders set description = cast(x'CDEE98E5' as text) where doc_id = 900005"_s,
         {},
         u"Текст не читается ни в кодировке UTF-8, ни в Windows-1251: таблица orders, поле "
         "description, ключ doc_id=900005 (байт 0x98 в позиции 3)"_s},
        {"a zero byte",
         u"update documents set doc_num = cast(x'4E00B9' as text) where doc_id = 900001"_s,
         {},
         u"Текст не читается ни в кодировке UTF-8, ни в Windows-1251: таблица documents, поле "
         "doc_num, ключ doc_id=900001 (байт 0x00 в позиции 2)"_s},
        {"characters replaced on the way",
         {},
         u"update public.documents set doc_num = '\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD \uFFFD5' where doc_id = 900001"_s,
         u"Проверка: в таблице documents, строка doc_id=900001, поле doc_num различается"_s},
        // The key itself unreadable: its bytes and letters, not a row of question marks.
        {"a key no code page reads",
         u"insert into bases (base) values (cast(x'C1E098E7E0' as text))"_s,
         {},
         u"Текст не читается ни в кодировке UTF-8, ни в Windows-1251: таблица bases, поле base, "
         "ключ base=x'C1E098E7E0' («Ба\\x98за») (байт 0x98 в позиции 3)"_s,
         u"delete from bases where base = cast(x'C1E098E7E0' as text)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.sourceChange.isEmpty()) {
            ASSERT_EQ(test::ExecSql(m_source->db(), c.sourceChange), QString());
        }
        TMigrationOptions o = options();
        o.onMoment = [&](const QString &moment, QSqlDatabase &db) {
            if (moment == u"copied" && !c.targetChange.isEmpty()) {
                EXPECT_EQ(test::ExecSql(db, c.targetChange), QString());
            }
        };
        EXPECT_FALSE(run(o, &error));
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        // The move of before stays as it was.
        EXPECT_EQ(targetValue(u"select doc_num from documents where doc_id = 900001"_s).toString(),
                  u"Номер №5"_s);
        ASSERT_EQ(test::ExecSql(m_source->db(), numberIn1251), QString());
        ASSERT_EQ(test::ExecSql(m_source->db(), descriptionIn1251), QString());
        if (!c.undo.isEmpty()) {
            ASSERT_EQ(test::ExecSql(m_source->db(), c.undo), QString());
        }
    }
}

// A connection the server ends in the middle of the run: the error says in Russian which step it
// ended, the driver's text after it, and the target is as before.
TEST_F(MigrationRunTest, ALostConnectionIsNamedWithTheStepItEnded)
{
    TMigrationOptions o = options();
    o.onMoment = [](const QString &moment, QSqlDatabase &db) {
        if (moment != u"copied")
            return;
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(u"select pg_backend_pid()"_s) && query.next());
        EXPECT_EQ(
            test::ExecOnPgServer(u"select pg_terminate_backend(%1)"_s.arg(query.value(0).toInt())),
            QString());
    };
    QString error;
    EXPECT_FALSE(run(o, &error));
    const QString step =
        u"Потеряно соединение с сервером PostgreSQL на шаге «Проверка перенесенных "
        "данных, таблица "_s;
    EXPECT_TRUE(error.startsWith(step)) << error.toStdString();
    EXPECT_FALSE(error.section(u"»: "_s, 1).trimmed().isEmpty()) << error.toStdString();
    EXPECT_EQ(m_target->objectCount(), 0);
}

// A database that holds another program's objects besides the workstation's: the workstation's
// are made anew, the others stay as they were (rows, owner, sequence); one that depends on the
// workstation's tables stops the run before anything is dropped.
TEST_F(MigrationRunTest, AnotherProgramsObjectsStayAndTheWorkstationsAreNew)
{
    QString error;
    ASSERT_TRUE(run(options(), &error)) << error.toStdString();
    const QString owner = test::TestPgSetting(u"user"_s);
    for (const QString &statement :
         {u"create table precious (id serial primary key, note text)"_s,
          u"insert into precious (note) values ('один'), ('два'), ('три')"_s,
          u"create view precious_notes as select note from precious"_s,
          u"create function twice(x int) returns int language sql as 'select 2 * x'"_s,
          u"insert into documents (doc_id, doc_type) values (950000, 'OLD')"_s})
        ASSERT_EQ(test::ExecSql(m_target->db(), statement), QString()) << statement.toStdString();
    m_log.clear();
    ASSERT_TRUE(run(options(), &error)) << error.toStdString();
    EXPECT_EQ(targetValue(u"select string_agg(note, ',' order by id) from precious"_s).toString(),
              u"один,два,три"_s);
    EXPECT_EQ(targetValue(u"select nextval('precious_id_seq')"_s).toInt(), 4);
    EXPECT_EQ(
        targetValue(u"select tableowner from pg_tables where tablename = 'precious'"_s).toString(),
        owner);
    EXPECT_EQ(targetValue(u"select count(*) from precious_notes"_s).toInt(), 3);
    EXPECT_EQ(targetValue(u"select twice(21)"_s).toInt(), 42);
    EXPECT_EQ(targetValue(u"select count(*) from documents where doc_id = 950000"_s).toInt(), 0);
    EXPECT_TRUE(
        m_log.contains(u"Объекты других программ в базе данных сохранены: таблица "
                       "precious, представление precious_notes, функция twice(x integer)"_s))
        << m_log.join(u'\n').toStdString();

    ASSERT_EQ(test::ExecSql(m_target->db(),
                            u"create view watches_documents as select doc_id from documents"_s),
              QString());
    const int documents = targetValue(u"select count(*) from documents"_s).toInt();
    EXPECT_FALSE(run(options(), &error));
    EXPECT_TRUE(error.startsWith(u"Объекты ПО \"Тивер\" не удалены: от них зависят объекты других "
                                 "программ"_s))
        << error.toStdString();
    EXPECT_TRUE(error.contains(u"watches_documents"_s)) << error.toStdString();
    EXPECT_EQ(targetValue(u"select count(*) from watches_documents"_s).toInt(), documents);
    EXPECT_EQ(targetValue(u"select count(*) from precious"_s).toInt(), 3);
}

// A function of a name the file database's old server form used, in a database without the
// move's mark, is another program's: it stays through the move and the next one.
TEST_F(MigrationRunTest, AnotherProgramsFunctionIsKept)
{
    ASSERT_EQ(test::ExecSql(m_target->db(),
                            u"create function date_only(timestamp) returns "
                            "timestamp language sql as 'select date_trunc(''day'', $1)'"_s),
              QString());
    QString error;
    for (int move = 1; move <= 2; ++move) {
        SCOPED_TRACE(move);
        m_log.clear();
        ASSERT_TRUE(run(options(), &error)) << error.toStdString();
        EXPECT_EQ(targetValue(u"select date_only('2024-02-29 13:45:52')::text"_s).toString(),
                  u"2024-02-29 00:00:00"_s);
        EXPECT_TRUE(m_log.contains(u"Объекты других программ в базе данных сохранены: функция "
                                   "date_only(timestamp without time zone)"_s))
            << m_log.join(u'\n').toStdString();
    }
}

// One run per database: a run that meets another one moving into the same database stops
// before it changes anything, saying so; the other completes. A run whose user agreed to clear
// the database before another run's data arrived there stops too: never two "успешно" over one
// database.
TEST_F(MigrationRunTest, OneRunPerDatabase)
{
    TMigrationOptions first = options();
    first.runId = u"run-a-"_s + m_userCode;
    first.agreedMarkRun = QString();
    TMigrationOptions second = options();
    second.runId = u"run-b-"_s + m_userCode;
    second.agreedMarkRun = QString();
    QString secondError;
    QStringList secondLog;
    // Run on a thread of its own (each run has its thread's data module), while the first one
    // holds the database between its clear step and its commit.
    const auto runSecond = [&] {
        std::thread other([&] {
            TMigrationRun migration(second);
            QObject::connect(&migration, &TMigrationRun::LogLine,
                             [&](const QString &line) { secondLog.append(line); });
            migration.Run();
            secondError = migration.ErrorText();
        });
        other.join();
    };
    first.onMoment = [&](const QString &moment, QSqlDatabase &) {
        if (moment == u"cleared")
            runSecond();
    };
    QString error;
    ASSERT_TRUE(run(first, &error)) << error.toStdString();
    EXPECT_EQ(secondError, AnotherRunMovingText(m_target->name()));
    EXPECT_TRUE(secondLog.filter(u"успешно"_s).isEmpty()) << secondLog.join(u'\n').toStdString();
    const auto markedRun = [this] { return test::MoveRecordField(m_target->name(), u"run"_s); };
    EXPECT_EQ(markedRun(), first.runId);
    EXPECT_EQ(test::MoveRecordField(m_target->name(), u"owner"_s), m_target->name() + u"_owner"_s);

    // The second user agreed to clear the database while it was empty: the first run's data,
    // which came since, stays.
    second.onMoment = {};
    secondLog.clear();
    runSecond();
    EXPECT_TRUE(
        secondError.startsWith(u"Перенос в базу данных %1 остановлен: с тех пор как вы "
                               "согласились ее очистить, в нее перенесены данные другим "
                               "запуском мастера. Ничего не изменено."_s.arg(m_target->name())))
        << secondError.toStdString();
    EXPECT_TRUE(secondLog.filter(u"успешно"_s).isEmpty());
    EXPECT_EQ(markedRun(), first.runId);

    // Agreed knowing the first run's data, the second run replaces it.
    second.agreedMarkRun = first.runId;
    runSecond();
    EXPECT_EQ(secondError, QString());
    EXPECT_EQ(markedRun(), second.runId);
}

// While another wizard's "Готово" holds the database (its question open), a run is refused in
// words that say so, not that data are being moved.
TEST_F(MigrationRunTest, ARunRefusedWhileAnotherWizardsDoneHoldsTheDatabaseSaysSo)
{
    QString error;
    ASSERT_TRUE(InspectMovedDatabaseLocked(m_target->params(), {}, [&](const TMovedDatabase &) {
        EXPECT_FALSE(run(options(), &error));
    }));
    EXPECT_TRUE(
        error.startsWith(u"Перенос в базу данных %1 невозможен: другой запуск мастера "
                         "сейчас настраивает на нее программу ТАРН"_s.arg(m_target->name())))
        << error.toStdString();
    EXPECT_EQ(m_target->objectCount(), 0);
}

// The stored statements of the file are parsed on the server, never run: a text that carries a
// second statement after the first changes nothing.
TEST_F(MigrationRunTest, AStoredStatementIsParsedNeverRun)
{
    ASSERT_EQ(test::ExecSql(m_source->db(),
                            u"insert into sqls (sql_id, sql_str) values ('INJ1', 'select 1; "
                            "create table public.tarn_injected (x int)')"_s),
              QString());
    ASSERT_TRUE(run(options())) << m_log.join(u'\n').toStdString();
    EXPECT_EQ(
        targetValue(u"select count(*) from pg_class where relname = 'tarn_injected'"_s).toInt(), 0);
    EXPECT_EQ(m_log.filter(u"не выполняется на сервере"_s).size(), 1)
        << m_log.join(u'\n').toStdString();
}

// Whatever the move made that is bound to an object of the database's users (here a default
// calling the users' function, made by another hand inside the run's transaction) stops the run
// before its commit, in words naming both; nothing of it stays.
TEST_F(MigrationRunTest, AnObjectBoundToAUsersFunctionStopsTheRun)
{
    ASSERT_EQ(test::ExecSql(m_target->db(),
                            u"create function public.tarn_value() returns varchar language sql "
                            "as 'select ''x''::varchar'"_s),
              QString());
    TMigrationOptions o = options();
    o.onMoment = [](const QString &moment, QSqlDatabase &target) {
        if (moment == u"users") {
            EXPECT_EQ(test::ExecSql(target, u"alter table public.control alter column varvalue "
                                            "set default public.tarn_value()"_s),
                      QString());
        }
    };
    QString error;
    EXPECT_FALSE(run(o, &error));
    EXPECT_TRUE(error.startsWith(u"Перенос в базу данных %1 остановлен, ничего не изменено: "
                                 "объекты ПО \"Тивер\" оказались бы связаны с объектами "
                                 "пользователей базы данных"_s.arg(m_target->name())))
        << error.toStdString();
    EXPECT_TRUE(error.contains(u"таблица control: function public.tarn_value()"_s))
        << error.toStdString();
    EXPECT_EQ(m_target->objectCount(), 0);
}

// A table another session (no wizard: those wait for the move lock) makes under a workstation
// name while the run clears and creates: the run stops in words, before the server's text.
TEST_F(MigrationRunTest, ATableMadeMeanwhileUnderAWorkstationNameIsSaidInWords)
{
    TMigrationOptions o = options();
    o.onMoment = [this](const QString &moment, QSqlDatabase &) {
        if (moment == u"cleared") {
            EXPECT_EQ(test::ExecSql(m_target->db(), u"create table control (x int)"_s), QString());
        }
    };
    QString error;
    EXPECT_FALSE(run(o, &error));
    EXPECT_TRUE(error.contains(u"объект с тем же именем создан в базе данных одновременно с этим "
                               "переносом, не мастером; ничего не изменено."_s))
        << error.toStdString();
    EXPECT_TRUE(error.contains(u"\"control\" already exists"_s)) << error.toStdString();
    EXPECT_EQ(m_target->objectCount(), 1);
}

// An object is the workstation's by facts, not by its name: the database bears the run's mark
// (or, filled before the mark existed, the workstation's version table) and the object has the
// columns the schema's server form gives it. Any other object under a workstation name is a
// clash: named, and the run stops before it changes anything.
// One case a test, so the cases run side by side: several of them move the whole file twice.
class MigrationClashTest : public MigrationRunTest, public ::testing::WithParamInterface<int>
{
};

constexpr int kMigrationClashCases = 8;

TEST_P(MigrationClashTest, AnotherProgramsTableUnderAWorkstationNameStopsTheRun)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange; // on the fixture's empty database
        QStringList clashes;           // empty: the database is cleared and filled
    };
    QString error;
    const auto sql = [this](const QString &statement) {
        ASSERT_EQ(test::ExecSql(m_target->db(), statement), QString()) << statement.toStdString();
    };
    const auto anotherProgram = [&] {
        sql(u"create table customers (customer_id int primary key, name text)"_s);
        sql(u"insert into customers select n, 'клиент ' || n from generate_series(1, 20) n"_s);
        sql(u"create table orders (order_id int primary key, customer_id int, total numeric, "
            "note text)"_s);
        sql(u"insert into orders select n, n % 20 + 1, n * 1.5, 'заказ ' || n "
            "from generate_series(1, 500) n"_s);
    };
    const auto madeBeforeTheMark = [&] {
        QSqlDatabase db = m_target->db();
        ASSERT_NO_THROW(CreatePostgresSchema(db));
    };
    const QList<Case> cases = {
        {"another program's tables in a database without the mark",
         anotherProgram,
         {u"таблица orders"_s}},
        {"another program's view and sequence under workstation names",
         [&] {
             sql(u"create view q_entrustors as select 1 as entrustor_id"_s);
             sql(u"create sequence documents"_s);
         },
         {u"представление q_entrustors"_s, u"последовательность documents"_s}},
        {"the workstation's schema made before the mark existed", madeBeforeTheMark, {}},
        {"made before the mark, one table with other columns",
         [&] {
             madeBeforeTheMark();
             sql(u"alter table persons add column extra int"_s);
         },
         {u"таблица persons"_s}},
        {"the workstation's tables without its version row",
         [&] {
             madeBeforeTheMark();
             sql(u"delete from control"_s);
         },
         {u"таблица control"_s, u"таблица documents"_s}},
        {"a database the run marked",
         [&] {
             ASSERT_TRUE(run(options(), &error)) << error.toStdString();
             sql(u"insert into documents (doc_id, doc_type) values (950000, 'OLD')"_s);
         },
         {}},
        {"a database the run marked, its lock table as an earlier program made it",
         [&] {
             ASSERT_TRUE(run(options(), &error)) << error.toStdString();
             sql(u"alter table locks drop column holder_mark"_s);
         },
         {}},
        {"a database the run marked, one table another program's",
         [&] {
             ASSERT_TRUE(run(options(), &error)) << error.toStdString();
             sql(u"drop table reports"_s);
             sql(u"create table reports (report text)"_s);
             sql(u"insert into reports values ('чужой отчет')"_s);
         },
         {u"таблица reports"_s}},
    };
    ASSERT_EQ(cases.size(), kMigrationClashCases);
    {
        const Case &c = cases.at(GetParam());
        SCOPED_TRACE(c.name);
        m_target = std::make_unique<test::EmptyPgDatabase>();
        ASSERT_NO_FATAL_FAILURE(c.arrange());
        const QStringList before = test::PgBaseTables(*m_target);
        const QMap<QString, QString> counts = test::PsqlTableCounts(*m_target, before);
        m_log.clear();
        const bool ok = run(options(), &error);
        if (c.clashes.isEmpty()) {
            ASSERT_TRUE(ok) << error.toStdString();
            EXPECT_EQ(targetValue(u"select count(*) from documents where doc_id = 950000"_s).toInt(),
                      0);
            EXPECT_EQ(test::MoveRecordField(m_target->name(), u"schema"_s), u"86"_s);
            return;
        }
        ASSERT_FALSE(ok);
        EXPECT_TRUE(error.startsWith(u"Перенос в базу данных %1 невозможен: в ней есть объекты "
                                     "других программ с именами объектов ПО \"Тивер\": "_s.arg(
                                         m_target->name())))
            << error.toStdString();
        for (const QString &clash : c.clashes)
            EXPECT_TRUE(error.contains(clash)) << error.toStdString();
        EXPECT_TRUE(error.contains(u"Ничего не удалено"_s)) << error.toStdString();
        // Nothing changed: the same tables with the same rows.
        EXPECT_EQ(test::PgBaseTables(*m_target), before);
        EXPECT_EQ(test::PsqlTableCounts(*m_target, before), counts);
        if (QString::fromLatin1(c.name).startsWith(u"another program's tables"_s)) {
            EXPECT_EQ(targetValue(u"select count(*) || ' ' || sum(total) from orders"_s).toString(),
                      u"500 187875.0"_s);
            EXPECT_EQ(targetValue(u"select count(*) from customers"_s).toInt(), 20);
            EXPECT_EQ(before, (QStringList{u"customers"_s, u"orders"_s}));
        }
        if (QString::fromLatin1(c.name).contains(u"one table another program's"_s)) {
            EXPECT_EQ(targetValue(u"select report from reports"_s).toString(), u"чужой отчет"_s);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MigrationClashTest, ::testing::Range(0, kMigrationClashCases));

// Which database a role owns is recorded on the role itself, which only a login that may change
// roles can write; the control table's comment, which moves before wrote the mark on, every user
// of the database may rewrite. A comment naming another role changes nothing in a database whose
// record is on its owner role: the refill takes that role, says why not the comment's, and gives
// the comment's role nothing. A database moved before the record (the comment alone, and the
// earlier list of names on the role) is trusted only as far as the role the comment names
// confirms it: then the refill takes it and writes the record; otherwise it is refused in words,
// nothing changed, and no other workstation's users are taken off their database.
class MigrationMarkTest : public MigrationRunTest, public ::testing::WithParamInterface<int>
{
};

constexpr int kMigrationMarkCases = 7;

TEST_P(MigrationMarkTest, TheControlCommentIsTrustedOnlyAsTheOwnerRoleConfirmsIt)
{
    const QString owner = m_target->name() + u"_owner"_s;
    const QString wizard = test::TestPgSetting(u"user"_s);
    const QString serverProgram = u"pg_execute_server_program"_s;
    // Another workstation's database, moved too: its owner role and users.
    std::optional<test::EmptyPgDatabase> other;
    const auto otherOwner = [&]() -> QString { return other->name() + u"_owner"_s; };
    struct Case
    {
        const char *name;
        bool earlierForm; // the comment alone marks the database, as moves before the record did
        bool otherWorkstation;
        std::function<QString()> named; // the role the comment names
        QString refusal;                // empty: the refill goes on with the database's own role
    };
    const QList<Case> cases = {
        {"the record, the comment naming the wizard's login",
         false,
         false,
         [&] { return wizard; },
         {}},
        {"the record, the comment naming a built-in role of the server",
         false,
         false,
         [&] { return serverProgram; },
         {}},
        {"the record, the comment naming another workstation's owner role",
         false,
         true,
         otherOwner,
         {}},
        {"the earlier form, the comment naming the database's own role",
         true,
         false,
         [&] { return owner; },
         {}},
        {"the earlier form, the comment naming the wizard's login", true, false,
         [&] { return wizard; }, u"это вход, под которым работает мастер переноса"_s},
        {"the earlier form, the comment naming a built-in role of the server", true, false,
         [&] { return serverProgram; }, u"это встроенная роль сервера"_s},
        {"the earlier form, the comment naming another workstation's owner role", true, true,
         otherOwner, u"у нее есть объекты или права вне этой базы данных (база данных "_s},
    };
    ASSERT_EQ(cases.size(), kMigrationMarkCases);
    const Case &c = cases.at(GetParam());
    SCOPED_TRACE(c.name);
    QString error;
    ASSERT_TRUE(run(options(), &error)) << error.toStdString();
    const QString role = m_userCode.toLower();
    if (c.otherWorkstation) {
        other.emplace();
        TMigrationOptions o = options();
        o.target = other->params();
        o.users = {{m_userCode, m_password, true}};
        ASSERT_TRUE(run(o, &error)) << error.toStdString();
    }
    const QString named = c.named();
    const auto sql = [this](const QString &statement) {
        ASSERT_EQ(test::ExecSql(m_target->db(), statement), QString()) << statement.toStdString();
    };
    if (c.earlierForm)
        sql(u"comment on role %1 is 'tarn users: [\"%2\"]'"_s.arg(owner, role));
    sql(u"comment on table control is 'tarn: schema 86; run forged; owner %1'"_s.arg(named));
    // What a role is and has, as the server's administrator reads it.
    const auto standing = [](const QString &r) {
        return test::PsqlValue(u"postgres"_s,
                               u"select (select count(*) from pg_auth_members m "
                               "where m.roleid = r.oid) || ' ' || coalesce(shobj_description("
                               "r.oid, 'pg_authid'), '') from pg_roles r "
                               "where r.rolname = '%1'"_s.arg(r));
    };
    const QString namedBefore = standing(named);
    const QString otherBefore = other ? standing(otherOwner()) : QString();
    const QStringList tables = test::PgBaseTables(*m_target);
    const QMap<QString, QString> counts = test::PsqlTableCounts(*m_target, tables);

    m_log.clear();
    TMigrationOptions refill = options();
    refill.runId = u"refill-"_s + m_userCode;
    const bool ok = run(refill, &error);
    // The database's own role gets its record; any other the comment names is left as it was.
    if (named != owner) {
        EXPECT_EQ(standing(named), namedBefore);
    }
    if (other) {
        EXPECT_EQ(standing(otherOwner()), otherBefore);
        EXPECT_EQ(test::MoveRecordField(other->name(), u"owner"_s), otherOwner());
    }
    if (!c.refusal.isEmpty()) {
        ASSERT_FALSE(ok);
        EXPECT_TRUE(error.startsWith(
            u"Роль %1, названная ролью-владельцем базы данных %2 в "
            "комментарии таблицы control (его может изменить любой "
            "пользователь базы данных), не подтверждена: "_s.arg(named, m_target->name())))
            << error.toStdString();
        EXPECT_TRUE(error.contains(c.refusal)) << error.toStdString();
        EXPECT_TRUE(error.contains(u"на сервере ничего не изменено"_s)) << error.toStdString();
        EXPECT_EQ(test::PgBaseTables(*m_target), tables);
        EXPECT_EQ(test::PsqlTableCounts(*m_target, tables), counts);
        return;
    }
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(test::MoveRecordField(m_target->name(), u"owner"_s), owner);
    EXPECT_EQ(test::MoveRecordField(m_target->name(), u"run"_s), refill.runId);
    EXPECT_EQ(
        targetValue(u"select tableowner from pg_tables where tablename = 'documents'"_s).toString(),
        owner);
    // The user keeps the database, now recorded by his role's oid.
    EXPECT_EQ(test::MoveRecordField(m_target->name(), u"users"_s),
              test::PsqlValue(u"postgres"_s, u"select json_build_array(json_build_object('oid', "
                                             "oid::bigint, 'name', rolname))::jsonb from pg_roles "
                                             "where rolname = '%1'"_s.arg(role)));
    const QString note = u"Комментарий таблицы control называет ролью-владельцем базы данных «%1», "
                         "но база данных записана за ролью %2"_s.arg(named, owner);
    EXPECT_EQ(m_log.filter(note).size(), c.earlierForm ? 0 : 1) << m_log.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, MigrationMarkTest, ::testing::Range(0, kMigrationMarkCases));

// The owner role is the run's own: a role of its name left from another database (granted to
// another customer's login) is never used. The run stops before it changes anything, naming the
// role and its members, or takes a free name when asked to; either way that login reads nothing.
TEST_F(MigrationRunTest, ALeftoverOwnerRoleIsNotTheRuns)
{
    test::TestLogin other{QString()};
    const QString leftover = m_target->name() + u"_owner"_s;
    const QString fresh = leftover + u"_2"_s;
    ASSERT_EQ(test::PlantLeftoverOwnerRole(*m_target, other.name()), QString());
    // What the other login reads in the database: a value, or the server's refusal.
    const auto readAsOther = [&](const QString &sql) -> QString {
        const QString connection = u"sorvel-other-login"_s;
        QString result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
            TPgConnectionParams params = m_target->params();
            params.user = other.name();
            ApplyPgConnectionParams(db, params);
            if (!db.open()) {
                result = u"<no connection> "_s + db.lastError().text();
            } else {
                QSqlQuery query(db);
                result = query.exec(sql) && query.next() ? query.value(0).toString()
                                                          : u"<refused> "_s +
                                                                query.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase(connection);
        return result;
    };

    QString error;
    ASSERT_FALSE(run(options(), &error));
    EXPECT_TRUE(error.startsWith(u"Роль %1 уже существует на сервере PostgreSQL, но не записана "
                                 "в базе данных %2 как ее роль-владелец"_s.arg(leftover,
                                                                             m_target->name())))
        << error.toStdString();
    EXPECT_TRUE(error.contains(u"Члены роли: %1."_s.arg(other.name()))) << error.toStdString();
    EXPECT_EQ(m_target->objectCount(), 0);
    EXPECT_TRUE(readAsOther(u"select count(*) from s_users"_s).startsWith(u"<refused>"_s));

    TMigrationOptions o = options();
    o.newOwnerRoleIfTaken = true;
    ASSERT_TRUE(run(o, &error)) << error.toStdString();
    EXPECT_EQ(targetValue(u"select count(*) from pg_tables where schemaname = 'public' "
                          "and tableowner <> '%1'"_s.arg(fresh))
                  .toInt(),
              0);
    EXPECT_EQ(test::MoveRecordField(m_target->name(), u"owner"_s), fresh);
    for (const QString &sql : {u"select count(*) from s_users"_s,
                               u"update s_users set user_name = 'x' returning 1"_s}) {
        const QString read = readAsOther(sql);
        EXPECT_TRUE(read.startsWith(u"<refused>"_s) && read.contains(u"permission denied"_s))
            << read.toStdString();
    }
    EXPECT_EQ(targetValue(u"select pg_has_role('%1', '%2', 'member')"_s.arg(other.name(), fresh))
                  .toBool(),
              false);

    // The next run into this database knows its role from the mark, even without the choice.
    ASSERT_TRUE(run(options(), &error)) << error.toStdString();
    EXPECT_EQ(targetValue(u"select tableowner from pg_tables where tablename = 's_users'"_s)
                  .toString(),
              fresh);
}

// The indexes normally go in one batch; one that the rows break (a unique index over equal ids,
// planted after the verification) is named in a warning, and every other index is still made.
TEST_F(MigrationRunTest, AnIndexThatCannotBeMadeIsNamedAndTheOthersAreMade)
{
    TMigrationOptions o = options();
    QString planted;
    o.onMoment = [&](const QString &moment, QSqlDatabase &db) {
        if (moment != u"verified")
            return;
        QSqlQuery query(db);
        if (!query.exec(
                u"insert into public.tranzit_contragents (person_code, tranzit_contragent_id) "
                "values ('DUP-1', 77), ('DUP-2', 77)"_s))
            planted = query.lastError().text();
    };
    ASSERT_TRUE(run(o)) << m_log.join(u'\n').toStdString();
    EXPECT_EQ(planted, QString());
    const QString log = m_log.join(u'\n');
    EXPECT_TRUE(log.contains(u"Создание индексов: Были ошибки!"_s)) << log.toStdString();
    const QStringList warnings = m_log.filter(u"Предупреждение: "_s);
    ASSERT_EQ(warnings.size(), 1) << log.toStdString();
    EXPECT_TRUE(warnings.first().contains(u"tranzit_contragents_id"_s)) << log.toStdString();
    const auto indexCount = [this](const QString &where) {
        return targetValue(u"select count(*) from pg_indexes where schemaname = current_schema() "
                           "and "_s + where).toInt();
    };
    EXPECT_EQ(indexCount(u"indexname = 'tranzit_contragents_id'"_s), 0);
    EXPECT_EQ(indexCount(u"indexname in ('xmlpath_rel_field_key', 'o07_payment_req_key')"_s), 2);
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
    EXPECT_TRUE(m_log.contains(
        u"Следующие таблицы не будут перенесены из файловой базы данных: own_notes"_s))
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

int pgServerCount(const QString &sql)
{
    QSqlDatabase db = QSqlDatabase::database(u"sorvel-count"_s, false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"sorvel-count"_s);
        db.setHostName(test::TestPgSetting(u"host"_s));
        db.setPort(test::TestPgSetting(u"port"_s).toInt());
        db.setUserName(test::TestPgSetting(u"user"_s));
        db.setDatabaseName(u"postgres"_s);
    }
    if (!db.isOpen() && !db.open())
        return -1;
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
}

struct RightsCase
{
    const char *name;
    QString attributes;
    bool ownsDatabase;
    QString missingRight; // empty: the rights suffice
};

TEST(MigrationRights, RightsCheckNamesTheMissingRight)
{
    if (!test::PgTestDatabase::SkipReason().isEmpty())
        GTEST_SKIP() << test::PgTestDatabase::SkipReason().toStdString();
    const QList<RightsCase> cases = {
        {"administrator", u"createdb createrole"_s, true, {}},
        {"no CREATEROLE", u"createdb"_s, true, u"создание ролей (CREATEROLE)"_s},
        {"not the owner", u"createdb createrole"_s, false,
         u"создание схем в базе данных (CREATE на базу данных)"_s},
    };
    for (const RightsCase &c : cases) {
        SCOPED_TRACE(c.name);
        test::TestLogin login(c.attributes);
        QString refusal;
        {
            test::EmptyPgDatabase target;
            if (c.ownsDatabase) {
                ASSERT_EQ(test::ExecOnPgServer(u"alter database %1 owner to %2"_s.arg(
                              target.name(), login.name())),
                          QString());
            }
            TPgConnectionParams params = target.params();
            params.user = login.name();
            const QString connection = u"sorvel-rights-"_s + login.name();
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
                ApplyPgConnectionParams(db, params);
                ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
                refusal = CheckRights(db, params);
                db.close();
            }
            QSqlDatabase::removeDatabase(connection);
            EXPECT_EQ(target.objectCount(), 0);
        }
        EXPECT_EQ(pgServerCount(u"select count(*) from pg_roles "
                                "where rolname like 'sorvel_check%'"_s),
                  0);
        if (c.missingRight.isEmpty()) {
            EXPECT_EQ(refusal, QString());
        } else {
            EXPECT_TRUE(
                refusal.startsWith(u"Недостаточно прав для создания или удаления объектов"_s))
                << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(u"\r\nНет права: "_s + c.missingRight + u" ("_s))
                << refusal.toStdString();
        }
    }
}

// The administrator the server's owner gives a login with CREATEDB and CREATEROLE and a
// password, and no more: it creates the database as the wizard's creation page does and moves
// the data into it.
TEST_F(MigrationRunTest, AnAdministratorWithoutSuperuserMovesTheData)
{
    const QString adminPassword = u"Пароль администратора 'Ω' 5"_s;
    test::TestLogin admin(u"createdb createrole password "_s + PgLiteral(adminPassword));
    ASSERT_EQ(test::RequirePasswordOf(admin.name()), QString());
    // The login can be dropped only after the database it owns.
    const auto dropTarget = qScopeGuard([this] { m_target.reset(); });
    // The fixture's empty database makes room: the login creates it anew under that name.
    ASSERT_EQ(test::ExecOnPgServer(u"drop database "_s + m_target->name()), QString());
    TPgConnectionParams params = m_target->params();
    params.user = admin.name();
    // The server asks for the password: without it the login is refused.
    EXPECT_THROW(PgDatabaseExists(params), EDatabaseError);
    params.password = adminPassword;
    ASSERT_FALSE(PgDatabaseExists(params));
    CreatePgDatabase(params);
    // Roles of another customer of the server, named as workstation users: one ticked by the
    // administrator, one not.
    const QString existing = m_userCode + u"_e"_s;
    const QString stranger = m_userCode + u"_s"_s;
    for (const QString &role : {existing, stranger})
        ASSERT_EQ(test::ExecOnPgServer(u"create role %1 login"_s.arg(role)), QString());
    const QString reserved = u"pg_"_s + m_userCode;
    struct UserCase
    {
        QString role;
        bool grantExisting;
        QString line; // the user's own line in the log
        bool member;
    };
    const QList<UserCase> users = {
        {m_userCode, false, u"Создан пользователь в базе данных - [%1]"_s.arg(m_userCode), true},
        {existing, true,
         u"Пользователь %1 уже существует на сервере: пароль не изменен, права в базе данных "
         "выданы"_s.arg(existing),
         true},
        {stranger, false,
         u"Пользователь %1 уже существует на сервере: права не выданы"_s.arg(stranger), false},
        {reserved, false, u"Ошибка создания пользователя: [%1] "_s.arg(reserved), false},
        {u"public"_s, false, u"Ошибка создания пользователя: [public] "_s, false},
    };
    TMigrationOptions o = options();
    o.target = params;
    for (const UserCase &user : users.mid(1)) {
        ASSERT_EQ(test::ExecSql(m_source->db(), u"insert into s_users (user_code, user_name, "
                                                "user_status) values ('%1', 'x', 'A')"_s
                                                    .arg(user.role.toUpper())),
                  QString());
        o.users.append({user.role.toUpper(), m_password, user.grantExisting});
    }
    QString error;
    const bool ok = run(o, &error);
    const auto dropRoles = qScopeGuard([&] {
        for (const QString &role : {existing, stranger})
            test::ExecOnPgServer(u"drop role if exists "_s + role);
    });
    ASSERT_TRUE(ok) << error.toStdString() << "\n" << m_log.join(u'\n').toStdString();

    EXPECT_EQ(targetValue(u"select count(*) from pg_class "
                          "where relnamespace = 'public'::regnamespace and relkind in ('r', 'v') "
                          "and pg_get_userbyid(relowner) <> current_database() || '_owner'"_s)
                  .toInt(),
              0);
    EXPECT_GT(targetValue(u"select count(*) from pg_tables where schemaname = 'public'"_s).toInt(),
              100);
    // The database stays the login's, so the wizard can still drop it.
    EXPECT_EQ(targetValue(u"select pg_get_userbyid(datdba) from pg_database "
                          "where datname = current_database()"_s),
              admin.name());
    const QString log = m_log.join(u'\n');
    for (const UserCase &user : users) {
        SCOPED_TRACE(user.role.toStdString());
        EXPECT_TRUE(std::any_of(m_log.cbegin(), m_log.cend(), [&](const QString &line) {
            return line.startsWith(user.line);
        })) << log.toStdString();
        EXPECT_EQ(targetValue(u"select count(*) from pg_roles r where r.rolname = '%1' "
                              "and pg_has_role(r.oid, current_database() || '_owner', 'member')"_s
                                  .arg(user.role))
                      .toInt(),
                  user.member ? 1 : 0);
    }
    EXPECT_FALSE(log.contains(u"Создан пользователь в базе данных - [%1]"_s.arg(existing)));
    // A refused role's reason is the server's alone: its statement held the password's verifier.
    EXPECT_FALSE(log.contains(u"SCRAM-SHA-256$"_s)) << log.toStdString();
    // The database is closed to logins that are not its own, and open to its users'.
    EXPECT_EQ(
        targetValue(
            u"select has_database_privilege('%1', current_database(), 'CONNECT')"_s.arg(stranger))
            .toBool(),
        false);
    EXPECT_EQ(
        targetValue(
            u"select has_database_privilege('%1', current_database(), 'CONNECT')"_s.arg(m_userCode))
            .toBool(),
        true);
    EXPECT_TRUE(
        m_log.contains(u"Создание пользователей в базе данных: Созданы не все пользователи"_s))
        << log.toStdString();
}

struct BodyCase
{
    const char *name;
    qint64 fileId;
    qint64 docId; // 0: a body of no document
    bool broken;  // a folder stands where the file should be; otherwise the file is missing
};

TEST_F(MigrationRunTest, BodiesThatDoNotComeBackNameTheirDocuments)
{
    const QList<BodyCase> cases = {
        {"broken body of a document", 900001, 900100, true},
        {"missing body of a document", 900005, 900001, false},
        {"missing body of no document", 900100, 0, false},
    };
    QTemporaryDir files;
    ASSERT_EQ(test::ExecSql(m_source->db(), u"update files_arh set move_hdd = 'N'"_s), QString());
    for (const BodyCase &c : cases) {
        ASSERT_EQ(test::ExecSql(m_source->db(),
                                u"delete from doc_file where file_id = %1"_s.arg(c.fileId)),
                  QString());
        if (c.docId) {
            ASSERT_EQ(test::ExecSql(m_source->db(),
                                    u"insert into doc_file (doc_id, file_id, relation_type) "
                                    "values (%1, %2, 'MAIN')"_s.arg(c.docId).arg(c.fileId)),
                      QString());
        }
        ASSERT_EQ(test::ExecSql(m_source->db(), u"update files_arh set move_hdd = 'Y', file_body = "
                                                "null where file_id = %1"_s.arg(c.fileId)),
                  QString());
        if (c.broken) {
            ASSERT_TRUE(QDir().mkpath(GetDiskFileName(files.path(), c.fileId)));
        }
    }
    ASSERT_EQ(test::ExecSql(m_source->db(), u"update documents set doc_num = 'Н-' || doc_id"_s),
              QString());
    TMigrationOptions o = options();
    o.returnFiles = true;
    o.filesFolder = files.path();
    o.errorLogFile = files.filePath(u"ErrorFile.log"_s);
    TMigrationRun migration(o);
    QObject::connect(&migration, &TMigrationRun::LogLine,
                     [this](const QString &line) { m_log.append(line); });
    ASSERT_TRUE(migration.Run()) << migration.ErrorText().toStdString();
    EXPECT_EQ(migration.FileErrors(), 1);
    const QString log = m_log.join(u'\n');
    QFile errorFile(o.errorLogFile);
    ASSERT_TRUE(errorFile.open(QIODevice::ReadOnly));
    const QString errors = FromWin1251(errorFile.readAll());
    for (const BodyCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = GetDiskFileName(files.path(), c.fileId);
        // Number and date as the server shows them.
        const QString document =
            c.docId ? u"; Документ № Н-%1 Дата %2 "_s.arg(c.docId).arg(
                          targetValue(u"select coalesce(to_char(doc_date, 'DD.MM.YYYY'), '') "
                                      "from documents where doc_id = %1"_s.arg(c.docId))
                              .toString())
                    : QString();
        if (c.broken) {
            EXPECT_TRUE(log.contains(u"Ошибка при загрузки файла в базу:  "_s))
                << log.toStdString();
            EXPECT_TRUE(log.contains(u".[ Файл: "_s + path + document + u"]"_s))
                << log.toStdString();
            EXPECT_TRUE(errors.startsWith(u"Ошибка:  "_s) || errors.contains(u"Ошибка:  "_s))
                << errors.toStdString();
            EXPECT_TRUE(errors.contains(u".[ Файл: "_s + path + document + u"]"_s))
                << errors.toStdString();
        } else {
            EXPECT_TRUE(m_log.contains(u"Ошибка: Не найден файл "_s + path + document))
                << log.toStdString();
            EXPECT_FALSE(errors.contains(path)) << errors.toStdString();
        }
    }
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
