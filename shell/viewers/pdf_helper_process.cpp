#include "pdf_helper_process.h"

#include "office_sandbox.h"
#include "pdf_process_protocol.h"

#include <platform/core/exceptions.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// How long the read loop waits for bytes before it looks at the cancel and the deadline again:
// well inside the second a clerk waits for "Отмена".
static constexpr int kPdfHelperPollMs = 100;
// How long a helper that ended its output is given to end by itself and tell how.
static constexpr int kPdfHelperEndMs = 2000;
// The socket's buffer each way.
static constexpr int kPdfHelperSocketBytes = 4 * 1024 * 1024;
// How often killed helpers not yet gone are looked at.
static constexpr auto kPdfHelperReapEvery = std::chrono::milliseconds(50);

// Starts the helpers and reaps the killed ones, on a thread of its own that lives as long as
// the program. Bubblewrap has the system end its sandbox when the thread that started it ends
// (the system takes that thread for the parent): a helper opened by a worker behind the
// progress window must outlive that worker, and one started by the program's main thread must
// not hold that thread while it is killed.
class TPdfHelperLauncher final
{
public:
    TPdfHelperLauncher()
        : m_thread([this] { run(); })
    {}
    ~TPdfHelperLauncher()
    {
        {
            const std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    Q_DISABLE_COPY_MOVE(TPdfHelperLauncher)

    // Runs start on the launcher's thread; its result or its exception.
    pid_t Start(std::function<pid_t()> start)
    {
        std::packaged_task<pid_t()> task(std::move(start));
        std::future<pid_t> started = task.get_future();
        {
            const std::lock_guard lock(m_lock);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_all();
        return started.get();
    }

    // A killed helper that is not gone yet: reaped once it is.
    void Reap(pid_t pid)
    {
        {
            const std::lock_guard lock(m_lock);
            m_killed.push_back(pid);
        }
        m_wake.notify_all();
    }

private:
    void run()
    {
        std::unique_lock lock(m_lock);
        while (!m_stopping) {
            while (!m_tasks.empty()) {
                std::packaged_task<pid_t()> task = std::move(m_tasks.front());
                m_tasks.pop_front();
                lock.unlock();
                task();
                lock.lock();
            }
            std::erase_if(m_killed,
                          [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
            const auto due = [this] { return m_stopping || !m_tasks.empty(); };
            if (m_killed.empty())
                m_wake.wait(lock, [&] { return due() || !m_killed.empty(); });
            else
                m_wake.wait_for(lock, kPdfHelperReapEvery, due);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<pid_t()>> m_tasks;
    std::vector<pid_t> m_killed;
    bool m_stopping = false;
    std::thread m_thread; // last: it runs over the members above
};

static TPdfHelperLauncher &pdfHelperLauncher()
{
    static TPdfHelperLauncher launcher;
    return launcher;
}

// The helper's command: inside the sandbox the office suite runs in (its namespaces, no
// network, the system's programs and, read-only, the helper and the one file), where a sandbox
// can be made; else the helper as it is, its limits its only walls.
static QStringList pdfHelperCommand(const QString &program, const QString &pdfFile, int cpuSeconds)
{
    const QString seconds = QString::number(cpuSeconds);
    if (!TOfficeSandbox::Available())
        return {program, pdfFile, seconds};
    const QString helper = u"/app/tarn-pdf-pages"_s;
    const QString document = u"/in/document.pdf"_s;
    return QStringList{TOfficeSandbox::BubblewrapProgram()} + TOfficeSandbox::MachineArguments()
           << u"--ro-bind"_s << QFileInfo(program).canonicalFilePath() << helper << u"--ro-bind"_s
           << QFileInfo(pdfFile).canonicalFilePath() << document << u"--"_s << helper << document
           << seconds;
}

static QString pdfHelperNotStarted(int error)
{
    return u"Программа просмотра PDF не запустилась: %1"_s.arg(
        QString::fromLocal8Bit(strerror(error)));
}

TPdfHelperProcess::TPdfHelperProcess(const QString &program, const QString &pdfFile,
                                     const TPdfLimits &limits)
    : m_limits(limits)
{
    if (!QFileInfo(program).isExecutable())
        throw Exception(u"Программа просмотра PDF %1 не найдена."_s.arg(program));
    // Everything the child needs is made before the fork: after it, in a program of threads,
    // only system calls are safe until the helper starts.
    std::vector<QByteArray> words;
    for (const QString &word : pdfHelperCommand(program, pdfFile, limits.cpuSeconds))
        words.push_back(QFile::encodeName(word));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const rlimit memory{rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes)};
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw Exception(pdfHelperNotStarted(errno));
    // A printed page's bands are tens of megabytes: fewer, larger hand-overs (the system caps
    // what it grants).
    for (const int end : ends)
        ::setsockopt(end, SOL_SOCKET, SO_SNDBUF, &kPdfHelperSocketBytes,
                     sizeof kPdfHelperSocketBytes);
    const pid_t pid = pdfHelperLauncher().Start([&]() -> pid_t {
        const pid_t child = ::fork();
        if (child == 0) {
            // A group of its own, so that ending it ends the sandbox's own processes too,
            // whatever point of its start it has reached.
            ::setpgid(0, 0);
            ::dup2(ends[1], STDIN_FILENO);
            ::dup2(ends[1], STDOUT_FILENO);
            ::close_range(3, ~0U, 0);
            ::setrlimit(RLIMIT_DATA, &memory);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (child > 0)
            ::setpgid(child, child); // either side first: the group stands before a kill
        return child < 0 ? -errno : child;
    });
    ::close(ends[1]);
    m_socket = ends[0];
    if (pid < 0) {
        ::close(m_socket);
        m_socket = -1;
        throw Exception(pdfHelperNotStarted(-pid));
    }
    m_pid = pid;
}

TPdfHelperProcess::~TPdfHelperProcess()
{
    End(TWait::Cancelled);
}

bool TPdfHelperProcess::Alive()
{
    if (m_pid <= 0 || ::waitpid(m_pid, nullptr, WNOHANG) == 0)
        return m_pid > 0;
    m_pid = 0;
    return false;
}

void TPdfHelperProcess::StartQuestion()
{
    m_deadline = QDeadlineTimer(qint64(m_limits.wallSeconds) * 1000);
}

bool TPdfHelperProcess::Send(const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // Not a signal that ends the program when the helper is gone.
        const ssize_t part =
            ::send(m_socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            return false;
        sent += part;
    }
    return true;
}

TPdfHelperProcess::TWait TPdfHelperProcess::Read(void *data, size_t size,
                                                 const TPdfProcess::TCancelled &cancelled)
{
    auto *bytes = static_cast<char *>(data);
    for (;;) {
        // On every pass, not only when the helper is silent: one that trickles its answer a
        // byte at a time would otherwise hold the clerk for as long as it likes.
        if (cancelled && cancelled())
            return TWait::Cancelled;
        if (m_deadline.hasExpired())
            return TWait::TimedOut;
        if (size == 0)
            return TWait::Read;
        const ssize_t part = ::recv(m_socket, bytes, size, MSG_DONTWAIT);
        if (part == 0)
            return TWait::Ended;
        if (part < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return TWait::Ended;
            // Nothing there yet: wait for bytes a tenth of a second at most, then look again.
            pollfd readable{m_socket, POLLIN, 0};
            if (::poll(&readable, 1,
                       int(std::clamp<qint64>(m_deadline.remainingTime(), 0, kPdfHelperPollMs))) <
                    0 &&
                errno != EINTR)
                return TWait::Ended;
            continue;
        }
        bytes += part;
        size -= size_t(part);
    }
}

TPdfPageFailure TPdfHelperProcess::End(TWait how, const TPdfProcess::TCancelled &cancelled)
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    const pid_t pid = std::exchange(m_pid, 0);
    if (pid <= 0)
        return TPdfPageFailure::CannotDraw;
    int status = 0;
    pid_t ended = 0;
    if (how == TWait::Ended) {
        const QDeadlineTimer moment(kPdfHelperEndMs);
        while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && !moment.hasExpired() &&
               !(cancelled && cancelled()))
            QThread::msleep(10);
    }
    if (ended != pid) {
        // The group: bubblewrap killed while it starts leaves the init of its sandbox behind.
        if (::kill(-pid, SIGKILL) != 0)
            ::kill(pid, SIGKILL);
        if (::waitpid(pid, nullptr, WNOHANG) == 0)
            pdfHelperLauncher().Reap(pid);
        return how == TWait::TimedOut ? TPdfPageFailure::NoAnswer : TPdfPageFailure::CannotDraw;
    }
    // Killed by the processor time's signal; in a sandbox, bubblewrap says so by its status.
    if ((WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) ||
        (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGXCPU))
        return TPdfPageFailure::Time;
    // The helper says so itself whichever way an allocation it could not make ends it.
    if (WIFEXITED(status) && WEXITSTATUS(status) == pdfproc::kExitOutOfMemory)
        return TPdfPageFailure::Memory;
    return TPdfPageFailure::CannotDraw;
}

} // namespace tarn
