#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tarn::test {

// Runs act on the modal dialog that the next exec() shows, from inside its event loop.
inline void WhenModalShown(std::function<void(QDialog *)> act)
{
    QTimer::singleShot(0, qApp, [act = std::move(act)] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no modal dialog is shown";
        act(dialog);
    });
}

// Runs act on the first modal dialog of type T that is shown from now on, from inside its event
// loop; other modal windows before it (the progress window of a long run) are passed over.
// Gives up, failing the test, when none comes within timeoutMs.
template <class T>
void WhenModalOfTypeShown(std::function<void(T *)> act, int timeoutMs = 180000)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, act = std::move(act), deadline = QDeadlineTimer(timeoutMs)] {
                         if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
                             poll->stop();
                             poll->deleteLater();
                             act(dialog);
                         } else if (deadline.hasExpired()) {
                             poll->stop();
                             poll->deleteLater();
                             ADD_FAILURE() << "no modal dialog of the type was shown";
                         }
                     });
    poll->start();
}

} // namespace tarn::test
