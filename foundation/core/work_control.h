#pragma once

#include <QString>

#include <atomic>
#include <functional>

namespace tarn {

// What a long run on a worker thread looks at between its packages or documents, and what it
// reports its progress through. Whoever starts the run owns it (the progress runner, a window
// with a progress bar of its own) and sets the reporter; the user's cancel reaches it from the
// GUI thread. A run finishes the package or document under way and decides what a cancel leaves
// done (committed or undone, never half). Any thread.
class TWorkControl final
{
public:
    // Called on the run's thread; forwards to wherever the progress is shown.
    using TReporter = std::function<void(int value, const QString &text)>;

    TWorkControl() = default;
    explicit TWorkControl(TReporter reporter);
    Q_DISABLE_COPY_MOVE(TWorkControl)

    // The run's look for the user's cancel (a cancel point): whether the user asked it to stop.
    bool CancelRequested() const;
    // The same for the run's owner, who is no cancel point.
    bool CancelPending() const { return m_cancel.load(); }
    void RequestCancel() { m_cancel.store(true); }
    // value: percent 0 to 100, or below 0 an animation while the length is unknown (as the
    // progress window takes it); text: what the run does now, empty for the run's own title.
    void Report(int value, const QString &text) const;

private:
    std::atomic<bool> m_cancel = false;
    TReporter m_reporter;
};

// The same for a run that may have no control (null: never cancelled, reports nowhere).
bool WorkCancelled(const TWorkControl *control);
void ReportWork(const TWorkControl *control, int value, const QString &text);

// For tests that act at the point where a run looks at its cancel: hook runs first in every
// CancelRequested, on the run's thread. Empty by default; set and cleared by the test alone.
void SetWorkCancelPointHook(std::function<void()> hook);

} // namespace tarn
