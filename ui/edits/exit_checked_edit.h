#pragma once

#include <ui/forms/exit_check.h>

#include <QLineEdit>

namespace tarn {

// A line edit that checks its entry when the user leaves it (the date, time and decimal
// edits). The check runs when the focus goes to another control of the window (a click, Tab,
// a shortcut, code), not while a popup, a menu or another window has it for a moment; a
// dialog's close query runs it through RunExitCheck. GUI thread only.
class TExitCheckedEdit : public QLineEdit, public IExitCheck
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExitCheckedEdit)

public:
    explicit TExitCheckedEdit(QWidget *parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent *event) override;

    // Warns with text (warning icon, through the message service) and takes the focus back:
    // the leaving is refused (false). True when the edit cannot take the focus (hidden,
    // disabled): the user has been told, and the leaving goes on.
    bool refuseExit(const QString &warning);

private:
    bool m_checking = false; // the check's own box must not start it again
};

} // namespace tarn
