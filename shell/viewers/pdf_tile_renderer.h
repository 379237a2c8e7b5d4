#pragma once

#include "pdf_process.h"
#include "pdf_tile_cache.h"

#include <QList>
#include <QMutex>
#include <QSizeF>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace tarn {

// The side of a tile of the view, in device pixels: a tile is 1 MB at most.
inline constexpr int kPdfTileSide = 512;

// The tile's rectangle in the whole page's device pixels.
QRect PdfTilePart(const TPdfTileKey &key);

// Reads the sizes of a PDF's pages and draws tiles of them through the PDF helper on a thread
// of its own, so that the view's thread never waits for the helper. The wanted tiles of one
// page and zoom are drawn together, the page read once for all of them. What the view asks
// replaces what it asked before: tiles it no longer shows are never drawn. Results are handed
// to the callbacks on the renderer's thread (the view posts them to itself). Owned by the
// view; the helper's object must outlive it. Made and destroyed on the GUI thread.
class TPdfTileRenderer final
{
public:
    struct TCallbacks
    {
        // Empty points: the size could not be read (failure says why).
        std::function<void(int page, QSizeF points, TPdfPageFailure failure)> pageSized;
        std::function<void(const TPdfTileKey &key, const QImage &picture)> tileDrawn;
        // The page's tiles at that scale cannot be drawn, and why.
        std::function<void(int page, QSize scaled, TPdfPageFailure failure)> pageFailed;
    };

    TPdfTileRenderer(TPdfProcess &process, TCallbacks callbacks);
    // Ends the drawing under way, if any, within a tenth of a second.
    ~TPdfTileRenderer();
    Q_DISABLE_COPY_MOVE(TPdfTileRenderer)

    // The pages whose sizes are wanted, then the tiles, each in the order wanted.
    void Want(QList<int> pages, QList<TPdfTileKey> tiles);

private:
    void run();
    // The first wanted tile and the others of its page and zoom, as many as one drawing holds;
    // taken off the wanted list. Under the lock.
    QList<TPdfTileKey> takeBatch();
    void draw(const QList<TPdfTileKey> &batch);

    TPdfProcess &m_process; // not owned
    const TCallbacks m_callbacks;
    QMutex m_lock;
    QWaitCondition m_wanted;
    QList<int> m_pages;
    QList<TPdfTileKey> m_tiles;
    QList<TPdfTileKey> m_drawing;
    std::atomic<bool> m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace tarn
