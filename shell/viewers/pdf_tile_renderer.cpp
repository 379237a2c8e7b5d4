#include "pdf_tile_renderer.h"

#include "pdf_page_part.h"

#include <QPdfDocument>
#include <QThread>

#include <optional>

namespace tarn {

QRect PdfTilePart(const TPdfTileKey &key)
{
    return QRect(key.origin, QSize(kPdfTileSide, kPdfTileSide)) & QRect(QPoint(0, 0), key.scaled);
}

TPdfTileRenderer::TPdfTileRenderer(QPdfDocument &document, TCallbacks callbacks)
    : m_document(document)
    , m_callbacks(std::move(callbacks))
    , m_thread(QThread::create([this] { run(); }))
{
    m_thread->setObjectName(QStringLiteral("pdf-tiles"));
    m_thread->start(QThread::LowPriority);
}

TPdfTileRenderer::~TPdfTileRenderer()
{
    {
        const QMutexLocker lock(&m_lock);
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
    // The tile being drawn arrives anyway.
    if (m_drawing)
        m_tiles.removeAll(*m_drawing);
    if (!m_pages.isEmpty() || !m_tiles.isEmpty())
        m_wanted.wakeAll();
}

void TPdfTileRenderer::run()
{
    for (;;) {
        std::optional<int> page;
        std::optional<TPdfTileKey> tile;
        {
            QMutexLocker lock(&m_lock);
            while (!m_stopping && m_pages.isEmpty() && m_tiles.isEmpty())
                m_wanted.wait(&m_lock);
            if (m_stopping)
                return;
            if (!m_pages.isEmpty())
                page = m_pages.takeFirst();
            else
                tile = m_drawing = m_tiles.takeFirst();
        }
        if (page) {
            m_callbacks.pageSized(*page, m_document.pagePointSize(*page));
            continue;
        }
        const QImage picture =
            RenderPdfPagePart(m_document, tile->page, tile->scaled, PdfTilePart(*tile));
        {
            const QMutexLocker lock(&m_lock);
            m_drawing.reset();
        }
        m_callbacks.tileDrawn(*tile, picture);
    }
}

} // namespace tarn
