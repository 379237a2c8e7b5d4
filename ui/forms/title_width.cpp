#include "title_width.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QSpacerItem>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace tarn {

int WindowTitleWidth(const QWidget &window)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QStyle *style = window.style();
    // Window managers draw bars and buttons larger than the style's own: a button at least one
    // and a half lines of the title high, and one more of them for the text's margins.
    const int button = std::max(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window),
                                metrics.height() * 3 / 2);
    const int frame = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    return metrics.horizontalAdvance(window.windowTitle()) + 5 * button + 2 * frame;
}

namespace {

// Follows the window's title: a strut in its layout as wide as the title needs, which a layout
// of fixed size takes into the window's size like any other item.
class TTitleWidthKeeper final : public QObject
{
public:
    explicit TTitleWidthKeeper(QWidget &window)
        : QObject(&window)
        , m_window(window)
    {
        m_window.layout()->addItem(m_strut);
        fit();
        m_window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::WindowTitleChange)
            fit();
        return false;
    }

private:
    void fit()
    {
        // Less the layout's own margins, which come on top of every item.
        const QMargins margins = m_window.layout()->contentsMargins();
        const int width = WindowTitleWidth(m_window) - margins.left() - margins.right();
        m_strut->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_window.layout()->invalidate();
    }

    QWidget &m_window;
    QSpacerItem *m_strut =
        new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed); // owned by the layout
};

} // namespace

void KeepTitleWidth(QWidget &window)
{
    if (!window.layout()) {
        window.setMinimumWidth(WindowTitleWidth(window));
        return;
    }
    new TTitleWidthKeeper(window);
}

} // namespace tarn
