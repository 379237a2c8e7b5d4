// tarn-pdf-pages: the PDF helper. It reads one received PDF with Qt's PDF module and answers
// the program's questions about it (page sizes, a page's text, a part of a page drawn) over
// its standard input and output (pdf_process_protocol.h). What a page holds (millions of
// drawing operations, images, fonts, nesting) may cost the module any memory and time, and
// nothing inside a process bounds one drawing: so the module works here, in a process of its
// own, within the memory the program gave it at the start and the processor time given
// here to each question. A question that meets a limit ends the helper; the program says so
// and starts another one for the next page. The helper ends too when its input closes or the
// program that started it is gone.
//
//   tarn-pdf-pages <pdf file> <processor seconds per question>

#include "pdf_page_part.h"
#include "pdf_process_protocol.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tarn;

// Every allocation of the helper (the PDF module's included) goes through these, on to the C
// library's own or the kernel's mapping: the module gives up quietly on an allocation it cannot
// make (a page whose content does not fit then comes out blank, or in part), so a failed one is
// noted and the question's answer is that the memory ran out. An address range only reserved
// (no access) may fail: whoever reserves it takes a smaller one.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
}

static constinit std::atomic<bool> pdfHelperAllocationFailed{false};

extern "C" void *malloc(size_t size) noexcept
{
    void *const memory = __libc_malloc(size);
    if (!memory && size > 0)
        pdfHelperAllocationFailed.store(true, std::memory_order_relaxed);
    return memory;
}

extern "C" void *calloc(size_t count, size_t size) noexcept
{
    void *const memory = __libc_calloc(count, size);
    if (!memory && count > 0 && size > 0)
        pdfHelperAllocationFailed.store(true, std::memory_order_relaxed);
    return memory;
}

extern "C" void *realloc(void *pointer, size_t size) noexcept
{
    void *const memory = __libc_realloc(pointer, size);
    if (!memory && size > 0)
        pdfHelperAllocationFailed.store(true, std::memory_order_relaxed);
    return memory;
}

static void *pdfHelperMap(void *address, size_t length, int protection, int flags, int fd,
                          off_t offset)
{
    const long mapped = syscall(SYS_mmap, address, length, protection, flags, fd, offset);
    if (mapped == -1) {
        if (errno == ENOMEM && protection != PROT_NONE)
            pdfHelperAllocationFailed.store(true, std::memory_order_relaxed);
        return MAP_FAILED;
    }
    return reinterpret_cast<void *>(mapped);
}

extern "C" void *mmap(void *address, size_t length, int protection, int flags, int fd,
                      off_t offset) noexcept
{
    return pdfHelperMap(address, length, protection, flags, fd, offset);
}

extern "C" void *mmap64(void *address, size_t length, int protection, int flags, int fd,
                        off64_t offset) noexcept
{
    return pdfHelperMap(address, length, protection, flags, fd, off_t(offset));
}

// The descriptor the answers go to: the standard output as the helper found it. The standard
// output itself then goes to the error channel, so nothing a library prints mixes with them.
static int pdfHelperOut = -1;

static void pdfHelperEndOutOfMemory()
{
    _exit(pdfproc::kExitOutOfMemory);
}

// An end after a failed allocation is the memory's doing, however it comes: an exception of the
// memory nobody catches, an abort, a crash on a pointer left null.
static void pdfHelperTerminate()
{
    bool memory = pdfHelperAllocationFailed.load(std::memory_order_relaxed);
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::bad_alloc &) {
        memory = true;
    } catch (...) {
    }
    if (memory)
        _exit(pdfproc::kExitOutOfMemory);
    std::abort();
}

static void pdfHelperFatalSignal(int signal)
{
    if (pdfHelperAllocationFailed.load(std::memory_order_relaxed))
        _exit(pdfproc::kExitOutOfMemory);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

static bool pdfHelperReadAll(void *data, size_t size)
{
    return pdfproc::ReadAll(STDIN_FILENO, data, size);
}

static void pdfHelperWriteAll(const void *data, size_t size)
{
    // The program stopped listening: nothing is left to do.
    if (!pdfproc::WriteAll(pdfHelperOut, data, size))
        _exit(0);
}

static void pdfHelperSend(quint32 kind, const void *payload = nullptr, quint32 length = 0,
                          quint32 following = 0)
{
    const pdfproc::THeader header{kind, length + following};
    pdfHelperWriteAll(&header, sizeof header);
    if (length > 0)
        pdfHelperWriteAll(payload, length);
}

// Whether an allocation failed since the question began.
static bool pdfHelperOutOfMemory()
{
    return pdfHelperAllocationFailed.load(std::memory_order_relaxed);
}

// The processor time of the next question: its own limit on top of what the helper has used,
// the soft limit's SIGXCPU ending the helper when it is met.
static void pdfHelperLimitProcessor(int seconds)
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const rlim_t spent = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
    rlimit cpu{};
    getrlimit(RLIMIT_CPU, &cpu);
    cpu.rlim_cur = std::min<rlim_t>(spent + rlim_t(seconds), cpu.rlim_max);
    setrlimit(RLIMIT_CPU, &cpu);
}

// Every thread the helper starts, its own and any a library starts: one that cannot start
// under the memory bound (its stack counts there) ends the helper at once as out of memory.
// A library's pool would otherwise wait for it for ever, its work queued and never done.
using TPdfHelperThreadStart = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *),
                                      void *);

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*routine)(void *), void *argument) noexcept
{
    static const auto start =
        reinterpret_cast<TPdfHelperThreadStart>(dlsym(RTLD_NEXT, "pthread_create"));
    const int result = start ? start(thread, attributes, routine, argument) : EAGAIN;
    if (result != 0)
        _exit(pdfproc::kExitOutOfMemory);
    return result;
}

