/*
 * Hands the command line, without the program name, to RunCertMgr; prompts go to standard error,
 * so standard output carries only the command's results.
 */
#include "certmgr_commands.h"
#include "certmgr_passwords.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const tarn::CertMgrPasswordInput passwords(STDIN_FILENO, STDERR_FILENO);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return tarn::RunCertMgr(arguments, passwords, out, err);
}
