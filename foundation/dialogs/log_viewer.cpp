#include "log_viewer.h"

#include "log_viewer_form.h"

#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/system/widget_utils.h>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace tarn {

static std::atomic<bool> &logViewerSilentFlag()
{
    static std::atomic<bool> flag = false;
    return flag;
}

static QPointer<TLogViewerForm> &logViewerInstance()
{
    static QPointer<TLogViewerForm> form;
    return form;
}

bool LogViewerSilent()
{
    return logViewerSilentFlag().load();
}

void SetLogViewerSilent(bool value)
{
    logViewerSilentFlag().store(value);
}

// The window belongs to the program's main window, so it goes with it.
static QWidget *logViewerOwner()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *mainWindow = qobject_cast<QMainWindow *>(window))
            return mainWindow;
    }
    return nullptr;
}

void ShowLogLine(const QString &text)
{
    WriteLog(text);
    // Widgets belong to the GUI thread: a background thread that forgot to raise the silent
    // flag still only reaches the program log.
    if (LogViewerSilent() || !IsGuiThread())
        return;
    QPointer<TLogViewerForm> &form = logViewerInstance();
    if (!form)
        form = new TLogViewerForm(logViewerOwner());
    form->AddLine(text, true);
}

void CloseLogViewer()
{
    if (TLogViewerForm *form = logViewerInstance())
        form->hide();
}

void ClearLogViewer()
{
    if (TLogViewerForm *form = logViewerInstance())
        form->Clear();
}

TLogViewerLines *GetLogViewerLines()
{
    return logViewerInstance().data();
}

void WaitLogViewerClosed()
{
    const QPointer<TLogViewerForm> form = logViewerInstance();
    if (!form || form->Count() == 0)
        return;
    form->SetCloseEnabled(true);
    WaitFormClosed(form);
    if (form)
        form->Clear();
}

void FreeLogViewer()
{
    delete logViewerInstance().data();
}

} // namespace tarn
