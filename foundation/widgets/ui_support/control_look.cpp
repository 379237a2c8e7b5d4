/*
 * Colours edits through a single palette role, Base, and marks container widgets with a dynamic
 * property. SetControlLook takes its colour from ControlLookColor and applies it with
 * SetControlColor.
 */
#include "control_look.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace tarn {

// A dynamic property rather than a base class: frames laid out in a form's .ui file are plain
// widgets too.
static const char *lookFrameProperty()
{
    return "tarnFrame";
}

QColor RequiredColor()
{
    return QColor(0x00, 0xFF, 0xFF);
}

QColor ControlLookColor(const QWidget *widget, TControlLook look)
{
    switch (look) {
    case TControlLook::Required:
        return RequiredColor();
    case TControlLook::ReadOnly:
        return QApplication::palette(widget).color(QPalette::Button);
    case TControlLook::Editable:
        break;
    }
    // Not the widget's own palette: its Base may still hold aqua from an earlier Required look.
    return QApplication::palette(widget).color(QPalette::Base);
}

QColor ControlColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::Base);
}

void SetControlColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // Without a colour group this sets active, inactive and disabled alike.
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
}

void SetControlLook(QWidget *widget, TControlLook look)
{
    SetControlColor(widget, ControlLookColor(widget, look));
}

void MarkAsFrame(QWidget *widget)
{
    widget->setProperty(lookFrameProperty(), true);
}

bool IsFrame(const QWidget *widget)
{
    // An unmarked widget gives an invalid QVariant, hence false.
    return widget && widget->property(lookFrameProperty()).toBool();
}

} // namespace tarn
