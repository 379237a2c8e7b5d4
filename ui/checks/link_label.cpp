/*
 * Turns a label into a link by giving it an underline, a hand cursor and a colour, and by emitting
 * clicked for a left click.
 */
#include "link_label.h"

#include <QMouseEvent>

namespace tarn {

TLinkLabel::TLinkLabel(QWidget *parent)
    : QLabel(parent)
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    SetLinkColor({});
}

void TLinkLabel::SetLinkColor(const QColor &color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color.isValid() ? color : QColor(Qt::darkBlue));
    setPalette(palette);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Dragging off the label before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace tarn
