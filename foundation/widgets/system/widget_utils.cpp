#include "widget_utils.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tarn {

// The program's decimal separator is "," whatever the machine's locale (the program locale
// answers the same).
static constexpr QChar kKeyFilterDecimalSeparator = u',';

static bool KeyFilterPasses(QChar key)
{
    const char16_t c = key.unicode();
    return c < 0x20 || c == 0x7F || c == u' ' || (c >= u'0' && c <= u'9');
}

QChar NumericKeyFilter(QChar key)
{
    return KeyFilterPasses(key) || key == kKeyFilterDecimalSeparator ? key : QChar();
}

QChar DigitKeyFilter(QChar key)
{
    return KeyFilterPasses(key) ? key : QChar();
}

QList<QLabel *> GetFocusLabels(const QWidget *control)
{
    QList<QLabel *> labels;
    if (control == nullptr || control->parentWidget() == nullptr)
        return labels;
    const QList<QLabel *> siblings =
        control->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (QLabel *label : siblings) {
        if (label->buddy() == control)
            labels.append(label);
    }
    return labels;
}

namespace {

// Ends the wait of WaitFormClosed when the form is hidden, keeping the dialog result of that
// moment (a form closed with WA_DeleteOnClose is gone when the loop returns), and brings the
// form back to the front when another window of the program takes the activation.
class WaitFormClosedWatcher final : public QObject
{
public:
    WaitFormClosedWatcher(QWidget *form, QEventLoop *loop)
        : m_form(form)
        , m_loop(loop)
    {
        form->installEventFilter(this);
        connect(form, &QObject::destroyed, loop, &QEventLoop::quit);
    }

    int Result() const { return m_result; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_form)
            return false;
        // A minimised window gets a spontaneous hide but stays visible.
        if (event->type() == QEvent::Hide && !m_form->isVisible()) {
            if (const auto *dialog = qobject_cast<const QDialog *>(m_form))
                m_result = dialog->result();
            m_loop->quit();
        } else if (event->type() == QEvent::WindowDeactivate) {
            // Queued: the activation change is still in progress.
            QTimer::singleShot(0, m_form, [form = m_form] { ReactivateForm(form); });
        }
        return false;
    }

private:
    // Only against the program's own windows (never while the user works in another program)
    // and never against a modal box, which may well be the form's own question.
    static void ReactivateForm(QWidget *form)
    {
        if (!form->isVisible() || form->isActiveWindow() ||
            QGuiApplication::applicationState() != Qt::ApplicationActive ||
            QApplication::activeModalWidget() != nullptr)
            return;
        form->raise();
        form->activateWindow();
    }

    QWidget *m_form;    // not owned; outlives the watcher or ends the loop by being destroyed
    QEventLoop *m_loop; // not owned
    int m_result = 0;
};

} // namespace

static int WaitVisibleFormHidden(QWidget *form)
{
    QEventLoop loop;
    const WaitFormClosedWatcher watcher(form, &loop);
    form->raise();
    form->activateWindow();
    loop.exec(QEventLoop::DialogExec);
    return watcher.Result();
}

int WaitFormClosed(QWidget *form)
{
    if (form == nullptr)
        return 0;
    if (form->isVisible())
        return WaitVisibleFormHidden(form);
    if (auto *dialog = qobject_cast<QDialog *>(form))
        return dialog->exec();
    const QPointer<QWidget> guard(form);
    const Qt::WindowModality oldModality = form->windowModality();
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    const int result = WaitVisibleFormHidden(form);
    if (guard)
        guard->setWindowModality(oldModality);
    return result;
}

void CopyTextToClipboard(const QString &text)
{
    // Plain text carries its encoding; there is no separate clipboard locale to set.
    QGuiApplication::clipboard()->setText(text);
}

} // namespace tarn
