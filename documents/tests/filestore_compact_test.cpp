/*
 * Checks that compaction, which puts a new file in place of the database, goes unnoticed by code
 * that keeps working in the same process. One test draws counter values before and after it, from
 * two threads, and watches the replaced file for late writes. The other holds a connection in a
 * second thread and expects a refusal that changes nothing, then success once that connection is
 * removed.
 */
#include <documents/filestore/database_compress.h>

#include <foundation/dm/connection_registry.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>
#include <tests/support/test_databases.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A file database of its own, the thread's data module on it and a registry of the test's own.
class FileCompaction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's registry goes in before the data module is set up; TearDown goes the other
        // way round, freeing the module before the previous registry returns.
        m_previous = SetConnectionRegistry(MakeConnectionRegistry());
        InitThreadDU(m_db.connectionName());
    }
    void TearDown() override
    {
        FreeThreadDU();
        SetConnectionRegistry(std::move(m_previous));
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, without failing the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::TempSqliteDatabase m_db;
    std::unique_ptr<TConnectionRegistry> m_previous;
};

TEST_F(FileCompaction, CounterDrawsAfterCompactionGoToTheNewFileAndNeverRepeat)
{
    const QString name = u"COMPACT_NUM"_s;
    QSet<QString> drawn;
    auto counters = std::make_unique<TCounterList>(m_db.connectionName());
    for (int i = 0; i < 3; ++i)
        drawn.insert(counters->NextValue(name));

    // The replaced file stays reachable under a second name, to see whether anyone still
    // writes into it.
    const QString oldFile = m_db.fileName() + u".old"_s;
    // A hard link is a second name for the same file, not a copy. When the database's name passes
    // to the compacted file, this name still leads to the old one.
    ASSERT_EQ(::link(QFile::encodeName(m_db.fileName()).constData(),
                     QFile::encodeName(oldFile).constData()),
              0);
    CompactSqliteDatabase(m_db.connectionName());
    const QByteArray replaced = readFile(oldFile);
    // The compacted copy holds every stored file: its owner's alone, as the database was.
    EXPECT_EQ(QFile::permissions(m_db.fileName()) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);

    // The same counter list is used on purpose: it was made before compaction and must now draw
    // from the new file.
    for (int i = 0; i < 3; ++i)
        drawn.insert(counters->NextValue(name));
    // Joined at once, so the set is never touched by two threads at the same time.
    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            drawn.insert(counters->NextValue(name));
    }).join();
    EXPECT_EQ(drawn.size(), 9) << "every draw gave a new number";
    EXPECT_EQ(readFile(oldFile), replaced) << "nothing was written into the replaced file";

    // A list made afresh (the next start of the program) reads what the file holds.
    counters.reset();
    // Nine numbers were drawn, so a list with no memory of them must continue with 10 from the
    // file.
    TCounterList restarted(m_db.connectionName());
    EXPECT_EQ(restarted.NextValue(name), u"10"_s);
}

TEST_F(FileCompaction, IsRefusedWhileAnotherThreadHoldsAConnection)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    bool done = false;
    // Until the join below only EXPECT checks are used: an early return would destroy a running
    // std::thread, which ends the program.
    std::thread worker([&] {
        const QString clone = m_db.connectionName() + u"-worker"_s;
        // Opened and removed inside the worker, as Qt wants a connection used only by the thread
        // that created it.
        ConnectionRegistry().OpenClone(m_db.connectionName(), clone,
                                       TConnectionPurpose::Additional);
        std::unique_lock lock(mutex);
        opened = true;
        changed.notify_all();
        // Keeps the connection open until the main thread sets done; the predicate also covers
        // spurious wakeups.
        changed.wait(lock, [&] { return done; });
        ConnectionRegistry().Remove(clone);
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return opened; });
    }
    // Listed only after the worker has connected, so files that appear with its connection count
    // as already there.
    const QStringList before = QDir(QFileInfo(m_db.fileName()).absolutePath()).entryList();

    try {
        CompactSqliteDatabase(m_db.connectionName());
        ADD_FAILURE() << "compacted";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(u"Соединение с базой данных открыто в другом потоке"_s))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(u"-worker"_s)) << e.Message().toStdString();
    }
    EXPECT_EQ(QDir(QFileInfo(m_db.fileName()).absolutePath()).entryList(), before);
    EXPECT_EQ(GetSQLValue(u"select count(*) from sqlite_master where name = 's_counters'"_s),
              QVariant(1))
        << "the connection stayed open";
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    // The join guarantees that the clone is removed before compaction is tried again.
    worker.join();
    EXPECT_NO_THROW(CompactSqliteDatabase(m_db.connectionName()));
}

} // namespace tarn
