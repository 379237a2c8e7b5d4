#include "pdf_page_view.h"

#include "pdf_tile_renderer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Around the pages and between them, in screen pixels.
static constexpr int kPdfViewMargin = 6;
static constexpr int kPdfViewSpacing = 4;
// The line, as a share of the view's height from its top, whose page is the current one.
static constexpr double kPdfViewCurrentLine = 0.4;
// The tiles kept: at least this, and three screens' worth on a larger screen, so the tiles of
// one screen never push each other out.
static constexpr qint64 kPdfViewMinKeptBytes = qint64(64) * 1024 * 1024;
static constexpr int kPdfViewKeptScreens = 3;
// A page's place is at most this many pixels on a side, so positions stay within integers.
static constexpr int kPdfViewMaxSlotSide = 1 << 24;

TPdfPageView::TPdfPageView(TPdfProcess &process, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_process(process)
    , m_pageCount(std::max(0, process.PageCount()))
    , m_tiles(kPdfViewMinKeptBytes)
{
    // A first page that cannot be read, or that is larger than the format allows, says so in
    // a place of an A4 page. Its size was read with the document, off this thread.
    TPdfPageFailure failure = TPdfPageFailure::None;
    const QSizeF first = m_pageCount > 0 ? process.FirstPageSize(&failure) : QSizeF();
    m_slotPoints = first.isEmpty() || PdfPageSizeFailure(first) != TPdfPageFailure::None
                       ? QSizeF(595, 842)
                       : first;
    if (m_pageCount > 0)
        pageSizeArrived(0, first, failure);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    // From here on the helper is asked on the renderer's thread only; what it answers comes on
    // that thread, and the view takes it on its own.
    TPdfTileRenderer::TCallbacks callbacks;
    callbacks.pageSized = [this](int page, QSizeF points, TPdfPageFailure failure) {
        QMetaObject::invokeMethod(
            this, [this, page, points, failure] { pageSizeArrived(page, points, failure); },
            Qt::QueuedConnection);
    };
    callbacks.tileDrawn = [this](const TPdfTileKey &key, const QImage &picture) {
        QMetaObject::invokeMethod(
            this, [this, key, picture] { tileArrived(key, picture); }, Qt::QueuedConnection);
    };
    callbacks.pageFailed = [this](int page, QSize scaled, TPdfPageFailure failure) {
        QMetaObject::invokeMethod(
            this, [this, page, scaled, failure] { pageFailed(page, scaled, failure); },
            Qt::QueuedConnection);
    };
    m_renderer = std::make_unique<TPdfTileRenderer>(m_process, std::move(callbacks));
    relayout();
}

TPdfPageView::~TPdfPageView()
{
    // Before anything it posts to goes.
    m_renderer.reset();
}

double TPdfPageView::scale() const
{
    const double screen = logicalDpiX() / 72.0;
    const QSize view = viewport()->size();
    switch (m_zoomMode) {
    case TZoomMode::FitToWidth:
        return std::max(0.05, (view.width() - 2.0 * kPdfViewMargin) / m_slotPoints.width());
    case TZoomMode::FitInView:
        return std::max(0.05,
                        std::min((view.width() - 2.0 * kPdfViewMargin) / m_slotPoints.width(),
                                 (view.height() - 2.0 * kPdfViewMargin) / m_slotPoints.height()));
    case TZoomMode::Custom:
        break;
    }
    return screen * m_zoomFactor;
}

QSize TPdfPageView::slotSize() const
{
    const double factor = scale();
    const auto side = [](double pixels) {
        return int(std::clamp<double>(std::lround(pixels), 1, kPdfViewMaxSlotSide));
    };
    return QSize(side(m_slotPoints.width() * factor), side(m_slotPoints.height() * factor));
}

qint64 TPdfPageView::pageTop(int page) const
{
    return kPdfViewMargin + qint64(page) * (slotSize().height() + kPdfViewSpacing);
}

void TPdfPageView::relayout()
{
    // The page under the current line stays under it.
    const int current = CurrentPage();
    const QSize slot = slotSize();
    const qint64 height =
        2LL * kPdfViewMargin + qint64(m_pageCount) * (slot.height() + kPdfViewSpacing);
    const QSize view = viewport()->size();
    verticalScrollBar()->setRange(
        0, int(std::clamp<qint64>(height - view.height(), 0, std::numeric_limits<int>::max())));
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setRange(0,
                                    std::max(0, slot.width() + 2 * kPdfViewMargin - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    const double ratio = devicePixelRatioF();
    m_tiles.Clear();
    // Another zoom: a page that did not fit at the last one is tried again.
    forgetFailures([](int) { return true; });
    m_tiles.SetMaxBytes(std::max(kPdfViewMinKeptBytes, qint64(kPdfViewKeptScreens * view.width() *
                                                              view.height() * 4 * ratio * ratio)));
    GoToPage(current);
    viewport()->update();
}

void TPdfPageView::SetZoomMode(TZoomMode mode)
{
    if (m_zoomMode == mode)
        return;
    m_zoomMode = mode;
    relayout();
}

void TPdfPageView::SetZoomFactor(double factor)
{
    m_zoomFactor = std::max(0.05, factor);
    if (m_zoomMode == TZoomMode::Custom)
        relayout();
}

int TPdfPageView::CurrentPage() const
{
    const qint64 step = slotSize().height() + kPdfViewSpacing;
    const double line =
        verticalScrollBar()->value() + viewport()->height() * kPdfViewCurrentLine - kPdfViewMargin;
    return int(std::clamp<qint64>(qint64(line / double(step)), 0, std::max(0, m_pageCount - 1)));
}

void TPdfPageView::GoToPage(int page)
{
    const qint64 top = pageTop(std::clamp(page, 0, std::max(0, m_pageCount - 1))) - kPdfViewMargin;
    verticalScrollBar()->setValue(int(std::min<qint64>(top, std::numeric_limits<int>::max())));
    noteCurrentPage();
}

void TPdfPageView::noteCurrentPage()
{
    const int current = CurrentPage();
    if (current == m_current)
        return;
    m_current = current;
    Q_EMIT CurrentPageChanged(current);
}

QRect TPdfPageView::pageRect(int page, const QRect &slot) const
{
    // A page too large is laid out in its place like one whose size is unknown.
    const QSizeF points = m_pagePoints.value(page);
    if (points.isEmpty() || m_failedPages.value(page) == TPdfPageFailure::TooLarge)
        return slot;
    const QSizeF fitted = points.scaled(QSizeF(slot.size()), Qt::KeepAspectRatio);
    const QSize shown(std::max(1, int(std::lround(fitted.width()))),
                      std::max(1, int(std::lround(fitted.height()))));
    return QRect(slot.topLeft() + QPoint((slot.width() - shown.width()) / 2, 0), shown);
}

void TPdfPageView::paintPage(QPainter &painter, int page, const QRect &target, const QRect &visible,
                             QList<TPdfTileKey> &missing)
{
    const double ratio = devicePixelRatioF();
    const QSize scaled = (QSizeF(target.size()) * ratio).toSize();
    // The visible part in the whole page's device pixels.
    const QRect part =
        QRect(QPoint(int(std::floor((visible.left() - target.left()) * ratio)),
                     int(std::floor((visible.top() - target.top()) * ratio))),
              QPoint(int(std::ceil((visible.right() + 1 - target.left()) * ratio)) - 1,
                     int(std::ceil((visible.bottom() + 1 - target.top()) * ratio)) - 1)) &
        QRect(QPoint(0, 0), scaled);
    if (part.isEmpty())
        return;
    for (int row = part.top() / kPdfTileSide; row <= part.bottom() / kPdfTileSide; ++row) {
        for (int column = part.left() / kPdfTileSide; column <= part.right() / kPdfTileSide;
             ++column) {
            const TPdfTileKey key{page, scaled, QPoint(column * kPdfTileSide, row * kPdfTileSide)};
            if (const QImage *tile = m_tiles.Find(key))
                painter.drawImage(QPointF(target.topLeft()) + QPointF(key.origin) / ratio, *tile);
            else
                missing.append(key);
        }
    }
}

void TPdfPageView::paintCannotDraw(QPainter &painter, int page, const QRect &visible) const
{
    painter.save();
    painter.setPen(Qt::darkGray);
    painter.drawText(
        visible.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
        u"Страницу %1 не удалось показать: %2."_s.arg(page + 1).arg(
            PdfPageFailureReason(m_failedPages.value(page), m_pagePoints.value(page))));
    painter.restore();
}

void TPdfPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Dark));
    QList<int> sizes;
    QList<TPdfTileKey> missing;
    const QRect view = viewport()->rect();
    const QSize slot = slotSize();
    const qint64 step = slot.height() + kPdfViewSpacing;
    const qint64 top = verticalScrollBar()->value();
    const int left = std::max(0, (view.width() - slot.width()) / 2) -
                     horizontalScrollBar()->value() +
                     (slot.width() + 2 * kPdfViewMargin > view.width() ? kPdfViewMargin : 0);
    const int first = int(std::max<qint64>(0, (top - kPdfViewMargin) / step));
    int firstShown = m_pageCount;
    int lastShown = -1;
    for (int page = first; page < m_pageCount; ++page) {
        const qint64 y = pageTop(page) - top;
        if (y > view.height())
            break;
        if (!m_pagePoints.contains(page))
            sizes.append(page);
        const QRect target = pageRect(page, QRect(QPoint(left, int(y)), slot));
        // What of the page the window shows: only that is drawn, whatever the page's size.
        const QRect visible = target & view;
        if (visible.isEmpty())
            continue;
        firstShown = std::min(firstShown, page);
        lastShown = page;
        painter.fillRect(visible, Qt::white);
        if (m_failedPages.contains(page))
            paintCannotDraw(painter, page, visible);
        else if (m_pagePoints.contains(page))
            paintPage(painter, page, target, visible, missing);
    }
    m_allShown = sizes.isEmpty() && missing.isEmpty();
    m_renderer->Want(std::move(sizes), std::move(missing));
    // A page that failed is tried again when the clerk comes back to it.
    forgetFailures(
        [firstShown, lastShown](int page) { return page < firstShown || page > lastShown; });
}

