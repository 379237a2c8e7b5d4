#include "pdf_process.h"

#include "office_sandbox.h"
#include "pdf_process_protocol.h"

#include <foundation/log/tarn_log.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// How often an awaited answer looks at the cancel and at the helper's memory: well inside the
// two seconds a clerk waits for "Отмена".
static constexpr int kPdfProcessPollMs = 100;
// How long a helper that ended its output is given to end by itself and tell how.
static constexpr int kPdfProcessEndMs = 2000;
// The wall-clock time a question may take, over its processor time: the helper shares the
// processor with the rest of the machine. Past it the helper is ended as past its processor
// time.
static constexpr int kPdfProcessWallFactor = 3;
static constexpr int kPdfProcessWallSlackSeconds = 10;
// What an answer other than a piece may hold: a page's text.
static constexpr quint32 kPdfProcessMaxAnswerBytes = 64 * 1024 * 1024;

static QMutex &pdfLimitsLock()
{
    static QMutex lock;
    return lock;
}

static TPdfLimits &pdfLimits()
{
    static TPdfLimits limits;
    return limits;
}

TPdfLimits SetPdfLimits(const TPdfLimits &limits)
{
    const QMutexLocker lock(&pdfLimitsLock());
    return std::exchange(pdfLimits(), limits);
}

TPdfLimits PdfLimits()
{
    const QMutexLocker lock(&pdfLimitsLock());
    return pdfLimits();
}

QString PdfPageFailureReason(TPdfPageFailure failure, QSizeF points)
{
    const TPdfLimits limits = PdfLimits();
    switch (failure) {
    case TPdfPageFailure::Memory:
        return u"для ее рисования не хватило %1 МБ памяти, отведенных программе просмотра PDF"_s
            .arg(limits.memoryBytes / (1024 * 1024));
    case TPdfPageFailure::Time:
        return u"ее рисование не уложилось в %1 с работы процессора, отведенные программе "
               u"просмотра PDF"_s.arg(limits.cpuSeconds);
    case TPdfPageFailure::TooLarge:
        return u"она больше, чем допускает формат PDF (%1 × %2 пт, а сторона страницы не больше "
               u"14 400 пт)"_s.arg(qRound(points.width()))
                   .arg(qRound(points.height()));
    case TPdfPageFailure::CannotDraw:
    case TPdfPageFailure::None:
        break;
    }
    return u"программа просмотра PDF не может ее нарисовать"_s;
}

TPdfPageFailure PdfPageSizeFailure(QSizeF points)
{
    // Half a point over: what a writer's rounding makes of the largest page.
    return points.width() > kPdfMaxPagePoints + 0.5 || points.height() > kPdfMaxPagePoints + 0.5
               ? TPdfPageFailure::TooLarge
               : TPdfPageFailure::None;
}

// What the box says when the document itself could not be read.
static QString pdfReadReason(TPdfPageFailure failure)
{
    const TPdfLimits limits = PdfLimits();
    switch (failure) {
    case TPdfPageFailure::Time:
        return u"Программа просмотра PDF не прочитала документ за отведенное ей время (%1 с "
               u"работы процессора): документ слишком велик или сложен."_s.arg(limits.cpuSeconds);
    case TPdfPageFailure::Memory:
        return u"Программе просмотра PDF не хватило отведенной ей памяти (%1 МБ): документ "
               u"слишком велик или сложен."_s.arg(limits.memoryBytes / (1024 * 1024));
    case TPdfPageFailure::CannotDraw:
    case TPdfPageFailure::TooLarge:
    case TPdfPageFailure::None:
        break;
    }
    return u"Программа просмотра PDF не смогла прочитать документ: файл поврежден или записан в "
           u"формате, который она не читает."_s;
}

EPdfReadError::EPdfReadError(const QString &documentName, TPdfPageFailure failure,
                             std::source_location where)
    : Exception(u"Документ %1 не удалось прочитать. %2"_s.arg(documentName, pdfReadReason(failure)),
                where)
    , m_failure(failure)
    , m_reason(pdfReadReason(failure))
{}

QString EPdfReadError::ClassName() const
{
    return u"EPdfReadError"_s;
}

QString TPdfProcess::HelperProgram()
{
    return QCoreApplication::applicationDirPath() + u"/tarn-pdf-pages"_s;
}

