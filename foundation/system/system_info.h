#pragma once

#include "platform/core/exceptions.h"

#include <QDateTime>
#include <QString>

namespace tarn {

// Facts about the machine and the user, and starting other programs. None keeps state; all
// are safe on any thread.

// A system call that failed; the code is its errno value.
class EOSError : public Exception
{
public:
    EOSError(QString message, int errorCode,
             std::source_location where = std::source_location::current());
    // "Системная ошибка. Код: N." and the system's text for the code.
    static EOSError FromErrno(int errorCode,
                              std::source_location where = std::source_location::current());

    int ErrorCode() const { return m_errorCode; }
    QString ClassName() const override;

private:
    int m_errorCode = 0;
};

// The login name of the user the program runs as (the effective user). Throws EOSError when
// the user has no entry in the user database.
QString GetWindowsUserName();

// The computer's short name: the host name up to its first ".", at most 15 characters (what
// the name fields of the exchange settings hold). Throws EOSError when it cannot be read.
QString GetComputerNameStr();

// Whether a process of that id runs on this computer (one of another user included). False
// for ids below 1.
bool IsProcessRunning(qint64 processId);
// Whether that process runs the same program as the calling one (the same command name): a
// recorded id that the system has since given to another program is no running copy.
bool IsRunningCopyOfThisProgram(qint64 processId);

// A new random UUID as 36 lower-case characters in groups 8-4-4-4-12, without braces.
QString CreateGUIDString();

// Minutes to add to the local time to get UTC at this moment, daylight saving included
// (Moscow: -180).
qint32 GetLocalTimeBias();

// value plus minutes of elapsed time; an invalid value stays invalid.
QDateTime IncMinutes(const QDateTime &value, qint64 minutes);

// Starts the program of commandLine (program and arguments split as a shell would split
// quoted words, but no shell runs: no variables, globbing, pipes or redirections). The
// program inherits the standard channels and environment. With wait, blocks until the
// program ends (whatever its exit code); otherwise it returns as soon as the program started.
// False when it cannot be started (not found, not executable, empty command line).
bool RunProgram(const QString &commandLine, bool wait);

} // namespace tarn
