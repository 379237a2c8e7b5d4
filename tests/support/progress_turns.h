#pragma once

#include <ui/progress/gauge_form.h>
#include <ui/progress/progress.h>

#include <QApplication>
#include <QObject>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace tarn::test {

// The progress window's "Отмена", clicked on the GUI thread while the worker that asks waits
// there: the worker's next look for a cancel sees it.
inline void ClickCancelFromTheWorker()
{
    QMetaObject::invokeMethod(
        qApp,
        [] {
            TfrmGauge *window = ProgressWindow();
            ASSERT_NE(window, nullptr);
            auto *button = window->findChild<QPushButton *>(QStringLiteral("btCancel"));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            button->click();
        },
        Qt::BlockingQueuedConnection);
}

// Counts the GUI thread's timer ticks; a worker may wait until it has seen some more.
class TGuiTicks final
{
public:
    TGuiTicks()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            ++m_ticks;
            m_seen.release();
        });
        m_timer.start();
    }
    // On a worker: true once the GUI thread's loop turned count more times.
    bool WaitForTurns(int count)
    {
        return m_seen.tryAcquire(m_seen.available(), 0) && m_seen.tryAcquire(count, 60000);
    }
    int Ticks() const { return m_ticks.load(); }

private:
    QTimer m_timer;
    QSemaphore m_seen;
    std::atomic<int> m_ticks = 0;
};

} // namespace tarn::test
