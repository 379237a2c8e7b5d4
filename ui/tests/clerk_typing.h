#pragma once

#include <ui/edits/exit_checked_edit.h>

#include <QLineEdit>
#include <QString>
#include <QTest>

namespace tarn::test {

// Replaces the edit's text as a clerk does and leaves the edit: entered, its text selected and
// deleted, the new text inserted as one edit (the test library types no Cyrillic keys), Enter
// to confirm it when pressEnter (on an editor's page Enter may press its default button, in a
// dialog it is its OK), the edit's exit check, and the focus gone.
inline void TypeAndLeave(QLineEdit &edit, const QString &text, bool pressEnter = true)
{
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    edit.insert(text);
    if (pressEnter)
        QTest::keyClick(&edit, Qt::Key_Return);
    if (auto *checked = dynamic_cast<TExitCheckedEdit *>(&edit))
        checked->CheckExit();
    edit.clearFocus();
}

} // namespace tarn::test
