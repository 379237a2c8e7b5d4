#include "office_sandbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// What of /etc the office suite reads: fonts, the loader's cache, its own settings and the
// links of the alternatives; the rest (accounts, keys, the machine's settings) stays unseen.
static const char16_t *const kSandboxEtcEntries[] = {u"/etc/fonts", u"/etc/ld.so.cache",
                                                     u"/etc/libreoffice", u"/etc/alternatives",
                                                     u"/etc/localtime"};
static constexpr char16_t kSandboxInputFolder[] = u"/in";
static constexpr char16_t kSandboxOutputFolder[] = u"/out";
static constexpr char16_t kSandboxHome[] = u"/tmp/home";
// How often a running sandbox looks at the cancel: well inside the two seconds a clerk waits.
static constexpr int kSandboxPollMs = 100;
// A process seen this near its address space limit ran out of memory when the run fails: the
// suite dies in many ways then (an abort, a crash, a file it says it could not load).
static constexpr double kSandboxNearMemory = 0.85;
// The exit statuses of bubblewrap whose program the processor-time limit ended (128 + SIGKILL,
// 128 + SIGXCPU).
static constexpr int kSandboxKilledStatus = 128 + SIGKILL;
static constexpr int kSandboxCpuStatus = 128 + SIGXCPU;
// A process seen this near its processor time limit met it when the run fails: the office
// program catches the limit's signal and aborts (128 + SIGABRT), or dies otherwise. Near is
// within a tenth of the limit, and at least a second: the last look may come that much before.
static constexpr double kSandboxNearCpuShare = 0.1;

static QMutex g_limitsLock;
static TOfficeLimits g_limits;

TOfficeLimits SetOfficeLimits(const TOfficeLimits &limits)
{
    const QMutexLocker lock(&g_limitsLock);
    return std::exchange(g_limits, limits);
}

TOfficeLimits OfficeLimits()
{
    const QMutexLocker lock(&g_limitsLock);
    return g_limits;
}

QString EOfficeSandboxUnavailable::ClassName() const
{
    return u"EOfficeSandboxUnavailable"_s;
}

QString OfficeFailureReason(TOfficeLimit limit, qint64 fileBytes)
{
    const TOfficeLimits limits = OfficeLimits();
    constexpr qint64 megabyte = 1024 * 1024;
    switch (limit) {
    case TOfficeLimit::Time:
        return u"Офисный пакет не подготовил документ за отведенное ему время (%1 с работы "
               u"процессора, %2 с всего): документ слишком велик или сложен."_s
                   .arg(limits.cpuSeconds)
                   .arg(limits.wallSeconds);
    case TOfficeLimit::Memory:
        return u"Офисному пакету не хватило отведенной ему памяти (%1 МБ): документ слишком "
               u"велик или сложен."_s.arg(limits.addressSpaceBytes / megabyte);
    case TOfficeLimit::Size:
        return u"Файл занимает %1 МБ, а офисному пакету передаются файлы не больше %2 МБ."_s
            .arg((fileBytes + megabyte - 1) / megabyte)
            .arg(limits.inputBytes / megabyte);
    case TOfficeLimit::None:
        break;
    }
    return u"Офисный пакет не смог прочитать документ: файл поврежден или записан в формате, "
           u"который пакет не читает."_s;
}

EOfficeConversionError::EOfficeConversionError(const QString &documentName, TOfficeLimit limit,
                                               qint64 fileBytes, std::source_location where)
    : Exception(u"Документ %1 не удалось преобразовать в PDF. %2"_s.arg(
                    documentName, OfficeFailureReason(limit, fileBytes)),
                where)
    , m_limit(limit)
    , m_reason(OfficeFailureReason(limit, fileBytes))
{}

QString EOfficeConversionError::ClassName() const
{
    return u"EOfficeConversionError"_s;
}

static TOfficeSandbox::TStartObserver &sandboxStartObserver()
{
    static TOfficeSandbox::TStartObserver observer;
    return observer;
}

TOfficeSandbox::TStartObserver TOfficeSandbox::SetStartObserver(TStartObserver observer)
{
    return std::exchange(sandboxStartObserver(), std::move(observer));
}

