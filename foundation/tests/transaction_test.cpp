#include <foundation/dm/transaction.h>

#include <foundation/dm/connection_registry.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/system_messages.h>

#include <foundation/db/db_connection.h>
#include <foundation/db/server_wait_bound.h>
#include <foundation/db/statement.h>
#include <tests/support/held_commit.h>
#include <tests/support/test_databases.h>
#include <tests/support/wait_bound.h>

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A connection of the test's own, closed and removed with the object; on the thread that made it.
class OwnConnection
{
public:
    explicit OwnConnection(QSqlDatabase db)
        : m_name(db.connectionName())
    {
        if (!db.isOpen() && !db.open())
            throw std::runtime_error("cannot open " + m_name.toStdString() + ": " +
                                     db.lastError().text().toStdString());
    }
    ~OwnConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    Q_DISABLE_COPY_MOVE(OwnConnection)

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    const QString &name() const { return m_name; }

private:
    QString m_name;
};

static int txnTestCount(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    if (!query.exec(u"select count(*) from "_s + table) || !query.next())
        throw std::runtime_error(query.lastError().text().toStdString());
    return query.value(0).toInt();
}

// The thread's data module on a fresh database of either kind, with a second session on the
// same database that sees only what was committed.
class Transactions : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        m_observer = std::make_unique<OwnConnection>(
            QSqlDatabase::cloneDatabase(m_db->db(), m_db->connectionName() + u"-observer"_s));
        createScratchTable(u"txn_probe"_s, u"id integer primary key, name varchar(40)"_s);
    }

    static void insertRow(int id)
    {
        ExecSQLFmt(u"insert into txn_probe (id, name) values (:id, :name)"_s,
                   {{u"id"_s, id}, {u"name"_s, u"строка %1"_s.arg(id)}});
    }
    static int ownRows() { return GetSQLValueFmt(u"select count(*) from txn_probe"_s, {}).toInt(); }
    int committedRows() const { return txnTestCount(m_observer->db(), u"txn_probe"_s); }
    // After the server ended every session, the observer's too.
    void reopenObserver() const
    {
        QSqlDatabase observer = m_observer->db();
        observer.close();
        ASSERT_TRUE(observer.open()) << observer.lastError().text().toStdString();
    }

    std::unique_ptr<OwnConnection> m_observer;
};

