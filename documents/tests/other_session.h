#pragma once

#include <documents/manager/document_manager.h>
#include <foundation/dm/connection_registry.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <platform/core/exceptions.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tarn::test {

// Another workstation on the test's database, as a second program would be: a thread with a
// connection cloned from the test's, a data module of its own and its own lock identity (user
// and computer). Run executes a call there and waits for it; what the call throws comes back
// as its message. The session ends (its connection closed) when the object goes.
class TOtherSession final
{
public:
    TOtherSession(const QString &sourceConnection, TLockIdentity identity)
        : m_thread([this, source = sourceConnection, identity] { serve(source, identity); })
    {}
    ~TOtherSession()
    {
        Run({});
        m_thread.join();
    }
    Q_DISABLE_COPY_MOVE(TOtherSession)

    // Runs call on the session's thread; an empty call ends the session. Answers the message of
    // what the call threw (ELockException included), empty when it returned.
    QString Run(std::function<void()> call)
    {
        std::unique_lock lock(m_mutex);
        m_call = std::move(call);
        m_hasCall = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_hasCall; });
        return m_failure;
    }

private:
    void serve(const QString &source, const TLockIdentity &identity)
    {
        const QString connection = QStringLiteral("other-") + identity.ComputerName;
        QString setupFailure;
        try {
            ConnectionRegistry().OpenClone(source, connection, TConnectionPurpose::Test);
            InitThreadDU(connection);
            GetDocLocks().SetIdentity(identity);
        } catch (const Exception &e) {
            setupFailure = e.Message();
        }
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_hasCall; });
            const bool last = !m_call;
            m_failure = setupFailure;
            if (!last && setupFailure.isEmpty()) {
                try {
                    m_call();
                } catch (const Exception &e) {
                    m_failure = e.Message();
                }
            }
            m_call = {};
            m_hasCall = false;
            m_changed.notify_all();
            if (last)
                break;
        }
        if (setupFailure.isEmpty())
            FreeThreadDU();
        ConnectionRegistry().Remove(connection);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_call;
    bool m_hasCall = false;
    QString m_failure;
    std::thread m_thread;
};

} // namespace tarn::test
