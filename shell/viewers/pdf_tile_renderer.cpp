/*
 * Runs one worker thread that takes work from two lists under a mutex, calls the helper with the
 * mutex released and reports through callbacks. Want replaces both lists and wakes the worker; run
 * serves page sizes first, then batches of tiles that one Render call can cover. The batch under
 * way is remembered so that Want does not queue it twice. The destructor raises a stop flag, read
 * by the wait loop and by the helper calls, then joins the thread.
 */
#include "pdf_tile_renderer.h"

#include "pdf_process_protocol.h"

#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QThread>

#include <optional>

namespace tarn {

QRect PdfTilePart(const TPdfTileKey &key)
{
    // Tiles at the right and bottom edges are cut to the page: on a page 1000 pixels wide the tile
    // at x = 512 is 488 wide.
    return QRect(key.origin, QSize(kPdfTileSide, kPdfTileSide)) & QRect(QPoint(0, 0), key.scaled);
}

TPdfTileRenderer::TPdfTileRenderer(TPdfProcess &process, TCallbacks callbacks)
    : m_process(process)
    , m_callbacks(std::move(callbacks))
    , m_thread(QThread::create([this] { run(); }))
{
    m_thread->setObjectName(QStringLiteral("pdf-tiles"));
    // Started only here, when the members that run reads are all constructed.
    m_thread->start(QThread::LowPriority);
}

TPdfTileRenderer::~TPdfTileRenderer()
{
    {
        const QMutexLocker lock(&m_lock);
        // Set under the lock, or the worker could test the flag, miss the wake and then wait for
        // good.
        m_stopping = true;
        m_wanted.wakeAll();
    }
    m_thread->wait();
}

void TPdfTileRenderer::Want(QList<int> pages, QList<TPdfTileKey> tiles)
{
    const QMutexLocker lock(&m_lock);
    m_pages = std::move(pages);
    m_tiles = std::move(tiles);
    // The tiles being drawn arrive anyway.
    for (const TPdfTileKey &key : std::as_const(m_drawing))
        m_tiles.removeAll(key);
    if (!m_pages.isEmpty() || !m_tiles.isEmpty())
        m_wanted.wakeAll();
}

QList<TPdfTileKey> TPdfTileRenderer::takeBatch()
{
    QList<TPdfTileKey> batch{m_tiles.takeFirst()};
    QRect part = PdfTilePart(batch.first());
    for (qsizetype i = 0; i < m_tiles.size();) {
        const TPdfTileKey &key = m_tiles[i];
        // The bound is on the rectangle around the tiles, gaps included. A joined part of 2048 by
        // 4096 is 8388608 pixels and fits in 8699840; 2560 by 4096 does not, so that tile stays
        // for a later batch.
        const QRect joined = part | PdfTilePart(key);
        if (key.page != batch.first().page || key.scaled != batch.first().scaled ||
            qint64(joined.width()) * joined.height() > pdfproc::kMaxRenderPixels) {
            ++i;
            continue;
        }
        part = joined;
        // The next tile moves into index i, so i does not advance.
        batch.append(m_tiles.takeAt(i));
    }
    return batch;
}

void TPdfTileRenderer::draw(const QList<TPdfTileKey> &batch)
{
    QRect part;
    for (const TPdfTileKey &key : batch)
        part |= PdfTilePart(key);
    const TPdfTileKey &first = batch.first();
    // The drawing's pieces are the tiles of its part: the part begins on the tiles' grid.
    const TPdfPageFailure failure = m_process.Render(
        first.page, first.scaled, part, QSize(kPdfTileSide, kPdfTileSide),
        [&](const QRect &piece, const QImage &picture) {
            // Premultiplied here, once, rather than at every paint of the view.
            m_callbacks.tileDrawn(TPdfTileKey{first.page, first.scaled, piece.topLeft()},
                                  picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        },
        [this] { return m_stopping.load(); });
    if (failure != TPdfPageFailure::None)
        m_callbacks.pageFailed(first.page, first.scaled, failure);
}

void TPdfTileRenderer::run()
{
    for (;;) {
        std::optional<int> page;
        QList<TPdfTileKey> batch;
        {
            QMutexLocker lock(&m_lock);
            while (!m_stopping && m_pages.isEmpty() && m_tiles.isEmpty())
                m_wanted.wait(&m_lock);
            if (m_stopping)
                return;
            if (!m_pages.isEmpty())
                page = m_pages.takeFirst();
            else
                batch = m_drawing = takeBatch();
        }
        try {
            if (page) {
                TPdfPageFailure failure = TPdfPageFailure::None;
                const QSizeF points =
                    m_process.PagePointSize(*page, &failure, [this] { return m_stopping.load(); });
                m_callbacks.pageSized(*page, points, failure);
            } else {
                draw(batch);
            }
        } catch (const EAbort &) {
            return;
        } catch (const Exception &error) {
            // The helper did not start: no page can be drawn.
            WriteLog(error.Message());
            if (page)
                m_callbacks.pageSized(*page, {}, TPdfPageFailure::CannotDraw);
            else
                m_callbacks.pageFailed(batch.first().page, batch.first().scaled,
                                       TPdfPageFailure::CannotDraw);
        }
        const QMutexLocker lock(&m_lock);
        // Cleared after the callbacks have run, so a Want made during the drawing still leaves
        // these tiles out.
        m_drawing.clear();
    }
}

} // namespace tarn
