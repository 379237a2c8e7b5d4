#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QObject;
class QWidget;

namespace tarn {

// Switching groups of controls between editable and read-only, enabled and disabled, and
// checking that required edits are filled, for any widget by what it offers: a "readOnly"
// property, a text, a data link (control_data_link.h), its colour (control_look.h), its tab
// stop and its linked labels. GUI thread only.

// The object's class publishes a meta-object property of that name.
bool HasProperty(const QObject *object, const char *name);

// The text a control shows: a combo box its current text, a memo its plain text, a date or time
// edit showing its blank special text (no value) nothing, any other control its "text"
// property; none for a control without one.
std::optional<QString> ControlText(const QWidget *control);

// The controls a container holds, in child order: its direct child widgets that are no windows.
// Controls made of inner widgets (edits, memos, spin boxes, combo boxes, item views) count as
// one control and hold none; a scroll box holds the widget it scrolls.
QList<QWidget *> ChildControls(const QWidget *control);

// A control takes the focus with Tab (it can take the focus at all and Tab reaches it).
bool TabStop(const QWidget *control);
// Lets Tab reach a control that can take the focus, or not; one that never takes the focus
// is left alone.
void SetTabStop(QWidget *control, bool tabStop);

struct TReadOnlyOptions
{
    // Paint read-only controls with the read-only look and editable ones with EditColor.
    bool SetColor = true;
    // The same for every control inside each container.
    bool Recurse = false;
    // The colour of editable controls; invalid: the editable look.
    QColor EditColor;
    // Enable or disable the labels whose buddy is the control.
    bool Labels = false;
    // Tab reaches the control only while it is editable.
    bool TabStop = false;
};

// Makes each control read-only or editable: a control with a "ReadOnly" or "readOnly" property
// by it (the first when it has both), a combo box by disabling it; then, as options say, its
// colour, labels and tab stop, and the controls inside it.
void SetControlsReadOnly(const QList<QWidget *> &controls, bool readOnly,
                         const TReadOnlyOptions &options = {});

// Disables (or enables) each control, children first when recursing, and clears what it holds:
// the field of a data-aware control (when its dataset can be edited and has rows, whatever
// disable says), the check of a plain check box.
void DisableAndClearControls(const QList<QWidget *> &controls, bool disable, bool recurse);

// Disables (or enables) each control, children first when recursing; with skipLabels, labels
// are not disabled.
void SetControlsDisabled(const QList<QWidget *> &controls, bool disable, bool recurse,
                         bool skipLabels);

// Checks one of a chain of required fields: false at once when previous is false. A data-aware
// control passes when its field holds a non-empty text, another control when its text holds
// more than blanks, a control without a text always. A failure warns "Необходимо заполнить
// поле "<caption>"" (one trailing colon dropped) and gives the control the focus.
bool CheckEditFilled(const QString &caption, QWidget *control, bool previous = true);
// CheckEditFilled with the label's text, without its accelerator marks, as the caption.
bool CheckLabeledEditFilled(const QLabel *label, QWidget *control, bool previous = true);

} // namespace tarn
