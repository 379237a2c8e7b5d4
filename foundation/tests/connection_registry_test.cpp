#include <foundation/dm/connection_registry.h>

#include <tests/support/test_databases.h>

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <semaphore>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A connection belongs to the thread that opened it, and so do its close hooks: a close asked
// by another thread while the owner runs leaves the connection to its owner, open and usable;
// the owner's own close runs the hooks on the owner; a connection whose thread has ended can
// only be forgotten, and its hooks run on the thread that removes it.
TEST(ConnectionRegistryThreads, CloseHooksRunOnTheThreadThatOwnsTheConnection)
{
    const test::TempSqliteDatabase source;
    std::unique_ptr<TConnectionRegistry> previous = SetConnectionRegistry(MakeConnectionRegistry());
    const auto restore = qScopeGuard([&previous] { SetConnectionRegistry(std::move(previous)); });
    std::mutex lock;
    std::vector<std::pair<QString, QThread *>> closed;
    ConnectionRegistry().AddCloseHook([&](const QString &name) {
        const std::lock_guard guard(lock);
        closed.emplace_back(name, QThread::currentThread());
    });
    const auto closedSoFar = [&] {
        const std::lock_guard guard(lock);
        return closed;
    };

    std::binary_semaphore opened(0);
    std::binary_semaphore askedElsewhere(0);
    QThread *owner = nullptr;
    bool stillOpen = false;
    std::thread thread([&] {
        owner = QThread::currentThread();
        ConnectionRegistry().OpenClone(source.connectionName(), u"owned"_s,
                                       TConnectionPurpose::Test);
        opened.release();
        askedElsewhere.acquire();
        stillOpen = QSqlDatabase::database(u"owned"_s, false).isOpen();
        ConnectionRegistry().Close(u"owned"_s);
        // Left open when the thread ends.
        ConnectionRegistry().OpenClone(source.connectionName(), u"left"_s,
                                       TConnectionPurpose::Test);
    });
    opened.acquire();
    ConnectionRegistry().Close(u"owned"_s);
    EXPECT_TRUE(ConnectionRegistry().IsOpen(u"owned"_s));
    EXPECT_TRUE(closedSoFar().empty());
    askedElsewhere.release();
    thread.join();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(closedSoFar().size(), 1u);
    EXPECT_EQ(closedSoFar()[0], std::make_pair(u"owned"_s, owner));

    ConnectionRegistry().Remove(u"left"_s);
    ConnectionRegistry().Remove(u"owned"_s);
    const auto all = closedSoFar();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1], std::make_pair(u"left"_s, QThread::currentThread()));
    EXPECT_FALSE(QSqlDatabase::contains(u"left"_s));
    EXPECT_FALSE(QSqlDatabase::contains(u"owned"_s));
}

} // namespace tarn
