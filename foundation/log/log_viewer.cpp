/*
 * Routes progress lines to the program log and, when allowed, to an installed log window.
 * ShowLogLine logs first and then checks the silent flag and the thread before touching the
 * window; the functions after it forward to the window and do nothing, or return null, while none
 * is installed. The flag is atomic, but the window slot has no lock and relies on callers staying
 * on the GUI thread.
 */
#include "log_viewer.h"

#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>

#include <atomic>
#include <utility>

namespace tarn {

static std::atomic<bool> &logViewerSilentFlag()
{
    static std::atomic<bool> flag = false;
    return flag;
}

static std::unique_ptr<TLogViewerWindow> &logViewerWindow()
{
    static std::unique_ptr<TLogViewerWindow> window;
    return window;
}

std::unique_ptr<TLogViewerWindow> SetLogViewerWindow(std::unique_ptr<TLogViewerWindow> window)
{
    // Ownership of the previous window passes to the caller, so ignoring the result destroys it.
    // Passing null leaves no window installed.
    return std::exchange(logViewerWindow(), std::move(window));
}

bool LogViewerSilent()
{
    return logViewerSilentFlag().load();
}

void SetLogViewerSilent(bool value)
{
    logViewerSilentFlag().store(value);
}

void ShowLogLine(const QString &text)
{
    WriteLog(text);
    // Widgets belong to the GUI thread: a background thread that forgot to raise the silent
    // flag still only reaches the program log.
    if (LogViewerSilent() || !IsGuiThread())
        return;
    if (TLogViewerWindow *window = logViewerWindow().get())
        window->AddLine(text);
}

void CloseLogViewer()
{
    if (TLogViewerWindow *window = logViewerWindow().get())
        window->Close();
}

void ClearLogViewer()
{
    if (TLogViewerWindow *window = logViewerWindow().get())
        window->Clear();
}

TLogViewerLines *GetLogViewerLines()
{
    TLogViewerWindow *window = logViewerWindow().get();
    return window ? window->Lines() : nullptr;
}

void WaitLogViewerClosed()
{
    if (TLogViewerWindow *window = logViewerWindow().get())
        window->WaitClosed();
}

void FreeLogViewer()
{
    if (TLogViewerWindow *window = logViewerWindow().get())
        window->Free();
}

} // namespace tarn