TEST_P(Transactions, OnlyTheOutermostLevelReachesTheDatabase)
{
    TTarnTransaction &txn = GetTarnTransaction();
    struct Case
    {
        const char *name;
        bool innerCommits;
        bool outerCommits;
        int rowsAfter;
    };
    const Case cases[] = {
        {"Start, Start, Commit, Commit", true, true, 2},
        {"Start, Start, Rollback, Commit: the inner rollback undoes nothing", false, true, 2},
        {"Start, Start, Rollback, Rollback: all work rolled back", false, false, 0},
        {"Start, Start, Commit, Rollback: the outer rollback undoes the inner work", true, false,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExecSQL(u"delete from txn_probe"_s);
        txn.StartTransaction();
        insertRow(1);
        txn.StartTransaction();
        insertRow(2);
        EXPECT_EQ(txn.Depth(), 2);
        c.innerCommits ? txn.Commit() : txn.Rollback();
        EXPECT_EQ(txn.Depth(), 1);
        EXPECT_EQ(ownRows(), 2) << "the inner end touched the connection";
        EXPECT_EQ(committedRows(), 0) << "the inner end touched the connection";
        c.outerCommits ? txn.Commit() : txn.Rollback();
        EXPECT_EQ(txn.Depth(), 0);
        EXPECT_EQ(ownRows(), c.rowsAfter);
        EXPECT_EQ(committedRows(), c.rowsAfter);
    }
}

TEST_P(Transactions, UnbalancedEndTouchesNothingAndKeepsTheDepthAtZero)
{
    TTarnTransaction &txn = GetTarnTransaction();
    txn.Rollback();
    txn.Commit();
    EXPECT_EQ(txn.Depth(), 0);
    txn.StartTransaction();
    insertRow(1);
    EXPECT_EQ(committedRows(), 0) << "a depth below zero would have counted instead of begun";
    txn.Commit();
    EXPECT_EQ(committedRows(), 1);
}

TEST_P(Transactions, ScopeCommitsOnlyWhenToldAndRollsBackWhenLeft)
{
    try {
        TTransactionScope scope;
        insertRow(1);
        {
            TTransactionScope inner;
            insertRow(2);
            inner.Commit();
        }
        throw std::runtime_error("failed half-way");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(GetTarnTransaction().Depth(), 0);
    EXPECT_EQ(ownRows(), 0);

    {
        TTransactionScope scope;
        insertRow(3);
        {
            TTransactionScope inner; // left without Commit: only counts down
            insertRow(4);
        }
        EXPECT_EQ(committedRows(), 0);
        scope.Commit();
    }
    EXPECT_EQ(GetTarnTransaction().Depth(), 0);
    EXPECT_EQ(committedRows(), 2);
}

// A deferred constraint fails at COMMIT itself. SQLite then keeps the transaction open, the
// server ends it: either way the failure reaches the caller with the driver's text and the
// scope's rollback leaves the connection clean for the next transaction.
TEST_P(Transactions, FailedCommitThrowsTheDriversTextAndTheScopeStillRollsBack)
{
    if (!m_db->isPostgres())
        ExecSQL(u"pragma foreign_keys = on"_s);
    createScratchTable(u"txn_parent"_s, u"id integer primary key"_s);
    createScratchTable(u"txn_child"_s,
                       u"id integer primary key, parent_id integer "
                       "references txn_parent (id) deferrable initially deferred"_s);
    {
        TTransactionScope scope;
        insertRow(1);
        ExecSQL(u"insert into txn_child (id, parent_id) values (1, 99)"_s);
        try {
            scope.Commit();
            ADD_FAILURE() << "the commit did not fail";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(u"foreign key"_s, Qt::CaseInsensitive))
                << e.Message().toStdString();
            EXPECT_EQ(e.Statement(), u"COMMIT"_s);
        }
        EXPECT_EQ(GetTarnTransaction().Depth(), 1) << "the caller's rollback must still run";
    }
    EXPECT_EQ(GetTarnTransaction().Depth(), 0);
    EXPECT_EQ(ownRows(), 0);
    EXPECT_EQ(txnTestCount(m_observer->db(), u"txn_child"_s), 0);

    TTransactionScope scope;
    insertRow(2);
    scope.Commit();
    EXPECT_EQ(committedRows(), 1);
}

// The server ends the session inside a transaction, after its first write (a restart, or the
// session cut by a statement of its own), and a step whose failures the caller tolerates meets
// the loss first. The transaction is gone as a whole: no later statement of it runs, its commits
// throw the lost-connection error, nothing of it is stored, not even the part after the loss,
// and the next transaction runs on the connection opened again. A tolerating step that is
// written as RunTolerated throws the loss on at once.
TEST_P(Transactions, ACutTransactionStoresNoneOfItsWorkAndTheNextOneStores)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const auto lost = [](const std::function<void()> &work) {
        try {
            work();
        } catch (const EDatabaseError &e) {
            return e.ConnectionLost() ? QString() : e.Message();
        }
        return u"ran"_s;
    };
    struct Case
    {
        const char *name;
        bool cutFromOutside; // else the tolerated step's own statement ends the session
    };
    int id = 0;
    for (const Case c : {Case{"ended by the server between statements", true},
                         Case{"ended in the middle of the tolerated step", false}}) {
        SCOPED_TRACE(c.name);
        ExecSQL(u"delete from txn_probe"_s);
        {
            TTransactionScope outer;
            insertRow(++id);
            {
                TTransactionScope inner;
                insertRow(++id);
                inner.Commit();
            }
            if (c.cutFromOutside)
                ASSERT_EQ(test::EndServerSession(DU()->Connection()), QString());
            else
                ASSERT_EQ(test::CutSessionAt(DU()->Connection(), u"update on txn_probe"_s),
                          QString());
            // As a caller that tolerates any failure of a step writes it.
            try {
                TSavepointScope savepoint;
                ExecSQL(u"update txn_probe set name = 'x' where id = 1"_s);
                savepoint.Release();
            } catch (const Exception &) {
            }
            EXPECT_EQ(lost([] { insertRow(100); }), QString());
            EXPECT_EQ(lost([] {
                          TTransactionScope nested;
                          nested.Commit();
                      }),
                      QString());
            EXPECT_EQ(lost([] { RunTolerated([] { insertRow(101); }, [](const Exception &) {}); }),
                      QString());
            EXPECT_EQ(lost([&] { outer.Commit(); }), QString());
            EXPECT_EQ(GetTarnTransaction().Depth(), 1) << "only the rollback ends it";
        }
        EXPECT_EQ(GetTarnTransaction().Depth(), 0);
        EXPECT_EQ(committedRows(), 0);

        TTransactionScope next;
        insertRow(++id);
        next.Commit();
        EXPECT_EQ(committedRows(), 1);
    }
}

