/*
 * Tests the functions that tell a database server's version, release and edition class, data size
 * and free disk space. The conversions of numbers and texts are checked by tables without a
 * server, and a SQLite connection shows the answers for another kind of database. The rest runs on
 * a PostgreSQL test server, where two tests open a session of their own to connect over TCP or as
 * a role with fewer rights.
 */
#include <foundation/db/server_facts.h>

#include <platform/core/exceptions.h>
#include <platform/core/exceptions.h>
#include <tests/support/test_databases.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(ServerFacts, ReleaseClassOfSqlServerProductVersion)
{
    struct Case
    {
        QString productVersion;
        int release;
    };
    // 10.50 is class 4, 10.0 is 3, 9 is 2 and 8 is 1. Zero covers both a version outside these,
    // such as 11.0, and a text that cannot be read: "10.50" and "10.50." lack the third number.
    const Case cases[] = {
        {u"10.50.1600.1"_s, 4}, {u"10.0.2531.0"_s, 3},  {u"9.00.5000.00"_s, 2},
        {u"8.00.2039"_s, 1},    {u"11.0.2100.60"_s, 0}, {u"10.50"_s, 0},
        {u"10.50."_s, 0},       {u"x.50.1600"_s, 0},    {u""_s, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.productVersion.toStdString());
        EXPECT_EQ(SQLServerReleaseOf(c.productVersion), c.release);
    }
    // The third number may run to the end of the text.
    EXPECT_EQ(ParseSQLServerProductVersion(u"8.00.2039"_s), (TServerVersion{8, 0, 2039}));
}

TEST(ServerFacts, EditionClassOfEngineEdition)
{
    // 1 gives class 0, 4 gives class 1, and the other values tried here give 2.
    const std::pair<int, int> cases[] = {{1, 0}, {4, 1}, {3, 2}, {2, 2}, {5, 2}};
    for (const auto &[engineEdition, editionClass] : cases) {
        SCOPED_TRACE(engineEdition);
        EXPECT_EQ(SQLServerEditionClass(engineEdition), editionClass);
    }
    EXPECT_EQ(SQLServerEditionClass(PgEngineEdition), 2);
}

TEST(ServerFacts, PostgreSQLVersionNumbers)
{
    // From version 10 on the number is major * 10000 + minor, so 150018 is 15.18 and the third
    // number is 0. Before that it had three parts: 90624 is 9, 06 and 24.
    const std::pair<int, TServerVersion> cases[] = {
        {150018, {15, 18, 0}}, {100000, {10, 0, 0}}, {160002, {16, 2, 0}}, {90624, {9, 6, 24}}};
    for (const auto &[number, version] : cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(PgServerVersionFromNumber(number), version);
    }
}

// The version function never throws: another kind of database simply has no answer.
TEST(ServerFacts, NonPostgreSQLConnectionHasNoVersionAndNoEdition)
{
    const test::TempSqliteDatabase sqlite;
    // The three calls answer differently: no version, release class 0, and an exception for the
    // edition.
    EXPECT_EQ(GetSQLServerVersion(sqlite.db()), std::nullopt);
    EXPECT_EQ(GetSQLServerRelease(sqlite.db()), 0);
    EXPECT_THROW(GetSQLServerEngineEdition(sqlite.db()), EDatabaseError);
}

class ServerFactsOnPostgres : public test::PostgresSuite
{
protected:
    // Returns the first column of the first row as text. A failure is only recorded, as ASSERT
    // cannot be used in a function that returns a value; the caller then gets an empty string.
    static QString scalar(const QSqlDatabase &db, const QString &sql)
    {
        QSqlQuery query(db);
        if (!query.exec(sql) || !query.next())
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return query.value(0).toString();
    }
};

TEST_F(ServerFactsOnPostgres, IsAFullEditionWithoutReleaseClass)
{
    EXPECT_EQ(GetSQLServerEngineEdition(pgDb()), PgEngineEdition);
    EXPECT_EQ(GetSQLServerEdition(pgDb()), 2);
    EXPECT_FALSE(IsSQLServerExpress(pgDb()));
    EXPECT_EQ(GetSQLServerRelease(pgDb()), 0);
}

TEST_F(ServerFactsOnPostgres, VersionIsTheServersOwn)
{
    // "15.18 (Debian 15.18-1.pgdg120+1)" or "15.18": the numbers before any blank.
    const QString shown = scalar(pgDb(), u"show server_version"_s).section(u' ', 0, 0);
    const std::optional<TServerVersion> version = GetSQLServerVersion(pgDb());
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(u"%1.%2"_s.arg(version->majorNumber).arg(version->minorNumber), shown);
    EXPECT_EQ(version->thirdNumber, 0);
    EXPECT_GE(version->majorNumber, 15);
}

