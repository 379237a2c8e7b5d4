#pragma once

#include <foundation/log/tarn_log.h>
#include <foundation/services/hook_table.h>

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class QObject;

namespace tarn {

// Message-box flags and answers with the values callers know from the original platform,
// so flag combinations stored or passed around keep their meaning.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Modal results of the program's own dialogs, numbered as on the original platform: yes and no
// equal IDYES and IDNO, so one scripted answer serves a message box and the yes/no-to-all box.
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrNoToAll = 9;
inline constexpr int mrYesToAll = 10;

// Shows message boxes titled with the application's title. The program uses the widget
// implementation (foundation/widgets, the default service), whose buttons read in Russian
// whatever translator is installed; tests install a scripted one, so nothing modal ever blocks
// them. The widget implementation shows nothing off the GUI thread: such a call is written to
// the program log and answered as a closed box (IDOK, IDNO for yes/no, IDCANCEL otherwise;
// mrCancel for the yes/no-to-all box).
class TMessageService
{
public:
    virtual ~TMessageService() = default;
    // Shows text with the buttons and icon of flags; returns the button pressed (IDOK, ...).
    virtual int Show(const QString &text, unsigned flags) = 0;
    // Asks text with the yes / no / yes-to-all / no-to-all / cancel box; returns its modal
    // result (mrYes, mrNo, mrYesToAll, mrNoToAll, mrCancel).
    virtual int ShowYesNoToAll(const QString &text) = 0;
    // Asks the application to end once the current event has been handled; returns at once.
    virtual void RequestApplicationQuit();
};

// Answers from a script instead of showing anything, and keeps what it was asked.
class TScriptedMessageService final : public TMessageService
{
public:
    // What ShownFlags records for the yes/no-to-all box: no message-box flag uses this bit.
    static constexpr unsigned YesNoToAllBox = 0x80000000u;

    int Show(const QString &text, unsigned flags) override;
    int ShowYesNoToAll(const QString &text) override;
    // Only counts the request: a test must not end the test program.
    void RequestApplicationQuit() override { ++m_quitRequests; }

    // The next answers, in order, shared by message boxes and the yes/no-to-all box; when none
    // is left, IDOK for boxes without a question and m_defaultAnswer for questions.
    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    void SetDefaultAnswer(int answer) { m_defaultAnswer = answer; }
    const QStringList &Shown() const { return m_shown; }
    // The flags of each entry of Shown (YesNoToAllBox for the yes/no-to-all box).
    const QList<unsigned> &ShownFlags() const { return m_shownFlags; }
    int QuitRequests() const { return m_quitRequests; }

private:
    int nextAnswer(int fallback);

    std::deque<int> m_answers;
    int m_defaultAnswer = IDNO;
    QStringList m_shown;
    QList<unsigned> m_shownFlags;
    int m_quitRequests = 0;
};

// What a box that is not shown answers: the answer that goes on least, as if the user had
// closed it (IDOK, IDNO for yes/no, IDCANCEL otherwise).
int ClosedBoxAnswer(unsigned flags);

// True on the GUI thread of a widget application: the one thread where boxes and windows may
// be shown.
bool IsGuiThread();

// The program's message service: the one installed, else the default one. Any thread.
TMessageService &MessageService();
// Installs service and hands back the previous one (null for the default), so a test can put
// it back.
std::unique_ptr<TMessageService> SetMessageService(std::unique_ptr<TMessageService> service);
// The service used while none is installed: the widgets' boxes (RegisterFoundationWidgets, by
// the composition root and the test main). Until one is set, every message is written to the
// program log and answered as a closed box, as the boxes do off the GUI thread. Hands back the
// previous default (null for that built-in one).
std::unique_ptr<TMessageService> SetDefaultMessageService(std::unique_ptr<TMessageService> service);

// What the message functions need of widgets besides the boxes, installed with the default
// service by RegisterFoundationWidgets.
// Hooks: the foundation's message functions reach its widget library, above them.
struct TMessageWidgetHooks
{
    // Watches control while a box runs and answers what gives it the focus back once the box
    // has closed (see MsgBox). Unset: the focus stays where the box left it.
    std::function<std::function<void()>(QObject *control)> WatchFocus;
    // Shows ShowExtDialog's box. Unset: the text and details go to the program log and the
    // answer is that of a closed box.
    std::function<int(const QString &text, const QString &details, unsigned flags,
                      bool cancelEnabled, bool showDetails)>
        ShowExtDialog;

    static constexpr auto Hooks()
    {
        return std::tuple{THookMember{"WatchFocus", &TMessageWidgetHooks::WatchFocus},
                          THookMember{"ShowExtDialog", &TMessageWidgetHooks::ShowExtDialog}};
    }
};
static_assert(ListsEveryHook<TMessageWidgetHooks>());
TMessageWidgetHooks &MessageWidgetHooks();

// The application's title, the caption of every message box. Set by the program entry.
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);

