/*
 * Keeps at most one live log form, made by the first AddLine and held through a QPointer, because
 * a parent window may delete it. Close only hides the form, so its lines are there for the next
 * AddLine.
 */
#include "log_viewer_window.h"

#include "log_viewer_form.h"

#include <foundation/widgets/system/widget_utils.h>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

namespace tarn {

namespace {

class TLogViewerFormWindow final : public TLogViewerWindow
{
public:
    void AddLine(const QString &text) override
    {
        if (!m_form)
            m_form = new TLogViewerForm(owner());
        m_form->AddLine(text, true);
    }

    void Close() override
    {
        if (m_form)
            m_form->hide();
    }

    void Clear() override
    {
        if (m_form)
            m_form->Clear();
    }

    // Null until the first line is added, and again once the form is destroyed.
    TLogViewerLines *Lines() override { return m_form.data(); }

    void WaitClosed() override
    {
        // The wait runs an event loop in which the form may be destroyed, hence the check again
        // before Clear.
        const QPointer<TLogViewerForm> form = m_form;
        if (!form || form->Count() == 0)
            return;
        form->SetCloseEnabled(true);
        WaitFormClosed(form);
        if (form)
            form->Clear();
    }

    // Deleting nulls the QPointer, so a repeated call does nothing and a later AddLine makes a new
    // form.
    void Free() override { delete m_form.data(); }

private:
    // The window belongs to the program's main window, so it goes with it.
    static QWidget *owner()
    {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (auto *mainWindow = qobject_cast<QMainWindow *>(window))
                return mainWindow;
        }
        return nullptr;
    }

    QPointer<TLogViewerForm> m_form;
};

} // namespace

std::unique_ptr<TLogViewerWindow> MakeLogViewerWindow()
{
    return std::make_unique<TLogViewerFormWindow>();
}

} // namespace tarn
