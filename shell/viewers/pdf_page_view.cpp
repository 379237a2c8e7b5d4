#include "pdf_page_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarn {

// Around the pages and between them, in screen pixels.
static constexpr int kPdfViewMargin = 6;
static constexpr int kPdfViewSpacing = 4;
// Pictures of pages kept: a screen shows two or three at a time.
static constexpr int kPdfViewKeptPages = 6;
// The line, as a share of the view's height from its top, whose page is the current one.
static constexpr double kPdfViewCurrentLine = 0.4;

TPdfPageView::TPdfPageView(QPdfDocument &document, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_document(document)
    , m_pageCount(std::max(0, document.pageCount()))
    , m_slotPoints(m_pageCount > 0 ? document.pagePointSize(0) : QSizeF(595, 842))
{
    if (m_slotPoints.isEmpty())
        m_slotPoints = QSizeF(595, 842);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    relayout();
}

double TPdfPageView::scale() const
{
    const double screen = logicalDpiX() / 72.0;
    const QSize view = viewport()->size();
    switch (m_zoomMode) {
    case TZoomMode::FitToWidth:
        return std::max(0.05, (view.width() - 2.0 * kPdfViewMargin) / m_slotPoints.width());
    case TZoomMode::FitInView:
        return std::max(0.05, std::min((view.width() - 2.0 * kPdfViewMargin) /
                                           m_slotPoints.width(),
                                       (view.height() - 2.0 * kPdfViewMargin) /
                                           m_slotPoints.height()));
    case TZoomMode::Custom:
        break;
    }
    return screen * m_zoomFactor;
}

QSize TPdfPageView::slotSize() const
{
    const double factor = scale();
    return QSize(std::max(1, int(std::lround(m_slotPoints.width() * factor))),
                 std::max(1, int(std::lround(m_slotPoints.height() * factor))));
}

int TPdfPageView::pageTop(int page) const
{
    return kPdfViewMargin + page * (slotSize().height() + kPdfViewSpacing);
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
    horizontalScrollBar()->setRange(0, std::max(0, slot.width() + 2 * kPdfViewMargin -
                                                       view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    m_drawn.clear();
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
    const int step = slotSize().height() + kPdfViewSpacing;
    const double line =
        verticalScrollBar()->value() + viewport()->height() * kPdfViewCurrentLine - kPdfViewMargin;
    return std::clamp(int(line / step), 0, std::max(0, m_pageCount - 1));
}

void TPdfPageView::GoToPage(int page)
{
    verticalScrollBar()->setValue(
        pageTop(std::clamp(page, 0, std::max(0, m_pageCount - 1))) - kPdfViewMargin);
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

// The picture of the page at size (device pixels), drawn now unless it is among those kept.
QImage TPdfPageView::pagePicture(int page, QSize size)
{
    const auto kept = std::find_if(m_drawn.begin(), m_drawn.end(), [&](const TDrawnPage &drawn) {
        return drawn.page == page && drawn.picture.size() == size;
    });
    if (kept != m_drawn.end()) {
        TDrawnPage found = *kept;
        m_drawn.erase(kept);
        m_drawn.prepend(found);
        return found.picture;
    }
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    QImage picture = m_document.render(page, size, options);
    m_drawn.prepend({page, picture});
    while (m_drawn.size() > kPdfViewKeptPages)
        m_drawn.removeLast();
    return picture;
}

void TPdfPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Dark));
    if (m_pageCount == 0)
        return;
    const QSize slot = slotSize();
    const int step = slot.height() + kPdfViewSpacing;
    const int top = verticalScrollBar()->value();
    const int left = std::max(0, (viewport()->width() - slot.width()) / 2) -
                     horizontalScrollBar()->value() +
                     (slot.width() + 2 * kPdfViewMargin > viewport()->width() ? kPdfViewMargin : 0);
    const int first = std::max(0, (top - kPdfViewMargin) / step);
    const double ratio = devicePixelRatioF();
    for (int page = first; page < m_pageCount; ++page) {
        const int y = pageTop(page) - top;
        if (y > viewport()->height())
            break;
        const QRect place(left, y, slot.width(), slot.height());
        // A page of another size than the first keeps its proportions inside its place.
        const QSizeF points = m_document.pagePointSize(page);
        const QSize shown =
            points.isEmpty() ? slot : points.scaled(QSizeF(slot), Qt::KeepAspectRatio).toSize();
        const QRect target(place.topLeft() + QPoint((slot.width() - shown.width()) / 2, 0), shown);
        painter.fillRect(target, Qt::white);
        QImage picture = pagePicture(page, (QSizeF(shown) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        painter.drawImage(target.topLeft(), picture);
    }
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
