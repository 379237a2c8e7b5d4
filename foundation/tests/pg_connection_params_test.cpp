/*
 * Checks how TPgConnectionParams travels into and out of the items of a UDL connection file, how a
 * server is described to the user, and how params are laid over a QSqlDatabase. The first tests
 * work on items and files alone, comparing whole params. The test of applying uses named
 * connections that stay closed. The last one joins the steps: write a file, read it, apply it and
 * log in.
 */
#include <foundation/db/pg_connection_params.h>

#include <foundation/db/udl_file.h>
#include <platform/core/exceptions.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <foundation/system/system_info.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A QtSql connection of its own name, removed with the object.
class PgParamsTestConnection
{
public:
    explicit PgParamsTestConnection(const QString &driver)
        : m_name(u"pg-params-test-"_s + QUuid::createUuid().toString(QUuid::Id128))
    {
        // addDatabase replaces a connection whose name is already taken, so a fresh UUID keeps one
        // test from disturbing the connection of another.
        QSqlDatabase::addDatabase(driver, m_name);
    }
    ~PgParamsTestConnection()
    {
        // The false keeps database() from opening the connection just to close it. No QSqlDatabase
        // copy may be alive when removeDatabase runs, or Qt warns that the connection is still in
        // use; tests therefore declare their copy after this object, so that it is destroyed
        // first.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    Q_DISABLE_COPY_MOVE(PgParamsTestConnection)

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

TEST(PgConnectionParams, ReadsServerDatabaseAndLoginFromConnectionItems)
{
    struct Case
    {
        QStringList items;
        TPgConnectionParams expected;
    };
    const QString osUser = GetWindowsUserName();
    const Case cases[] = {
        {{u"Provider=PostgreSQL"_s, u"Password=pw"_s, u"User ID=tarn"_s, u"Initial Catalog=depo"_s,
          u"Data Source=db.example"_s},
         {u"db.example"_s, std::nullopt, u"depo"_s, u"tarn"_s, u"pw"_s, false}},
        {{u"Provider=SQLOLEDB.1"_s, u"Data Source= 10.0.0.5 , 5433 "_s},
         {u"10.0.0.5"_s, 5433, QString(), QString(), QString(), false}},
        {{u"Provider=x"_s, u"Data Source=/run/postgresql,5432"_s},
         {u"/run/postgresql"_s, 5432, QString(), QString(), QString(), false}},
        // The operating-system user logs in; a user and a password in the file are ignored.
        {{u"Provider=x"_s, u"Integrated Security=SSPI"_s, u"User ID=sa"_s, u"Password=pw"_s,
          u"Initial Catalog=depo"_s},
         {QString(), std::nullopt, u"depo"_s, osUser, QString(), true}},
        {{u"Provider=x"_s, u"Integrated Security=sspi"_s, u"User ID=sa"_s, u"Password=pw"_s},
         {QString(), std::nullopt, QString(), u"sa"_s, u"pw"_s, false}},
        {{u"Provider=x"_s}, {}},
    };
    // With an empty name the SSPI case could not tell a filled-in system user from a user left
    // out.
    ASSERT_FALSE(osUser.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items.join(u';').toStdString());
        EXPECT_EQ(PgConnectionParamsFromUDL(TUDLFile::FromItems(c.items)), c.expected);
    }

    // After a comma a port must follow: nothing, letters, and the numbers just outside the TCP
    // range of 1 to 65535 are refused, not read as a server without a port.
    for (const QString &bad : {u"srv,"_s, u"srv,pg"_s, u"srv,0"_s, u"srv,65536"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(PgConnectionParamsFromUDL(
                         TUDLFile::FromItems({u"Provider=x"_s, u"Data Source="_s + bad})),
                     EConvertError);
    }
}

TEST(PgConnectionParams, WrittenConnectionFileReadsBackTheSameParams)
{
    // The first password holds outer spaces, a semicolon and a double quote, and the names beside
    // it are Cyrillic, so quoting and encoding must both survive the file. The system login
    // carries the current user and no password because reading fills those in; other values would
    // not compare equal.
    const TPgConnectionParams cases[] = {
        {u"db.example"_s, 5433, u"Депо"_s, u"Иванов"_s, u" p;a\"ss=word "_s, false},
        {u"/run/postgresql"_s, std::nullopt, u"tarn"_s, u"tarn"_s, QString(), false},
        {u"db.example"_s, std::nullopt, u"tarn"_s, GetWindowsUserName(), QString(), true},
        {QString(), 5432, QString(), QString(), QString(), false},
    };
    const test::TempProgramDir dir;
    for (const TPgConnectionParams &params : cases) {
        SCOPED_TRACE(params.host.toStdString() + " " + params.user.toStdString());
        // Each case writes to the same path, so a save must fully replace the file of the case
        // before.
        const QString file = dir.filePath(u"tarn.udl"_s);
        UDLFileFromPgConnectionParams(params).SaveToFile(file);
        const TUDLFile readBack(file);
        EXPECT_EQ(readBack.GetValueOf(u"Provider"_s), PgUdlProviderName());
        EXPECT_EQ(IsUDLSQLAuthentication(file), !params.osAuthentication);
        EXPECT_EQ(PgConnectionParamsFromUDL(readBack), params);
    }
    // The comma separates host and port in Data Source, so host "a,b" with port 5432 could not be
    // read back as it was; writing refuses it.
    EXPECT_THROW(UDLFileFromPgConnectionParams({u"a,b"_s, 5432, {}, {}, {}, false}),
                 EArgumentError);
}

TEST(PgConnectionParams, OperatingSystemLoginWritesNoUserAndNoPassword)
{
    const TUDLFile udl =
        UDLFileFromPgConnectionParams({u"srv"_s, 5432, u"depo"_s, u"sa"_s, u"pw"_s, true});
    // The whole list is compared, order included, so a User ID or Password item slipping in from
    // sa and pw fails the test.
    EXPECT_EQ(udl.Items(), (QStringList{u"Provider=PostgreSQL"_s, u"Integrated Security=SSPI"_s,
                                        u"Persist Security Info=False"_s, u"Initial Catalog=depo"_s,
                                        u"Data Source=srv,5432"_s}));
}

TEST(PgConnectionParams, DescriptionNamesDatabaseAndServerButNoLogin)
{
    const std::pair<TPgConnectionParams, QString> cases[] = {
        {{u"10.0.0.5"_s, 6432, u"depo"_s, u"sa"_s, u"pw"_s, false},
         u"\"depo\" на сервере 10.0.0.5:6432"_s},
        {{u"srv"_s, std::nullopt, u"depo"_s, u"sa"_s, u"pw"_s, false},
         u"\"depo\" на сервере srv"_s},
        {{QString(), std::nullopt, u"depo"_s, QString(), QString(), true},
         u"\"depo\" на локальном сервере"_s},
    };
    for (const auto &[params, text] : cases)
        EXPECT_EQ(PgServerDescription(params), text);
}

TEST(PgConnectionParams, AppliesToAPostgreSQLConnectionOnly)
{
    const PgParamsTestConnection pg(u"QPSQL"_s);
    QSqlDatabase db = pg.db();
    // A port left from earlier settings must not outlive params that have none: 7777 has to become
    // -1, which is how QSqlDatabase reports an unset port.
    db.setPort(7777);
    ApplyPgConnectionParams(db, {u"srv"_s, std::nullopt, u"depo"_s, u"u"_s, u"pw"_s, false});
    EXPECT_EQ(db.hostName(), u"srv"_s);
    EXPECT_EQ(db.port(), -1);
    EXPECT_EQ(db.databaseName(), u"depo"_s);
    EXPECT_EQ(db.userName(), u"u"_s);
    EXPECT_EQ(db.password(), u"pw"_s);
    EXPECT_FALSE(db.isOpen());

    // The same connection now turns to a system login, so the password set by the first call must
    // be cleared and the one passed here ignored.
    ApplyPgConnectionParams(db, {u"srv"_s, 5433, u"depo"_s, QString(), u"pw"_s, true});
    EXPECT_EQ(db.port(), 5433);
    EXPECT_EQ(db.userName(), GetWindowsUserName());
    EXPECT_EQ(db.password(), QString());

    const PgParamsTestConnection sqlite(u"QSQLITE"_s);
    QSqlDatabase other = sqlite.db();
    EXPECT_THROW(ApplyPgConnectionParams(other, {}), EArgumentError);
}

class PgConnectionParamsOnServer : public test::PostgresSuite
{
};

// The whole road: a connection file written for the test server, read back and applied to a
// fresh QPSQL connection, which then logs in to the right database.
TEST_F(PgConnectionParamsOnServer, ConnectionFromWrittenFileOpens)
{
    TPgConnectionParams params;
    // The database is the suite's own; the loop below takes only host, port, user and password,
    // and ignores other keys of TARN_TEST_PG.
    params.database = pg().databaseName();
    for (const QString &item :
         qEnvironmentVariable("TARN_TEST_PG").split(u' ', Qt::SkipEmptyParts)) {
        const QString key = item.section(u'=', 0, 0);
        // Everything after the first equals sign is the value, so "password=a=b" gives "a=b".
        // Items are split at spaces, so a value cannot contain one.
        const QString value = item.section(u'=', 1);
        if (key == u"host")
            params.host = value;
        else if (key == u"port")
            params.port = value.toInt();
        else if (key == u"user")
            params.user = value;
        else if (key == u"password")
            params.password = value;
    }
    const test::TempProgramDir dir;
    const QString file = dir.filePath(u"tarn.udl"_s);
    UDLFileFromPgConnectionParams(params).SaveToFile(file);

    const PgParamsTestConnection connection(u"QPSQL"_s);
    QSqlDatabase db = connection.db();
    ApplyPgConnectionParams(db, PgConnectionParamsFromUDL(TUDLFile(file)));
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(u"select current_database(), current_user"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), pg().databaseName());
    // TARN_TEST_PG has to name the user: without it params.user stays empty and cannot match
    // current_user.
    EXPECT_EQ(query.value(1).toString(), params.user);
}

} // namespace tarn
