#pragma once

#include <QString>

#include <functional>

namespace tarn {

// Hands a document body written to the temporary folder to the desktop's application for its
// type (with print, to its printer), after taking the execute bits off the file: a stored name
// must never make it a program. The file stays in the temporary folder, emptied when the
// program ends, because the application reads it in its own time. open is the program's
// hand-over to the desktop; unset, it refuses (EInfoException) and hands nothing. False when
// nothing took the file; the user has then been warned "Файл <name> невозможно открыть.".
// GUI thread.
bool HandToDesktopViewer(const std::function<bool(const QString &fileName, bool print)> &open,
                         const QString &fileName, bool print);

} // namespace tarn