static QMutex g_bubblewrapLock;
static QString g_bubblewrapProgram;

QString TOfficeSandbox::SetBubblewrapProgram(const QString &program)
{
    const QMutexLocker lock(&g_bubblewrapLock);
    return std::exchange(g_bubblewrapProgram, program);
}

static QString sandboxBubblewrap()
{
    {
        const QMutexLocker lock(&g_bubblewrapLock);
        if (!g_bubblewrapProgram.isEmpty())
            return g_bubblewrapProgram;
    }
    return QStandardPaths::findExecutable(u"bwrap"_s);
}

// The machine as every sandbox sees it, without the files of one run.
static QStringList sandboxBaseArguments()
{
    QStringList arguments{
        u"--unshare-all"_s, u"--die-with-parent"_s, u"--new-session"_s, u"--cap-drop"_s, u"ALL"_s,
        u"--clearenv"_s,    u"--ro-bind"_s,         u"/usr"_s,          u"/usr"_s};
    // The merged /usr of the system: the library and program folders are links into it.
    for (const char16_t *link : {u"lib", u"lib64", u"lib32", u"libx32", u"bin", u"sbin"}) {
        const QString root = u'/' + QString::fromUtf16(link);
        const QFileInfo info(root);
        if (info.isSymLink())
            arguments << u"--symlink"_s << info.symLinkTarget() << root;
        else if (info.isDir())
            arguments << u"--ro-bind"_s << root << root;
    }
    for (const char16_t *entry : kSandboxEtcEntries) {
        const QString path = QString::fromUtf16(entry);
        if (QFileInfo::exists(path))
            arguments << u"--ro-bind"_s << path << path;
    }
    arguments << u"--proc"_s << u"/proc"_s << u"--dev"_s << u"/dev"_s << u"--tmpfs"_s << u"/tmp"_s
              << u"--dir"_s << QString::fromUtf16(kSandboxHome) << u"--setenv"_s << u"HOME"_s
              << QString::fromUtf16(kSandboxHome) << u"--setenv"_s << u"PATH"_s
              << u"/usr/bin:/bin"_s << u"--setenv"_s << u"LANG"_s << u"C.UTF-8"_s << u"--chdir"_s
              << QString::fromUtf16(kSandboxHome);
    return arguments;
}

// Set in the child between fork and exec, so bubblewrap and everything it starts inherit
// them; only calls that are safe there.
static void sandboxApplyLimits(const TOfficeLimits &limits)
{
    const rlimit memory{rlim_t(limits.addressSpaceBytes), rlim_t(limits.addressSpaceBytes)};
    setrlimit(RLIMIT_AS, &memory);
    // The soft limit sends SIGXCPU, the hard one a few seconds later SIGKILL.
    const rlimit cpu{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds + 5)};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

struct TSandboxProbe
{
    bool available = false;
    QString reason;
};

static TSandboxProbe sandboxProbe(const QString &bubblewrap)
{
    if (bubblewrap.isEmpty())
        return {false, u"программа изоляции bubblewrap (bwrap) не установлена"_s};
    QProcess probe;
    probe.setProgram(bubblewrap);
    probe.setArguments(sandboxBaseArguments() << u"/usr/bin/true"_s);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start();
    if (!probe.waitForStarted() || !probe.waitForFinished(30000)) {
        probe.kill();
        probe.waitForFinished();
        return {false,
                u"программа изоляции bubblewrap не запускается: %1"_s.arg(probe.errorString())};
    }
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {false, u"программа изоляции bubblewrap не может создать изолированную среду "
                       u"(%1)"_s.arg(QString::fromLocal8Bit(probe.readAll()).trimmed())};
    return {true, {}};
}

// Asked once per bubblewrap program and run: the machine does not change under us.
static TSandboxProbe sandboxProbed()
{
    static QMutex lock;
    static QHash<QString, TSandboxProbe> probed;
    const QString bubblewrap = sandboxBubblewrap();
    const QMutexLocker locker(&lock);
    const auto known = probed.constFind(bubblewrap);
    if (known != probed.constEnd())
        return *known;
    return probed[bubblewrap] = sandboxProbe(bubblewrap);
}

