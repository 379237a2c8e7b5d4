#include "message_boxes.h"

#include <foundation/log/tarn_log.h>
#include <foundation/widgets/dialogs/yes_no_to_all_dialog.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Widgets live on the GUI thread only. A box asked from another thread is refused and logged
// rather than handed to the GUI thread: that thread may itself be waiting for the caller (a
// worker being joined), and a blocking hand-over would then wait for ever.
static bool msgRefusedOffGuiThread(const QString &text)
{
    if (IsGuiThread())
        return false;
    WriteLog(u"Сообщение из фонового потока не показано: "_s + text);
    return true;
}

class TBoxMessageService final : public TMessageService
{
public:
    // The boxes live on the heap behind a QPointer: the active window they belong to may be
    // destroyed while they run, and with it the box; a box gone that way counts as cancelled.
    int Show(const QString &text, unsigned flags) override
    {
        if (msgRefusedOffGuiThread(text))
            return ClosedBoxAnswer(flags);
        const QPointer<QMessageBox> box =
            new QMessageBox(iconOf(flags), ApplicationTitle(), MessageDisplayText(text),
                            QMessageBox::NoButton, QApplication::activeWindow());
        addButtons(*box, flags);
        box->exec();
        if (!box)
            return (flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
        const int answer = answerOf(box->standardButton(box->clickedButton()));
        delete box.data();
        return answer;
    }

    int ShowYesNoToAll(const QString &text) override
    {
        if (msgRefusedOffGuiThread(text))
            return mrCancel;
        const QPointer<TfrmMessageDialogYesNoToAll> dialog =
            new TfrmMessageDialogYesNoToAll(QApplication::activeWindow());
        dialog->SetMessage(text);
        const int result = dialog->Execute();
        if (!dialog)
            return mrCancel;
        delete dialog.data();
        return result;
    }

private:
    static QMessageBox::Icon iconOf(unsigned flags)
    {
        switch (flags & 0xF0) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
        }
    }

    static void addButtons(QMessageBox &box, unsigned flags)
    {
        QList<QMessageBox::StandardButton> buttons;
        switch (flags & 0xF) {
        case MB_OKCANCEL:
            buttons = {QMessageBox::Ok, QMessageBox::Cancel};
            break;
        case MB_YESNOCANCEL:
            buttons = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
            break;
        case MB_YESNO:
            buttons = {QMessageBox::Yes, QMessageBox::No};
            break;
        default:
            buttons = {QMessageBox::Ok};
            break;
        }
        // The captions are set here: Qt's own are English unless a translator is installed.
        for (const auto b : buttons)
            box.addButton(b)->setText(buttonCaption(b));
        const qsizetype defaultIndex = (flags & MB_DEFBUTTON2) ? 1 : 0;
        box.setDefaultButton(buttons.value(defaultIndex, buttons.front()));
    }

    static QString buttonCaption(QMessageBox::StandardButton button)
    {
        switch (button) {
        case QMessageBox::Yes:
            return u"Да"_s;
        case QMessageBox::No:
            return u"Нет"_s;
        case QMessageBox::Cancel:
            return u"Отмена"_s;
        default:
            return u"ОК"_s;
        }
    }

    static int answerOf(QMessageBox::StandardButton button)
    {
        switch (button) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Cancel:
            return IDCANCEL;
        default:
            return IDOK;
        }
    }
};

} // namespace

static bool msgControlCanTakeFocus(const QWidget *control)
{
    return control->isEnabled() && control->isVisible() && control->focusPolicy() != Qt::NoFocus;
}

// The tab widget page holding control (a widget placed directly in a QTabWidget's stack), and
// that tab widget; {nullptr, nullptr} when control sits on no tab page.
static std::pair<QTabWidget *, QWidget *> msgEnclosingTabPage(QWidget *control)
{
    for (QWidget *w = control; w; w = w->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0)
            return {tabs, w};
    }
    return {nullptr, nullptr};
}

// Gives the focus back to the control a message was about, bringing its tab page to the
// front when that is what hides it. A page whose tab is hidden stays out of sight: the user
// could not have got there either.
static void msgRestoreFocus(QWidget *control)
{
    if (!control || !IsGuiThread())
        return;
    if (msgControlCanTakeFocus(control)) {
        control->setFocus();
        return;
    }
    const auto [tabs, page] = msgEnclosingTabPage(control);
    if (!tabs)
        return;
    const int index = tabs->indexOf(page);
    if (!tabs->isTabVisible(index))
        return;
    tabs->setCurrentIndex(index);
    if (msgControlCanTakeFocus(control))
        control->setFocus();
}

std::unique_ptr<TMessageService> MakeBoxMessageService()
{
    return std::make_unique<TBoxMessageService>();
}

std::function<void()> WatchMessageFocus(QObject *control)
{
    // The box runs its own event loop, in which the control may be destroyed.
    const QPointer<QWidget> target(qobject_cast<QWidget *>(control));
    return [target] { msgRestoreFocus(target.data()); };
}

} // namespace tarn
