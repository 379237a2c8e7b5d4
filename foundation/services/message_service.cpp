#include "message_service.h"

#include <foundation/dialogs/yes_no_to_all_dialog.h>
#include <platform/core/exceptions.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThread>
#include <QWidget>

#include <mutex>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void TMessageService::RequestApplicationQuit()
{
    // Queued: the caller is still inside the operation it is about to abort, and a quit
    // delivered later by the event loop lets the exception unwind first.
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

int TScriptedMessageService::nextAnswer(int fallback)
{
    if (m_answers.empty())
        return fallback;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

int TScriptedMessageService::Show(const QString &text, unsigned flags)
{
    m_shown.append(text);
    m_shownFlags.append(flags);
    const unsigned buttons = flags & 0xF;
    return nextAnswer(buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? m_defaultAnswer : IDOK);
}

int TScriptedMessageService::ShowYesNoToAll(const QString &text)
{
    m_shown.append(text);
    m_shownFlags.append(YesNoToAllBox);
    return nextAnswer(m_defaultAnswer);
}

int ClosedBoxAnswer(unsigned flags)
{
    switch (flags & 0xF) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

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

static QString &applicationTitleText()
{
    static QString title;
    return title;
}

bool IsGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return qobject_cast<const QApplication *>(app) && QThread::currentThread() == app->thread();
}

QString ApplicationTitle()
{
    return applicationTitleText();
}
void SetApplicationTitle(const QString &title)
{
    applicationTitleText() = title;
}

namespace {
struct TMessageServiceSlot
{
    std::mutex lock;
    std::unique_ptr<TMessageService> service;
};
} // namespace

static TMessageServiceSlot &installedMessageService()
{
    static TMessageServiceSlot slot;
    return slot;
}

TMessageService &MessageService()
{
    TMessageServiceSlot &slot = installedMessageService();
    const std::lock_guard guard(slot.lock);
    if (!slot.service)
        slot.service = std::make_unique<TBoxMessageService>();
    return *slot.service;
}

std::unique_ptr<TMessageService> SetMessageService(std::unique_ptr<TMessageService> service)
{
    TMessageServiceSlot &slot = installedMessageService();
    const std::lock_guard guard(slot.lock);
    return std::exchange(slot.service, std::move(service));
}

QString MessageDisplayText(const QString &text)
{
    // One pass, leftmost pair first, so "\r\n\r" stays two line breaks.
    static const QRegularExpression lineBreak(u"\r\n|\n\r|\r"_s);
    QString shown = text;
    return shown.replace(lineBreak, u"\n"_s);
}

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

int MsgBox(const QString &text, QWidget *control, unsigned flags)
{
    // The box runs its own event loop, in which the control may be destroyed.
    const QPointer<QWidget> target(control);
    const int answer = MessageService().Show(text, flags);
    msgRestoreFocus(target.data());
    return answer;
}

void ShowInfo(const QString &text, QWidget *control)
{
    MsgBox(text, control, MB_ICONINFORMATION);
}

void ShowWarning(const QString &text, QWidget *control)
{
    MsgBox(text, control, MB_ICONWARNING);
}

bool AskYes(const QString &text, QWidget *control, unsigned flags)
{
    return MsgBox(text, control, flags) == IDYES;
}

bool Confirm(const QString &text, QWidget *control, unsigned flags)
{
    return AskYes(text, control, flags);
}

int ShowYesNoToAllDialog(const QString &text, QWidget *control)
{
    const QPointer<QWidget> target(control);
    const int answer = MessageService().ShowYesNoToAll(text);
    msgRestoreFocus(target.data());
    return answer;
}

void AbortWithMessage(const QString &text, bool fatal)
{
    if (!fatal)
        throw Exception(text);
    MsgBox(text, nullptr, MB_OK | MB_ICONWARNING);
    MessageService().RequestApplicationQuit();
    throw EAbort();
}

void WarnAndAbort(const QString &text, QWidget *control)
{
    ShowWarning(text, control);
    throw EAbort();
}

QString YesNoAnswerText(bool answer)
{
    return u"\nОтвет: "_s + (answer ? u"Да"_s : u"Нет"_s);
}

void LogInfoMsg(const QString &text, QWidget *control)
{
    WriteLog(text);
    ShowInfo(text, control);
}

int LogMsgBox(const QString &text, QWidget *control, unsigned flags)
{
    WriteLog(text);
    return MsgBox(text, control, flags);
}

void LogWarningMsg(const QString &text, QWidget *control)
{
    WriteLog(text);
    ShowWarning(text, control);
}

bool LogYesNoMsg(const QString &text, QWidget *control, unsigned flags)
{
    const bool answer = AskYes(text, control, flags);
    WriteLog(text + YesNoAnswerText(answer));
    return answer;
}

bool LogConfirmMsg(const QString &text, QWidget *control, unsigned flags)
{
    return LogYesNoMsg(text, control, flags);
}

} // namespace tarn
