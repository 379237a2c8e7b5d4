#pragma once

#include <QString>

#include <functional>

namespace tarn {

class TWorkControl;

// Runs long work on a worker thread (TWorkerRun: a data module and connection of its own)
// while the progress window shows how far it got, with "Отмена" in it; the GUI thread
// meanwhile serves its events in the loop of that application-modal window, so the program
// keeps painting and answering. GUI thread only. The window is gone when these return or
// throw; the work's exception is thrown again on the GUI thread.

// One job: it looks at control for the cancel between its packages or documents (and decides
// what a cancel leaves done) and reports its text and progress through it. Returns whether the
// user asked to cancel.
bool RunWithProgress(const QString &text, const std::function<void(TWorkControl &control)> &job);

// count items: item(index) runs on the worker for index 0 to count - 1 in order; the cancel is
// looked at between items, so an item is always finished or not begun. Throws the exception of
// the item that failed (the items after it are not run), or EAbort when the user cancelled
// before the last item.
void RunWithProgress(const QString &text, int count, const std::function<void(int index)> &item);

} // namespace tarn
