#pragma once

#include <foundation/log/log_file.h>

#include <QString>

#include <memory>

namespace tarn {

// The action log window "Протокол действий": long operations (directory and dictionary
// updates, imports, compaction) write their progress there line by line, and every line also
// goes to the program log. The window is made at the first line and kept, hidden when the user
// closes it, until FreeLogViewer or its owner (the main window) goes.

// The window's lines as an editable list, for code that keeps a progress line up to date.
// Lines written through it are shown plainly and not logged.
class TLogViewerLines
{
public:
    virtual ~TLogViewerLines() = default;
    virtual int Count() const = 0;
    // Throw EArgumentError for an index outside 0..Count()-1.
    virtual QString Get(int index) const = 0;
    virtual void Put(int index, const QString &line) = 0;
    virtual void Add(const QString &line) = 0;
};

// The window these functions drive. The log belongs to the foundation; the window is a widget,
// installed by RegisterFoundationWidgets (foundation/widgets/dialogs/log_viewer_window.h).
// Without one, lines reach only the program log, there are no lines to edit and the functions
// that act on the window do nothing. GUI thread, as the functions below.
class TLogViewerWindow
{
public:
    virtual ~TLogViewerWindow() = default;
    // Appends text, making and showing the window when needed.
    virtual void AddLine(const QString &text) = 0;
    virtual void Close() = 0;
    virtual void Clear() = 0;
    virtual TLogViewerLines *Lines() = 0;
    virtual void WaitClosed() = 0;
    virtual void Free() = 0;
};

// Installs window and hands back the previous one.
std::unique_ptr<TLogViewerWindow> SetLogViewerWindow(std::unique_ptr<TLogViewerWindow> window);

// Raised while a background exchange runs: lines then reach only the program log. Any thread.
bool LogViewerSilent();
void SetLogViewerSilent(bool value);

// Writes text to the program log and, unless LogViewerSilent is set, appends it to the window
// (made and shown when needed). A line beginning with "[ошибка]"/"[error]" shows in bold red,
// one beginning with "[предупреждение]"/"[warning]" in bold blue. Any thread: off the GUI
// thread only the program log is written.
void ShowLogLine(const QString &text);
// LogFormat(fmt, args...) through ShowLogLine.
template <class... A> void ShowLogLineFmt(const QString &fmt, const A &...args)
{
    ShowLogLine(LogFormat(fmt, args...));
}

// GUI thread only, from here on.

// Hides the window when it exists.
void CloseLogViewer();
// Empties the window when it exists.
void ClearLogViewer();
// The window's lines; null when the window does not exist. Valid until FreeLogViewer or the
// window's owner goes.
TLogViewerLines *GetLogViewerLines();
// When the window exists and holds text: enables its close button, waits until the user closes
// it, and empties it. Returns at once otherwise.
void WaitLogViewerClosed();
// Destroys the window (program end, tests).
void FreeLogViewer();

} // namespace tarn