// The helper's command: inside the sandbox the office suite runs in (its namespaces, no
// network, the system's programs and, read-only, the helper and the one file), where a sandbox
// can be made; else the helper as it is, its limits its only walls.
static QStringList pdfProcessCommand(const QString &program, const QString &pdfFile,
                                     int cpuSeconds)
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

// One run of the helper: its process (bubblewrap's, in a sandbox) and the socket its standard
// input and output are.
class TPdfProcess::THelper final
{
public:
    // How waiting for bytes ended.
    enum class TWait { Read, Ended, Cancelled, TimedOut };

    THelper(const QString &pdfFile, const TPdfLimits &limits)
        : m_limits(limits)
    {
        const QString program = HelperProgram();
        if (!QFileInfo(program).isExecutable())
            throw Exception(u"Программа просмотра PDF %1 не найдена."_s.arg(program));
        // Everything the child needs is made before the fork: after it, in a program of
        // threads, only system calls are safe until the helper starts.
        std::vector<QByteArray> words;
        for (const QString &word : pdfProcessCommand(program, pdfFile, limits.cpuSeconds))
            words.push_back(QFile::encodeName(word));
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const rlimit memory{rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes)};
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw Exception(u"Программа просмотра PDF не запустилась: %1"_s.arg(
                QString::fromLocal8Bit(strerror(errno))));
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(ends[1], STDIN_FILENO);
            ::dup2(ends[1], STDOUT_FILENO);
            ::close_range(3, ~0U, 0);
            ::setrlimit(RLIMIT_DATA, &memory);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(ends[1]);
        m_socket = ends[0];
        if (m_pid < 0) {
            ::close(m_socket);
            throw Exception(u"Программа просмотра PDF не запустилась: %1"_s.arg(
                QString::fromLocal8Bit(strerror(errno))));
        }
    }

    ~THelper() { End(); }
    Q_DISABLE_COPY_MOVE(THelper)

    qint64 Pid() const { return m_pid > 0 ? m_pid : 0; }

    // Whether it still runs: a helper may end while nobody asks it (killed, or its sandbox gone
    // with the thread that started it). One that ended is reaped.
    bool Alive()
    {
        int status = 0;
        if (m_pid <= 0 || ::waitpid(m_pid, &status, WNOHANG) == 0)
            return m_pid > 0;
        m_pid = 0;
        return false;
    }

    // The question's own deadline: its processor time, on a wall clock.
    void StartQuestion()
    {
        m_deadline = QDeadlineTimer(
            qint64(m_limits.cpuSeconds * kPdfProcessWallFactor + kPdfProcessWallSlackSeconds) *
            1000);
    }

    bool Send(const QByteArray &bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            // Not a signal that ends the program when the helper is gone.
            const ssize_t part = ::send(m_socket, bytes.constData() + sent,
                                        size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (part < 0 && errno == EINTR)
                continue;
            if (part <= 0)
                return false;
            sent += part;
        }
        return true;
    }

    TWait Read(void *data, size_t size, const TCancelled &cancelled)
    {
        auto *bytes = static_cast<char *>(data);
        while (size > 0) {
            pollfd readable{m_socket, POLLIN, 0};
            const int ready = ::poll(&readable, 1, kPdfProcessPollMs);
            if (ready < 0 && errno != EINTR)
                return TWait::Ended;
            if (ready > 0) {
                const ssize_t part = ::recv(m_socket, bytes, size, 0);
                if (part < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                if (part <= 0)
                    return TWait::Ended;
                bytes += part;
                size -= size_t(part);
                continue;
            }
            if (cancelled && cancelled())
                return TWait::Cancelled;
            if (m_deadline.hasExpired())
                return TWait::TimedOut;
        }
        return TWait::Read;
    }

    // Ends the helper, if it still runs, and tells why it ended: the limit it met, or
    // CannotDraw when it met none (the module failed on the page). wait: it ended its output,
    // so it is given a moment to end by itself and tell how.
    TPdfPageFailure End(TWait wait = TWait::Cancelled)
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
        if (m_pid <= 0)
            return TPdfPageFailure::CannotDraw;
        int status = 0;
        pid_t ended = 0;
        if (wait == TWait::Ended) {
            const QDeadlineTimer moment(kPdfProcessEndMs);
            while ((ended = ::waitpid(m_pid, &status, WNOHANG)) == 0 && !moment.hasExpired())
                QThread::msleep(10);
        }
        if (ended != m_pid) {
            ::kill(m_pid, SIGKILL);
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        m_pid = 0;
        if (wait == TWait::TimedOut)
            return TPdfPageFailure::Time;
        // Killed by the processor time's signal; in a sandbox, bubblewrap says so by its status.
        if ((WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) ||
            (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGXCPU))
            return TPdfPageFailure::Time;
        // The helper says so itself whichever way an allocation it could not make ends it.
        if (WIFEXITED(status) && WEXITSTATUS(status) == pdfproc::kExitOutOfMemory)
            return TPdfPageFailure::Memory;
        return TPdfPageFailure::CannotDraw;
    }

private:
    TPdfLimits m_limits;
    pid_t m_pid = 0;
    int m_socket = -1;
    QDeadlineTimer m_deadline;
};

