#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace tarn::test {

// A figure of a process's memory from /proc/<pid>/status, in MB: "VmHWM:" its peak resident
// memory, "VmRSS:" what it holds now. -1 when it cannot be read (the process is gone).
inline double ProcessMemoryMegabytes(const char *field, const QString &pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toDouble() /
                   1024;
    return -1;
}

// Brings this process's peak resident memory (VmHWM) down to what it holds now, so that a peak
// read later is what came after. False when the system does not let it.
inline bool ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The processes that process pid (its threads alike) started, of one of the names (as the
// system gives a process's name, cut to 15 characters).
inline QList<qint64> ChildProcesses(const QString &pid, const QByteArrayList &names)
{
    QList<qint64> found;
    for (const QString &task : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid, task));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().simplified().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child)));
            if (!child.isEmpty() && comm.open(QIODevice::ReadOnly) &&
                names.contains(comm.readAll().trimmed()))
                found << child.toLongLong();
        }
    }
    return found;
}

// Whether none of the processes is there any more (reaped).
inline bool ProcessesGone(const QList<qint64> &pids)
{
    for (const qint64 pid : pids)
        if (QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
            return false;
    return true;
}

} // namespace tarn::test
