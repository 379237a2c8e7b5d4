/*
 * Puts the program's message boxes behind a replaceable service. Helpers such as ShowWarning,
 * AskYes and the logged variants end in MsgBox, which has the widget hook watch the control, gets
 * the answer from MessageService() and then gives the focus back. An installed service wins over
 * the default one, and a fallback that just logs is built when there is neither. The extended box
 * uses its own hook instead of the service. One mutex guards both service slots; the title and the
 * widget hooks have none.
 */
#include "message_service.h"

#include <platform/core/exceptions.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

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

// A queued answer is returned as it stands, without checking that the box has such a button. Even
// a plain OK box uses one up, so a script must count those boxes too.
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
    // The low four bits hold the button set, with the icon and default-button bits above them:
    // MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 is 0x134, and masking leaves 0x4, MB_YESNO.
    const unsigned buttons = flags & 0xF;
    // An OK/Cancel box does not count as a question here: without a script it answers IDOK, where
    // ClosedBoxAnswer gives IDCANCEL.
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

// The service while the widgets have installed none: nothing can be shown, so every message
// goes to the program log and is answered as a closed box.
class TUnshownMessageService final : public TMessageService
{
public:
    int Show(const QString &text, unsigned flags) override
    {
        WriteLog(u"Сообщение не показано (окна сообщений не подключены): "_s + text);
        return ClosedBoxAnswer(flags);
    }