struct TPdfProcess::TAnswer
{
    quint32 kind = 0;
    QByteArray payload;
};

TPdfProcess::TPdfProcess(const QString &pdfFile, const QString &documentName)
    : m_pdfFile(QFileInfo(pdfFile).absoluteFilePath())
    , m_documentName(documentName)
{
    TPdfPageFailure failure = TPdfPageFailure::None;
    const std::optional<TAnswer> opened = ask(0, {}, {}, {}, failure);
    if (!opened)
        throw EPdfReadError(m_documentName, failure);
    if (opened->kind != pdfproc::kOpened || opened->payload.size() != sizeof(pdfproc::TOpened))
        throw EPdfReadError(m_documentName, TPdfPageFailure::CannotDraw);
    pdfproc::TOpened facts;
    memcpy(&facts, opened->payload.constData(), sizeof facts);
    m_pageCount = facts.pageCount;
}

TPdfProcess::~TPdfProcess()
{
    m_helper.reset();
    m_helperPid = 0;
}

std::unique_lock<QMutex> TPdfProcess::lockTurn(const TCancelled &cancelled)
{
    while (!m_turn.tryLock(kPdfProcessPollMs))
        if (cancelled && cancelled())
            throw EAbort();
    return std::unique_lock<QMutex>(m_turn, std::adopt_lock);
}

// kind 0: no question, the opening's answer of a new helper. With a sink, the pieces of a
// drawing go to it as they come and the answer is its end.
std::optional<TPdfProcess::TAnswer> TPdfProcess::ask(quint32 kind, const QByteArray &payload,
                                                     const TPieceSink &sink,
                                                     const TCancelled &cancelled,
                                                     TPdfPageFailure &failure)
{
    using TWait = THelper::TWait;
    const auto end = [&](TWait wait) -> std::optional<TAnswer> {
        const TPdfPageFailure ended = m_helper->End(wait);
        m_helper.reset();
        m_helperPid = 0;
        if (wait == TWait::Cancelled)
            throw EAbort();
        failure = ended;
        return std::nullopt;
    };
    // The helper said an allocation failed: what it drew may be a part of the page.
    const auto outOfMemory = [&]() -> std::optional<TAnswer> {
        m_helper.reset();
        m_helperPid = 0;
        failure = TPdfPageFailure::Memory;
        return std::nullopt;
    };
    const auto readAnswer = [&](TAnswer &answer) -> TWait {
        pdfproc::THeader header;
        if (const TWait wait = m_helper->Read(&header, sizeof header, cancelled);
            wait != TWait::Read)
            return wait;
        if (header.length > kPdfProcessMaxAnswerBytes && header.kind != pdfproc::kPiece)
            return TWait::Ended;
        answer.kind = header.kind;
        if (header.kind == pdfproc::kPiece && sink) {
            pdfproc::TPiece piece;
            if (header.length < sizeof piece)
                return TWait::Ended;
            if (const TWait wait = m_helper->Read(&piece, sizeof piece, cancelled);
                wait != TWait::Read)
                return wait;
            if (piece.width < 1 || piece.height < 1 ||
                qint64(piece.width) * piece.height > pdfproc::kMaxPiecePixels ||
                header.length != sizeof piece + quint32(piece.width) * piece.height * 4)
                return TWait::Ended;
            QImage picture(piece.width, piece.height, QImage::Format_ARGB32_Premultiplied);
            for (int row = 0; row < piece.height; ++row)
                if (const TWait wait =
                        m_helper->Read(picture.scanLine(row), size_t(piece.width) * 4, cancelled);
                    wait != TWait::Read)
                    return wait;
            sink(QRect(piece.x, piece.y, piece.width, piece.height), picture);
            // Pieces may come faster than they are used: the cancel is heard between them too.
            return cancelled && cancelled() ? TWait::Cancelled : TWait::Read;
        }
        answer.payload.resize(qsizetype(header.length));
        return m_helper->Read(answer.payload.data(), header.length, cancelled);
    };

    if (m_helper && !m_helper->Alive()) {
        m_helper.reset();
        m_helperPid = 0;
    }
    if (!m_helper) {
        m_helper = std::make_unique<THelper>(m_pdfFile, PdfLimits());
        m_helperPid = m_helper->Pid();
        m_helper->StartQuestion();
        TAnswer opened;
        if (const TWait wait = readAnswer(opened); wait != TWait::Read)
            return end(wait);
        if (opened.kind == pdfproc::kNoMemory)
            return outOfMemory();
        if (kind == 0 || opened.kind != pdfproc::kOpened) {
            if (opened.kind != pdfproc::kOpened) {
                m_helper.reset();
                m_helperPid = 0;
            }
            return opened;
        }
    }
    const pdfproc::THeader header{kind, quint32(payload.size())};
    QByteArray question(reinterpret_cast<const char *>(&header), sizeof header);
    question += payload;
    m_helper->StartQuestion();
    if (!m_helper->Send(question))
        return end(TWait::Ended);
    for (;;) {
        TAnswer answer;
        if (const TWait wait = readAnswer(answer); wait != TWait::Read)
            return end(wait);
        if (answer.kind == pdfproc::kNoMemory)
            return outOfMemory();
        if (answer.kind != pdfproc::kPiece || !sink)
            return answer;
    }
}