// A COMMIT the server holds past the bound may be applied or not: the transaction's work and
// what waits for its end stay as they are, and the words say it is not known yet; every
// transaction begun while the server still runs it is refused in words. The first one begun
// after the server ended it hears the answer instead of beginning, and what waited for the
// end runs once with it; the one after begins.
TEST_P(Transactions, ACommitLostOnTheWayIsSettledByTheServersAnswer)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to hold a commit";
    const test::TWaitBound bound(std::chrono::seconds(1));
    const auto words = [](const std::function<void()> &work) {
        try {
            work();
        } catch (const EDatabaseError &e) {
            return std::pair(e.Message(), e.ConnectionLost());
        }
        return std::pair(u"<done>"_s, false);
    };
    const auto begin = [] {
        TTransactionScope transaction;
        transaction.Commit();
    };
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored" : "refused");
        ExecSQL(u"delete from txn_probe"_s);
        test::THeldCommit held(DU()->Connection(), u"txn_probe"_s);
        ASSERT_EQ(held.Error(), QString());
        QList<bool> ended;
        EXPECT_EQ(words([&] {
                      TTransactionScope transaction;
                      insertRow(1);
                      AfterTransactionEnds([&](bool committed) { ended << committed; });
                      transaction.Commit();
                  }),
                  std::pair(u"Сервер базы данных не ответил за 1 с, соединение с ним прервано. "
                            "Сохранены ли изменения, станет известно, когда сервер ответит: "
                            "программа скажет об этом при следующем сохранении.\rСоединение "
                            "будет восстановлено при следующем действии."_s,
                            true));
        EXPECT_EQ(GetTarnTransaction().Depth(), 0);
        EXPECT_TRUE(ended.isEmpty()) << "told how it ended before the server said";
        while (DU()->Db().AwaitsServer())
            QThread::msleep(20);
        EXPECT_EQ(words(begin),
                  std::pair(u"Сервер базы данных еще не завершил сохранение изменений, "
                            "прерванное потерей соединения. Сохранены ли они, программа скажет "
                            "при следующем сохранении; это действие не выполнено."_s,
                            true));
        EXPECT_TRUE(ended.isEmpty());

        ASSERT_EQ(stored ? held.Release() : held.Refuse(), QString());
        EXPECT_EQ(words(begin),
                  std::pair(stored ? u"Изменения, сохранение которых прервала потеря соединения "
                                     "с сервером базы данных, сохранены. Это действие не "
                                     "выполнено: повторите его, если оно еще нужно."_s
                                   : u"Изменения, сохранение которых прервала потеря соединения "
                                     "с сервером базы данных, не сохранены. Это действие не "
                                     "выполнено: повторите его."_s,
                            true));
        EXPECT_EQ(ended, QList<bool>{stored});
        EXPECT_EQ(committedRows(), stored ? 1 : 0);
        EXPECT_EQ(words(begin), std::pair(u"<done>"_s, false));
        EXPECT_EQ(ended.size(), 1);
    }
}

