/*
 * Runs one outside program to its end, or to its time limit, and turns how it ended into an exit
 * code, both outputs and a readable failure.
 */
#include "peer_process.h"

#include <QProcess>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

TPeerRun RunPeerProcess(const QString &name, const QString &program, const QStringList &arguments,
                        int timeLimitMs, const QByteArray &input, const QProcessEnvironment &env)
{
    TPeerRun run;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        run.Failure = name + u" could not be started: "_s + process.errorString();
        return run;
    }
    process.write(input);
    // Ends the program's standard input once the bytes are written; one that reads to the end of
    // its input would otherwise wait until the time limit.
    process.closeWriteChannel();
    // QProcess's own text for a process it killed would say it crashed, hiding the time limit.
    QString failure;
    if (!process.waitForFinished(timeLimitMs)) {
        process.kill();
        // Waits for the killed process to be gone, so the output read below includes what it wrote
        // before.
        process.waitForFinished();
        // Dividing by 1000.0 keeps fractions: 1500 ms reads as "1.5 s".
        failure = name + u" did not finish within %1 s and was stopped"_s.arg(timeLimitMs / 1000.0);
    } else if (process.exitStatus() != QProcess::NormalExit) {
        failure = name + u" ended on a signal"_s;
    } else {
        run.ExitCode = process.exitCode();
        if (run.ExitCode != 0)
            failure = name + u" ended with code %1"_s.arg(run.ExitCode);
    }
    run.Output = process.readAllStandardOutput();
    run.ErrorOutput = process.readAllStandardError();
    if (!failure.isEmpty()) {
        const QString said = QString::fromUtf8(run.ErrorOutput).trimmed();
        run.Failure = failure + (said.isEmpty() ? u", with no error output"_s
                                                : u"; its error output:\n"_s + said);
    }
    return run;
}

} // namespace tarn::test