QSizeF TPdfProcess::PagePointSize(int page, TPdfPageFailure *failure, const TCancelled &cancelled)
{
    const std::unique_lock<QMutex> turn = lockTurn(cancelled);
    TPdfPageFailure why = TPdfPageFailure::None;
    const qint32 asked = page;
    const std::optional<TAnswer> answer =
        ask(pdfproc::kAskSize, QByteArray(reinterpret_cast<const char *>(&asked), sizeof asked), {},
            cancelled, why);
    QSizeF size;
    if (answer && answer->kind == pdfproc::kSize &&
        answer->payload.size() == sizeof(pdfproc::TSize)) {
        pdfproc::TSize points;
        memcpy(&points, answer->payload.constData(), sizeof points);
        size = QSizeF(points.width, points.height);
    }
    if (answer && size.isEmpty())
        why = TPdfPageFailure::CannotDraw;
    if (failure)
        *failure = why;
    return size;
}

QString TPdfProcess::PageText(int page)
{
    const std::unique_lock<QMutex> turn = lockTurn({});
    TPdfPageFailure why = TPdfPageFailure::None;
    const qint32 asked = page;
    const std::optional<TAnswer> answer =
        ask(pdfproc::kAskText, QByteArray(reinterpret_cast<const char *>(&asked), sizeof asked), {},
            {}, why);
    if (!answer || answer->kind != pdfproc::kText)
        return {};
    return QString::fromUtf8(answer->payload);
}

TPdfPageFailure TPdfProcess::Render(int page, QSize scaled, QRect part, QSize piece,
                                    const TPieceSink &sink, const TCancelled &cancelled)
{
    part &= QRect(QPoint(0, 0), scaled);
    if (part.isEmpty() || qint64(part.width()) * part.height() > pdfproc::kMaxRenderPixels ||
        piece.isEmpty() || qint64(piece.width()) * piece.height() > pdfproc::kMaxPiecePixels)
        return TPdfPageFailure::CannotDraw;
    const std::unique_lock<QMutex> turn = lockTurn(cancelled);
    const pdfproc::TRenderAsk render{page,          scaled.width(), scaled.height(),
                                     part.x(),      part.y(),       part.width(),
                                     part.height(), piece.width(),  piece.height()};
    TPdfPageFailure why = TPdfPageFailure::None;
    const std::optional<TAnswer> answer =
        ask(pdfproc::kAskRender, QByteArray(reinterpret_cast<const char *>(&render), sizeof render),
            sink, cancelled, why);
    if (!answer)
        return why;
    return answer->kind == pdfproc::kDone ? TPdfPageFailure::None : TPdfPageFailure::CannotDraw;
}

} // namespace tarn
