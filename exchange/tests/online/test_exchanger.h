#pragma once

#include <exchange/online/exchanger.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>

namespace tarn::test {

// Stands in for a run of the background thread: counts its turns, tells "turn N" and, when
// given a number of packages, reports that many each turn.
class TTestExchanger final : public TCustomExchanger
{
public:
    TTestExchanger(TExchangerEventsWaiter *window, QString name, std::atomic<int> &runs,
                   int packagesPerTurn = 0)
        : TCustomExchanger(window)
        , m_name(std::move(name))
        , m_runs(runs)
        , m_packages(packagesPerTurn)
    {}
    QString Name() const override { return m_name; }

protected:
    void ExecuteEx() override
    {
        const int run = ++m_runs;
        Events().DoText(m_name, QStringLiteral("turn %1").arg(run));
        if (m_packages > 0)
            Events().DoCount(m_name, m_packages);
    }
    void Activate() override {}

private:
    QString m_name;
    std::atomic<int> &m_runs;
    int m_packages;
};

// Runs the GUI thread's events until done says so or limitMs passed (false then).
inline bool SpinUntil(const std::function<bool()> &done, qint64 limitMs = 20000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.hasExpired(limitMs))
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace tarn::test
