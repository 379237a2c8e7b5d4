#include "update_doc_read.h"

#include "thread_update_doc_read.h"

#include <foundation/db/statement_cancel.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>

#include <QThread>

#include <memory>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// One pass on its thread. The worker stays with the GUI thread, which frees it: the queued
// counts are addressed to it, so freeing it drops the counts a stopped pass still had on
// their way. GUI thread.
class TUpdateDocReadPass final
{
public:
    explicit TUpdateDocReadPass(std::vector<TUnreadCategory> categories)
        : m_worker(std::make_unique<TThreadUpdateDocRead>(std::move(categories)))
    {
        TThreadUpdateDocRead *worker = m_worker.get();
        QObject::connect(
            worker, &TThreadUpdateDocRead::UnreadCountReady, worker,
            [](int id, int count) { Q_EMIT UnreadCounts().UnreadCountChanged(id, count); },
            Qt::QueuedConnection);
        QObject::connect(
            worker, &TThreadUpdateDocRead::Finished, worker,
            [] { Q_EMIT UnreadCounts().PassFinished(); }, Qt::QueuedConnection);
        m_thread.reset(QThread::create([worker, waits = &m_waits] {
            const TRunServerWaits::TScope scope(*waits);
            worker->Execute();
        }));
        m_thread->setObjectName(u"UpdateDocRead"_s);
        m_thread->start(QThread::LowPriority);
    }
    ~TUpdateDocReadPass() { Stop(); }
    Q_DISABLE_COPY_MOVE(TUpdateDocReadPass)

    bool Busy() const { return m_worker->Busy(); }

    void Stop()
    {
        // The cancel is repeated while waiting: one sent just before the counting thread
        // started its next statement would have found nothing to cancel. A server that does
        // not answer the cancel (its process stopped) has the count's connection cut within
        // seconds: the window never waits for it longer.
        m_worker->Terminate();
        m_waits.EndAndJoin(*m_thread, [this] { m_worker->Terminate(); });
    }

private:
    std::unique_ptr<TThreadUpdateDocRead> m_worker;
    TRunServerWaits m_waits; // the count's waits on the server; outlives the thread
    std::unique_ptr<QThread> m_thread;
};

} // namespace

TUnreadCounts &UnreadCounts()
{
    static TUnreadCounts counts;
    return counts;
}

static TUnreadCategoriesProvider &udrProvider()
{
    static TUnreadCategoriesProvider provider;
    return provider;
}

// The program's one pass, running or finished; null when there is none.
static std::unique_ptr<TUpdateDocReadPass> &udrCurrentPass()
{
    static std::unique_ptr<TUpdateDocReadPass> pass;
    return pass;
}

TUnreadCategoriesProvider SetUnreadCategoriesProvider(TUnreadCategoriesProvider provider)
{
    return std::exchange(udrProvider(), std::move(provider));
}

static bool udrCountingOn()
{
    TTARNParamStore *settings = SettingsStore();
    if (!settings)
        return false;
    if (settings->GetStr(u"CalcUnreadMessage"_s).isEmpty())
        settings->SetBool(u"CalcUnreadMessage"_s, true);
    return settings->GetBool(u"CalcUnreadMessage"_s);
}

void StartUpdateDocReadThread()
{
    if (!udrCountingOn() || StartedForAutomation())
        return;
    std::unique_ptr<TUpdateDocReadPass> &pass = udrCurrentPass();
    if (pass && pass->Busy())
        return;
    pass.reset();
    std::vector<TUnreadCategory> categories;
    if (udrProvider())
        categories = udrProvider()();
    if (!categories.empty())
        pass = std::make_unique<TUpdateDocReadPass>(std::move(categories));
}

void StopUpdateDocReadThread()
{
    if (StartedForAutomation())
        return;
    udrCurrentPass().reset();
}

void RegisterUpdateDocReadThread()
{
    ShellServices().StopUpdateDocReadThread = [] { StopUpdateDocReadThread(); };
}

} // namespace tarn
