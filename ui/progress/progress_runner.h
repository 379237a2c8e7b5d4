#pragma once

#include <QString>

#include <functional>

namespace tarn {

// Runs count items of long work on a worker thread while the progress window shows how far it
// got under text, with "Отмена" in it; the GUI thread meanwhile serves its events in a local
// event loop behind the application-modal window. The worker has a data module of its own
// (DU()) on an additional connection: taken from the connection data module when there is one,
// otherwise cloned from the calling thread's connection; with neither, it has none.
//
// item(index) runs on the worker thread for index 0 to count - 1 in order; it may call
// ShowProgress to change the text. Cancel is looked at between items, so an item is always
// finished or not begun. GUI thread only. The window is gone when this returns or throws.
// Throws the exception of the item that failed (the items after it are not run), or EAbort
// when the user cancelled before the last item.
void RunWithProgress(const QString &text, int count, const std::function<void(int index)> &item);

} // namespace tarn