// A write outside any transaction commits by itself: when its answer is lost (its COMMIT held
// past the bound), it may have been applied, and the clerk reads that it is not known whether
// it was done; it is never sent again, so once the server lets the commit go on, the row stands
// once.
TEST_P(Transactions, AWriteOutsideATransactionWhoseAnswerWasLostIsNotRunAgain)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to hold a commit";
    const test::TWaitBound bound(std::chrono::seconds(1));
    test::THeldCommit held(DU()->Connection(), u"txn_probe"_s);
    ASSERT_EQ(held.Error(), QString());
    try {
        insertRow(1);
        ADD_FAILURE() << "the held write went through";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.ConnectionLost());
        EXPECT_EQ(e.Message(),
                  u"Сервер базы данных не ответил за 1 с, соединение с ним прервано. Выполнено "
                  "ли действие, неизвестно: ответ сервера базы данных на него потерян. "
                  "Проверьте его результат, прежде чем повторять его.\rСоединение будет "
                  "восстановлено при следующем действии."_s);
        EXPECT_TRUE(IsLostCommitText(e.Message())) << "no caller adds \"не выполнено\" to it";
    }
    ASSERT_EQ(held.Release(), QString());
    EXPECT_EQ(committedRows(), 1);
    while (DU()->Db().AwaitsServer())
        QThread::msleep(20);
    EXPECT_EQ(ownRows(), 1);
    EXPECT_EQ(committedRows(), 1);
}

// A statement outside any transaction that the server answered by ending its session (an
// administrator's pg_terminate_backend while it waited for a row another session holds) was
// undone with the session: a read and a write alike run once more on a connection opened again,
// and the write is stored once.
TEST_P(Transactions, AStatementWhoseSessionTheServerEndedRunsAgainOnce)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to end a session";
    ExecSQL(u"insert into txn_probe (id, name) values (1, 'a')"_s);
    struct TCase
    {
        const char *What;
        QString Sql;
        QString Answer; // the read's; empty for the write
        QString Stored;
    };
    const QList<TCase> cases = {
        {"a read", u"select name from txn_probe where id = 1 for update"_s, u"a"_s, u"a"_s},
        {"a write", u"update txn_probe set name = name || 'x' where id = 1"_s, {}, u"ax"_s},
    };
    const QSqlDatabase own = m_db->db();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // A session of the test holds the row; a thread of the test ends the waiting session,
        // then the holder's, as an administrator would.
        QSqlDatabase holder = m_observer->db();
        QSqlQuery hold(holder);
        ASSERT_TRUE(hold.exec(u"begin"_s));
        ASSERT_TRUE(hold.exec(u"select name from txn_probe where id = 1 for update"_s));
        const qint64 holderPid = test::QueryValue(holder, u"select pg_backend_pid()"_s).toLongLong();
        const qint64 waiterPid = test::QueryValue(own, u"select pg_backend_pid()"_s).toLongLong();
        const QString host = own.hostName(), database = own.databaseName(),
                      user = own.userName(), password = own.password();
        const int port = own.port();
        std::atomic<bool> ended = false;
        std::thread administrator([&] {
            const QString name = u"txn-administrator"_s;
            {
                QSqlDatabase admin = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
                admin.setHostName(host);
                admin.setPort(port);
                admin.setDatabaseName(database);
                admin.setUserName(user);
                admin.setPassword(password);
                if (admin.open()) {
                    QSqlQuery query(admin);
                    for (int tries = 0; tries < 500 && !ended; ++tries) {
                        if (query.exec(u"select pg_terminate_backend(pid) from pg_stat_activity "
                                       "where wait_event_type = 'Lock' and pid = %1"_s.arg(
                                           waiterPid)) &&
                            query.next())
                            ended = true;
                        else
                            QThread::msleep(10);
                    }
                    query.exec(u"select pg_terminate_backend(%1)"_s.arg(holderPid));
                }
                admin.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        QString answer;
        try {
            QSqlQuery query(own);
            RunStatement(query, c.Sql);
            if (query.isSelect() && query.next())
                answer = query.value(0).toString();
        } catch (const Exception &e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
        administrator.join();
        EXPECT_TRUE(ended) << "the statement never waited for the row";
        EXPECT_EQ(answer, c.Answer);
        reopenObserver();
        EXPECT_EQ(test::QueryValue(m_observer->db(), u"select name from txn_probe where id = 1"_s)
                      .toString(),
                  c.Stored);
    }
}

// The server ends every session (a restart) and a statement that does not go through the
// program's runner is the first to meet it, so the driver closes itself without the connection's
// object being told: under a transaction, or outside one. The object counts a driver its owner
// did not close as lost: the next work outside a transaction (a dataset's open, a transaction)
// opens it again, at the first try.
TEST_P(Transactions, ADriverClosedWithoutItsOwnerIsOpenedAgainAtTheNextWork)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const auto meetTheEnd = [this] {
        ASSERT_EQ(test::EndEverySession(m_db->connectionName()), QString());
        QSqlQuery straight(m_db->db());
        EXPECT_FALSE(straight.exec(u"select 1"_s));
        EXPECT_FALSE(m_db->db().isOpen()) << "the driver closes itself";
    };
    int id = 0;
    for (const bool underTransaction : {true, false}) {
        SCOPED_TRACE(underTransaction ? "under a transaction" : "outside a transaction");
        ExecSQL(u"delete from txn_probe"_s);
        if (underTransaction) {
            TTransactionScope cut;
            insertRow(++id);
            meetTheEnd();
        } else {
            meetTheEnd();
        }
        EXPECT_EQ(GetTarnTransaction().Depth(), 0);
        EXPECT_EQ(ownRows(), 0);
        TTransactionScope next;
        insertRow(++id);
        next.Commit();
        reopenObserver();
        EXPECT_EQ(committedRows(), 1);
    }
}

// A system message the server could not take, because the connection was lost, is written once
// a connection to the same database is opened again, with the time it was made.
TEST_P(Transactions, AMessageTheServerCouldNotTakeIsWrittenOnceItIsBack)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const QString text = u"Сообщение, пока сервера нет"_s;
    const auto written = [this, &text] {
        return test::QueryValue(m_observer->db(),
                                u"select count(*) from system_messages where description = :t"_s,
                                {{u"t"_s, text}})
            .toInt();
    };
    {
        TTransactionScope cut;
        insertRow(1);
        ASSERT_EQ(test::EndServerSession(DU()->Connection()), QString());
        AddSystemMessage(text, SystemMessageKind::Warning, 1, u"PC-1"_s);
    }
    EXPECT_EQ(written(), 0);
    QThread::msleep(3100);
    EXPECT_EQ(ownRows(), 0) << "the next work opens the connection again";
    EXPECT_EQ(written(), 1);
    AddSystemMessage(text + u" (после)"_s, SystemMessageKind::Warning, 1, u"PC-1"_s);
    const auto stamp = [this](const QString &description) {
        return test::QueryValue(m_observer->db(),
                                u"select create_date from system_messages where description = :t"_s,
                                {{u"t"_s, description}})
            .toDateTime();
    };
    EXPECT_GE(stamp(text).secsTo(stamp(text + u" (после)"_s)), 2) << "stamped when it was made";
}

