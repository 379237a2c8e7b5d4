#pragma once

#include <QObject>

class QTimer;

namespace tarn {

// Draws the user back to the program when an operation on a list of documents failed while
// he looked elsewhere: every second the main window asks for attention for half a second
// (QApplication::alert: the task bar's entry flashes; nothing while the window is active),
// with a beep when asked, until stopped (the main window stops it when the program is
// activated). One per program, a child of the application object; GUI thread.
class TAppFlasher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAppFlasher)

public:
    explicit TAppFlasher(QObject *parent);
    ~TAppFlasher() override;

    // Starts flashing, or keeps on with the beep as now asked.
    void Start(bool beep);
    void Stop();
    bool Flashing() const;
    bool Beeping() const { return m_beep; }

Q_SIGNALS:
    // One flash was asked of the main window.
    void Flashed();

private:
    void flash();

    QTimer *m_timer = nullptr; // child
    bool m_beep = false;
};

// Makes the program's flasher and installs it as FlasherServices().StartAppFlasher and
// StopAppFlasher; the hooks may be called from any thread and run on the GUI thread. Called
// by the program entry after the application object exists.
void RegisterAppFlasher();

} // namespace tarn