    int ShowYesNoToAll(const QString &text) override
    {
        WriteLog(u"Вопрос не задан (окна сообщений не подключены): "_s + text);
        return mrCancel;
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
    // By class name: the foundation links no widgets, and a plain core application has no GUI
    // thread at all.
    const QCoreApplication *app = QCoreApplication::instance();
    // Before the application object exists this is false even on the main thread, so early callers
    // are treated as having no GUI.
    return app && app->inherits("QApplication") && QThread::currentThread() == app->thread();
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
// Null in service means that defaultService answers; lock covers reading and replacing either
// pointer.
struct TMessageServiceSlot
{
    std::mutex lock;
    std::unique_ptr<TMessageService> service;
    std::unique_ptr<TMessageService> defaultService;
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
    // The lock covers choosing the service, not using it: the reference outlives the guard, so
    // whoever replaces a service must keep the old one alive until calls running on it have ended.
    const std::lock_guard guard(slot.lock);
    if (slot.service)
        return *slot.service;
    // Built under the same lock, so threads arriving together share one instance.
    if (!slot.defaultService)
        slot.defaultService = std::make_unique<TUnshownMessageService>();
    return *slot.defaultService;
}

std::unique_ptr<TMessageService> SetMessageService(std::unique_ptr<TMessageService> service)
{
    TMessageServiceSlot &slot = installedMessageService();
    const std::lock_guard guard(slot.lock);
    // Null uninstalls the service and lets the default answer again. The old one leaves by return
    // value, so it is not destroyed while the lock is held.
    return std::exchange(slot.service, std::move(service));
}

std::unique_ptr<TMessageService> SetDefaultMessageService(std::unique_ptr<TMessageService> service)
{
    TMessageServiceSlot &slot = installedMessageService();
    const std::lock_guard guard(slot.lock);
    return std::exchange(slot.defaultService, std::move(service));
}

TMessageWidgetHooks &MessageWidgetHooks()
{
    static TMessageWidgetHooks hooks;
    return hooks;
}

QString MessageDisplayText(const QString &text)
{
    // One pass, leftmost pair first, so "\r\n\r" stays two line breaks.
    static const QRegularExpression lineBreak(u"\r\n|\n\r|\r"_s);
    QString shown = text;
    // replace changes its string in place, hence the copy. A lone LF matches no alternative and
    // stays.
    return shown.replace(lineBreak, u"\n"_s);
}

// Watches control while a box runs; what gives it the focus back afterwards (nothing without
// widgets or control).
static std::function<void()> msgWatchFocus(QObject *control)
{
    const TMessageWidgetHooks &hooks = MessageWidgetHooks();
    // The empty function returned here is what msgGiveFocusBack tests for, so callers need no
    // check of their own.
    if (!control || !hooks.WatchFocus)
        return {};
    return hooks.WatchFocus(control);
}

static void msgGiveFocusBack(const std::function<void()> &giveBack)
{
    if (giveBack)
        giveBack();
}

int MsgBox(const QString &text, QObject *control, unsigned flags)
{
    // The box runs its own event loop, in which the control may be destroyed: the watcher
    // notices.
    const std::function<void()> giveBack = msgWatchFocus(control);
    const int answer = MessageService().Show(text, flags);
    msgGiveFocusBack(giveBack);
    return answer;
}

void ShowInfo(const QString &text, QObject *control)
{
    MsgBox(text, control, MB_ICONINFORMATION);
}

void ShowWarning(const QString &text, QObject *control)
{
    MsgBox(text, control, MB_ICONWARNING);
}

bool AskYes(const QString &text, QObject *control, unsigned flags)
{
    // IDNO, IDCANCEL and IDOK all count as "no", so a caller passing MB_YESNOCANCEL cannot tell a
    // refusal from a cancel.
    return MsgBox(text, control, flags) == IDYES;
}

bool Confirm(const QString &text, QObject *control, unsigned flags)
{
    return AskYes(text, control, flags);
}

int ShowYesNoToAllDialog(const QString &text, QObject *control)
{
    const std::function<void()> giveBack = msgWatchFocus(control);
    const int answer = MessageService().ShowYesNoToAll(text);
    msgGiveFocusBack(giveBack);
    return answer;
}

int ShowExtDialog(const QString &text, const QString &details, unsigned flags, bool cancelEnabled,
                  bool showDetails)
{
    const TMessageWidgetHooks &hooks = MessageWidgetHooks();
    // This path bypasses the message service, so the thread has to be checked here.
    if (hooks.ShowExtDialog && IsGuiThread())
        return hooks.ShowExtDialog(text, details, flags, cancelEnabled, showDetails);
    WriteLog(u"Сообщение не показано: "_s + text + u"\r\n"_s + details);
    return ClosedBoxAnswer(flags);
}

void AbortWithMessage(const QString &text, bool fatal)
{
    if (!fatal)
        throw Exception(text);
    MsgBox(text, nullptr, MB_OK | MB_ICONWARNING);
    // The request has to precede the throw, which ends this function.
    MessageService().RequestApplicationQuit();
    throw EAbort();
}

void WarnAndAbort(const QString &text, QObject *control)
{
    ShowWarning(text, control);
    throw EAbort();
}

QString YesNoAnswerText(bool answer)
{
    // The leading LF survives TTarnLogFile::Write, so question and answer stay one log entry with
    // one time stamp.
    return u"\nОтвет: "_s + (answer ? u"Да"_s : u"Нет"_s);
}

void LogInfoMsg(const QString &text, QObject *control)
{
    WriteLog(text);
    ShowInfo(text, control);
}

int LogMsgBox(const QString &text, QObject *control, unsigned flags)
{
    // Logged before the box opens, so the text does not depend on the box ever being closed. The
    // button pressed is not logged.
    WriteLog(text);
    return MsgBox(text, control, flags);
}

void LogWarningMsg(const QString &text, QObject *control)
{
    WriteLog(text);
    ShowWarning(text, control);
}

bool LogYesNoMsg(const QString &text, QObject *control, unsigned flags)
{
    const bool answer = AskYes(text, control, flags);
    // With TUnshownMessageService a yes/no question is logged twice: first as not shown, then here
    // with "Нет", since the closed box answers IDNO.
    WriteLog(text + YesNoAnswerText(answer));
    return answer;
}

bool LogConfirmMsg(const QString &text, QObject *control, unsigned flags)
{
    return LogYesNoMsg(text, control, flags);
}

} // namespace tarn
