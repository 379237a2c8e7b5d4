#pragma once

#include <platform/core/exceptions.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace tarn {

// What one run of the office suite may cost: the address space of each of its processes, the
// processor time of each, and the wall-clock time of the whole run; and the largest file it
// is given.
struct TOfficeLimits
{
    qint64 addressSpaceBytes = qint64(1536) * 1024 * 1024;
    int cpuSeconds = 120;
    int wallSeconds = 180;
    qint64 inputBytes = qint64(64) * 1024 * 1024;
};
// The limits every run gets; tests install smaller ones and get the previous back.
TOfficeLimits SetOfficeLimits(const TOfficeLimits &limits);
TOfficeLimits OfficeLimits();

// The limit a document met when the office suite could not convert it; None: it met none (the
// suite could not read it).
enum class TOfficeLimit { None, Time, Memory, Size };

// Why a document was not converted, in a clerk's words: the limit it met, with its figure
// (fileBytes: the file's size, for Size), or that the suite could not read it.
QString OfficeFailureReason(TOfficeLimit limit, qint64 fileBytes = 0);

// A document the office suite did not convert: a limit of the run stopped it, or the suite
// could not read it. The received file's doing, not a fault of the program: the application's
// handler shows it as the warning it is, without the version block.
class EOfficeConversionError final : public Exception
{
public:
    EOfficeConversionError(const QString &documentName, TOfficeLimit limit, qint64 fileBytes = 0,
                           std::source_location where = std::source_location::current());
    TOfficeLimit Limit() const { return m_limit; }
    // OfficeFailureReason of the case: what the box under the file's own name says.
    const QString &Reason() const { return m_reason; }
    QString ClassName() const override;
    bool IsRefusal() const override { return true; }

private:
    TOfficeLimit m_limit;
    QString m_reason;
};

// The sandbox cannot be made on this machine (bubblewrap missing, user namespaces off): the
// file is not given to the office suite at all.
class EOfficeSandboxUnavailable final : public EInfoException
{
public:
    using EInfoException::EInfoException;
    QString ClassName() const override;
};

// One run of a program of the office suite inside a bubblewrap sandbox: its own user, process,
// network, IPC and host namespaces (no network but its own loopback, no other process seen),
// the system's /usr and the few files of /etc it reads, read-only; an empty /tmp holding its
// home and profile; the one input file read-only at InputPath() and one output folder,
// writable, at OutputFolder(); nothing else of the machine and no variable of our environment.
// Each process in it is limited by OfficeLimits(); the whole sandbox ends with the run: on
// the wall clock, on cancel, when the program exits (--die-with-parent: also when it is
// killed) and its process namespace takes every process left in it along. Runs on any thread;
// the run waits where it is called.
class TOfficeSandbox final
{
public:
    // inputFile: the file the suite reads; outputFolder: where it may write.
    TOfficeSandbox(const QString &inputFile, const QString &outputFolder);

    // The paths the program is given inside the sandbox.
    QString InputPath() const;
    static QString OutputFolder();
    // Its empty home, on the sandbox's own /tmp.
    static QString HomeFolder();
    // A file of the sandbox's /tmp (a path under it), made before the program starts and gone
    // with the sandbox.
    void AddFile(const QString &path, const QByteArray &content);

    // How a run ended.
    struct TResult
    {
        bool exitedWithZero = false;
        // Time: the wall clock or a process's processor time ran out; Memory: a process came
        // near its address space, and the run failed.
        TOfficeLimit limit = TOfficeLimit::None;
        QString output; // both channels
    };
    // Runs program (a path under /usr) with arguments; cancelled is asked every 100 ms and a
    // true answer ends the sandbox and throws EAbort, as the wall clock ends it. Throws
    // EOfficeSandboxUnavailable when no sandbox can be made, Exception when the program does not
    // start.
    TResult Run(const QString &program, const QStringList &arguments,
                const std::function<bool()> &cancelled = {}) const;

    // Whether a sandbox can be made here: bubblewrap is found and makes its namespaces (asked
    // once per run of the program). Why not, when it cannot.
    static bool Available();
    static QString UnavailableReason();
    // Throws EOfficeSandboxUnavailable, saying why, when no sandbox can be made.
    static void RequireAvailable();

    // The bubblewrap program: the one on PATH when empty. Tests name one that cannot make its
    // namespaces, as on a machine with user namespaces switched off; the previous is handed
    // back.
    static QString SetBubblewrapProgram(const QString &program);

    // Bubblewrap and the arguments that make the machine every sandbox sees (its namespaces,
    // the system's /usr and the few files of /etc, an empty /tmp, no variable of ours), without
    // the files of one run: for another program of ours that reads received files the same way.
    static QString BubblewrapProgram();
    static QStringList MachineArguments();

    // Called with the process id of bubblewrap once it has started; tests find the sandbox's
    // processes through it. Empty: nobody.
    using TStartObserver = std::function<void(qint64 pid)>;
    static TStartObserver SetStartObserver(TStartObserver observer);

private:
    QStringList bubblewrapArguments() const;

    QString m_inputFile;
    QString m_outputFolder;
    QList<std::pair<QString, QByteArray>> m_files;
};

} // namespace tarn
