#pragma once

#include <QHash>
#include <QList>

#include <functional>
#include <memory>

class QAction;
class QObject;

namespace tarn {

class TAvailabilityActionsManager;

// Whether an action's handler runs under the hourglass: not when it opens a window, whose
// cursor the hourglass would cover.
enum class TActionCursor { Hourglass, Arrow };

// The main window's commands: each action connected to its handler through the common steps,
// enabled only while what the handler calls is there, and the document actions enabled by the
// rules for the documents in hand. GUI thread.
class TCommandActions final
{
public:
    using TActionList = std::function<QList<QAction *>()>;

    // owner: the context of the connections; actions: every command action; beforeRun: the
    // step that precedes every handler.
    TCommandActions(QObject &owner, TActionList actions, std::function<void()> beforeRun);
    ~TCommandActions();
    Q_DISABLE_COPY_MOVE(TCommandActions)

    // available: whether what the handler calls is there (unset: always). An action without a
    // connected handler, or whose available answers false, stands disabled whatever the rules
    // say.
    void Connect(QAction *action, std::function<void()> handler, TActionCursor cursor,
                 std::function<bool()> available);
    // An action whose shortcut belongs to its menu item only: the shortcut enabling leaves it
    // to the rules.
    static void MarkMenuShortcut(QAction &action);
    // Enables or disables the actions with a shortcut (see MarkMenuShortcut).
    void EnableShortcuts(bool value);
    // Reads the document rules; until then ApplyRules leaves the actions alone.
    void InitRules();
    // Enables the document actions the rules allow for docIds.
    void ApplyRules(const QList<int> &docIds);
    void DisableUnavailable();

private:
    QObject &m_owner;
    TActionList m_actions;
    std::function<void()> m_beforeRun;
    QHash<QAction *, std::function<bool()>> m_available;
    std::unique_ptr<TAvailabilityActionsManager> m_rules;
};

} // namespace tarn
