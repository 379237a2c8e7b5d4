#pragma once

#include <QColor>

class QWidget;

namespace tarn {

// The colours of data-entry controls, one rule for every routine and edit: a required control
// is aqua, a read-only one has the palette's button face, an editable one the palette's base
// (the window colour of edits).
enum class TControlLook { Editable, Required, ReadOnly };

// Aqua, #00FFFF.
QColor RequiredColor();
// The colour of the look for the widget (its application palette for the two palette colours).
QColor ControlLookColor(const QWidget *widget, TControlLook look);
// The control's own colour: the background of its text (the palette's base).
QColor ControlColor(const QWidget *widget);
void SetControlColor(QWidget *widget, const QColor &color);
void SetControlLook(QWidget *widget, TControlLook look);

// Frames are containers made of controls that forms and pages reuse (a registration form, a
// securities list); the routines that walk controls treat them as units. A frame class marks
// its widget with MarkAsFrame.
void MarkAsFrame(QWidget *widget);
bool IsFrame(const QWidget *widget);

} // namespace tarn