QString TOfficeSandbox::BubblewrapProgram()
{
    return sandboxBubblewrap();
}

QStringList TOfficeSandbox::MachineArguments()
{
    return sandboxBaseArguments();
}

bool TOfficeSandbox::Available()
{
    return sandboxProbed().available;
}

QString TOfficeSandbox::UnavailableReason()
{
    return sandboxProbed().reason;
}

void TOfficeSandbox::RequireAvailable()
{
    const TSandboxProbe probe = sandboxProbed();
    if (!probe.available)
        throw EOfficeSandboxUnavailable(
            u"Офисный пакет открывает полученные файлы только в изолированной среде, а создать "
            u"ее на этом компьютере не удалось: %1."_s.arg(probe.reason));
}

// Ends a running sandbox. The first process inside it is killed first: bubblewrap then reaps it
// and exits, and the process namespace takes everything else in it along, however deep.
// Bubblewrap is killed only when that fails; its first process then dies with it (it asked
// for that at its start), unreaped until the system's init takes it.
static void sandboxEnd(QProcess &process)
{
    const qint64 bubblewrap = process.processId();
    QFile children(u"/proc/%1/task/%1/children"_s.arg(bubblewrap));
    if (bubblewrap > 0 && children.open(QIODevice::ReadOnly))
        for (const QByteArray &child : children.readAll().simplified().split(' '))
            if (const pid_t pid = pid_t(child.toLongLong()); pid > 0)
                ::kill(pid, SIGKILL);
    if (!process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished();
    }
}

// The processes below pid, its own included: the children of each of their threads (a
// program may start its own from a thread of its own).
static QList<qint64> sandboxProcessTree(qint64 pid)
{
    QList<qint64> tree{pid};
    for (qsizetype i = 0; i < tree.size() && tree.size() < 256; ++i) {
        const QString tasks = u"/proc/%1/task"_s.arg(tree[i]);
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks + u'/' + task + u"/children"_s);
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &child : children.readAll().simplified().split(' '))
                if (const qint64 id = child.toLongLong(); id > 0)
                    tree.append(id);
        }
    }
    return tree;
}

// What the processes below bubblewrap have used at most: the largest address space in bytes
// and the largest processor time in seconds, each of one process, as their limits count.
struct TSandboxUse
{
    qint64 addressSpace = 0;
    double cpuSeconds = 0;
};

static TSandboxUse sandboxLargestUse(qint64 bubblewrap)
{
    static const double ticks = double(sysconf(_SC_CLK_TCK));
    TSandboxUse largest;
    for (const qint64 pid : sandboxProcessTree(bubblewrap)) {
        QFile status(u"/proc/%1/status"_s.arg(pid));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    largest.addressSpace =
                        std::max(largest.addressSpace,
                                 line.mid(7).trimmed().split(' ').first().toLongLong() * 1024);
        // "pid (name) state ppid ...": the name may hold spaces, so the fields are counted
        // after its closing parenthesis; user and system time are the 14th and 15th.
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12 && ticks > 0)
            largest.cpuSeconds = std::max(largest.cpuSeconds,
                                          (fields[11].toDouble() + fields[12].toDouble()) / ticks);
    }
    return largest;
}

TOfficeSandbox::TOfficeSandbox(const QString &inputFile, const QString &outputFolder)
    : m_inputFile(QFileInfo(inputFile).absoluteFilePath())
    , m_outputFolder(QFileInfo(outputFolder).absoluteFilePath())
{}

QString TOfficeSandbox::InputPath() const
{
    return QString::fromUtf16(kSandboxInputFolder) + u'/' + QFileInfo(m_inputFile).fileName();
}

QString TOfficeSandbox::OutputFolder()
{
    return QString::fromUtf16(kSandboxOutputFolder);
}

QString TOfficeSandbox::HomeFolder()
{
    return QString::fromUtf16(kSandboxHome);
}

void TOfficeSandbox::AddFile(const QString &path, const QByteArray &content)
{
    m_files.append({path, content});
}

