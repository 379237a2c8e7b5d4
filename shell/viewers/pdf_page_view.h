#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QSizeF>

class QPdfDocument;

namespace tarn {

// The pages of a PDF document one below the other, drawn only when they come into view, at the
// screen's resolution for the zoom shown, the last few drawn kept. Every page gets a place of
// the first page's size (a page of another size is drawn into it with its proportions kept), so
// laying the pages out asks the document about one page, not all of them: the PDF module keeps
// what it reads of every page it is asked about. Memory and the time to the first page do not
// grow with the page count. GUI thread.
class TPdfPageView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class TZoomMode { Custom, FitToWidth, FitInView };

    // document: read, never owned; it must outlive the view.
    explicit TPdfPageView(QPdfDocument &document, QWidget *parent = nullptr);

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
    int pageTop(int page) const;
    void relayout();
    QImage pagePicture(int page, QSize size);
    void noteCurrentPage();

    QPdfDocument &m_document;
    int m_pageCount = 0;
    QSizeF m_slotPoints; // the first page's size
    TZoomMode m_zoomMode = TZoomMode::FitToWidth;
    double m_zoomFactor = 1;
    int m_current = 0;
    struct TDrawnPage
    {
        int page;
        QImage picture;
    };
    QList<TDrawnPage> m_drawn; // the last drawn first
};

} // namespace tarn
