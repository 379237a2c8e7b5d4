/*
 * Passes a cancel request and progress between a long run and its owner; the free functions let a
 * run without a control use the same calls.
 */
#include "work_control.h"

namespace tarn {

static std::function<void()> &workCancelPointHook()
{
    static std::function<void()> hook;
    return hook;
}

void SetWorkCancelPointHook(std::function<void()> hook)
{
    workCancelPointHook() = std::move(hook);
}

TWorkControl::TWorkControl(TReporter reporter)
    : m_reporter(std::move(reporter))
{}

bool TWorkControl::CancelRequested() const
{
    // The hook comes before the flag is read, so a cancel it requests is seen by this same call.
    if (const std::function<void()> &hook = workCancelPointHook())
        hook();
    return m_cancel.load();
}

void TWorkControl::Report(int value, const QString &text) const
{
    if (m_reporter)
        m_reporter(value, text);
}

bool WorkCancelled(const TWorkControl *control)
{
    return control && control->CancelRequested();
}

void ReportWork(const TWorkControl *control, int value, const QString &text)
{
    if (control)
        control->Report(value, text);
}

} // namespace tarn
