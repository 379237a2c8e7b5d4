/*
 * Draws a print's pages ahead on a separate thread while the printing side takes them one item at
 * a time. run() queues a start, the bands and an end for each page, or a failure after which
 * nothing follows; Next() takes them out in that order. One lock guards the queue, its byte count
 * and how the run ended, and one condition serves both sides: room for put(), news for Next().
 */
#include "pdf_print_reader.h"

#include "pdf_process_protocol.h"

#include <platform/core/exceptions.h>

#include <QThread>

#include <algorithm>

namespace tarn {

// What may wait to be printed: one page drawn at the most pixels a drawing holds.
static constexpr qint64 kPdfPrintAheadBytes = pdfproc::kMaxRenderPixels * 4;
// How often a wait looks at the cancel.
static constexpr int kPdfPrintWaitMs = 100;

TPdfPrintReader::TPdfPrintReader(TPdfProcess &print, TPageSpan pages, TPictureOf pictureOf,
                                 TPaintCancelled cancelled)
    : m_print(print)
    , m_pages(pages)
    , m_pictureOf(std::move(pictureOf))
    , m_cancelled(std::move(cancelled))
    , m_thread(QThread::create([this] { run(); }))
{
    m_thread->setObjectName(QStringLiteral("pdf-print"));
    // Started in the body, when every member is built, since run() uses them at once.
    m_thread->start();
}

TPdfPrintReader::~TPdfPrintReader()
{
    m_stopping = true;
    {
        // Under the lock the wake cannot fall between a waiter's look at the flag and its wait.
        const QMutexLocker lock(&m_lock);
        m_changed.wakeAll();
    }
    m_thread->wait();
}

bool TPdfPrintReader::stopping() const
{
    return m_stopping.load() || (m_cancelled && m_cancelled());
}

bool TPdfPrintReader::put(TItem item)
{
    // Items without a picture count 0 bytes. With a bound of 100 and 70 waiting, an item of 40
    // waits until the 70 are taken; one of 150 waits for an empty queue.
    const qint64 bytes = item.band.sizeInBytes();
    QMutexLocker lock(&m_lock);
    // Whatever its size, an item goes in when nothing waits.
    while (!m_items.empty() && m_bytes + bytes > kPdfPrintAheadBytes) {
        if (stopping())
            return false;
        m_changed.wait(&m_lock, kPdfPrintWaitMs);
    }
    if (stopping())
        return false;
    m_bytes += bytes;
    m_items.push_back(std::move(item));
    m_changed.wakeAll();
    return true;
}

void TPdfPrintReader::run()
{
    using TKind = TItem::TKind;
    const auto cancelled = [this] { return stopping(); };
    try {
        for (int page = m_pages.begin; page < m_pages.end; ++page) {
            TPdfPageFailure failure = TPdfPageFailure::None;
            const QSizeF points = m_print.PagePointSize(page, &failure, cancelled);
            if (failure == TPdfPageFailure::None)
                failure = PdfPageSizeFailure(points);
            if (failure != TPdfPageFailure::None) {
                put(TItem{TKind::Failed, page, points, {}, {}, {}, failure});
                break;
            }
            // Runs on this thread and must give a width of at least 1, as the band height is
            // divided by it: 1000 pixels a piece and a width of 300 make bands of 3 rows.
            const QSize picture = m_pictureOf(points);
            if (!put(TItem{TKind::PageStart, page, points, picture}))
                break;
            // Read once, handed over band by band.
            const int band = std::max(1, pdfproc::kMaxPiecePixels / picture.width());
            bool queued = true;
            failure = m_print.Render(
                page, picture, QRect(QPoint(0, 0), picture), QSize(picture.width(), band),
                [&](const QRect &part, const QImage &image) {
                    queued = queued && put(TItem{TKind::Band, page, points, picture, part, image});
                },
                cancelled);
            if (failure != TPdfPageFailure::None) {
                put(TItem{TKind::Failed, page, points, picture, {}, {}, failure});
                break;
            }
            if (!queued || !put(TItem{TKind::PageEnd, page}))
                break;
        }
    } catch (...) {
        // An exception leaving the thread would end the program, so Next() rethrows it to its
        // caller.
        const QMutexLocker lock(&m_lock);
        m_failure = std::current_exception();
    }
    const QMutexLocker lock(&m_lock);
    m_finished = true;
    m_changed.wakeAll();
}

TPdfPrintReader::TItem TPdfPrintReader::Next()
{
    QMutexLocker lock(&m_lock);
    for (;;) {
        // What is queued goes out before a failure or the end is told.
        if (!m_items.empty()) {
            TItem item = std::move(m_items.front());
            m_items.pop_front();
            m_bytes -= item.band.sizeInBytes();
            m_changed.wakeAll();
            return item;
        }
        // Looked at before m_finished, which run() sets after an exception too: the cause would
        // otherwise come out as a plain EAbort.
        if (m_failure)
            std::rethrow_exception(m_failure);
        // Finished with nothing more: asked past the last page, or stopped by the cancel.
        if (m_finished || (m_cancelled && m_cancelled()))
            throw EAbort();
        m_changed.wait(&m_lock, kPdfPrintWaitMs);
    }
}

} // namespace tarn
