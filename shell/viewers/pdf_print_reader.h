#pragma once

#include "pdf_process.h"
#include "preview_pages.h"

#include <QImage>
#include <QMutex>
#include <QRect>
#include <QSizeF>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

class QThread;

namespace tarn {

// The pages of a print drawn by the print's own helper on a thread of its own, a page ahead of
// the printer: while the thread that prints hands one page's bands to the printer (which
// encodes them), the helper already draws the next. What waits is bounded in bytes: at most a
// page's drawing (pdfproc::kMaxRenderPixels) and a band. Made, read and destroyed by the
// thread that prints; the helper's object must outlive it.
class TPdfPrintReader final
{
public:
    // What comes next: the start of a page (its size and the picture it is drawn as), a band
    // of it, its end, or why it cannot be drawn.
    struct TItem
    {
        enum class TKind { PageStart, Band, PageEnd, Failed } kind = TKind::Failed;
        int page = 0;
        QSizeF points;
        QSize picture;
        QRect part; // of a band, in the picture's pixels
        QImage band;
        TPdfPageFailure failure = TPdfPageFailure::None;
    };
    // The picture a page of that size is printed as.
    using TPictureOf = std::function<QSize(QSizeF points)>;

    // Starts drawing the first page of pages at once, then the others of pages in order.
    // cancelled: the print's cancel, asked on both threads.
    TPdfPrintReader(TPdfProcess &print, TPageSpan pages, TPictureOf pictureOf,
                    TPaintCancelled cancelled);
    // Ends the drawing under way within a tenth of a second.
    ~TPdfPrintReader();
    Q_DISABLE_COPY_MOVE(TPdfPrintReader)

    // The next item, waited for. Throws EAbort when cancelled, and what drawing threw
    // (Exception when the helper did not start).
    TItem Next();

private:
    void run();
    // Waits for room, then queues item; false when the reader is to stop.
    bool put(TItem item);
    bool stopping() const;

    TPdfProcess &m_print; // not owned
    const TPageSpan m_pages;
    const TPictureOf m_pictureOf;
    const TPaintCancelled m_cancelled;
    QMutex m_lock;
    QWaitCondition m_changed;
    std::deque<TItem> m_items;
    qint64 m_bytes = 0;
    bool m_finished = false;
    std::exception_ptr m_failure;
    std::atomic<bool> m_stopping = false;
    std::unique_ptr<QThread> m_thread; // last: it goes first
};

} // namespace tarn
