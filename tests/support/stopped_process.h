#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <sys/types.h>

namespace tarn::test {

// A process of the test server stopped (SIGSTOP: it neither answers nor hears a cancel, while
// the network works) for as long as the object lives, and at most `atMost`: a program that waits
// for it fails its test instead of hanging it. Resume() lets it go on earlier.
class TStoppedProcess final
{
public:
    explicit TStoppedProcess(pid_t pid, std::chrono::milliseconds atMost = std::chrono::seconds(8))
    {
        if (::kill(pid, SIGSTOP) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_pid = pid;
        m_watchdog = std::thread([this, atMost] {
            QElapsedTimer since;
            since.start();
            while (!m_over && !since.hasExpired(atMost.count()))
                QThread::msleep(20);
            Resume();
        });
    }
    ~TStoppedProcess()
    {
        m_over = true;
        if (m_watchdog.joinable())
            m_watchdog.join();
    }
    Q_DISABLE_COPY_MOVE(TStoppedProcess)

    // Why the process could not be stopped; empty when it was.
    const QString &Error() const { return m_error; }
    void Resume()
    {
        if (const pid_t pid = m_pid.exchange(0); pid > 0)
            ::kill(pid, SIGCONT);
    }

private:
    QString m_error;
    std::atomic<pid_t> m_pid = 0;
    std::atomic<bool> m_over = false;
    std::thread m_watchdog;
};

} // namespace tarn::test