// Units and rounding: about 24 MB of rows must show as about 24 more megabytes.
TEST_F(ServerFactsOnPostgres, DataSizeGrowsByTheMegabytesWritten)
{
    const qint64 before = GetSQLServerDataSizeMB(pgDb());
    EXPECT_GT(before, 0);
    ASSERT_EQ(test::CreateScratchTable(pgDb(), u"facts_filler"_s, u"body text"_s), QString());
    QSqlQuery query(pgDb());
    // Plain storage turns off compression and moving values out of the row. The repeated text
    // would otherwise shrink to almost nothing and the size would hardly grow.
    ASSERT_TRUE(query.exec(u"alter table facts_filler alter column body set storage plain"_s));
    // 3000 rows of 8000 bytes, one row per 8 KB page, uncompressed.
    ASSERT_TRUE(query.exec(u"insert into facts_filler select repeat(md5(g::text), 250) "
                           u"from generate_series(1, 3000) g"_s))
        << query.lastError().text().toStdString();
    const qint64 after = GetSQLServerDataSizeMB(pgDb());
    // 3000 pages of 8 KB are 24000 KB, or about 23.4 MB. Both sizes are whole megabytes, so the
    // tolerance takes up the rounding and the table's overhead.
    EXPECT_NEAR(after - before, 24, 3);
    EXPECT_TRUE(query.exec(u"drop table facts_filler"_s));
}

// The test server runs here as the role's superuser: its data folder is measured here, over
// the socket and over the loopback address alike.
TEST_F(ServerFactsOnPostgres, FreeSpaceOfALocalServersDataFolder)
{
    const QString folder = scalar(pgDb(), u"show data_directory"_s);
    const qint64 expected = QStorageInfo(folder).bytesAvailable() / (1024 * 1024);

    const std::optional<qint64> overSocket = GetDataDriveFreeMB(pgDb());
    ASSERT_TRUE(overSocket.has_value());
    // Other programs may write to the disk between the two measurements, hence the margin of 64
    // MB.
    EXPECT_LE(std::llabs(*overSocket - expected), 64);

    const QString name = u"facts-tcp-"_s + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase tcp = pg().openSession(name);
        // A new host name takes effect only at the next open, so the session is closed first.
        tcp.close();
        tcp.setHostName(u"127.0.0.1"_s);
        ASSERT_TRUE(tcp.open()) << tcp.lastError().text().toStdString();
        // inet_server_addr() is null over a Unix socket, so this proves that the session really
        // goes over TCP.
        EXPECT_EQ(scalar(tcp, u"select inet_server_addr() is not null"_s), u"true"_s);
        const std::optional<qint64> overLoopback = GetDataDriveFreeMB(tcp);
        ASSERT_TRUE(overLoopback.has_value());
        EXPECT_LE(std::llabs(*overLoopback - expected), 64);
        tcp.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A role without the right to read the server's settings gets no answer, not an error, and
// its open transaction stays usable (a failed statement would have aborted it).
TEST_F(ServerFactsOnPostgres, FreeSpaceIsUnknownToAnOrdinaryRole)
{
    // Roles belong to the whole server and not to one database, so the name gets a random part. It
    // has only lower-case letters, digits and underscores and needs no quoting.
    const QString role = u"facts_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QSqlQuery admin(pgDb());
    ASSERT_TRUE(admin.exec(u"create role "_s + role + u" login"_s))
        << admin.lastError().text().toStdString();

    const QString name = u"facts-role-"_s + role;
    {
        QSqlDatabase session = pg().openSession(name);
        session.close();
        session.setUserName(role);
        ASSERT_TRUE(session.open()) << session.lastError().text().toStdString();
        // Opened before the question, so that an error inside it would abort the transaction and
        // make the next select fail.
        ASSERT_TRUE(session.transaction());
        EXPECT_EQ(GetDataDriveFreeMB(session), std::nullopt);
        // Shows both that the session runs as the new role and that the transaction still takes
        // statements.
        EXPECT_EQ(scalar(session, u"select current_user"_s), role);
        // The data size, unlike the free space, is told to an ordinary role too.
        EXPECT_GT(GetSQLServerDataSizeMB(session), 0);
        EXPECT_TRUE(session.commit());
        session.close();
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_TRUE(admin.exec(u"drop role "_s + role)) << admin.lastError().text().toStdString();
}

} // namespace tarn
