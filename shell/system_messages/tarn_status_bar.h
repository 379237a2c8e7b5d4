#pragma once

#include <foundation/services/oper_mode.h>

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

class QLabel;
class QStatusBar;
class QTimer;

namespace tarn {

// The main window's status bar manager: four panels on the bar, the hint (0), the exchange
// mode with its state (1), the notice of new error messages (2, a click opens the message
// list) and the document list's count (3). The mode panel is updated at creation and every
// 5 seconds. The tick is nobody's action: it never raises a box, and it holds the window no
// longer than the bounded round trip it asks of the server first. A lost connection to the
// server is said in the mode panel ("Нет соединения с сервером базы данных") and the tick opens
// the connection again, quietly, once the server is back (behind a silent network, once a probe
// off the window's thread heard it); so is a login whose access to the database was taken
// ("Доступ к базе данных закрыт"). Each tick also frees the lock rows that a run whose
// connection was cut left behind. Any other failure of a tick goes to the program log. Made by
// the main window, which owns it (parent); the bar is not owned. GUI thread, main connection.
class TTarnStatusBar final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTarnStatusBar)

public:
    static constexpr int PanelCount = 4;
    using TPanelWidths = std::array<int, PanelCount>;

    // Takes the bar over: its panels, their layout, one update of the mode panel (which throws
    // as UpdateModePanel does), then the timer.
    explicit TTarnStatusBar(QStatusBar *statusBar, QObject *parent = nullptr);
    ~TTarnStatusBar() override;

    // The panels' widths for a bar of width pixels: panels 1 to 3 have fixed widths (300,
    // 300, 150) and panel 0 the rest; going from panel 3 down, a panel whose width is not
    // less than what is left of the bar gets 0. A mode text wider than its panel (a stopped
    // background mode with its reason) widens panel 1 to modeWidth, taken from the hint's.
    static TPanelWidths LayoutPanels(int width, int modeWidth = 0);
    // Lays the panels out for the bar's width; also on every resize of the bar.
    void Relayout();

    // The mode panel's text while the server cannot be reached.
    static QString NoServerText();
    // The mode panel's text once the login's access to the database was taken, the exchange
    // mode last read being lastMode: a background mode is said to have stopped.
    static QString AccessLostText(TOperMode lastMode);

    // Shows text in panel index at once.
    void SetPanelText(int index, const QString &text);
    QString PanelText(int index) const;
    // The panel's widget, for the main window's layout and tests.
    QLabel *Panel(int index) const { return m_panels[size_t(index)]; }

    // Panel 1 := the exchange mode and, for the two automatic modes, whether their lock is held;
    // while one is, panel 2 := NewSystemMessagesText. Throws the exchange mode's and the
    // database's errors.
    void UpdateModePanel();
    // "Обновлены cистемные сообщения" while an error message came after the user last looked at
    // the list, else empty. The first call of a run takes the current last error as seen
    // (kept for this run only).
    static QString NewSystemMessagesText();

    // What a click on panel 2 opens; ShowSystemMessages unless replaced.
    std::function<void()> OnSystemMessagesClick;

    // The timer's update every 5 seconds (see the class comment); never throws.
    void Tick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The width panel 1 needs for its text whole.
    int modeTextWidth() const;

    QString m_lastFailure; // the tick's last failure logged, so that a lasting one is logged once
    TOperMode m_lastMode = TOperMode::USER; // as the mode panel last read it
    QPointer<QStatusBar> m_statusBar;            // not owned
    std::array<QLabel *, PanelCount> m_panels{}; // owned by the bar
    QTimer *m_timer = nullptr;                   // owned by this object
};

} // namespace tarn
