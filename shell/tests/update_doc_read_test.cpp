#include <shell/doc_list/unread/thread_update_doc_read.h>
#include <shell/doc_list/unread/update_doc_read.h>

#include <foundation/connection/connection_collection.h>
#include <foundation/connection/dm.h>
#include <foundation/db/statement_cancel.h>
#include <foundation/dm/connection_registry.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>
#include <tests/support/stopped_process.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>

#include <sys/types.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Documents of two types, some read; doc_read 'N' is unread.
constexpr const char *kUnreadDocuments[] = {
    "insert into documents (doc_type, doc_num, doc_read) values ('ORDER', 'П-1', 'N')",
    "insert into documents (doc_type, doc_num, doc_read) values ('ORDER', 'П-2', 'Y')",
    "insert into documents (doc_type, doc_num, doc_read) values ('ORDER', 'П-3', 'N')",
    "insert into documents (doc_type, doc_num, doc_read) values ('REPORT', 'О-1', 'N')",
    "insert into documents (doc_type, doc_num, doc_read) values ('REPORT', 'О-2', 'N')",
    "insert into documents (doc_type, doc_num, doc_read) values ('REPORT', 'О-3', 'N')",
    "insert into documents (doc_type, doc_num, doc_read) values ('NOTICE', 'У-1', 'Y')",
};

// A statement that would run for hours: stopping has to cancel it.
const QString kEndlessCategory =
    u"select d.doc_id from documents d where d.doc_type = 'ORDER' and "
    "(with recursive r(n) as (select cast(1 as bigint) union all select n + 1 from r "
    "where n < 1000000000000) select count(*) from r) > 0"_s;

// Returns once a statement of another connection reads the database: on the server the
// endless count is listed as active; on the file database a reader's lock keeps an exclusive
// transaction out. Fails the test when nothing runs within a minute.
void WaitUntilAnotherConnectionReads(const test::AnyTestDatabase &db)
{
    const QDeadlineTimer deadline(60000);
    if (db.isPostgres()) {
        const QString running =
            u"select count(*) from pg_stat_activity where state = 'active' "
            "and query like '%with recursive r(n)%' and pid <> pg_backend_pid()"_s;
        while (test::QueryValue(db.db(), running).toInt() == 0)
            ASSERT_FALSE(deadline.hasExpired()) << "the count never ran";
        return;
    }
    {
        QSqlDatabase probe = QSqlDatabase::cloneDatabase(db.db(), u"probe"_s);
        probe.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_s);
        ASSERT_TRUE(probe.open());
        QSqlQuery query(probe);
        while (query.exec(u"begin exclusive"_s)) {
            query.exec(u"rollback"_s);
            ASSERT_FALSE(deadline.hasExpired()) << "the count never ran";
        }
        EXPECT_TRUE(query.lastError().text().contains(u"locked"_s))
            << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(u"probe"_s);
}

// What the counter needs around it, as the workstation has it: settings, the GUI thread's main
// connection "Prior" on the test database, the connection data module whose pool gives the
// counting thread its connection, and a document list that provides its categories.
class TCounterEnvironment final
{
public:
    explicit TCounterEnvironment(const QString &testConnection)
    {
        CreateSettingsStore();
        ConnectionRegistry().OpenClone(testConnection, TDm::PriorConnectionName(),
                                       TConnectionPurpose::Main);
        m_dm = std::make_unique<TDm>();
        m_previousProvider = SetUnreadCategoriesProvider([this] {
            ++ProviderCalls;
            return Categories;
        });
    }
    ~TCounterEnvironment()
    {
        SetStartedForAutomation(false);
        StopUpdateDocReadThread();
        SetUnreadCategoriesProvider(std::move(m_previousProvider));
        m_dm.reset();
        FreeSettingsStore();
    }
    Q_DISABLE_COPY_MOVE(TCounterEnvironment)

    static QSqlDatabase Prior() { return QSqlDatabase::database(TDm::PriorConnectionName()); }
    int AdditionalConnections() const { return m_dm->GetAdditionalConnections().Count(); }

