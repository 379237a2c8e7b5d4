#pragma once

#include "pdf_tile_cache.h"

#include <QList>
#include <QMutex>
#include <QSizeF>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <optional>

class QPdfDocument;
class QThread;

namespace tarn {

// The side of a tile of the view, in device pixels: a tile is 1 MB at most, and its drawing
// takes the PDF module's lock for as long as one tile takes.
inline constexpr int kPdfTileSide = 512;

// The tile's rectangle in the whole page's device pixels.
QRect PdfTilePart(const TPdfTileKey &key);

// Reads the sizes of a PDF's pages and draws tiles of them on a thread of its own, so that the
// view's thread never waits for the PDF module. What the view asks replaces what it asked
// before: tiles it no longer shows are never drawn. Results are handed to the callbacks on the
// renderer's thread (the view posts them to itself). Owned by the view; the document must
// outlive it. Made and destroyed on the GUI thread.
class TPdfTileRenderer final
{
public:
    struct TCallbacks
    {
        std::function<void(int page, QSizeF points)> pageSized;
        // A null picture: the module cannot draw the page.
        std::function<void(const TPdfTileKey &key, const QImage &picture)> tileDrawn;
    };

    TPdfTileRenderer(QPdfDocument &document, TCallbacks callbacks);
    // Waits for the tile being drawn, if any.
    ~TPdfTileRenderer();
    Q_DISABLE_COPY_MOVE(TPdfTileRenderer)

    // The pages whose sizes are wanted, then the tiles, each in the order wanted.
    void Want(QList<int> pages, QList<TPdfTileKey> tiles);

private:
    void run();

    QPdfDocument &m_document; // not owned
    const TCallbacks m_callbacks;
    QMutex m_lock;
    QWaitCondition m_wanted;
    QList<int> m_pages;
    QList<TPdfTileKey> m_tiles;
    std::optional<TPdfTileKey> m_drawing;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace tarn
