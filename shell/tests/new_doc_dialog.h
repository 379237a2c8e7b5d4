#pragma once

// The steps the tests of the new-document dialogs share: a dialog run modally with the test's
// acts inside it, its controls by name, and a code given as the clerk gives it.

#include <ui/code_edit/code_edit.h>
#include <ui/tests/modal_dialog.h>

#include <QDialog>
#include <QString>

namespace tarn::test {

// Shows the dialog modally (its Execute) and runs act inside it: Execute's answer, and in
// newDocId, when given, the id of the document the dialog made.
template <class D, class TAct>
bool RunNewDocDialog(D &dialog, const TAct &act, int *newDocId = nullptr)
{
    WhenModalShown([&](QDialog *) { act(dialog); });
    const bool ok = dialog.Execute();
    if (newDocId)
        *newDocId = dialog.NewDocId();
    return ok;
}

// The dialog's control of the name, which the test knows to be there.
template <class T> T &DialogChild(QDialog &dialog, const char *name)
{
    T *child = dialog.findChild<T *>(QString::fromLatin1(name));
    Q_ASSERT(child);
    return *child;
}

// Gives the dialog's code edit of the name its code and leaves the edit.
inline void SetCodeAndLeave(QDialog &dialog, const char *name, const QString &code)
{
    auto &edit = DialogChild<TCodeEdit>(dialog, name);
    edit.SetCode(code);
    edit.CheckExit();
}

} // namespace tarn::test
