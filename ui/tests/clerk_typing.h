#pragma once

#include <ui/edits/exit_checked_edit.h>

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>

namespace tarn::test {

// Enters the edit and replaces its text as a clerk does: the text selected and deleted, the new
// text inserted as one edit (the test library types no Cyrillic keys). The edit keeps the focus.
inline void ReplaceText(QLineEdit &edit, const QString &text)
{
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    edit.insert(text);
}

// Replaces the edit's text and confirms it with Enter, staying in the edit (on an editor's page;
// in a dialog Enter is its OK).
inline void TypeAndConfirm(QLineEdit &edit, const QString &text)
{
    ReplaceText(edit, text);
    QTest::keyClick(&edit, Qt::Key_Return);
}

// Leaves the edit as Tab does: the edit's exit check, and the focus gone.
inline void LeaveEdit(QLineEdit &edit)
{
    if (auto *checked = dynamic_cast<TExitCheckedEdit *>(&edit))
        checked->CheckExit();
    edit.clearFocus();
}

// Replaces the edit's text as a clerk does and leaves the edit, with Enter to confirm the text
// first when pressEnter.
inline void TypeAndLeave(QLineEdit &edit, const QString &text, bool pressEnter = true)
{
    if (pressEnter)
        TypeAndConfirm(edit, text);
    else
        ReplaceText(edit, text);
    LeaveEdit(edit);
}

// The names of the boxes the Tab key visits in the active window, from the one holding the
// focus once round (40 at most), as nameOf names each box.
template <class TNameOf> QStringList TabWalk(const QWidget &window, const TNameOf &nameOf)
{
    QStringList names;
    QWidget *start = QApplication::focusWidget();
    for (QWidget *at = start; at && names.size() < 40;) {
        names << nameOf(*at);
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (at == start || !window.isAncestorOf(at))
            break;
    }
    return names;
}

// The same, each box named by its object name.
inline QStringList TabWalk(const QWidget &window)
{
    return TabWalk(window, [](const QWidget &box) { return box.objectName(); });
}

} // namespace tarn::test