namespace {

// Content handed to bubblewrap through a descriptor of its own (--file): an anonymous file
// in memory, closed on exec everywhere but in the sandbox's start.
class TSandboxFileSource final
{
public:
    explicit TSandboxFileSource(const QByteArray &content)
        : m_fd(memfd_create("tarn-sandbox-file", MFD_CLOEXEC))
    {
        qint64 written = 0;
        while (m_fd >= 0 && written < content.size()) {
            const ssize_t part =
                ::write(m_fd, content.constData() + written, size_t(content.size() - written));
            if (part <= 0)
                throw EFileError(u"Не удалось подготовить файл для изолированной среды."_s);
            written += part;
        }
        if (m_fd < 0 || lseek(m_fd, 0, SEEK_SET) != 0)
            throw EFileError(u"Не удалось подготовить файл для изолированной среды."_s);
    }
    ~TSandboxFileSource()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(TSandboxFileSource)

    int Fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

QStringList TOfficeSandbox::bubblewrapArguments() const
{
    return sandboxBaseArguments() << u"--ro-bind"_s << m_inputFile << InputPath() << u"--bind"_s
                                  << m_outputFolder << OutputFolder();
}

TOfficeSandbox::TResult TOfficeSandbox::Run(const QString &program, const QStringList &arguments,
                                            const std::function<bool()> &cancelled) const
{
    RequireAvailable();
    const TOfficeLimits limits = OfficeLimits();
    std::vector<std::unique_ptr<TSandboxFileSource>> sources;
    std::vector<int> inherited;
    QStringList fileArguments;
    for (const auto &[path, content] : m_files) {
        sources.push_back(std::make_unique<TSandboxFileSource>(content));
        inherited.push_back(sources.back()->Fd());
        fileArguments << u"--dir"_s << QFileInfo(path).path() << u"--file"_s
                      << QString::number(sources.back()->Fd()) << path;
    }
    QProcess process;
    process.setProgram(sandboxBubblewrap());
    process.setArguments(bubblewrapArguments() + fileArguments << u"--"_s << program << arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier([limits, inherited] {
        for (const int fd : inherited)
            fcntl(fd, F_SETFD, 0);
        sandboxApplyLimits(limits);
    });
    process.start();
    if (!process.waitForStarted())
        throw Exception(u"Офисный пакет не запустился: %1"_s.arg(process.errorString()));
    if (const TStartObserver &observer = sandboxStartObserver())
        observer(process.processId());
    const qint64 bubblewrap = process.processId();
    const auto nearMemory = qint64(double(limits.addressSpaceBytes) * kSandboxNearMemory);
    const double nearCpu =
        limits.cpuSeconds - std::max(1.0, limits.cpuSeconds * kSandboxNearCpuShare);
    bool memoryRanOut = false;
    bool cpuRanOut = false;
    TResult result;
    QDeadlineTimer deadline(qint64(limits.wallSeconds) * 1000);
    while (!process.waitForFinished(kSandboxPollMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (cancelled && cancelled()) {
            sandboxEnd(process);
            throw EAbort();
        }
        if (deadline.hasExpired()) {
            sandboxEnd(process);
            result.limit = TOfficeLimit::Time;
            break;
        }
        const TSandboxUse use = sandboxLargestUse(bubblewrap);
        memoryRanOut = memoryRanOut || use.addressSpace >= nearMemory;
        cpuRanOut = cpuRanOut || use.cpuSeconds >= nearCpu;
    }
    result.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    result.exitedWithZero = result.limit == TOfficeLimit::None &&
                            process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (result.limit == TOfficeLimit::None && process.exitStatus() == QProcess::NormalExit &&
        (process.exitCode() == kSandboxKilledStatus || process.exitCode() == kSandboxCpuStatus))
        result.limit = TOfficeLimit::Time;
    else if (result.limit == TOfficeLimit::None && memoryRanOut)
        result.limit = TOfficeLimit::Memory;
    else if (result.limit == TOfficeLimit::None && !result.exitedWithZero && cpuRanOut)
        result.limit = TOfficeLimit::Time;
    return result;
}

} // namespace tarn
