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
// space far beyond what it ever uses, so that is not the measure), the processor time of each
// question (a page's drawing) and the wall-clock time it may take to answer one: thrice its
// processor time and ten seconds more, since the helper shares the processor with the machine.
struct TPdfLimits
{
    qint64 memoryBytes = qint64(512) * 1024 * 1024;
    int cpuSeconds = 20;
    int wallSeconds = 70;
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
    NoAnswer,   // the helper did not answer within its wall-clock time
    TooLarge,   // it is larger than the format allows
    Password,   // the document is protected by a password (said at its opening)
};
// Why, in words, as the rest of a sentence about the page ("Страницу 2 не удалось показать:
// <reason>."); points: the page's size, for TooLarge.
QString PdfPageFailureReason(TPdfPageFailure failure, QSizeF points = {});
// TooLarge when the page is larger than the format allows, else None.
TPdfPageFailure PdfPageSizeFailure(QSizeF points);

// The document could not be read: the file is no PDF the module reads, or the helper answered
// what it was not asked (CannotDraw), or reading it met a limit of the helper (Memory, Time,
// NoAnswer). Said in the box under the received file's own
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

class TPdfHelperProcess;
enum class TPdfHelperWait : int;

// A PDF read and drawn in the PDF helper (tarn-pdf-pages, beside the program): a process of
// its own, started here with the memory of PdfLimits(), each question limited to its
// processor time; nothing of the document is ever read in the program itself, so neither the
// file nor what its pages hold costs the program more than a piece of a picture at a time. What
// the helper says is taken only as the answer to the question asked, its kind and length
// checked before anything is read; anything else ends it as the file's failure. A question that
// meets a limit ends that helper: a page that met the memory in a helper that had drawn other
// pages is asked once more of a fresh one, so that a page is judged alone; then the page says
// why, and the next question starts a new helper. The helper ends with this object, without
// waiting for it, and by itself when the program is gone. Questions come from any thread, one
// at a time (the others wait their turn); none is ever asked on the GUI thread.
class TPdfProcess final
{
public:
    // Asked on every pass of the wait for an answer, and at least every tenth of a second:
    // true ends the question (EAbort) and the helper with it.
    using TCancelled = std::function<bool()>;
    // A piece of a drawn part: its rectangle in the whole page's pixels, its picture.
    using TPieceSink = std::function<void(const QRect &piece, const QImage &picture)>;

    // Starts the helper on the file and reads the page count and the first page's size.
    // documentName: how the file is named to the user. Throws EPdfReadError when the file
    // cannot be read, Exception when the helper does not start, EAbort when cancelled.
    TPdfProcess(const QString &pdfFile, const QString &documentName,
                const TCancelled &cancelled = {});
    ~TPdfProcess();
    Q_DISABLE_COPY_MOVE(TPdfProcess)

    const QString &DocumentName() const { return m_documentName; }
    int PageCount() const { return m_pageCount; }
    // The first page's size in points, read at the opening; empty, with why in failure, when it
    // could not be read.
    QSizeF FirstPageSize(TPdfPageFailure *failure = nullptr) const;
    // The page's (0-based) size in points; empty, with why in failure, when it cannot be read.
    // Throws EAbort when cancelled.
    QSizeF PagePointSize(int page, TPdfPageFailure *failure = nullptr,
                         const TCancelled &cancelled = {});
    // The page's text as the PDF holds it; empty when it cannot be read.
    QString PageText(int page, const TCancelled &cancelled = {});
    // Draws part of the page (0-based) as it shows when the whole page is scaled pixels (at
    // most pdfproc::kMaxRenderPixels), reading the page once, and hands it to sink in pieces of
    // at most piece (at most pdfproc::kMaxPiecePixels), row by row, on the calling thread, as
    // ARGB32 pictures (not premultiplied: as the module draws them).
    // None when every piece was handed over; otherwise why not (pieces may have come before).
    // Throws EAbort when cancelled.
    TPdfPageFailure Render(int page, QSize scaled, QRect part, QSize piece, const TPieceSink &sink,
                           const TCancelled &cancelled = {});
    // Ends the helper and keeps every other question waiting while the hold lasts; the next
    // question after it starts a fresh helper. A print holds the view's helper so that the two
    // never run at once. Waits for the question under way; throws EAbort when cancelled
    // meanwhile. Released on the thread that took it.
    [[nodiscard]] std::unique_lock<QMutex> Hold(const TCancelled &cancelled = {});
    // The helper's process id while it runs, else 0 (tests and benchmarks watch it). Any
    // thread.
    qint64 HelperPid() const { return m_helperPid.load(); }

    // The helper program: tarn-pdf-pages in the program's folder, or the one installed.
    static QString HelperProgram();
    // Installs program as the helper (tests install one of their own; empty: the program's
    // again) and hands back the previous one.
    static QString SetHelperProgram(const QString &program);

private:
    struct TQuestion;
    struct TAnswer;

    std::optional<TAnswer> ask(const TQuestion &question, const TPieceSink &sink,
                               const TCancelled &cancelled, TPdfPageFailure &failure);
    std::optional<TAnswer> askOnce(const TQuestion &question, const TPieceSink &sink,
                                   const TCancelled &cancelled, TPdfPageFailure &failure);
    // Starts a helper and reads its opening; false, with why, when it did not open.
    bool startHelper(const TCancelled &cancelled, TPdfPageFailure &failure, int &pageCount);
    // Reads one answer to the question, checked against it. Pieces go to sink.
    TPdfHelperWait readAnswer(const TQuestion &question, TAnswer &answer, const TPieceSink &sink,
                              const TCancelled &cancelled);
    // Kills the helper, if any, without waiting for it.
    void dropHelper();
    // Ends the helper the way the wait ended; throws EAbort when it was cancelled.
    void endHelper(TPdfHelperWait how, const TCancelled &cancelled, TPdfPageFailure &failure);
    std::unique_lock<QMutex> lockTurn(const TCancelled &cancelled);

    QString m_pdfFile;
    QString m_documentName;
    int m_pageCount = 0;
    QSizeF m_firstPage;
    TPdfPageFailure m_firstPageFailure = TPdfPageFailure::None;
    QMutex m_turn; // one question at a time
    std::unique_ptr<TPdfHelperProcess> m_helper;
    // The pages the helper has drawn or read the text of: one, or several (-2); -1 none.
    int m_helperPages = -1;
    std::atomic<qint64> m_helperPid = 0;
};

} // namespace tarn
