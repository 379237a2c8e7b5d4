#include "exit_checked_edit.h"

#include <foundation/services/message_service.h>

#include <QFocusEvent>
#include <QScopedValueRollback>

namespace tarn {

TExitCheckedEdit::TExitCheckedEdit(QWidget *parent)
    : QLineEdit(parent)
{}

// A popup (the calendar, a context menu), a menu or another window takes the focus only for a
// while: the user has not left the edit.
static bool exitCheckedLeaves(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        return true;
    default:
        return false;
    }
}

void TExitCheckedEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Being hidden moves the focus on as well; a window that closes does not ask its edits.
    if (m_checking || !isVisible() || !exitCheckedLeaves(event->reason()))
        return;
    const QScopedValueRollback checking(m_checking, true);
    CheckExit();
}

bool TExitCheckedEdit::refuseExit(const QString &warning)
{
    const QScopedValueRollback checking(m_checking, true);
    const bool canTakeFocus = isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus;
    if (canTakeFocus)
        setFocus(Qt::OtherFocusReason);
    ShowWarning(warning, this);
    return !canTakeFocus;
}

} // namespace tarn