    std::vector<TUnreadCategory> Categories;
    int ProviderCalls = 0;

private:
    const test::TempProgramDir m_dir;
    std::unique_ptr<TDm> m_dm;
    TUnreadCategoriesProvider m_previousProvider;
};

// The counts a pass reported, in the order they came.
class TCountLog
{
public:
    TCountLog()
    {
        QObject::connect(&UnreadCounts(), &TUnreadCounts::UnreadCountChanged, &m_context,
                         [this](int id, int count) { Counts.emplace_back(id, count); });
    }

    std::vector<std::pair<int, int>> Counts;

private:
    QObject m_context;
};

class UpdateDocRead : public test::OnBothDatabases
{
protected:
    void SetUp() override
    {
        OnBothDatabases::SetUp();
        if (IsSkipped())
            return;
        for (const char *insert : kUnreadDocuments)
            exec(QString::fromUtf8(insert));
        m_env = std::make_unique<TCounterEnvironment>(m_db->connectionName());
    }
    void TearDown() override { m_env.reset(); }

    std::unique_ptr<TCounterEnvironment> m_env;
};

// The GUI thread's connection holds a transaction with changes of its own; the counts come
// from the committed rows, read on the counting thread's connection. A category whose
// statement fails counts 0 and the next ones are still counted.
TEST_P(UpdateDocRead, CountsOnItsOwnConnectionAndGoesOnAfterAFailingCategory)
{
    m_env->Categories = {
        {1, u"select d.doc_id, d.doc_num from documents d where d.doc_type = 'ORDER'"_s},
        {2, u"select d.doc_id from no_such_table d"_s},
        {3, u"SELECT d.* FROM documents d WHERE d.doc_type = 'REPORT' ORDER BY d.doc_id DESC"_s},
        {4, u"select d.doc_id from documents d where d.doc_type = 'NOTICE'"_s},
    };
    QSqlDatabase prior = TCounterEnvironment::Prior();
    ASSERT_TRUE(prior.transaction());
    QSqlQuery guiChanges(prior);
    ASSERT_TRUE(guiChanges.exec(u"insert into documents (doc_type, doc_read) "
                                "values ('NOTICE', 'N')"_s));
    ASSERT_TRUE(guiChanges.exec(u"update documents set doc_read = 'Y' "
                                "where doc_type = 'REPORT'"_s));

    const TCountLog log;
    QSignalSpy finished(&UnreadCounts(), &TUnreadCounts::PassFinished);
    StartUpdateDocReadThread();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(prior.rollback());

    const std::vector<std::pair<int, int>> expected = {{1, 2}, {2, 0}, {3, 3}, {4, 0}};
    EXPECT_EQ(log.Counts, expected);
    EXPECT_EQ(m_env->AdditionalConnections(), 0) << "the connection goes back after the pass";
    EXPECT_EQ(SettingsStore()->GetStr(u"CalcUnreadMessage"_s), u"yes"_s);
}

// Stopping cancels the running statement and waits for the thread; a start meanwhile leaves
// the running pass alone. Nothing is reported after the stop.
TEST_P(UpdateDocRead, StopDuringAPassCancelsItsStatementAndReturns)
{
    m_env->Categories = {
        {1, u"select d.doc_id from documents d where d.doc_type = 'REPORT'"_s},
        {2, kEndlessCategory},
        {3, u"select d.doc_id from documents d where d.doc_type = 'ORDER'"_s},
    };
    const TCountLog log;
    QSignalSpy counted(&UnreadCounts(), &TUnreadCounts::UnreadCountChanged);
    StartUpdateDocReadThread();
    ASSERT_TRUE(counted.wait(60000));
    WaitUntilAnotherConnectionReads(*m_db);
    StartUpdateDocReadThread();
    EXPECT_EQ(m_env->ProviderCalls, 1) << "a start while a pass runs starts nothing";

    StopUpdateDocReadThread();
    QCoreApplication::processEvents();
    const std::vector<std::pair<int, int>> expected = {{1, 3}};
    EXPECT_EQ(log.Counts, expected);
    EXPECT_EQ(m_env->AdditionalConnections(), 0);

    // A stopped pass is gone: the next start runs a new one.
    m_env->Categories = {{3, u"select d.doc_id from documents d where d.doc_type = 'ORDER'"_s}};
    QSignalSpy finished(&UnreadCounts(), &TUnreadCounts::PassFinished);
    StartUpdateDocReadThread();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(m_env->ProviderCalls, 2);
    EXPECT_EQ(log.Counts.back(), std::make_pair(3, 2));
}