// A step whose failure is tolerated is undone alone and the transaction goes on; outside a
// transaction it simply fails.
TEST_P(Transactions, ATolerantStepIsUndoneAloneAndTheTransactionGoesOn)
{
    QStringList tolerated;
    {
        TTransactionScope transaction;
        insertRow(1);
        RunTolerated(
            [] {
                insertRow(2);
                insertRow(1);
            },
            [&](const Exception &e) { tolerated << e.Message(); });
        insertRow(3);
        transaction.Commit();
    }
    EXPECT_EQ(tolerated.size(), 1);
    EXPECT_EQ(committedRows(), 2) << "rows 1 and 3";
}

TEST_P(Transactions, FailedBeginThrowsAndLeavesTheDepthAtZero)
{
    // Closed on purpose: nothing opens it again behind its owner's back.
    ConnectionRegistry().Close(m_db->connectionName());
    try {
        GetTarnTransaction().StartTransaction();
        ADD_FAILURE() << "the begin did not fail";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Statement(), u"BEGIN"_s);
    }
    EXPECT_EQ(GetTarnTransaction().Depth(), 0);
}

// One worker of the two-thread test: a connection and a data module of its own, a table of its
// own, and one step per phase (none: it only waits), run in lock-step with the other worker.
struct TTxnTestWorker
{
    QString table;
    std::function<QSqlDatabase(const QString &name)> connect;
    std::vector<std::function<void()>> steps;
    QString error;
    int ownRowsAtEnd = -1;
    int depthAtEnd = -1;
};

