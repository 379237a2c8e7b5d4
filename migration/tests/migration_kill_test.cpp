#include "migration_fixture.h"

#include <migration/migration_run.h>

#include <foundation/settings/ini_file.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A move killed with SIGKILL at seeded moments of its run leaves the new database empty (or, killed
// after the commit, complete), the workstation's files unchanged, and the next run succeeds.
// Twenty moments in four groups of five, so the groups run side by side; within a group the
// kills follow each other on one database, in the order of the run.
class MigrationKill : public ::testing::TestWithParam<int>
{
protected:
    // Runs the child; true when it was killed.
    static bool runChild(const test::TempSqliteDatabase &source, const TPgConnectionParams &params,
                         const QString &folder, int killAt, QByteArray *output = nullptr)
    {
        QProcess child;
        child.start(QCoreApplication::applicationDirPath() + u"/sorvel_move_child"_s,
                    {source.fileName(), params.host, QString::number(*params.port), params.user,
                     params.database, folder, QString::number(killAt)});
        if (!child.waitForFinished(60000))
            return false;
        if (output)
            *output = child.readAllStandardOutput() + child.readAllStandardError();
        return child.exitStatus() == QProcess::CrashExit;
    }
};

TEST_P(MigrationKill, LeavesTheTargetAsBeforeOrComplete)
{
    if (!test::PgTestDatabase::SkipReason().isEmpty())
        GTEST_SKIP() << test::PgTestDatabase::SkipReason().toStdString();
    test::TempSqliteDatabase source(test::TestCatalog::AsShipped);
    ASSERT_NO_FATAL_FAILURE(test::FillEveryTable(source.db()));
    test::EmptyPgDatabase target;
    test::TempProgramDir folder;
    const QByteArray ini = test::Win1251Lines({u"[Params]"_s, u"CurrentDB=ACCESS"_s});
    folder.writeFile(u"tarn.ini"_s, ini);

    // The run's moments: its steps and one after each table's copy (see TMigrationRun).
    QStringList sourceTables;
    {
        QSqlQuery query(source.db());
        ASSERT_TRUE(query.exec(u"select name from sqlite_master where type = 'table' "
                               "and name not like 'sqlite%'"_s));
        while (query.next())
            sourceTables.append(query.value(0).toString());
    }
    const int moments = int(sourceTables.size()) + 9;
    // Seeded: the first moment, the last before the commit and the one after it, the others
    // spread at random.
    std::mt19937 random(20261213u + unsigned(GetParam()));
    std::uniform_int_distribution<int> spread(2, moments - 2);
    QList<int> kills;
    for (int n = 0; n < 5; ++n)
        kills.append(spread(random));
    if (GetParam() == 0)
        kills[0] = 1;
    if (GetParam() == 3) {
        kills[3] = moments - 1;
        kills[4] = moments;
    }
    std::sort(kills.begin(), kills.end());

    const TPgConnectionParams params = target.params();
    for (const int killAt : kills) {
        SCOPED_TRACE(QString(u"kill at %1 of %2"_s.arg(killAt).arg(moments)).toStdString());
        QByteArray output;
        EXPECT_TRUE(runChild(source, params, folder.path(), killAt, &output)) << output.constData();
        EXPECT_EQ(folder.readFile(u"tarn.ini"_s), ini);
        EXPECT_FALSE(QFile::exists(folder.filePath(u"tarn.udl"_s)));
        if (killAt < moments) {
            EXPECT_EQ(target.objectCount(), 0);
            continue;
        }
        // Killed after the commit: every table with every row (and the operating-system
        // user's rows).
        const QStringList tables = test::PgBaseTables(target);
        auto onServer = test::PsqlTableCounts(target, tables);
        for (const QString &table : {u"s_users"_s, u"s_group_members"_s})
            onServer[table] = QString::number(onServer.value(table).toInt() - 1);
        EXPECT_EQ(test::SqliteTableCounts(source.fileName(), tables), onServer);
    }

    // The next run succeeds and switches the workstation.
    QByteArray output;
    EXPECT_FALSE(runChild(source, params, folder.path(), 0, &output));
    EXPECT_EQ(output.trimmed().toInt(), moments) << output.constData();
    EXPECT_EQ(TIniFile(folder.filePath(u"tarn.ini"_s)).ReadSection(u"Params"_s).value(0).value,
              u"SQLSERVER"_s);
    EXPECT_TRUE(QFile::exists(folder.filePath(u"tarn.udl"_s)));
}

INSTANTIATE_TEST_SUITE_P(Seeded, MigrationKill, ::testing::Range(0, 4));

} // namespace
} // namespace tarn