// The drawing as the program takes it, ARGB32 as the PDF module draws it; another format is
// converted (QImage's conversion may split a large picture over a pool of threads, which
// pthread_create above then ends if it cannot start them).
static QImage pdfHelperArgb(QImage drawn)
{
    return drawn.format() == QImage::Format_ARGB32 ? drawn
                                                   : drawn.convertToFormat(QImage::Format_ARGB32);
}

static void pdfHelperRender(QPdfDocument &document, const pdfproc::TRenderAsk &ask)
{
    const QRect part(ask.x, ask.y, ask.width, ask.height);
    const QSize scaled(ask.scaledWidth, ask.scaledHeight);
    QImage drawn = RenderPdfPagePart(document, ask.page, scaled, part);
    // Drawn or not, it may be only a part of the page, or none of it.
    if (pdfHelperOutOfMemory()) {
        pdfHelperSend(pdfproc::kNoMemory);
        _exit(0);
    }
    if (drawn.isNull() || ask.pieceWidth < 1 || ask.pieceHeight < 1 ||
        qint64(ask.pieceWidth) * ask.pieceHeight > pdfproc::kMaxPiecePixels) {
        pdfHelperSend(pdfproc::kCannotDraw);
        return;
    }
    const QImage image = pdfHelperArgb(std::move(drawn));
    if (pdfHelperOutOfMemory()) {
        pdfHelperSend(pdfproc::kNoMemory);
        _exit(0);
    }
    const QRect shown = part & QRect(QPoint(0, 0), scaled);
    for (int top = 0; top < image.height(); top += ask.pieceHeight) {
        for (int left = 0; left < image.width(); left += ask.pieceWidth) {
            const int width = std::min(ask.pieceWidth, image.width() - left);
            const int height = std::min(ask.pieceHeight, image.height() - top);
            const pdfproc::TPiece piece{shown.x() + left, shown.y() + top, width, height};
            pdfHelperSend(pdfproc::kPiece, &piece, sizeof piece, quint32(width) * height * 4);
            // A piece as wide as the picture lies in one run of bytes: one write.
            if (width == image.width() && image.bytesPerLine() == qsizetype(width) * 4) {
                pdfHelperWriteAll(image.constScanLine(top), size_t(width) * height * 4);
                continue;
            }
            for (int row = 0; row < height; ++row)
                pdfHelperWriteAll(image.constScanLine(top + row) + qsizetype(left) * 4,
                                  size_t(width) * 4);
        }
    }
    pdfHelperSend(pdfproc::kDone);
}

// Ends the helper once the program that started it is gone (killed, say), whatever the helper
// is doing: its input closes only when it next reads.
static void pdfHelperWatchParent()
{
    const pid_t parent = getppid();
    std::thread([parent] {
        while (getppid() == parent)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        _exit(0);
    }).detach();
}

int main(int argc, char **argv)
{
    std::set_new_handler(pdfHelperEndOutOfMemory);
    std::set_terminate(pdfHelperTerminate);
    for (const int fatal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGTRAP})
        ::signal(fatal, pdfHelperFatalSignal);
    pdfHelperOut = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (argc != 3 || pdfHelperOut < 0)
        return 2;
    pdfHelperWatchParent();
    const int cpuSeconds = std::max(1, atoi(argv[2]));

    pdfHelperLimitProcessor(cpuSeconds);
    QPdfDocument document;
    const QPdfDocument::Error error = document.load(QFile::decodeName(argv[1]));
    if (pdfHelperOutOfMemory()) {
        pdfHelperSend(pdfproc::kNoMemory);
        return 0;
    }
    if (error != QPdfDocument::Error::None || document.pageCount() < 1) {
        // The module asks for the password only where none opens the document.
        const qint32 code = error == QPdfDocument::Error::IncorrectPassword
                                ? pdfproc::kUnreadablePassword
                                : pdfproc::kUnreadableFile;
        pdfHelperSend(pdfproc::kUnreadable, &code, sizeof code);
        return 0;
    }
    const pdfproc::TOpened opened{document.pageCount()};
    pdfHelperSend(pdfproc::kOpened, &opened, sizeof opened);

    pdfproc::THeader header;
    while (pdfHelperReadAll(&header, sizeof header)) {
        QByteArray payload(qsizetype(std::min<quint32>(header.length, 4096)), '\0');
        if (header.length > 4096 || !pdfHelperReadAll(payload.data(), size_t(payload.size())))
            return 2;
        pdfHelperLimitProcessor(cpuSeconds);
        pdfHelperAllocationFailed.store(false, std::memory_order_relaxed);
        qint32 page = 0;
        switch (header.kind) {
        case pdfproc::kAskSize: {
            memcpy(&page, payload.constData(), std::min<size_t>(sizeof page, header.length));
            const QSizeF size = document.pagePointSize(page);
            const pdfproc::TSize answer{size.width(), size.height()};
            pdfHelperSend(pdfproc::kSize, &answer, sizeof answer);
            break;
        }
        case pdfproc::kAskText: {
            memcpy(&page, payload.constData(), std::min<size_t>(sizeof page, header.length));
            const QByteArray text = document.getAllText(page).text().toUtf8();
            if (pdfHelperOutOfMemory()) {
                pdfHelperSend(pdfproc::kNoMemory);
                return 0;
            }
            pdfHelperSend(pdfproc::kText, text.constData(), quint32(text.size()));
            break;
        }
        case pdfproc::kAskRender: {
            pdfproc::TRenderAsk ask;
            if (header.length != sizeof ask)
                return 2;
            memcpy(&ask, payload.constData(), sizeof ask);
            pdfHelperRender(document, ask);
            break;
        }
        default:
            return 2;
        }
    }
    return 0;
}
