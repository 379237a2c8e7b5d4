#include <schema/schema.h>
#include <schema/sql_script.h>

#include <foundation/data/column_info.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>
#include <tests/support/test_databases.h>
#include <tests/support/build_paths.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(SqlScript, SplitsAtSemicolonsOutsideQuotesAndComments)
{
    const QString script = uR"(-- header; not a statement
create table t (a varchar(10));
insert into t values ('a;b');   /* a; comment */
insert into t values ('it''s; fine');
;
select "odd;name" from t)"_s;
    const QStringList expected{
        u"create table t (a varchar(10))"_s,
        u"insert into t values ('a;b')"_s,
        u"insert into t values ('it''s; fine')"_s,
        u"select \"odd;name\" from t"_s,
    };
    EXPECT_EQ(SplitSqlScript(script), expected);
}

TEST(Schema, NewFileDatabaseCarriesTheSchemaVersion)
{
    test::TempSqliteDatabase database;
    QSqlQuery query(database.db());
    ASSERT_TRUE(query.exec(
        u"select varvalue from control where systemid = 'SYS' and varname = 'SCHEMA_VERSION'"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), kSchemaVersion);
}

// A new installation files a received package no importer takes as a "Прочий документ" of the
// order type EXT_FILE: the file database it starts with has that type's active descriptor.
TEST(Schema, NewFileDatabaseSeedsTheTypeOfUnknownReceivedFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"DataQvt.db"_s);
    CreateSqliteDatabaseFile(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"seed-check"_s);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        EXPECT_EQ(test::QueryValue(db, u"select count(*) from order_descriptors where "
                                       "order_type_id = 'EXT_FILE' and isactive = 'Y'"_s)
                      .toInt(),
                  1);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"seed-check"_s);
}

// The file databases the build makes (the empty one of tarn_mkdb and its copy in the program
// folder that scripts/run starts on) are their owner's alone: the database will hold every
// stored file.
TEST(Schema, TheBuildsFileDatabasesAreTheirOwnersAlone)
{
    for (const QString &file :
         {test::BuiltFile(test::TBuiltFile::EmptyDatabase), test::BuiltFile(test::TBuiltFile::ProgramDatabase)}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_EQ(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner);
    }
}

class EarlierDatabase : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
    }
    void TearDown() override
    {
        OnBothDatabasesWithDataModule::TearDown();
        SetCurrentDBKind(TDBKind::SQLite);
    }
};

// A database an earlier program made has no column for a lock holder's mark: the start-up's
// catalog update adds it, once, and the lock rows of before (unmarked) and after stand side by
// side.
TEST_P(EarlierDatabase, GetsTheLockHoldersMarkOnce)
{
    exec(u"alter table locks drop column holder_mark"_s);
    exec(u"insert into locks (lock_id, lock_type, user_id, pc_name, create_date) values "
         "('older', 'CONNECT', 1, 'PC-OLD', '2024-01-01 10:00:00')"_s);
    ClearColumnInfoCache();

    UpdateShippedCatalog();
    UpdateShippedCatalog();

    EXPECT_TRUE(m_db->db().record(u"locks"_s).contains(u"holder_mark"_s));
    const TLock lock(TLockType::DOC_EDIT, u"7"_s, TLockIdentity{2, u"PC-NEW"_s});
    EXPECT_EQ(value(u"select count(*) from locks where holder_mark is null"_s).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Db, EarlierDatabase,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

class PostgresFixture : public test::PostgresSuite
{
};

TEST_F(PostgresFixture, RunsRealQueriesWithBoundValues)
{
    ASSERT_EQ(test::CreateScratchTable(pgDb(), u"probe"_s,
                                       u"id integer primary key autoincrement, name varchar(40)"_s),
              QString());
    QSqlQuery query(pgDb());
    ASSERT_TRUE(query.prepare(u"insert into probe (name) values (:name) returning id"_s));
    query.bindValue(u":name"_s, u"Депозитарий 'Тест'; drop table probe"_s);
    ASSERT_TRUE(query.exec());
    ASSERT_TRUE(query.next());
    const int id = query.value(0).toInt();

    ASSERT_TRUE(query.prepare(u"select name, current_database() from probe where id = :id"_s));
    query.bindValue(u":id"_s, id);
    ASSERT_TRUE(query.exec());
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), u"Депозитарий 'Тест'; drop table probe"_s);
    EXPECT_EQ(query.value(1).toString(), pg().databaseName());
}

} // namespace tarn
