#include "system_info.h"

#include <QFile>
#include <QProcess>
#include <QTimeZone>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <limits>
#include <vector>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

EOSError::EOSError(QString message, int errorCode, std::source_location where)
    : Exception(std::move(message), where)
    , m_errorCode(errorCode)
{}

EOSError EOSError::FromErrno(int errorCode, std::source_location where)
{
    return EOSError(
        u"Системная ошибка. Код: %1.\n%2"_s.arg(errorCode).arg(qt_error_string(errorCode)),
        errorCode, where);
}

QString EOSError::ClassName() const
{
    return u"EOSError"_s;
}

QString GetWindowsUserName()
{
    // The effective user is the one whose rights the program has, and the one PostgreSQL's
    // peer authentication sees. No length limit: Linux names run to 32 characters.
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
    passwd entry{};
    passwd *found = nullptr;
    int rc = 0;
    while ((rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (found == nullptr)
        throw EOSError::FromErrno(rc != 0 ? rc : ENOENT);
    return QFile::decodeName(entry.pw_name);
}

QString GetComputerNameStr()
{
    // The short name the exchange settings compare machines by; a domain suffix of the host
    // name is no part of it.
    static constexpr qsizetype kComputerNameMax = 15;
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0)
        throw EOSError::FromErrno(errno);
    return QString::fromLocal8Bit(name).section(u'.', 0, 0).left(kComputerNameMax);
}

bool IsProcessRunning(qint64 processId)
{
    if (processId < 1 || processId > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 only checks: EPERM means the process is there but belongs to another user.
    if (::kill(pid_t(processId), 0) != 0 && errno != EPERM)
        return false;
    // A process that ended and waits for its parent to collect it (a zombie) answers the
    // signal too: its state follows the command name in parentheses, which may hold any text.
    QFile stat(u"/proc/%1/stat"_s.arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    const char state = end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 'R';
    return state != 'Z' && state != 'X';
}

// The command name the system keeps for a process; empty when it is gone or unreadable.
static QByteArray siProcessCommand(const QString &process)
{
    QFile file(u"/proc/"_s + process + u"/comm"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

bool IsRunningCopyOfThisProgram(qint64 processId)
{
    if (!IsProcessRunning(processId))
        return false;
    const QByteArray command = siProcessCommand(QString::number(processId));
    return !command.isEmpty() && command == siProcessCommand(u"self"_s);
}

QString CreateGUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

qint32 GetLocalTimeBias()
{
    const int offsetSeconds =
        QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTimeUtc());
    return -offsetSeconds / 60;
}

QDateTime IncMinutes(const QDateTime &value, qint64 minutes)
{
    return value.addSecs(minutes * 60);
}

bool RunProgram(const QString &commandLine, bool wait)
{
    // Split here and start the program directly: a command line from settings must not gain a
    // shell's meanings (";", "$(...)", redirections).
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty())
        return false;
    const QString program = arguments.takeFirst();
    if (!wait) {
        // Detached: the child is not ours to kill when a QProcess object goes away, and it
        // leaves no zombie. startDetached returns once the program has been executed or failed.
        return QProcess::startDetached(program, arguments);
    }
    QProcess process;
    // Forwarded, not captured: a program that writes much would block on a full pipe nobody
    // reads.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);
    return true;
}

} // namespace tarn
