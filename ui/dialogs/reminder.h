#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

class QTimer;
class QWidget;

namespace tarn {

// The messages of the reminders of a directory window and of the owner-list editor.
QString ReminderSaveDirectoryText();
QString ReminderSaveOrderText();

// The reminders shown during this run, and those the user switched off until the program ends.
// Names compare without regard to case, as settings names do. GUI thread only.
class TShownReminders
{
public:
    bool WasShown(const QString &name) const;
    void AddShown(const QString &name);
    bool IsSwitchedOff(const QString &name) const;
    void SwitchOff(const QString &name);
    // Forgets everything; for tests.
    void Clear();

private:
    QSet<QString> m_shown;
    QSet<QString> m_switchedOff;
};

// The one list of the program run.
TShownReminders &ShownReminders();

// Asks at intervals to save the data of a window being edited. The name is also the settings
// key under which the user's choice of interval is kept (1, 2, 3 for 10, 30, 60 minutes). The
// first reminder of a name in a run comes after 10 minutes; later ones after the chosen
// interval. Created by the window it protects, which owns it; GUI thread only.
class TReminder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TReminder)

public:
    TReminder(QWidget *owner, const QString &name, const QString &message);
    ~TReminder() override;

    // Stopped: starts the timer, unless the reminder is disabled. Running (this is also what
    // the timer calls): stops the timer and reminds (see the .cpp).
    void Execute();
    void Stop();

    bool IsEnabled() const { return m_enabled; }
    bool IsActive() const;
    std::chrono::milliseconds Interval() const;
    // The interval of the choice stored under the reminder's name; nullopt when none is.
    std::optional<std::chrono::minutes> GetInterval() const;

private:
    void remind();

    QTimer *m_timer = nullptr; // owned by the reminder
    QPointer<QWidget> m_owner; // not owned: the dialog's parent
    QString m_name;
    QString m_message;
    bool m_enabled = true;
};

} // namespace tarn