void TPdfPageView::forgetFailures(const std::function<bool(int page)> &which)
{
    for (auto failed = m_failedPages.begin(); failed != m_failedPages.end();) {
        // Its size says it, and that does not change.
        if (failed.value() == TPdfPageFailure::TooLarge || !which(failed.key())) {
            ++failed;
            continue;
        }
        if (m_pagePoints.value(failed.key()).isEmpty())
            m_pagePoints.remove(failed.key());
        failed = m_failedPages.erase(failed);
    }
}

void TPdfPageView::tileArrived(const TPdfTileKey &key, const QImage &picture)
{
    // A tile of a zoom no longer shown would only take the place of one that is.
    const double ratio = devicePixelRatioF();
    if (key.scaled !=
        (QSizeF(pageRect(key.page, QRect(QPoint(), slotSize())).size()) * ratio).toSize())
        return;
    QImage tile = picture;
    tile.setDevicePixelRatio(ratio);
    m_tiles.Insert(key, std::move(tile));
    viewport()->update();
}

void TPdfPageView::pageSizeArrived(int page, QSizeF points, TPdfPageFailure failure)
{
    if (failure == TPdfPageFailure::None)
        failure = PdfPageSizeFailure(points);
    m_pagePoints.insert(page, points);
    if (failure != TPdfPageFailure::None)
        m_failedPages.insert(page, failure);
    viewport()->update();
}

void TPdfPageView::pageFailed(int page, QSize scaled, TPdfPageFailure failure)
{
    // A failure at a zoom no longer shown says nothing of the zoom that is.
    if (scaled !=
        (QSizeF(pageRect(page, QRect(QPoint(), slotSize())).size()) * devicePixelRatioF()).toSize())
        return;
    m_failedPages.insert(page, failure);
    viewport()->update();
}

void TPdfPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TPdfPageView::scrollContentsBy(int, int)
{
    noteCurrentPage();
    viewport()->update();
}

} // namespace tarn
