/*
 * Keeps the settings of a percentage bar and paints it. The setters store through
 * progressBarAssign, which asks for a repaint only on a real change; SetPartsComplete and
 * SetTotalParts both end in SetPercent, the one place that emits PercentChange. paintEvent works
 * from the outside in: margin, frame, interior band, bar, text. It works out the inner rectangle
 * and its filled part once and passes them on, so bar and text agree on where the filling ends.
 */
#include "tab_progress_bar.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Stores value and repaints only when it changes; true when it changed.
template <class T> static bool progressBarAssign(QWidget &bar, T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    // update() only queues a paint, so several setters called in a row normally end in one
    // paintEvent that sees all their values.
    bar.update();
    return true;
}

// The two bar colours are copied from the palette once, here; the frame and the band read the
// palette at each paint, so a later palette change reaches those but not the bar.
TabProgressBar::TabProgressBar(QWidget *parent)
    : QWidget(parent)
    , m_backColor(palette().color(QPalette::Base))
    , m_barColor(palette().color(QPalette::Highlight))
{
    // Qt no longer clears the background, so paintEvent has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 24);
}

TabProgressBar::~TabProgressBar() = default;

void TabProgressBar::SetBackColor(const QColor &color)
{
    progressBarAssign(*this, m_backColor, color);
}

void TabProgressBar::SetBarColor(const QColor &color)
{
    progressBarAssign(*this, m_barColor, color);
}

void TabProgressBar::SetBorderStyle(TProgressBorderStyle style)
{
    // The margin changes below need no update() of their own: the paint queued here runs later and
    // sees them. A margin other than 0 or 2, say 5, survives every change of style.
    if (!progressBarAssign(*this, m_borderStyle, style))
        return;
    // The status-bar look needs a margin around its thin frame; the other styles fill the
    // widget, so a margin given for the status-bar look goes with it.
    if (style == TProgressBorderStyle::bsStatusControl && m_borderWidth == 0)
        m_borderWidth = 2;
    else if (style != TProgressBorderStyle::bsStatusControl && m_borderWidth == 2)
        m_borderWidth = 0;
}

void TabProgressBar::SetBorderWidth(int width)
{
    if (width >= 0)
        progressBarAssign(*this, m_borderWidth, width);
}

void TabProgressBar::SetCaptionStyle(TCaptionStyle style)
{
    progressBarAssign(*this, m_captionStyle, style);
}

void TabProgressBar::SetCtl3D(bool value)
{
    // False also turns bsStatusControl into bsFlat; going through SetBorderStyle keeps the margin
    // in step.
    SetBorderStyle(value ? TProgressBorderStyle::bsCtl3D : TProgressBorderStyle::bsFlat);
}

void TabProgressBar::SetGradientFill(bool value)
{
    progressBarAssign(*this, m_gradientFill, value);
}

void TabProgressBar::SetInteriorOffset(int offset)
{
    progressBarAssign(*this, m_interiorOffset, std::clamp(offset, 0, 255));
}

void TabProgressBar::SetOrientation(TProgressOrientation orientation)
{
    progressBarAssign(*this, m_orientation, orientation);
}

void TabProgressBar::SetPartsComplete(int parts)
{
    // The cap is the current total, so SetTotalParts has to come first: with a total of 0 any
    // count becomes 0. With a total of 3, 2 parts give 66.7, rounded to 67 percent.
    progressBarAssign(*this, m_partsComplete, std::clamp(parts, 0, m_totalParts));
    // No parts to count: nothing is done yet, rather than a division by zero.
    SetPercent(m_totalParts > 0
                   ? static_cast<int>(std::lround(100.0 * m_partsComplete / m_totalParts))
                   : 0);
}

void TabProgressBar::SetPercent(int percent)
{
    // The capped value is compared, so 150 on a full bar emits nothing. The signal follows the
    // store, so a slot that reads Percent() gets the new value. m_partsComplete is left as it was.
    if (progressBarAssign(*this, m_percent, std::clamp(percent, 0, 100)))
        Q_EMIT PercentChange(m_percent);
}

void TabProgressBar::SetShowCaption(bool value)
{
    progressBarAssign(*this, m_showCaption, value);
}

void TabProgressBar::SetShowPercent(bool value)
{
    progressBarAssign(*this, m_showPercent, value);
}

void TabProgressBar::SetTotalParts(int total)
{
    progressBarAssign(*this, m_totalParts, std::max(total, 0));
    // The count goes back to 0 even when the total is unchanged; PercentChange follows only if the
    // percentage was not 0 already.
    m_partsComplete = 0;
    SetPercent(0);
}

void TabProgressBar::SetCaption(const QString &caption)
{
    progressBarAssign(*this, m_caption, caption);
}

QString TabProgressBar::DisplayText() const
{
    QString text = m_showCaption ? m_caption : QString();
    if (m_showPercent)
        text += QString::number(m_percent) + u'%';
    return text;
}

QSize TabProgressBar::sizeHint() const
{
    return {100, 24};
}

int TabProgressBar::frameThickness() const
{
    // Has to match the number of nested lines drawFrame draws for the style, or the bar would
    // overlap the frame or leave a gap.
    return m_borderStyle == TProgressBorderStyle::bsCtl3D ? 2 : 1;
}

