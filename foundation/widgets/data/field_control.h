#pragma once

#include <QVariant>

class QWidget;

namespace tarn {

class TField;

// A control of our own (the date, time and decimal edits, the lookup code edits) that shows and
// writes a bound field by its own rules, while a TFieldBinder keeps following the cursor,
// putting the dataset into edit state, posting and the read-only state. Bound with
// TFieldBinder::BindControl; the control reports the user's changes through NotifyChanged and
// NotifyFinished. GUI thread only.
class IFieldControl
{
public:
    virtual ~IFieldControl() = default;

    // The widget that is the control.
    virtual QWidget *ControlWidget() = 0;
    // Shows the field's value; null: nothing to show (no such field, dataset closed).
    virtual void ShowField(const TField *field) = 0;
    // The value to write into field from what the user entered (a date edit keeps the field's
    // time part). Throws the conversion error with the control's text when that does not read.
    virtual QVariant FieldValue(const TField &field) const = 0;
    // The binder's read-only state (a read-only field or dataset); the control combines it with
    // its own.
    virtual void SetFieldReadOnly(bool readOnly) = 0;

protected:
    // The user changed what the control shows: the first change puts the dataset into edit
    // state. Nothing when the control is not bound.
    void NotifyChanged();
    // The user is done (left the control, pressed Enter, picked a value): the value is written.
    // False when the field refused it (the user has been warned).
    bool NotifyFinished();
};

} // namespace tarn
