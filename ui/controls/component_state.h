#pragma once

#include <QList>

class QWidget;

namespace tarn {

// Switching data-entry controls, one by one or a whole page at a time: required, enabled and
// read-only states with their colours, labels and tab stops; sizing containers to what they
// hold. GUI thread only.

// Paints the control as required (aqua) or as an editable control.
void SetComponentRequired(QWidget *component, bool required);
void SetComponentsRequired(const QList<QWidget *> &components, bool required);

// Enabled: the control and its labels enabled, read-only by readOnly (Tab reaching it only
// while editable), painted by required. Not enabled: read-only with the read-only look, its
// labels disabled, out of the Tab order, and the field it is bound to cleared when its dataset
// is being edited (a field that refuses is left as it is).
void SetComponentState(QWidget *component, bool enabled, bool required, bool readOnly);
void SetComponentsState(const QList<QWidget *> &components, bool enabled, bool required,
                        bool readOnly);

// Makes control and every control inside it read-only or editable, Tab following, colours
// kept; list frames inside it are switched to view-only.
void SetReadOnlyRecursive(QWidget *control, bool readOnly);
void SetScrollBoxesReadOnly(const QList<QWidget *> &scrollBoxes, bool readOnly);

// Shrinks the containers inside control to what their controls need (never enlarging them)
// and returns the lowest bottom edge control's children need, in control's coordinates.
// Hidden children take no room. depth counts the nesting; it changes nothing.
int FitControlsHeight(QWidget *control, int depth = 0);

} // namespace tarn
