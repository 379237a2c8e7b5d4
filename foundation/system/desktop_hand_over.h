#pragma once

#include <QString>

#include <functional>

namespace tarn {

// Hands a local file to the desktop's application for its type: xdg-open, run through QProcess
// without a shell. xdg-open tells how it went only by its exit status, and only when it knows:
// at once when no application takes the type, and on a desktop without an opener of its own
// when the application it started has ended (its failure included). So the run is watched off
// the caller's way: the call returns once xdg-open has started, and a failure found later is
// said in a warning box "Файл <its name> невозможно открыть." with its reason on a second line.
// The file loses its execute bits first: a stored name must never make it a program.
// False when the hand-over could not start at all (no such file, no xdg-open, or the installed
// hand-over refused it): the caller tells the user. GUI thread.
bool HandFileToDesktop(const QString &fileName);
// HandFileToDesktop for a caller with nothing else to offer: a hand-over that cannot start is
// said in the same box at once.
void OpenFileWithDesktop(const QString &fileName);

// What HandFileToDesktop runs instead of xdg-open, answering at once whether an application
// took the file: tests install a recorder. Empty: xdg-open again. The previous one is handed
// back.
using TDesktopHandOver = std::function<bool(const QString &fileName)>;
TDesktopHandOver SetDesktopHandOver(TDesktopHandOver handOver);

} // namespace tarn
