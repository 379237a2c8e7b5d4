#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QObject;

namespace tarn {
class TfrmEditOrder;
class TfrmOlBlocked;
class TfrmOlSecBalances;
class TfrmOrder62View;
} // namespace tarn

namespace tarn::test {

class TShotFolder;

// An owner put into a list from the owner directory: the client's code, the account the
// directory must bring with it, the balance typed for the list's one security and the part of
// it pledged (an encumbrance of kind BlockType).
struct TDirectoryOwner
{
    QString Code;
    QString AccountType;
    QString Account;
    QString Quantity;
    QString BlockType;
    QString Pledged;
};

// What the clerk does in the owner lists' windows: the order page's "Список / изменения", the
// list's editor with its folders, the dialogs that put an owner into the list and the item
// dialogs of balances and encumbrances. Each window is worked from inside its own modal loop,
// and pictures of them go to the shot folder. Holds references only; GUI thread.
class TOwnerListSteps
{
public:
    // context ends the waits for windows that never came; shown tells what the program showed,
    // for the failure messages.
    TOwnerListSteps(QObject &context, const TShotFolder &shots, std::function<QString()> shown)
        : m_context(context)
        , m_shots(shots)
        , m_shown(std::move(shown))
    {}

    // The editor's owner-list page, made the current one; null (and a failure) when it has none.
    static TfrmOrder62View *ListPage(TfrmEditOrder &editor);

    // "Список / изменения" on the page: in the list's editor the folder of folderKind
    // (TfrmO62_OwnerList::TNodeKind) focused, work prepared for the dialog that "Добавить"
    // opens, "Добавить" pressed, the editor pictured as shot and closed with "OK".
    void EditTheList(TfrmOrder62View &page, int folderKind, const QString &shot,
                     const std::function<void()> &work) const;

    // "Включение клиента в список" (prepared for the next "Добавить"): the owner chosen by its
    // code, its account checked, the balance and the pledge typed on the first page, OK.
    void ChooseFromTheDirectory(const TDirectoryOwner &owner) const;

    // "Зарегистрированный в ЖВТ список" (prepared for the next "Добавить"): the registered
    // owner of code picked, OK.
    void PickFromTheRegisteredList(const QString &code) const;

    // The clerk types text over what an edit of a page or dialog holds and leaves it: a code
    // edit checks its code, a bound edit's field takes the text (offscreen no click moves the
    // focus).
    static void TypeInto(QLineEdit &edit, const QString &text);

private:
    void typeTheBalance(TfrmOlSecBalances &balances, const QString &quantity) const;
    void typeThePledge(TfrmOlBlocked &blocks, const QString &blockType,
                       const QString &quantity) const;

    QObject &m_context;
    const TShotFolder &m_shots;
    std::function<QString()> m_shown;
};

} // namespace tarn::test
