#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>

#include <functional>

class QAction;
class QWidget;

namespace tarn {
class TfrmEditOrder;
class TfrmMain;
} // namespace tarn

namespace tarn::test {

class ScopedScriptedMessages;

// Runs act on the modal window of type T once it is shown; the windows before it (a dialog
// that is closing) are waited out. The wait ends with context, so a window that never came
// leaves nothing behind for the next test.
template <typename T> void WhenModalOf(QObject *context, std::function<void(T &)> act)
{
    QTimer::singleShot(0, context, [context, act = std::move(act)]() mutable {
        if (auto *shown = qobject_cast<T *>(QApplication::activeModalWidget()))
            act(*shown);
        else
            WhenModalOf<T>(context, std::move(act));
    });
}

// The picture of a window for the README, written when TARN_WRITE_DOC_SHOTS names a folder.
void WriteDocShot(QWidget &window, const QString &name);

// How the clerk gives the sections: typed, or chosen with "..." right after the account,
// where the lookup must offer the account's one section (the road's directories give each
// account one) and nothing else.
enum class TSectionEntry { Typed, ThroughLookup };

// The order 10 the road's clerk types on the open editor's page: from the own depositor
// DEP000000001's account MS0000000022 and section 10000000000000001 to DEP000000002's
// MS0000000044 / 20000000000000002 (left out unless receivingSide), on the basis "Договор
// купли-продажи № 5", with one securities line of 10 pieces of RU0001.
void FillOrder10Page(TfrmEditOrder &editor, bool receivingSide = true,
                     TSectionEntry sections = TSectionEntry::Typed);

// What a new installation's clerk enters in "Администрирование" > "Параметры": the own code on
// "Общие" (left as it is when empty), the folder transport with its two folders on "Ввод -
// вывод", and on "Криптозащита" the depository's certificate picked with "..." beside
// "Криптоключи ЖВТ" (the crypto session opens, the personal store's password is asked).
struct TFirstSettings
{
    QString OwnCode;
    QString OutgoingDir;
    QString IncomingDir;
    QString DepositoryCertificate = QStringLiteral("Depository");
    // The README's picture of the key list goes under this name (WriteDocShot); empty: none.
    QString KeyListShot;
};

// Opens the settings dialog from the window's action, enters settings, presses OK and answers
// "Да" to reloading the crypto keys.
void EnterFirstSettings(TfrmMain &window, const TFirstSettings &settings,
                        ScopedScriptedMessages &messages);

// What the clerk does in the main window's list of orders: picks an order, clicks an action,
// reads the status the list shows.
class TOrderListSteps
{
public:
    explicit TOrderListSteps(TfrmMain &window)
        : m_window(window)
    {}

    // The window's action by object name; fails the test when there is none.
    QAction &Action(const QString &name) const;
    // The order picked in the list of orders, and the action clicked for it; fails the test
    // when the action is disabled.
    void Click(int docId, const QString &actionName) const;
    void SelectInList(int docId) const;
    // The status the list shows for the order; empty when the list does not show it.
    QString ListedStatus(int docId) const;

    static constexpr int kOrdersCategory = 1; // "Поручения"

private:
    TfrmMain &m_window;
};

} // namespace tarn::test
