#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

class QWidget;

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

// Shows message boxes titled with the application's title. The program uses the widget
// implementation; tests and background threads install a scripted one, so nothing modal
// ever blocks them.
class TMessageService
{
public:
    virtual ~TMessageService() = default;
    // Shows text with the buttons and icon of flags; returns the button pressed (IDOK, ...).
    virtual int Show(const QString &text, unsigned flags) = 0;
};

// Answers from a script instead of showing anything, and keeps what it was asked.
class TScriptedMessageService final : public TMessageService
{
public:
    int Show(const QString &text, unsigned flags) override;

    // The next answers, in order; when none is left, IDOK for boxes without a question and
    // m_defaultAnswer for questions.
    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    void SetDefaultAnswer(int answer) { m_defaultAnswer = answer; }
    const QStringList &Shown() const { return m_shown; }

private:
    std::deque<int> m_answers;
    int m_defaultAnswer = IDNO;
    QStringList m_shown;
};

// The program's message service (the widget one until another is installed).
TMessageService &MessageService();
// Installs service and hands back the previous one (null for the built-in default), so a
// test can put it back.
std::unique_ptr<TMessageService> SetMessageService(std::unique_ptr<TMessageService> service);

// The application's title, the caption of every message box. Set by the program entry.
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);

// Shows the box, then gives the focus back to control when it can take it.
int MsgBox(const QString &text, QWidget *control, unsigned flags);
void ShowInfo(const QString &text, QWidget *control = nullptr);
void ShowWarning(const QString &text, QWidget *control = nullptr);
// Writes text to the program log, then shows it as a warning.
void LogWarningMsg(const QString &text, QWidget *control = nullptr);

} // namespace tarn