QRect TabProgressBar::innerRect() const
{
    // With the defaults this is 0 + 2 + 0, so a 100 x 24 widget keeps 96 x 20 for the bar. A large
    // margin or offset can leave an empty rectangle, which paintEvent checks for.
    const int inset = m_borderWidth + frameThickness() + m_interiorOffset;
    return rect().adjusted(inset, inset, -inset, -inset);
}

QRect TabProgressBar::filledRect(const QRect &inner) const
{
    if (m_orientation == TProgressOrientation::poHorizontal) {
        // 96 pixels at 45 percent give 43.2, so 43 are filled.
        const int length = static_cast<int>(std::lround(inner.width() * m_percent / 100.0));
        return {inner.left(), inner.top(), length, inner.height()};
    }
    const int length = static_cast<int>(std::lround(inner.height() * m_percent / 100.0));
    // bottom() is the last pixel row, hence the + 1: a length of 10 with bottom 21 starts at row
    // 12 and ends at row 21.
    return {inner.left(), inner.bottom() + 1 - length, inner.width(), length};
}

// One line of a frame on each side; r's right and bottom are its last pixels.
static void drawProgressFrameLine(QPainter &painter, const QRect &r, const QColor &topLeft,
                                  const QColor &bottomRight)
{
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, so this colour takes the two corners the pairs of lines share.
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

void TabProgressBar::drawFrame(QPainter &painter, const QRect &outer) const
{
    const QPalette &pal = palette();
    switch (m_borderStyle) {
    case TProgressBorderStyle::bsFlat:
        drawProgressFrameLine(painter, outer, Qt::black, Qt::black);
        break;
    case TProgressBorderStyle::bsStatusControl:
        drawProgressFrameLine(painter, outer, pal.color(QPalette::Dark),
                              pal.color(QPalette::Light));
        break;
    case TProgressBorderStyle::bsCtl3D:
        drawProgressFrameLine(painter, outer, pal.color(QPalette::Dark),
                              pal.color(QPalette::Light));
        drawProgressFrameLine(painter, outer.adjusted(1, 1, -1, -1),
                              pal.color(QPalette::ButtonText), pal.color(QPalette::Button));
        break;
    }
}

void TabProgressBar::drawBar(QPainter &painter, const QRect &inner, const QRect &filled) const
{
    painter.fillRect(inner, m_backColor);
    if (filled.isEmpty())
        return;
    // Gradients band badly on palette displays.
    if (m_gradientFill && depth() >= 8) {
        const bool horizontal = m_orientation == TProgressOrientation::poHorizontal;
        // The gradient spans the filled part, not the whole bar, so the moving end shows the full
        // bar colour at any percentage. A vertical one runs from the bottom up.
        QLinearGradient gradient(horizontal ? filled.topLeft() : filled.bottomLeft(),
                                 horizontal ? filled.topRight() : filled.topLeft());
        gradient.setColorAt(0, m_backColor);
        gradient.setColorAt(1, m_barColor);
        painter.fillRect(filled, gradient);
    } else {
        painter.fillRect(filled, m_barColor);
    }
}

void TabProgressBar::drawText(QPainter &painter, const QRect &inner, const QRect &filled) const
{
    const QString text = DisplayText();
    if (text.isEmpty())
        return;
    painter.setFont(font());
    if (m_captionStyle == TCaptionStyle::cpFixed) {
        // Twice, clipped: readable over the bar and over the empty part alike.
        painter.save();
        painter.setClipRect(filled);
        painter.setPen(m_backColor);
        painter.drawText(inner, Qt::AlignCenter, text);
        painter.restore();
        painter.save();
        // The rest of the inner area. Both passes lay the text out in the same rectangle, so the
        // glyphs coincide and a letter on the edge changes colour partway through.
        painter.setClipRegion(QRegion(inner).subtracted(filled));
        painter.setPen(m_barColor);
        painter.drawText(inner, Qt::AlignCenter, text);
        painter.restore();
        return;
    }
    painter.save();
    // The floating text exists only on the filled part: what does not fit there is cut off, so a
    // low percentage shows little or none of it.
    painter.setClipRect(filled);
    painter.setPen(m_backColor);
    if (m_orientation == TProgressOrientation::poHorizontal)
        painter.drawText(filled, Qt::AlignRight | Qt::AlignVCenter, text);
    else
        painter.drawText(filled, Qt::AlignHCenter | Qt::AlignTop, text);
    painter.restore();
}

void TabProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QRect outer =
        rect().adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    // SetBorderWidth has no upper limit, so the margin can use up the widget; then only the
    // background is painted.
    if (outer.width() <= 0 || outer.height() <= 0)
        return;
    drawFrame(painter, outer);
    const int thickness = frameThickness();
    // Fills everything within the frame; drawBar then covers all but a band m_interiorOffset wide.
    if (m_interiorOffset > 0)
        painter.fillRect(outer.adjusted(thickness, thickness, -thickness, -thickness),
                         palette().color(QPalette::Window));
    const QRect inner = innerRect();
    if (inner.isEmpty())
        return;
    const QRect filled = filledRect(inner);
    drawBar(painter, inner, filled);
    drawText(painter, inner, filled);
}

} // namespace tarn
