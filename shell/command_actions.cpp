/*
 * Routes each triggered action through one lambda: the pre-step, an optional hourglass, then the
 * handler. Enabling goes through m_available, which Connect fills: EnableShortcuts and ApplyRules
 * set states first and both finish in DisableUnavailable, which only switches actions off, so a
 * missing or unavailable handler wins over both.
 */
#include "command_actions.h"

#include <documents/actions/availability_actions_manager.h>
#include <ui/forms/wait_cursor.h>

#include <QAction>
#include <QVariant>

#include <optional>

namespace tarn {

// Marks an action whose shortcut is its menu item's only.
static constexpr char kMenuShortcutProperty[] = "menuShortcut";

TCommandActions::TCommandActions(QObject &owner, TActionList actions,
                                 std::function<void()> beforeRun)
    : m_owner(owner)
    , m_actions(std::move(actions))
    , m_beforeRun(std::move(beforeRun))
{}

TCommandActions::~TCommandActions() = default;

void TCommandActions::Connect(QAction *action, std::function<void()> handler,
                              TActionCursor cursor, std::function<bool()> available)
{
    // Connecting the same action again replaces its availability test but adds a second
    // connection, so both handlers would then run.
    m_available.insert(action, std::move(available));
    QObject::connect(action, &QAction::triggered, &m_owner,
                     [this, cursor, handler = std::move(handler)] {
                         if (m_beforeRun)
                             m_beforeRun();
                         // Declared outside the if so that the wait cursor lasts until the handler
                         // returns; m_beforeRun has finished before it appears.
                         std::optional<TWaitCursor> wait;
                         if (cursor == TActionCursor::Hourglass)
                             wait.emplace();
                         handler();
                     });
}

void TCommandActions::MarkMenuShortcut(QAction &action)
{
    action.setProperty(kMenuShortcutProperty, true);
}

void TCommandActions::EnableShortcuts(bool value)
{
    for (QAction *action : m_actions()) {
        if (!action->shortcut().isEmpty() && !action->property(kMenuShortcutProperty).toBool())
            action->setEnabled(value);
    }
    DisableUnavailable();
}

void TCommandActions::InitRules()
{
    m_rules = std::make_unique<TAvailabilityActionsManager>();
    m_rules->InitRules();
    m_rules->SetActionList(m_actions());
}

void TCommandActions::ApplyRules(const QList<int> &docIds)
{
    if (m_rules)
        m_rules->UpdateActions(docIds);
    DisableUnavailable();
}

void TCommandActions::DisableUnavailable()
{
    // An action in the list but never passed to Connect is disabled here; one connected with an
    // empty test passes both loops untouched.
    for (QAction *action : m_actions()) {
        if (!m_available.contains(action))
            action->setEnabled(false);
    }
    // Also a connected action outside the list (the dealer tool bar's button).
    for (auto it = m_available.cbegin(); it != m_available.cend(); ++it) {
        if (it.value() && !it.value()())
            it.key()->setEnabled(false);
    }
}

} // namespace tarn
