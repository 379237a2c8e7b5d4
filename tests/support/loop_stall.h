#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace tarn::test {

// How long the event loop of the thread that makes it went without turning: a timer of 10 ms
// notes the longest time between two of its ticks, from the making to Stop().
class TLoopStall final
{
public:
    TLoopStall()
    {
        m_clock.start();
        QObject::connect(&m_beat, &QTimer::timeout, &m_beat, [this] {
            m_longest = std::max(m_longest, m_clock.elapsed() - m_last);
            m_last = m_clock.elapsed();
        });
        m_beat.start(10);
    }
    void Stop() { m_beat.stop(); }
    // Stop(), counting the time since the last tick too: for a stall that ends where this is
    // called (the loop turned at last), which the next tick would have noted.
    void StopHere()
    {
        if (m_beat.isActive())
            m_longest = std::max(m_longest, m_clock.elapsed() - m_last);
        Stop();
    }
    // Milliseconds.
    qint64 Longest() const { return m_longest; }

private:
    QElapsedTimer m_clock;
    QTimer m_beat;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace tarn::test
