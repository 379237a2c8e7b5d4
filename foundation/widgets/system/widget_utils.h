#pragma once

#include <QChar>
#include <QList>
#include <QString>

class QLabel;
class QWidget;

namespace tarn {

// Small helpers for widgets. GUI thread only.

// Key-press filters of numeric edits: the key itself when it may go into the edit (control
// characters, the blank, the digits 0-9 and, for NumericKeyFilter, the program's decimal
// separator ","), else the null character, which the edit drops.
QChar NumericKeyFilter(QChar key);
QChar DigitKeyFilter(QChar key);

// The labels among control's parent's direct children whose buddy is control; empty when there
// are none or control has no parent. The labels belong to their parent.
QList<QLabel *> GetFocusLabels(const QWidget *control);

// Waits until form is closed and returns its result (QDialog::result(), 0 for other widgets).
// A hidden form is shown modally (exec() for a dialog). For a visible one a local event loop
// runs until it is hidden or destroyed; while the program is the active one, the form takes the
// focus back whenever another of its windows takes it.
int WaitFormClosed(QWidget *form);

// Replaces the clipboard's content by text as plain text.
void CopyTextToClipboard(const QString &text);

} // namespace tarn
