// A move run in a process of its own that ends itself with SIGKILL at a given moment of the run,
// for the test that a killed move leaves the target as it was or complete.
//   sorvel_move_child SOURCE HOST PORT USER DATABASE FOLDER KILL_AT
// KILL_AT counts the run's moments from 1; 0 runs to the end. After a finished run the
// workstation in FOLDER is switched to the server. Exit code 0 on success.

#include <migration/migration_run.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 8) {
        std::fputs("usage: sorvel_move_child SOURCE HOST PORT USER DATABASE FOLDER KILL_AT\n", stderr);
        return 2;
    }
    tarn::TMigrationOptions options;
    options.sourceFile = args.at(1);
    options.target.host = args.at(2);
    options.target.port = args.at(3).toInt();
    options.target.user = args.at(4);
    options.target.database = args.at(5);
    options.osUser = u"sorvel_child_os"_s;
    const int killAt = args.at(7).toInt();
    int count = 0;
    options.onMoment = [&](const QString &, QSqlDatabase &) {
        if (++count == killAt)
            std::raise(SIGKILL);
    };
    tarn::TMigrationRun run(options);
    if (!run.Run()) {
        std::fputs(run.ErrorText().toUtf8().constData(), stderr);
        return 1;
    }
    tarn::SwitchWorkstationToServer(args.at(6), options.target);
    std::printf("%d\n", count);
    return 0;
}
