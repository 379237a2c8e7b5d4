#include "tarn_status_bar.h"

#include "system_messages_form.h"

#include <foundation/db/db_connection.h>
#include <foundation/dm/access_loss.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_messages.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/oper_mode.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr TTarnStatusBar::TPanelWidths kFixedPanelWidths{0, 300, 300, 150};
static constexpr int kModePanel = 1;
static constexpr int kNoticePanel = 2;
static constexpr int kModeUpdateMs = 5000;

static QString lastShowedMessageSetting()
{
    return u"LAST_SHOWED_SYSTEM_MESSAGE_ID"_s;
}

TTarnStatusBar::TTarnStatusBar(QStatusBar *statusBar, QObject *parent)
    : QObject(parent)
    , OnSystemMessagesClick([statusBar] { ShowSystemMessages(statusBar->window()); })
    , m_statusBar(statusBar)
{
    statusBar->setSizeGripEnabled(false);
    for (int i = 0; i < PanelCount; ++i) {
        auto *panel = new QLabel(statusBar);
        panel->setObjectName(u"pnStatus%1"_s.arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        // The hint panel takes what the others leave; its text never widens it.
        if (i == 0)
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        statusBar->addWidget(panel, i == 0 ? 1 : 0);
        m_panels[size_t(i)] = panel;
    }
    m_panels[kNoticePanel]->installEventFilter(this);
    statusBar->installEventFilter(this);
    Relayout();
    m_timer = new QTimer(this);
    m_timer->setInterval(kModeUpdateMs);
    connect(m_timer, &QTimer::timeout, this, &TTarnStatusBar::Tick);
    UpdateModePanel();
    m_timer->start();
}

TTarnStatusBar::~TTarnStatusBar() = default;

TTarnStatusBar::TPanelWidths TTarnStatusBar::LayoutPanels(int width, int modeWidth)
{
    TPanelWidths fixedWidths = kFixedPanelWidths;
    fixedWidths[kModePanel] = std::max(fixedWidths[kModePanel], modeWidth);
    TPanelWidths widths{};
    int used = 0;
    for (int i = PanelCount - 1; i >= 0; --i) {
        const int fixed = fixedWidths[size_t(i)];
        const int rest = width - used;
        widths[size_t(i)] = rest > fixed ? (fixed > 0 ? fixed : rest) : 0;
        used += fixed;
    }
    return widths;
}

void TTarnStatusBar::Relayout()
{
    if (!m_statusBar)
        return;
    const TPanelWidths widths = LayoutPanels(m_statusBar->width(), modeTextWidth());
    for (int i = 0; i < PanelCount; ++i) {
        QLabel *panel = m_panels[size_t(i)];
        if (i > 0)
            panel->setFixedWidth(widths[size_t(i)]);
        panel->setVisible(widths[size_t(i)] > 0);
    }
}

int TTarnStatusBar::modeTextWidth() const
{
    // The text, the frame, the margins and the indent a framed label keeps (half an "x" on
    // either side at most); not the label's size hint, which the fixed width given it enters.
    const QLabel &panel = *m_panels[kModePanel];
    const QFontMetrics metrics = panel.fontMetrics();
    const QMargins margins = panel.contentsMargins();
    return metrics.horizontalAdvance(panel.text()) + metrics.horizontalAdvance(u'x') +
           2 * (panel.frameWidth() + panel.margin()) + margins.left() + margins.right();
}

void TTarnStatusBar::SetPanelText(int index, const QString &text)
{
    QLabel *panel = m_panels[size_t(index)];
    const bool widthMayChange = index == kModePanel && panel->text() != text;
    panel->setText(text);
    if (widthMayChange)
        Relayout();
    panel->repaint();
}

QString TTarnStatusBar::PanelText(int index) const
{
    return m_panels[size_t(index)]->text();
}

void TTarnStatusBar::UpdateModePanel()
{
    const TOperMode mode = GetOperMode();
    m_lastMode = mode;
    QString state;
    if (mode != TOperMode::USER) {
        const bool active =
            IsLockTypeUsed(mode == TOperMode::AUTOIE ? TLockType::AUTO_IE : TLockType::ONLINE);
        state = u"(%1)"_s.arg(active ? u"Активен"_s : u"Неактивен"_s);
        if (active)
            SetPanelText(kNoticePanel, NewSystemMessagesText());
    }
    SetPanelText(kModePanel, u"Режим обмена: %1 %2"_s.arg(OperModeName(mode), state));
}

QString TTarnStatusBar::NoServerText()
{
    return u"Нет соединения с сервером базы данных"_s;
}

QString TTarnStatusBar::AccessLostText(TOperMode lastMode)
{
    // A background mode stops once its work meets the closed access.
    if (lastMode == TOperMode::USER)
        return AccessLostStatusText();
    return u"Режим обмена: %1 (Остановлен: %2)"_s.arg(OperModeName(lastMode),
                                                     AccessLostStatusText().toLower());
}

void TTarnStatusBar::Tick()
{
    QString failure;
    try {
        // The tick holds the window no longer than a bounded round trip: its statements go to a
        // server that has just answered, and a server that cannot be heard is asked off the
        // window's thread until it answers (every tick meanwhile fails at once).
        if (TDbConnection *connection = DU() ? DU()->FindDb() : nullptr)
            connection->BeforeWork(true);
        // What a run whose connection was cut could not free stops nobody for longer than a
        // tick: this connection works.
        ReleaseLocksLeftByLostConnections(DU() ? DU()->Connection() : QString());
        UpdateModePanel();
    } catch (const Exception &e) {
        if (IsLostConnection(e))
            SetPanelText(kModePanel, NoServerText());
        else if (IsAccessLost(e))
            SetPanelText(kModePanel, AccessLostText(m_lastMode));
        failure = e.Message();
    }
    if (failure == m_lastFailure)
        return;
    if (failure.isEmpty())
        WriteLog(u"Строка состояния обновляется снова"_s);
    else
        WriteLog(u"Строка состояния не обновлена: "_s + failure);
    m_lastFailure = failure;
}

QString TTarnStatusBar::NewSystemMessagesText()
{
    TTARNParamStore &settings = *SettingsStore();
    const QString name = lastShowedMessageSetting();
    if (settings.GetStr(name).isEmpty()) {
        settings.SetInt(name, GetLastSystemMessageId());
        settings.SetSaveToIni(name, false);
    }
    // The "c" of "cистемные" is a Latin letter: the notice has always been written so.
    return settings.GetInt(name) != GetLastSystemMessageId() ? u"Обновлены cистемные сообщения"_s
                                                             : QString();
}

bool TTarnStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    // The event's type is tested first: while the status bar is being destroyed its events
    // still pass here, and reading the QPointer then casts an object that is no status bar.
    if (event->type() == QEvent::Resize && watched == m_statusBar)
        Relayout();
    else if (event->type() == QEvent::MouseButtonRelease && watched == m_panels[kNoticePanel] &&
             OnSystemMessagesClick)
        OnSystemMessagesClick();
    return QObject::eventFilter(watched, event);
}

} // namespace tarn
