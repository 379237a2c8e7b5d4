#include <tests/support/session_bus.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>
#include <tests/support/build_paths.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// The real program with a switch, to its end; its exit code.
int runProgram(const QString &option, const QProcessEnvironment &environment)
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(test::BuiltFile(test::TBuiltFile::TarnProgram), {option});
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    return program.exitCode();
}

// A connection of the test's own to the program's database file, removed with the object.
class DatabaseFileConnection
{
public:
    explicit DatabaseFileConnection(const QString &fileName)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, kName);
        db.setDatabaseName(fileName);
        db.open();
    }
    ~DatabaseFileConnection() { QSqlDatabase::removeDatabase(kName); }
    Q_DISABLE_COPY_MOVE(DatabaseFileConnection)

    QSqlDatabase db() const { return QSqlDatabase::database(kName); }

private:
    static constexpr QLatin1StringView kName{"automation-activation"};
};

} // namespace

// The whole road of an automation start: registration writes the activation file, a client's
// call makes the bus start the program hidden, logged in as the configured automation user;
// the call is answered, and the program ends once the client has left; unregistration removes
// the file.
TEST(AutomationActivation, BusStartsTheProgramForACallAndItEndsWhenTheClientLeaves)
{
    test::TempProgramDir home;
    test::MakeTestDatabaseFile(home.filePath(u"DataQvt.db"_s));
    {
        DatabaseFileConnection database(home.filePath(u"DataQvt.db"_s));
        ASSERT_EQ(test::ExecSql(database.db(),
                                u"insert into s_users (user_code, user_name, user_status) "
                                u"values ('robot', 'Обмен', 'A')"_s),
                  QString());
    }
    home.writeFile(u"tarn.ini"_s, "[Params]\r\nAutomationUser=robot\r\n");
    const QString servicesDir = home.filePath(u"xdg/dbus-1/services"_s);
    const QString serviceFile = servicesDir + u"/tarn.TARNTiver.service"_s;
    test::TestSessionBus bus(servicesDir);
    ASSERT_FALSE(bus.address().isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"xdg"_s));

    ASSERT_EQ(runProgram(u"-regserver"_s, environment), 0);
    QFile written(serviceFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
              u"[D-BUS Service]\nName=tarn.TARNTiver\nExec="_s + test::BuiltFile(test::TBuiltFile::TarnProgram) +
                  u" -automation\n"_s);

    const QString letter = home.writeFile(u"in/letter.xml"_s, "Dear sirs");
    const test::TGdbusResult result =
        test::GdbusCall(u"tarn.TARNTiver"_s, u"/TARNTiver"_s, u"tarn.ITARNTiver.ImportDoc"_s,
                        {u"'"_s + letter + u"'"_s});
    EXPECT_NE(result.exitCode, 0);
    // The program's own loader refuses a file that is no XML document.
    EXPECT_TRUE(result.error.contains(u"Некорректный xml-документ"_s))
        << result.error.toStdString();

    // The session row of the automation user; closed by the program's end.
    DatabaseFileConnection database(home.filePath(u"DataQvt.db"_s));
    const auto sessionUser = [&database] {
        return test::QueryValue(database.db(), u"select u.user_code from user_activity a "
                                               u"join s_users u on u.user_id = a.user_id "
                                               u"where a.process_id is not null"_s);
    };
    EXPECT_EQ(sessionUser(), u"robot"_s);
    const auto loggedOut = [&database] {
        return test::QueryValue(database.db(), u"select count(*) from user_activity "
                                               u"where logout_time is not null"_s) == 1;
    };
    EXPECT_TRUE(QTest::qWaitFor(loggedOut, 60000)) << "the program did not end";

    ASSERT_EQ(runProgram(u"-unregserver"_s, environment), 0);
    EXPECT_FALSE(QFileInfo::exists(serviceFile));
}

} // namespace tarn
