#pragma once

#include <QObject>

#include <functional>
#include <vector>

namespace tarn {

struct TUnreadCategory;

// Where the counts of the program's unread counter arrive, on the GUI thread: document lists
// connect to it once and update the captions of their categories. A pass that was stopped
// reports nothing more. Owned by its accessor UnreadCounts(); GUI thread.
class TUnreadCounts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TUnreadCounts)

public:
    TUnreadCounts() = default;

Q_SIGNALS:
    void UnreadCountChanged(int doc_category_id, int count);
    // A pass has ended, counted through or stopped.
    void PassFinished();
};

TUnreadCounts &UnreadCounts();

// The categories of the active document list, copied from its tree; the list installs it
// (empty: no list, nothing to count). Called on the GUI thread right before a pass starts.
using TUnreadCategoriesProvider = std::function<std::vector<TUnreadCategory>()>;
// Installs provider and hands back the previous one. GUI thread.
TUnreadCategoriesProvider SetUnreadCategoriesProvider(TUnreadCategoriesProvider provider);

// Starts a pass of the unread counter over the provider's categories on a thread of low
// priority, unless setting CalcUnreadMessage is "no" (a missing setting is created "yes"),
// the program serves automation, or a pass is still running (it goes on). A finished pass is
// freed first. GUI thread.
void StartUpdateDocReadThread();
// Stops the running pass: its statement is cancelled, and this returns once its thread has
// ended and given its connection back. Nothing under automation. GUI thread.
void StopUpdateDocReadThread();

// Installs StopUpdateDocReadThread as the shell service the foundation calls before it
// reopens the database. Called once by the program entry.
void RegisterUpdateDocReadThread();

} // namespace tarn
