#pragma once

class QWidget;

namespace tarn {

// A control that checks what was typed when the user leaves it (the date and time edits). The
// check runs on focus-out and when a dialog closes with the control still focused: refused, the
// user has been warned, the focus is back in the control and the leaving (or the closing) is
// abandoned without a further message.
class IExitCheck
{
public:
    virtual ~IExitCheck() = default;
    // True when the control may be left. GUI thread.
    virtual bool CheckExit() = 0;
};

// The exit check of widget when it has one; true for any other widget and for null.
bool RunExitCheck(QWidget *widget);

} // namespace tarn
