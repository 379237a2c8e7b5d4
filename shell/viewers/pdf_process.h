#pragma once

#include <platform/core/exceptions.h>

#include <QImage>
#include <QMutex>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tarn {

// What the PDF helper may cost: its memory (its private writable memory, RLIMIT_DATA: the
// document's structure, the page being drawn and its picture; the PDF module reserves address
// space far beyond what it ever uses, so that is not the measure) and the processor time of
// each question (a page's drawing).
struct TPdfLimits
{
    qint64 memoryBytes = qint64(512) * 1024 * 1024;
    int cpuSeconds = 20;
};
// The limits every helper started from now on gets; tests install smaller ones and get the
// previous back.
TPdfLimits SetPdfLimits(const TPdfLimits &limits);
TPdfLimits PdfLimits();

// The largest side of a page the PDF format allows, in points: a page said to be larger is not
// drawn (the PDF module draws it blank, or another part of it).
inline constexpr double kPdfMaxPagePoints = 14400;

// Why a page was not drawn.
enum class TPdfPageFailure {
    None,
    CannotDraw, // the PDF module cannot draw it
    Memory,     // its drawing met the helper's memory
    Time,       // its drawing met the helper's processor time
    TooLarge,   // it is larger than the format allows
};
// Why, in words, as the rest of a sentence about the page ("Страницу 2 не удалось показать:
// <reason>."); points: the page's size, for TooLarge.
QString PdfPageFailureReason(TPdfPageFailure failure, QSizeF points = {});
// TooLarge when the page is larger than the format allows, else None.
TPdfPageFailure PdfPageSizeFailure(QSizeF points);

// The document could not be read: the file is no PDF the module reads (CannotDraw), or reading
// it met a limit of the helper (Memory, Time). Said in the box under the received file's own
// name, with the save offer, not as a fault of the program.
class EPdfReadError final : public Exception
{
public:
    EPdfReadError(const QString &documentName, TPdfPageFailure failure,
                  std::source_location where = std::source_location::current());
    TPdfPageFailure Failure() const { return m_failure; }
    // What the box under the file's name says.
    const QString &Reason() const { return m_reason; }
    QString ClassName() const override;
    bool IsRefusal() const override { return true; }

private:
    TPdfPageFailure m_failure;
    QString m_reason;
};

// A PDF read and drawn in the PDF helper (tarn-pdf-pages, beside the program): a process of
// its own, started here with the memory of PdfLimits(), each question limited to its
// processor time; nothing of the document is ever read in the program itself, so neither the
// file nor what its pages hold costs the program more than a piece of a picture at a time. A
// question that meets a limit ends that helper: the page says why, and the next question
// starts a new one. The helper ends with this object, and by itself when the program is gone.
// Questions come from any thread, one at a time (the others wait their turn).
class TPdfProcess final
{
public:
    // Asked every 100 ms while an answer is awaited: true ends the question (EAbort) and the
    // helper with it.
    using TCancelled = std::function<bool()>;
    // A piece of a drawn part: its rectangle in the whole page's pixels, its picture.
    using TPieceSink = std::function<void(const QRect &piece, const QImage &picture)>;

    // Starts the helper on the file and reads the page count. documentName: how the file is
    // named to the user. Throws EPdfReadError when the file cannot be read, Exception when the
    // helper does not start.
    TPdfProcess(const QString &pdfFile, const QString &documentName);
    ~TPdfProcess();
    Q_DISABLE_COPY_MOVE(TPdfProcess)

    int PageCount() const { return m_pageCount; }
    // The page's (0-based) size in points; empty, with why in failure, when it cannot be read.
    QSizeF PagePointSize(int page, TPdfPageFailure *failure = nullptr,
                         const TCancelled &cancelled = {});
    // The page's text as the PDF holds it; empty when it cannot be read.
    QString PageText(int page);
    // Draws part of the page (0-based) as it shows when the whole page is scaled pixels (at
    // most pdfproc::kMaxRenderPixels), reading the page once, and hands it to sink in pieces of
    // at most piece (at most pdfproc::kMaxPiecePixels), row by row, on the calling thread.
    // None when every piece was handed over; otherwise why not (pieces may have come before).
    // Throws EAbort when cancelled.
    TPdfPageFailure Render(int page, QSize scaled, QRect part, QSize piece, const TPieceSink &sink,
                           const TCancelled &cancelled = {});
    // The helper's process id while it runs, else 0 (tests and benchmarks watch it). Any
    // thread.
    qint64 HelperPid() const { return m_helperPid.load(); }

    // The helper program: tarn-pdf-pages in the program's folder.
    static QString HelperProgram();

private:
    struct TAnswer;
    class THelper;

    // Runs one question on a helper (started when none runs); the answer's failure ends it.
    std::optional<TAnswer> ask(quint32 kind, const QByteArray &payload, const TPieceSink &sink,
                               const TCancelled &cancelled, TPdfPageFailure &failure);
    std::unique_lock<QMutex> lockTurn(const TCancelled &cancelled);

    QString m_pdfFile;
    QString m_documentName;
    int m_pageCount = 0;
    QMutex m_turn; // one question at a time
    std::unique_ptr<THelper> m_helper;
    std::atomic<qint64> m_helperPid = 0;
};

} // namespace tarn