// text as a box shows it: the program's messages break lines with CR; every CR LF, LF CR and
// lone CR becomes one LF, which the box widgets understand.
QString MessageDisplayText(const QString &text);

// Message boxes. Off the GUI thread the widget service refuses them (see TMessageService)
// and control is left alone. control (may be null) gets the focus back after the box;
// when it cannot take it, the tab page holding it is brought to the front first, unless that
// page's tab is hidden. It is a QObject because the foundation knows no widgets: any object
// that is not a widget is left alone.
//
// The "Fmt" twins format with LogFormat (%1-style arguments, one pass), as the program log
// does. Their arguments come last, after control and flags.

// Shows the box; returns the button pressed.
int MsgBox(const QString &text, QObject *control, unsigned flags);
template <class... A>
int MsgBoxFmt(const QString &fmt, QObject *control, unsigned flags, const A &...args)
{
    return MsgBox(LogFormat(fmt, args...), control, flags);
}

void ShowInfo(const QString &text, QObject *control = nullptr);
template <class... A> void ShowInfoFmt(const QString &fmt, QObject *control, const A &...args)
{
    ShowInfo(LogFormat(fmt, args...), control);
}

// The usual way to report a validation error.
void ShowWarning(const QString &text, QObject *control = nullptr);
template <class... A> void ShowWarningFmt(const QString &fmt, QObject *control, const A &...args)
{
    ShowWarning(LogFormat(fmt, args...), control);
}

// true when the answer is IDYES.
bool AskYes(const QString &text, QObject *control = nullptr,
            unsigned flags = MB_YESNO | MB_ICONQUESTION);
template <class... A>
bool AskYesFmt(const QString &fmt, QObject *control, unsigned flags, const A &...args)
{
    return AskYes(LogFormat(fmt, args...), control, flags);
}

// AskYes with the flags of a confirmation: warning icon, "no" as the default button.
bool Confirm(const QString &text, QObject *control = nullptr,
             unsigned flags = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);

// The yes / no / yes-to-all / no-to-all / cancel question; returns its modal result (mrYes,
// mrNo, mrYesToAll, mrNoToAll, mrCancel).
int ShowYesNoToAllDialog(const QString &text, QObject *control = nullptr);

// The extended message box, titled with the application's title: text with details that unfold
// below it (shown unfolded at once with showDetails). The buttons and icon come from flags; the
// answer is the pressed button's (IDOK, IDCANCEL, IDYES, IDNO, or the widgets' "Повтор").
// Off the GUI thread, or without widgets, nothing is shown: the text and details are logged and
// the answer is that of a closed box.
int ShowExtDialog(const QString &text, const QString &details, unsigned flags, bool cancelEnabled,
                  bool showDetails);

// Ends the current operation after a program error found by a shared function. Not fatal:
// throws Exception carrying exactly text. Fatal: shows text as a warning, asks the application
// to quit and throws EAbort.
[[noreturn]] void AbortWithMessage(const QString &text, bool fatal = false);
// ShowWarning, then throws EAbort (the user has been told; nothing more is shown).
[[noreturn]] void WarnAndAbort(const QString &text, QObject *control = nullptr);

// Logged messages: the text goes to the program log (when its level is above 0) before an
// information or warning box is shown; a question is logged after it was answered, followed
// by YesNoAnswerText of the answer.

// "\nОтвет: Да" or "\nОтвет: Нет".
QString YesNoAnswerText(bool answer);

void LogInfoMsg(const QString &text, QObject *control = nullptr);
template <class... A> void LogInfoMsgFmt(const QString &fmt, QObject *control, const A &...args)
{
    LogInfoMsg(LogFormat(fmt, args...), control);
}

int LogMsgBox(const QString &text, QObject *control, unsigned flags);
template <class... A>
int LogMsgBoxFmt(const QString &fmt, QObject *control, unsigned flags, const A &...args)
{
    return LogMsgBox(LogFormat(fmt, args...), control, flags);
}

void LogWarningMsg(const QString &text, QObject *control = nullptr);
template <class... A> void LogWarningMsgFmt(const QString &fmt, QObject *control, const A &...args)
{
    LogWarningMsg(LogFormat(fmt, args...), control);
}

// AskYes, then logs the question with the answer; returns the answer.
bool LogYesNoMsg(const QString &text, QObject *control = nullptr,
                 unsigned flags = MB_YESNO | MB_ICONQUESTION);
template <class... A>
bool LogYesNoMsgFmt(const QString &fmt, QObject *control, unsigned flags, const A &...args)
{
    const bool answer = AskYesFmt(fmt, control, flags, args...);
    WriteLogFmt(fmt + YesNoAnswerText(answer), args...);
    return answer;
}

// LogYesNoMsg with the flags of a confirmation.
bool LogConfirmMsg(const QString &text, QObject *control = nullptr,
                   unsigned flags = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);

} // namespace tarn
