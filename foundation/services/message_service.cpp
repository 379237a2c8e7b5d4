#include "message_service.h"

#include <foundation/log/tarn_log.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace tarn {

int TScriptedMessageService::Show(const QString &text, unsigned flags)
{
    m_shown.append(text);
    if (!m_answers.empty()) {
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    const unsigned buttons = flags & 0xF;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? m_defaultAnswer : IDOK;
}

namespace {

class TBoxMessageService final : public TMessageService
{
public:
    int Show(const QString &text, unsigned flags) override
    {
        QMessageBox box(iconOf(flags), ApplicationTitle(), text,
                        QMessageBox::NoButton, QApplication::activeWindow());
        addButtons(box, flags);
        box.exec();
        return answerOf(box.standardButton(box.clickedButton()));
    }

private:
    static QMessageBox::Icon iconOf(unsigned flags)
    {
        switch (flags & 0xF0) {
        case MB_ICONERROR: return QMessageBox::Critical;
        case MB_ICONQUESTION: return QMessageBox::Question;
        case MB_ICONWARNING: return QMessageBox::Warning;
        case MB_ICONINFORMATION: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
        }
    }

    static void addButtons(QMessageBox &box, unsigned flags)
    {
        QList<QMessageBox::StandardButton> buttons;
        switch (flags & 0xF) {
        case MB_OKCANCEL: buttons = {QMessageBox::Ok, QMessageBox::Cancel}; break;
        case MB_YESNOCANCEL: buttons = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}; break;
        case MB_YESNO: buttons = {QMessageBox::Yes, QMessageBox::No}; break;
        default: buttons = {QMessageBox::Ok}; break;
        }
        for (const auto b : buttons)
            box.addButton(b);
        const qsizetype defaultIndex = (flags & MB_DEFBUTTON2) ? 1 : 0;
        box.setDefaultButton(buttons.value(defaultIndex, buttons.front()));
    }

    static int answerOf(QMessageBox::StandardButton button)
    {
        switch (button) {
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        case QMessageBox::Cancel: return IDCANCEL;
        default: return IDOK;
        }
    }
};

} // namespace

static QString &applicationTitleText()
{
    static QString title;
    return title;
}

QString ApplicationTitle() { return applicationTitleText(); }
void SetApplicationTitle(const QString &title) { applicationTitleText() = title; }

static std::unique_ptr<TMessageService> &installedMessageService()
{
    static std::unique_ptr<TMessageService> service;
    return service;
}

TMessageService &MessageService()
{
    auto &service = installedMessageService();
    if (!service)
        service = std::make_unique<TBoxMessageService>();
    return *service;
}

std::unique_ptr<TMessageService> SetMessageService(std::unique_ptr<TMessageService> service)
{
    return std::exchange(installedMessageService(), std::move(service));
}

int MsgBox(const QString &text, QWidget *control, unsigned flags)
{
    const QPointer<QWidget> target(control);
    const int answer = MessageService().Show(text, flags);
    if (target && target->isEnabled() && target->isVisible()
        && target->focusPolicy() != Qt::NoFocus)
        target->setFocus();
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

void LogWarningMsg(const QString &text, QWidget *control)
{
    WriteLog(text);
    ShowWarning(text, control);
}

} // namespace tarn
