#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tarn::test {

// One run of an outside program that plays a peer or makes a test's files.
struct TPeerRun
{
    QByteArray Output;
    QByteArray ErrorOutput;
    // The exit code; -1 when the program did not end by itself (not started, stopped at the
    // time limit, ended on a signal).
    int ExitCode = -1;
    // Empty when the program ended with code 0; otherwise what went wrong, named as such (a
    // run stopped at its time limit says so), with the program's error output.
    QString Failure;
};

// Runs program with arguments and input on its standard input, and stops it when it has not
// ended after timeLimitMs. name is how the failure names the program.
TPeerRun RunPeerProcess(const QString &name, const QString &program, const QStringList &arguments,
                        int timeLimitMs, const QByteArray &input = {},
                        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

} // namespace tarn::test
