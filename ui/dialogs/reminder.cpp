#include "reminder.h"

#include "reminder_form.h"

#include <foundation/settings/param_store.h>

#include <QTimer>
#include <QWidget>

#include <iterator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Choices of the reminder dialog: 0 switches the reminder off, 1 to 3 pick an interval.
static constexpr int reminderChoiceOff = 0;
static constexpr std::chrono::minutes reminderIntervals[] = {10min, 30min, 60min};
static constexpr std::chrono::minutes reminderFirstInterval = 10min;

static std::optional<int> storedReminderChoice(const QString &name)
{
    const TTARNParamStore *store = SettingsStore();
    if (!store)
        return std::nullopt;
    bool ok = false;
    const int choice = store->GetStr(name).toInt(&ok);
    // A value no dialog writes counts as no choice.
    if (!ok || choice < 1 || choice > int(std::size(reminderIntervals)))
        return std::nullopt;
    return choice;
}

QString ReminderSaveDirectoryText()
{
    return u"Во избежание возможной потери введенных данных\r\n"
           "рекомендуется сохранить справочник."_s;
}

QString ReminderSaveOrderText()
{
    return u"Во избежание возможной потери введенных данных\r\n"
           "рекомендуется сохранить распоряжение."_s;
}

bool TShownReminders::WasShown(const QString &name) const
{
    return m_shown.contains(name.toCaseFolded());
}

void TShownReminders::AddShown(const QString &name)
{
    m_shown.insert(name.toCaseFolded());
}

bool TShownReminders::IsSwitchedOff(const QString &name) const
{
    return m_switchedOff.contains(name.toCaseFolded());
}

void TShownReminders::SwitchOff(const QString &name)
{
    m_switchedOff.insert(name.toCaseFolded());
}

void TShownReminders::Clear()
{
    m_shown.clear();
    m_switchedOff.clear();
}

TShownReminders &ShownReminders()
{
    static TShownReminders reminders;
    return reminders;
}

TReminder::TReminder(QWidget *owner, const QString &name, const QString &message)
    : QObject(owner)
    , m_timer(new QTimer(this))
    , m_owner(owner)
    , m_name(name)
    , m_message(message)
{
    connect(m_timer, &QTimer::timeout, this, &TReminder::Execute);
}

TReminder::~TReminder() = default;

void TReminder::Execute()
{
    if (m_timer->isActive()) {
        m_timer->stop();
        remind();
        return;
    }
    if (!m_enabled)
        return;
    // The first reminder of a run comes after the shortest interval, whatever was chosen in an
    // earlier run.
    const std::optional<std::chrono::minutes> chosen = GetInterval();
    m_timer->start(ShownReminders().WasShown(m_name) && chosen ? *chosen : reminderFirstInterval);
}

void TReminder::Stop()
{
    m_timer->stop();
}

bool TReminder::IsActive() const
{
    return m_timer->isActive();
}

std::chrono::milliseconds TReminder::Interval() const
{
    return m_timer->intervalAsDuration();
}

std::optional<std::chrono::minutes> TReminder::GetInterval() const
{
    const std::optional<int> choice = storedReminderChoice(m_name);
    if (!choice)
        return std::nullopt;
    return reminderIntervals[*choice - 1];
}

// Shows the dialog unless the user switched this reminder off in any window of the run. An
// interval chosen is stored and starts the timer; OK without a choice starts it unchanged;
// "Не напоминать" or cancel switch the reminder off for the rest of the run.
void TReminder::remind()
{
    if (ShownReminders().IsSwitchedOff(m_name)) {
        m_enabled = false;
        return;
    }
    // The owner may close while the dialog waits (it is the dialog's parent): both pointers
    // are guarded.
    const QPointer<TReminder> self(this);
    const QPointer<TfrmReminder> form = new TfrmReminder(m_owner);
    form->SetMessage(m_message);
    if (const std::optional<int> choice = storedReminderChoice(m_name))
        form->SetChoice(*choice);
    ShownReminders().AddShown(m_name);
    const bool accepted = form->exec() == QDialog::Accepted;
    if (!self || !form)
        return;
    const int choice = form->Choice();
    delete form;

    if (accepted && choice > reminderChoiceOff) {
        if (TTARNParamStore *store = SettingsStore())
            store->SetInt(m_name, choice);
        m_timer->start(reminderIntervals[choice - 1]);
    } else if (accepted && choice < 0) {
        m_timer->start();
    } else {
        ShownReminders().SwitchOff(m_name);
        m_enabled = false;
    }
}

} // namespace tarn