static void txnTestRunWorker(TTxnTestWorker &w, std::barrier<> &sync)
{
    std::unique_ptr<OwnConnection> connection;
    try {
        connection = std::make_unique<OwnConnection>(w.connect(w.table));
        InitThreadDU(connection->name());
        w.error = test::CreateScratchTable(connection->db(), w.table,
                                           u"id integer primary key, name varchar(40)"_s);
    } catch (const std::exception &e) {
        w.error = QString::fromUtf8(e.what());
    }
    for (const std::function<void()> &step : w.steps) {
        sync.arrive_and_wait();
        if (!step || !w.error.isEmpty())
            continue;
        try {
            step();
        } catch (const std::exception &e) {
            w.error = QString::fromUtf8(e.what());
        }
    }
    if (w.error.isEmpty()) {
        w.ownRowsAtEnd = GetSQLValueFmt(u"select count(*) from "_s + w.table, {}).toInt();
        w.depthAtEnd = GetTarnTransaction().Depth();
    }
    FreeThreadDU();
}

TEST_P(Transactions, TwoThreadsCommitAndRollBackAtOnceEachAsAsked)
{
    // Two writers on one SQLite file would wait for each other; on SQLite each thread writes a
    // file of its own, on the server each has its own session on one database.
    QTemporaryDir dir;
    const bool postgres = m_db->isPostgres();
    const QString source = m_db->connectionName();
    const auto connect = [&](const QString &name) {
        const QString connectionName = source + u'-' + name;
        if (postgres)
            return QSqlDatabase::cloneDatabase(source, connectionName);
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
        db.setDatabaseName(dir.filePath(name + u".db"_s));
        return db;
    };
    TTarnTransaction &txn = GetTarnTransaction();
    const auto insertInto = [](const QString &table, int id) {
        ExecSQLFmt(u"insert into "_s + table + u" (id, name) values (:id, 'ёж')"_s,
                   {{u"id"_s, id}});
    };
    const auto openTwoLevels = [&](const QString &table) {
        return [&txn, insertInto, table] {
            txn.StartTransaction();
            insertInto(table, 1);
            txn.StartTransaction();
            insertInto(table, 2);
        };
    };
    const auto end = [&txn](bool commit) {
        return [&txn, commit] { commit ? txn.Commit() : txn.Rollback(); };
    };
    // Both open two levels at once, then they end in turn, so that every end but the last falls
    // while the other thread is inside its transaction.
    TTxnTestWorker committer{u"probe_commit"_s,
                             connect,
                             {openTwoLevels(u"probe_commit"_s), end(true), {}, end(true), {}}};
    TTxnTestWorker rollbacker{u"probe_rollback"_s,
                              connect,
                              {openTwoLevels(u"probe_rollback"_s), {}, end(false), {}, end(false)}};
    {
        std::barrier<> sync(2);
        std::thread a(txnTestRunWorker, std::ref(committer), std::ref(sync));
        std::thread b(txnTestRunWorker, std::ref(rollbacker), std::ref(sync));
        a.join();
        b.join();
    }
    ASSERT_TRUE(committer.error.isEmpty()) << committer.error.toStdString();
    ASSERT_TRUE(rollbacker.error.isEmpty()) << rollbacker.error.toStdString();
    EXPECT_EQ(committer.depthAtEnd, 0);
    EXPECT_EQ(rollbacker.depthAtEnd, 0);
    EXPECT_EQ(committer.ownRowsAtEnd, 2);
    EXPECT_EQ(rollbacker.ownRowsAtEnd, 0) << "its own session still saw the work";

    // Read back on connections that had no part in it.
    const auto countFromOutside = [&](const QString &table) {
        const OwnConnection reader(
            postgres ? QSqlDatabase::cloneDatabase(source, source + u"-reader"_s) : connect(table));
        return txnTestCount(reader.db(), table);
    };
    EXPECT_EQ(countFromOutside(u"probe_commit"_s), 2);
    EXPECT_EQ(countFromOutside(u"probe_rollback"_s), 0);
    EXPECT_EQ(txn.Depth(), 0) << "the test thread's connection saw nothing of it";
}

INSTANTIATE_TEST_SUITE_P(Databases, Transactions,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
