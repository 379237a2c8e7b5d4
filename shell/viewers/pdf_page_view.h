#pragma once

#include "pdf_process.h"
#include "pdf_tile_cache.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QSizeF>

#include <functional>
#include <memory>

namespace tarn {

class TPdfTileRenderer;

// The pages of a PDF document one below the other. What the screen shows is drawn, and nothing
// more: the visible part of each page in view, in tiles of at most 1 MB, at the screen's
// resolution for the zoom shown, by the PDF helper (TPdfProcess) on a thread of its own
// (TPdfTileRenderer), so a page of any size in points costs what the window shows and the
// window answers while it is drawn. A tile not drawn yet shows the page white; a page that
// cannot be drawn (the PDF module fails on it, its drawing meets a limit of the helper, it is
// larger than the format allows) says so and why on the page, and is tried again when the
// clerk comes back to it or changes the zoom.
// The tiles kept are bounded in bytes (a few screens' worth). Every page gets a place of the
// first page's size (a page of another size is drawn into it with its proportions kept), so
// laying the pages out asks the document about one page, not all of them: the PDF module keeps
// what it reads of every page it is asked about; the sizes of the pages that come into view are
// read on the renderer's thread. Memory and the time to the first page grow neither with the
// page count nor with the page's size. GUI thread.
class TPdfPageView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class TZoomMode { Custom, FitToWidth, FitInView };

    // process: the document's helper, never owned; it must outlive the view.
    explicit TPdfPageView(TPdfProcess &process, QWidget *parent = nullptr);
    ~TPdfPageView() override;

    TZoomMode ZoomMode() const { return m_zoomMode; }
    // 1: the page at its size in points on a screen of 72 dots per inch, as the preview's
    // "actual size" shows it.
    double ZoomFactor() const { return m_zoomFactor; }
    void SetZoomMode(TZoomMode mode);
    void SetZoomFactor(double factor);

    int PageCount() const { return m_pageCount; }
    // The page (0-based) that crosses the upper part of the view.
    int CurrentPage() const;
    // Scrolls the top of the page (0-based) into view.
    void GoToPage(int page);

    // What the view keeps: the bytes of its tiles and their bound.
    qint64 KeptBytes() const { return m_tiles.Bytes(); }
    qint64 KeptBytesBound() const { return m_tiles.MaxBytes(); }
    // Whether every tile of what the view shows is drawn (or its page said it cannot be).
    bool AllShown() const { return m_allShown; }
    // Why the page (0-based) is not drawn; None when it is, or is not known yet.
    TPdfPageFailure PageFailure(int page) const { return m_failedPages.value(page); }

Q_SIGNALS:
    void CurrentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Screen pixels per point at the zoom shown.
    double scale() const;
    QSize slotSize() const;
    qint64 pageTop(int page) const;
    void relayout();
    void noteCurrentPage();
    // The page's place in the viewport, its proportions kept inside the slot.
    QRect pageRect(int page, const QRect &slot) const;
    // Draws what is kept of the visible part of the page; appends the tiles missing.
    void paintPage(QPainter &painter, int page, const QRect &target, const QRect &visible,
                   QList<TPdfTileKey> &missing);
    void paintCannotDraw(QPainter &painter, int page, const QRect &visible) const;
    void tileArrived(const TPdfTileKey &key, const QImage &picture);
    void pageSizeArrived(int page, QSizeF points, TPdfPageFailure failure);
    void pageFailed(int page, QSize scaled, TPdfPageFailure failure);
    // Forgets why the pages which picks were not drawn (but for a page too large, which its
    // size says), so that they are asked again.
    void forgetFailures(const std::function<bool(int page)> &which);

    TPdfProcess &m_process; // not owned
    int m_pageCount = 0;
    QSizeF m_slotPoints; // the first page's size
    TZoomMode m_zoomMode = TZoomMode::FitToWidth;
    double m_zoomFactor = 1;
    int m_current = 0;
    QHash<int, QSizeF> m_pagePoints; // the sizes read so far
    QHash<int, TPdfPageFailure> m_failedPages;
    TPdfTileCache m_tiles;
    bool m_allShown = false;
    std::unique_ptr<TPdfTileRenderer> m_renderer; // last: it goes first
};

} // namespace tarn