// The counting statement's own server process stops answering (SIGSTOP: neither the cancel nor
// the network hears anything): the stop ends that wait within seconds (the cancel request, then
// the cut) instead of holding the window until the server wakes; once it runs again, the next
// pass counts.
TEST_P(UpdateDocRead, StopOnAServerProcessThatDoesNotAnswerReturnsWithinSeconds)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server process to stop";
    m_env->Categories = {{2, kEndlessCategory}};
    StartUpdateDocReadThread();
    WaitUntilAnotherConnectionReads(*m_db);
    const auto counting = pid_t(
        test::QueryValue(m_db->db(), u"select pid from pg_stat_activity where state = 'active' "
                                     "and query like '%with recursive r(n)%' "
                                     "and pid <> pg_backend_pid()"_s)
            .toLongLong());
    ASSERT_GT(counting, 0);
    test::TStoppedProcess held(counting);
    ASSERT_EQ(held.Error(), QString());

    QElapsedTimer stopping;
    stopping.start();
    StopUpdateDocReadThread();
    EXPECT_LT(stopping.elapsed(),
              (TRunServerWaits::CancelRequestAfter() + TRunServerWaits::CutAfter()).count() + 1000);
    held.Resume();

    m_env->Categories = {{3, u"select d.doc_id from documents d where d.doc_type = 'ORDER'"_s}};
    const TCountLog log;
    QSignalSpy finished(&UnreadCounts(), &TUnreadCounts::PassFinished);
    StartUpdateDocReadThread();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(log.Counts, (std::vector<std::pair<int, int>>{{3, 2}}));
}

INSTANTIATE_TEST_SUITE_P(Databases, UpdateDocRead,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// Counting is off with CalcUnreadMessage "no" and under automation: no pass starts, the list is
// not even asked for its categories. A missing setting is created "yes" and counting runs.
TEST(UpdateDocReadSwitch, RunsOnlyWhenCalcUnreadMessageIsOnAndNotUnderAutomation)
{
    struct Case
    {
        const char *name;
        QString setting;
        bool automation;
        bool runs;
    };
    const Case cases[] = {
        {"off", u"no"_s, false, false},
        {"off in another letter case", u"NO"_s, false, false},
        {"automation", u"yes"_s, true, false},
        {"missing", QString(), false, true},
        {"on", u"yes"_s, false, true},
    };
    const test::TempSqliteDatabase db;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCounterEnvironment env(db.connectionName());
        env.Categories = {{1, u"select d.doc_id from documents d"_s}};
        SettingsStore()->SetStr(u"CalcUnreadMessage"_s, c.setting);
        SetStartedForAutomation(c.automation);
        QSignalSpy finished(&UnreadCounts(), &TUnreadCounts::PassFinished);
        StartUpdateDocReadThread();
        if (c.runs) {
            ASSERT_TRUE(finished.wait(60000));
        }
        StopUpdateDocReadThread();
        QCoreApplication::processEvents();
        EXPECT_EQ(env.ProviderCalls, c.runs ? 1 : 0);
        EXPECT_EQ(finished.count(), c.runs ? 1 : 0);
        EXPECT_EQ(SettingsStore()->GetStr(u"CalcUnreadMessage"_s),
                  c.setting.isEmpty() ? u"yes"_s : c.setting);
    }
}

} // namespace
} // namespace tarn
