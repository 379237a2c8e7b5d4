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

// What a caller with something else to offer (a save dialog) does when the desktop answers
// that no application took the file; reason is the box's second line.
using TDesktopRefused = std::function<void(const QString &reason)>;
// HandFileToDesktop, waiting for the desktop's answer without holding the caller: a failure
// that xdg-open reports within kDesktopAnswerMs of the start (no application for the type, or
// one that failed at once) runs refused on the GUI thread in place of the box; one reported
// later (an application that ran and then failed) is said in the box. refused does not run when
// the answer is false: the caller offers its alternative at once.
inline constexpr int kDesktopAnswerMs = 10000;
bool HandFileToDesktop(const QString &fileName, TDesktopRefused refused);
// HandFileToDesktop for a caller with nothing else to offer: a hand-over that cannot start is
// said in the same box at once.
void OpenFileWithDesktop(const QString &fileName);

// What HandFileToDesktop runs instead of xdg-open, answering at once whether an application
// took the file: tests install a recorder. Empty: xdg-open again. The previous one is handed
// back.
using TDesktopHandOver = std::function<bool(const QString &fileName)>;
TDesktopHandOver SetDesktopHandOver(TDesktopHandOver handOver);

} // namespace tarn
