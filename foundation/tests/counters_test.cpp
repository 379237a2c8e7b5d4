#include <foundation/connection/worker_data_module.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/index_list.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>

#include <platform/core/exceptions.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/log/tarn_log.h>

#include <platform/codec/text_codec.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

struct TCounterRow
{
    QString name;
    int value = 0;
    QDate date;
    QString period = u"0"_s;
    QString prefix;
    QString suffix;
};

// Table s_counters on a fresh database of either kind.
class Counters : public test::OnBothDatabases
{
protected:
    void TearDown() override { FreeCounterList(); }

    QSqlDatabase db() const { return m_db->db(); }

    // A list on the test database whose today is *today, retrying at once.
    std::unique_ptr<TCounterList> makeList(const QDate *today)
    {
        auto list = std::make_unique<TCounterList>(m_db->connectionName());
        list->SetClock([today] { return *today; });
        list->SetMaxRetryPause(std::chrono::milliseconds(0));
        return list;
    }

    // Several workstations on one file: readers and the writer do not block each other, and a
    // writer waits for the other instead of failing.
    void shareTheFileDatabase() const
    {
        if (m_db->isPostgres())
            return;
        QSqlDatabase source = db();
        source.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
        exec(u"pragma journal_mode=wal"_s);
    }

    // The calling thread's data module on the test database, the dialect set to its kind;
    // both undone when the result goes.
    [[nodiscard]] auto useTheTestDatabaseOnThisThread() const
    {
        const TDBKind kindBefore = CurrentDBKind();
        SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
        InitThreadDU(m_db->connectionName());
        return qScopeGuard([kindBefore] {
            if (DU())
                FreeThreadDU();
            SetCurrentDBKind(kindBefore);
        });
    }

    void putCounter(const TCounterRow &row) const
    {
        QSqlQuery query(db());
        ASSERT_TRUE(query.prepare(
            u"insert into s_counters (counter_id, counter_value, counter_date, period, prefix, "
            "suffix) values (:name, :value, :date, :period, :prefix, :suffix)"_s));
        query.bindValue(u":name"_s, row.name);
        query.bindValue(u":value"_s, row.value);
        query.bindValue(u":date"_s, row.date.isValid()
                                        ? ToDbValue(db(), QDateTime(row.date, QTime(0, 0)))
                                        : QVariant());
        query.bindValue(u":period"_s, row.period);
        query.bindValue(u":prefix"_s, row.prefix.isEmpty() ? QVariant() : row.prefix);
        query.bindValue(u":suffix"_s, row.suffix.isEmpty() ? QVariant() : row.suffix);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    QVariant column(const QString &name, const QString &column) const
    {
        return test::QueryValue(
            db(), u"select "_s + column + u" from s_counters where counter_id = :name"_s,
            {{u"name"_s, name}});
    }
    int valueOf(const QString &name) const { return column(name, u"counter_value"_s).toInt(); }
    QDate dateOf(const QString &name) const
    {
        const QVariant value = column(name, u"counter_date"_s);
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        return QDate::fromString(value.toString().left(10), Qt::ISODate);
    }
};

TEST_P(Counters, NumberStartsAgainAtOneOnlyInALaterPeriod)
{
    struct Case
    {
        const char *what;
        QString period;
        QDate stored;
        QDate today;
        int first; // the second draw gives first + 1
        QDate storedAfter;
    };
    // clang-format off
    const Case cases[] = {
        {"month: first draw in April after March", u"1"_s, {2024, 3, 1}, {2024, 4, 15}, 1,
         {2024, 4, 1}},
        {"month: same month goes on", u"1"_s, {2024, 4, 1}, {2024, 4, 30}, 8, {2024, 4, 1}},
        {"day: drawn yesterday", u"0"_s, {2024, 4, 14}, {2024, 4, 15}, 1, {2024, 4, 15}},
        {"day: empty period", QString(), {2024, 4, 14}, {2024, 4, 15}, 1, {2024, 4, 15}},
        {"day: another digit", u"7"_s, {2024, 4, 15}, {2024, 4, 15}, 8, {2024, 4, 15}},
        {"quarter: same quarter", u"2"_s, {2024, 1, 1}, {2024, 3, 31}, 8, {2024, 1, 1}},
        {"quarter: next quarter", u"2"_s, {2024, 1, 1}, {2024, 4, 1}, 1, {2024, 4, 1}},
        {"year: same year", u"3"_s, {2024, 1, 1}, {2024, 12, 31}, 8, {2024, 1, 1}},
        {"year: next year", u"3"_s, {2023, 1, 1}, {2024, 2, 1}, 1, {2024, 1, 1}},
        {"no date stored yet", u"1"_s, {}, {2024, 4, 15}, 1, {2024, 4, 1}},
        {"clock behind the stored period: the date stays, the count goes on", u"1"_s,
         {2024, 4, 1}, {2024, 3, 20}, 8, {2024, 4, 1}},
    };
    // clang-format on
    for (size_t i = 0; i < std::size(cases); ++i)
        putCounter({u"C%1"_s.arg(i), 7, cases[i].stored, cases[i].period});
    QDate today;
    const auto list = makeList(&today);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const QString name = u"C%1"_s.arg(i);
        today = c.today;
        EXPECT_EQ(list->NextValue(name), QString::number(c.first));
        EXPECT_EQ(list->NextValue(name), QString::number(c.first + 1));
        EXPECT_EQ(valueOf(name), c.first + 1);
        EXPECT_EQ(dateOf(name), c.storedAfter);
    }
}

// Two workstations, one with its clock a day (or a month) behind, take turns: had the
// stored date followed the late clock back, the right clock would see a new period each time
// and hand out 1, 2, ... again.
TEST_P(Counters, AClockBehindNeverHandsOutANumberTwice)
{
    struct Case
    {
        const char *what;
        QString period;
        QDate right;
        QDate behind;
        QDate storedAfter;
    };
    const Case cases[] = {
        {"day", u"0"_s, {2024, 4, 10}, {2024, 4, 9}, {2024, 4, 10}},
        {"month", u"1"_s, {2024, 5, 2}, {2024, 4, 30}, {2024, 5, 1}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        putCounter({u"DOC%1"_s.arg(i), 3, cases[i].behind, cases[i].period});
    QDate right;
    QDate behind;
    const auto first = makeList(&right);
    const auto second = makeList(&behind);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const QString name = u"DOC%1"_s.arg(i);
        right = c.right;
        behind = c.behind;
        QStringList drawn;
        for (int turn = 0; turn < 3; ++turn) {
            drawn << first->NextValue(name);
            drawn << second->NextValue(name);
        }
        EXPECT_EQ(drawn, (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
        EXPECT_EQ(dateOf(name), c.storedAfter);
    }
}

TEST_P(Counters, PrefixAndSuffixSurroundTheNumberAndOnlyTheLastValueComesBack)
{
    putCounter({u"ORDER_NUM"_s, 41, {2024, 4, 15}, u"0"_s, u"ПР"_s, u"/К"_s});
    const QDate today(2024, 4, 15);
    const auto list = makeList(&today);
    EXPECT_EQ(list->NextValue(u"ORDER_NUM"_s), u"ПР42/К"_s);
    list->ReturnValue(u"ORDER_NUM"_s, u"ПР42/К"_s);
    EXPECT_EQ(valueOf(u"ORDER_NUM"_s), 41);
    list->ReturnValue(u"ORDER_NUM"_s, u"ПР40/К"_s);
    EXPECT_EQ(valueOf(u"ORDER_NUM"_s), 41) << "not the last value: nothing changes";
    EXPECT_EQ(list->NextValue(u"order_num"_s), u"ПР42/К"_s);
    EXPECT_THROW(list->NextId(u"ORDER_NUM"_s), EConvertError);
}

// Numbers drawn inside a transaction of the caller's connection. On the file database the draw
// cannot wait for the list's own connection (that would wait for the transaction): it draws
// inside it, a rollback gives the numbers back, and the list's own draws go on from what was
// committed. The server draws on the list's connection: each number is committed at once and
// never handed out again.
TEST_P(Counters, NumbersDrawnInsideTheCallersTransaction)
{
    putCounter({u"ORDER_NUM"_s, 41, {2024, 4, 15}, u"0"_s, u"ПР"_s, u"/К"_s});
    putCounter({u"OTHER_NUM"_s, 0, {2024, 4, 15}});
    const QDate today(2024, 4, 15);
    const auto list = makeList(&today);
    const bool file = !m_db->isPostgres();
    const auto restore = useTheTestDatabaseOnThisThread();
    // Written first: on the file database the transaction holds the write lock now.
    const auto busy = [] {
        ExecSQL(u"update s_counters set caption = 'busy' where counter_id = 'OTHER_NUM'"_s);
    };
    {
        TTransactionScope transaction;
        busy();
        EXPECT_EQ(list->NextValue(u"ORDER_NUM"_s), u"ПР42/К"_s);
        EXPECT_EQ(list->NextValue(u"order_num"_s), u"ПР43/К"_s);
    }
    EXPECT_EQ(valueOf(u"ORDER_NUM"_s), file ? 41 : 43)
        << "given back by the rollback on the file database only";
    {
        TTransactionScope transaction;
        busy();
        EXPECT_EQ(list->NextValue(u"ORDER_NUM"_s), file ? u"ПР42/К"_s : u"ПР44/К"_s);
        EXPECT_EQ(list->NextValue(u"FRESH_NUM"_s), u"1"_s);
        transaction.Commit();
    }
    FreeThreadDU();
    EXPECT_EQ(list->NextValue(u"ORDER_NUM"_s), file ? u"ПР43/К"_s : u"ПР45/К"_s);
    EXPECT_EQ(list->NextValue(u"FRESH_NUM"_s), u"2"_s);
}

// Ids drawn inside a transaction of the caller's connection, as the loader and the archive
// importer draw keys. The file database draws them there (the list's own connection would wait
// for the transaction's write lock), so a rollback gives them back, the cached counter's too,
// whose block reserved before stays the list's. The server draws on the list's connection:
// each id is committed at once and never handed out again.
TEST_P(Counters, IdsDrawnInsideTheCallersTransaction)
{
    putCounter({u"doc_id"_s, 7, {2024, 4, 15}});
    putCounter({u"phone_id"_s, 100, {2024, 4, 15}});
    putCounter({u"OTHER_NUM"_s, 0, {2024, 4, 15}});
    const QDate today(2024, 4, 15);
    const auto list = makeList(&today);
    ASSERT_EQ(list->NextId(u"phone_id"_s), 101) << "the list's block 101..150";
    const bool file = !m_db->isPostgres();
    const auto restore = useTheTestDatabaseOnThisThread();
    const auto drawInside = [&](bool commit) {
        TTransactionScope transaction;
        // Written first: on the file database the transaction holds the write lock now.
        ExecSQL(u"update s_counters set caption = 'busy' where counter_id = 'OTHER_NUM'"_s);
        const QList<qint32> ids{list->NextId(u"doc_id"_s), list->NextId(u"PHONE_ID"_s)};
        if (commit)
            transaction.Commit();
        return ids;
    };
    EXPECT_EQ(drawInside(false), (QList<qint32>{8, file ? 151 : 102}));
    EXPECT_EQ(valueOf(u"doc_id"_s), file ? 7 : 8);
    EXPECT_EQ(valueOf(u"phone_id"_s), 150);
    const QList<qint32> again = file ? QList<qint32>{8, 151} : QList<qint32>{9, 103};
    EXPECT_EQ(drawInside(true), again) << "given back by the rollback on the file database only";
    FreeThreadDU();
    EXPECT_EQ(list->NextId(u"doc_id"_s), file ? 9 : 10);
    EXPECT_EQ(list->NextId(u"phone_id"_s), file ? 102 : 104);
    EXPECT_EQ(valueOf(u"doc_id"_s), file ? 9 : 10);
    EXPECT_EQ(valueOf(u"phone_id"_s), file ? 151 : 150);
    EXPECT_EQ(dateOf(u"doc_id"_s), QDate(2024, 4, 15)) << "an id never moves the date";
}

// The rows besides the one the schema seeds itself (the transforms' ids).
const QString kCountersBesidesTheSchemas =
    u"select count(*) from s_counters where counter_id <> 'transform_id'"_s;

TEST_P(Counters, AnUnknownNameMakesItsRowAndStartsAtOne)
{
    const QDate today(2024, 4, 15);
    const auto list = makeList(&today);
    EXPECT_EQ(list->NextValue(u"NEW_NUM"_s), u"1"_s);
    EXPECT_EQ(list->NextValue(u"new_num"_s), u"2"_s) << "names are found without regard to case";
    EXPECT_EQ(test::QueryValue(db(), kCountersBesidesTheSchemas).toInt(), 1);
    EXPECT_EQ(column(u"NEW_NUM"_s, u"system"_s).toString(), u"Y"_s);
    EXPECT_EQ(column(u"NEW_NUM"_s, u"period"_s).toString(), u"0"_s);
    EXPECT_EQ(valueOf(u"NEW_NUM"_s), 2);
    EXPECT_EQ(dateOf(u"NEW_NUM"_s), today);
}

// The server ends the sessions of the workstation (a restart): the draw that meets the ended
// session fails as a lost connection, and the next one connects again and goes on where the
// counter stands, no number given twice.
TEST_P(Counters, ADrawAfterTheServerEndedTheListsSessionConnectsAgain)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const QDate today(2024, 4, 15);
    const auto list = makeList(&today);
    EXPECT_EQ(list->NextValue(u"CUT_NUM"_s), u"1"_s);
    ASSERT_EQ(test::ExecSql(db(), u"select pg_terminate_backend(pid) from pg_stat_activity "
                                  "where datname = current_database() and pid <> "
                                  "pg_backend_pid()"_s),
              QString());
    QThread::msleep(200);
    try {
        list->NextValue(u"CUT_NUM"_s);
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.ConnectionLost()) << e.Message().toStdString();
    }
    const QString next = list->NextValue(u"CUT_NUM"_s);
    EXPECT_TRUE(next == u"2"_s || next == u"3"_s) << next.toStdString();
    EXPECT_EQ(valueOf(u"CUT_NUM"_s), next.toInt());
}

TEST_P(Counters, IdsComeFromReservedBlocksOfFifty)
{
    putCounter({u"phone_id"_s, 100, {2024, 4, 15}, u"1"_s});
    const QDate today(2024, 4, 15);
    const auto list = makeList(&today);
    EXPECT_EQ(list->NextId(u"phone_id"_s), 101);
    EXPECT_EQ(valueOf(u"phone_id"_s), 150);
    for (qint32 id = 102; id <= 150; ++id)
        ASSERT_EQ(list->NextId(u"phone_id"_s), id);
    EXPECT_EQ(valueOf(u"phone_id"_s), 150) << "ids of the block cost no draw";
    EXPECT_EQ(list->NextId(u"PHONE_ID"_s), 151);
    EXPECT_EQ(valueOf(u"phone_id"_s), 200);
    EXPECT_EQ(list->NextId(u"phone_id"_s), 152);

    list->ResetCache();
    EXPECT_EQ(list->NextId(u"phone_id"_s), 201) << "a new block although 153..200 were unused";
    EXPECT_EQ(valueOf(u"phone_id"_s), 250);
    EXPECT_EQ(dateOf(u"phone_id"_s), QDate(2024, 4, 15)) << "ids never start a new period";

    EXPECT_EQ(list->NextId(u"doc_id"_s), 1);
    EXPECT_EQ(list->NextId(u"doc_id"_s), 2);
    EXPECT_EQ(valueOf(u"doc_id"_s), 2) << "other counters draw every id";
}

TEST_P(Counters, AnIdBlockScopeDrawsGrowingBlocksThatOthersDrawPast)
{
    shareTheFileDatabase();
    putCounter({u"doc_id"_s, 10, {2024, 4, 15}});
    const QDate today(2024, 4, 15);
    const auto list = makeList(&today);
    const auto otherWorkstation = makeList(&today);
    QList<qint32> drawn;
    {
        TIdBlockScope scope;
        TIdBlockScope inner; // the outer one holds the blocks
        EXPECT_EQ(TIdBlockScope::Current(), &scope);
        for (int i = 0; i < 16; ++i)
            drawn << list->NextId(u"doc_id"_s);
        EXPECT_EQ(valueOf(u"doc_id"_s), 26) << "one draw for the first 16";
        // Another workstation, on a thread without a scope: one id.
        std::thread([&] { EXPECT_EQ(otherWorkstation->NextId(u"doc_id"_s), 27); }).join();
        drawn << list->NextId(u"DOC_ID"_s);
        EXPECT_EQ(valueOf(u"doc_id"_s), 27 + 32) << "the next block twice as large";
    }
    QList<qint32> expected;
    for (qint32 id = 11; id <= 26; ++id)
        expected << id;
    expected << 28;
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(TIdBlockScope::Current(), nullptr);
    EXPECT_EQ(list->NextId(u"doc_id"_s), 60) << "one at a time again, past the block's rest";
    EXPECT_EQ(valueOf(u"doc_id"_s), 60);
}

// Work that said how many rows it makes: a counter's second draw takes the rest at once, a
// counter drawn once keeps the small first block, and past the expected count the blocks
// double again.
TEST_P(Counters, AnIdBlockScopeExpectingIdsDrawsTheRestAtOnce)
{
    putCounter({u"doc_id"_s, 0, {2024, 4, 15}});
    putCounter({u"phone_id"_s, 0, {2024, 4, 15}});
    const QDate today(2024, 4, 15);
    const auto list = makeList(&today);
    TIdBlockScope scope;
    TIdBlockScope inner;
    inner.ExpectIds(1000); // held by the outer scope
    EXPECT_EQ(list->NextId(u"phone_id"_s), 1);
    EXPECT_EQ(valueOf(u"phone_id"_s), 16) << "a counter drawn once wastes little";
    for (qint32 id = 1; id <= 16; ++id)
        ASSERT_EQ(list->NextId(u"doc_id"_s), id);
    EXPECT_EQ(list->NextId(u"doc_id"_s), 17);
    EXPECT_EQ(valueOf(u"doc_id"_s), 1000) << "the rest of the expected ids in one draw";
    for (qint32 id = 18; id <= 1000; ++id)
        ASSERT_EQ(list->NextId(u"doc_id"_s), id);
    EXPECT_EQ(list->NextId(u"doc_id"_s), 1001);
    EXPECT_EQ(valueOf(u"doc_id"_s), 2024) << "then doubling again, up to 1024";
}

// A counter the work names as drawn for every row takes the whole count at its first draw; the
// others still begin with the small block.
TEST_P(Counters, AnIdBlockScopeDrawsAPerRowCounterWholeAtItsFirstDraw)
{
    putCounter({u"doc_id"_s, 0, {2024, 4, 15}});
    putCounter({u"phone_id"_s, 0, {2024, 4, 15}});
    const QDate today(2024, 4, 15);
    const auto list = makeList(&today);
    TIdBlockScope scope;
    scope.ExpectIds(1000, {u"DOC_ID"_s}); // named in any case
    EXPECT_EQ(list->NextId(u"doc_id"_s), 1);
    EXPECT_EQ(valueOf(u"doc_id"_s), 1000) << "the whole count in one draw";
    EXPECT_EQ(list->NextId(u"phone_id"_s), 1);
    EXPECT_EQ(valueOf(u"phone_id"_s), 16) << "a counter not named wastes little";
    for (qint32 id = 2; id <= 1000; ++id)
        ASSERT_EQ(list->NextId(u"doc_id"_s), id);
    EXPECT_EQ(valueOf(u"doc_id"_s), 1000) << "no draw while the block lasts";
    EXPECT_EQ(list->NextId(u"doc_id"_s), 1001);
    EXPECT_EQ(valueOf(u"doc_id"_s), 2024) << "then doubling, up to 1024";
}

// A scope bound to the caller's transaction. The file database draws its blocks in the
// transaction: a rollback gives them back with the rows that used them, and the scope forgets
// them and draws anew; after a commit they are the scope's to finish. The server commits every
// block at once, so the scope goes on with its block whatever the transaction did.
TEST_P(Counters, AnIdBlockScopeBoundToTheCallersTransaction)
{
    putCounter({u"doc_id"_s, 10, {2024, 4, 15}});
    putCounter({u"OTHER_NUM"_s, 0, {2024, 4, 15}});
    const QDate today(2024, 4, 15);
    const auto list = makeList(&today);
    const bool file = !m_db->isPostgres();
    const auto restore = useTheTestDatabaseOnThisThread();
    const auto draw = [&](int count) {
        QList<qint32> ids;
        for (int i = 0; i < count; ++i)
            ids << list->NextId(u"doc_id"_s);
        return ids;
    };
    const auto range = [](qint32 first, qint32 last) {
        QList<qint32> ids;
        for (qint32 id = first; id <= last; ++id)
            ids << id;
        return ids;
    };
    TIdBlockScope scope(TIdBlockScope::TKind::InCallerTransaction);
    {
        TTransactionScope transaction;
        ExecSQL(u"update s_counters set caption = 'busy' where counter_id = 'OTHER_NUM'"_s);
        EXPECT_EQ(draw(20), range(11, 30)) << "a block of 16, then one of 32";
    }
    EXPECT_EQ(valueOf(u"doc_id"_s), file ? 10 : 58);
    EXPECT_EQ(list->NextId(u"doc_id"_s), file ? 11 : 31);
    EXPECT_EQ(valueOf(u"doc_id"_s), file ? 26 : 58) << "outside a transaction: the list's draw";
    {
        TTransactionScope transaction;
        ExecSQL(u"update s_counters set caption = 'busy' where counter_id = 'OTHER_NUM'"_s);
        EXPECT_EQ(draw(16), file ? range(12, 27) : range(32, 47));
        transaction.Commit();
    }
    EXPECT_EQ(valueOf(u"doc_id"_s), 58);
    EXPECT_EQ(list->NextId(u"doc_id"_s), file ? 28 : 48) << "a committed block goes on";
    {
        // A scope of the other kind draws one id inside the transaction, as without a scope.
        TTransactionScope transaction;
        ExecSQL(u"update s_counters set caption = 'busy' where counter_id = 'OTHER_NUM'"_s);
        TIdBlockScope inner;
        EXPECT_EQ(list->NextId(u"doc_id"_s), file ? 29 : 49) << "the bound outer scope decides";
        transaction.Commit();
    }
}

// Two workstations, each in transactions of its own connection, drawing with scopes bound to
// them and storing the ids as keys; every other transaction rolls back. No committed key is
// drawn twice.
TEST_P(Counters, TwoWorkstationsDrawingBlocksInTheirTransactionsNeverShareAnId)
{
    shareTheFileDatabase();
    putCounter({u"doc_id"_s, 0, {2024, 4, 15}});
    createScratchTable(u"drawn_ids"_s, u"id integer primary key, workstation integer"_s);
    const QDate today(2024, 4, 15);
    const auto restore = useTheTestDatabaseOnThisThread();
    FreeThreadDU();
    constexpr int kRounds = 6;
    constexpr int kIdsPerRound = 40;
    const std::unique_ptr<TCounterList> lists[2] = {makeList(&today), makeList(&today)};
    QString errors[2];
    {
        const auto work = [&](int workstation) {
            try {
                TCounterList *list = lists[workstation].get();
                TWorkerDataModule module(m_db->connectionName());
                for (int round = 0; round < kRounds; ++round) {
                    TTransactionScope transaction;
                    // Written first: the file database's transaction takes the write lock (or
                    // waits for the other's to end) before anything is read. Not the counter's
                    // row: on the server the list's connection would wait for that.
                    ExecSQL(u"delete from drawn_ids where id < 0"_s);
                    TIdBlockScope scope(TIdBlockScope::TKind::InCallerTransaction);
                    for (int i = 0; i < kIdsPerRound; ++i)
                        ExecSQLFmt(u"insert into drawn_ids (id, workstation) values (:id, :w)"_s,
                                   {{u"id"_s, list->NextId(u"doc_id"_s)}, {u"w"_s, workstation}});
                    if (round % 2 == 0)
                        transaction.Commit();
                }
            } catch (const std::exception &e) {
                errors[workstation] = QString::fromUtf8(e.what());
            }
        };
        std::jthread a(work, 0);
        std::jthread b(work, 1);
    }
    EXPECT_EQ(errors[0], QString());
    EXPECT_EQ(errors[1], QString());
    for (int workstation : {0, 1})
        EXPECT_EQ(value(u"select count(*) from drawn_ids where workstation = :w"_s,
                        {{u"w"_s, workstation}})
                      .toInt(),
                  kRounds / 2 * kIdsPerRound);
}

TEST_P(Counters, KeyCountersThatLagBehindTheirTablesAreRaisedAtCreation)
{
    const test::TempProgramDir programDir;
    FreeTarnLogFile();
    GetTarnLogFile().SetFileName(GetLogFileName());
    // The owner lists' tables of the schema.
    exec(u"insert into phones (phone_id) values (5), (25), (7)"_s);
    exec(u"insert into ol_sec_balances (ol_sec_balance_id) values (3)"_s);
    exec(u"insert into ol_register_list (ol_register_id) values (90)"_s);
    // The owner directory's tables; its requisites share the lists' counter.
    exec(u"insert into rd_owner_list (owner_list_id) values (30)"_s);
    exec(u"insert into bank_props (bank_prop_id) values (4)"_s);
    exec(u"insert into rd_bank_prop (bank_prop_id) values (60)"_s);
    putCounter({u"owner_list_id"_s, 2, {2024, 4, 15}});
    putCounter({u"bank_prop_id"_s, 10, {2024, 4, 15}});
    putCounter({u"phone_id"_s, 10, {2024, 4, 15}});
    putCounter({u"ol_sec_balance_id"_s, 40, {2024, 4, 15}});
    putCounter({u"ol_shareholder_id"_s, 5, {2024, 4, 15}});
    putCounter({u"person_reg_doc_id"_s, 7, {2024, 4, 15}});

    const QDate today(2024, 4, 15);
    makeList(&today).reset();
    FreeTarnLogFile();

    EXPECT_EQ(valueOf(u"phone_id"_s), 26);
    EXPECT_EQ(valueOf(u"owner_list_id"_s), 31);
    EXPECT_EQ(valueOf(u"bank_prop_id"_s), 61) << "past the directory's requisites too";
    EXPECT_EQ(valueOf(u"ol_sec_balance_id"_s), 40) << "ahead of its table";
    EXPECT_EQ(valueOf(u"ol_shareholder_id"_s), 5) << "its table is empty";
    EXPECT_EQ(valueOf(u"person_reg_doc_id"_s), 7) << "its table does not exist";
    EXPECT_EQ(test::QueryValue(db(), kCountersBesidesTheSchemas).toInt(), 6)
        << "a counter without a row is not made by the repair";
    const QString log = FromWin1251(programDir.readFile(QFileInfo(GetLogFileName()).fileName()));
    EXPECT_TRUE(log.contains(u"Были поправлен счетчик :phone_id 10 -> 26 "_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u":ol_sec_balance_id"_s)) << log.toStdString();
}

// On the file database every attempt's update is refused as if another workstation had always
// just changed the row; afterwards nothing of the failed draws may be written by a later one.
// On the server the same refusal (a trigger's) is no contention, and the draw says so at once.
TEST_P(Counters, ARowThatStaysContendedFailsAfterSixAttemptsAndLeavesNothingPending)
{
    putCounter({u"BUSY_NUM"_s, 5, {2024, 4, 15}});
    putCounter({u"ODD_NUM"_s, 5, {2024, 4, 15}, u"x"_s});
    const QDate today(2024, 4, 15);
    const auto list = makeList(&today);
    if (m_db->isPostgres()) {
        exec(u"create function s_counters_skip() returns trigger language plpgsql as "
             "$$ begin return null; end $$"_s);
        exec(u"create trigger s_counters_skip before update on s_counters for each row "
             "execute function s_counters_skip()"_s);
    } else {
        exec(u"create trigger s_counters_skip before update on s_counters "
             "begin select raise(ignore); end"_s);
    }
    try {
        list->NextValue(u"BUSY_NUM"_s);
        ADD_FAILURE() << "no error after refused updates";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(m_db->isPostgres()) << e.Message().toStdString();
        EXPECT_EQ(e.Message(), u"Счетчик BUSY_NUM не изменен"_s);
    } catch (const Exception &e) {
        EXPECT_FALSE(m_db->isPostgres()) << e.Message().toStdString();
        EXPECT_EQ(e.Message(), u"Заблокирована база данных. Попробуйте еще раз."_s);
    }
    exec(u"drop trigger s_counters_skip"_s +
         (m_db->isPostgres() ? u" on s_counters"_s : QString()));

    EXPECT_EQ(list->NextValue(u"BUSY_NUM"_s), u"6"_s);
    EXPECT_EQ(valueOf(u"BUSY_NUM"_s), 6);

    EXPECT_THROW(list->NextValue(u"ODD_NUM"_s), EConvertError) << "a period that is no number";
    EXPECT_EQ(valueOf(u"ODD_NUM"_s), 5);
    EXPECT_EQ(list->NextValue(u"BUSY_NUM"_s), u"7"_s) << "the list goes on after the error";
}

// The program's one list, drawn from by four threads at once.
TEST_P(Counters, FourThreadsDrawFourThousandDistinctNumbers)
{
    putCounter({u"phone_id"_s, 0, {2024, 4, 15}});
    shareTheFileDatabase();
    TCounterList &list = GetCounterList(m_db->connectionName());
    EXPECT_EQ(&GetCounterList(u"no such connection"_s), &list) << "later calls ignore it";
    list.SetClock([] { return QDate(2024, 4, 15); });

    constexpr int kThreads = 4;
    constexpr int kDraws = 1000;
    std::vector<QStringList> numbers(kThreads);
    std::vector<QList<qint32>> ids(kThreads);
    std::vector<QString> errors(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                try {
                    for (int i = 0; i < kDraws; ++i) {
                        numbers[size_t(t)] << GetCounterList({}).NextValue(u"THREAD_NUM"_s);
                        if (i % 10 == 0)
                            ids[size_t(t)] << GetCounterList({}).NextId(u"phone_id"_s);
                    }
                } catch (const Exception &e) {
                    errors[size_t(t)] = e.Message();
                }
            });
        }
    }
    QSet<QString> distinctNumbers;
    QSet<qint32> distinctIds;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(errors[size_t(t)], QString());
        for (const QString &number : numbers[size_t(t)])
            distinctNumbers.insert(number);
        for (qint32 id : ids[size_t(t)])
            distinctIds.insert(id);
    }
    EXPECT_EQ(distinctNumbers.size(), kThreads * kDraws);
    EXPECT_EQ(valueOf(u"THREAD_NUM"_s), kThreads * kDraws);
    EXPECT_EQ(distinctIds.size(), kThreads * kDraws / 10);
}

// The child's side of the two-workstation test: how many numbers each side draws, and the
// connection settings the parent hands over.
constexpr int kWorkstationDraws = 500;
const char *const kChildConnectionVars[] = {
    "TARN_COUNTERS_CHILD_DRIVER", "TARN_COUNTERS_CHILD_DB",   "TARN_COUNTERS_CHILD_HOST",
    "TARN_COUNTERS_CHILD_PORT",   "TARN_COUNTERS_CHILD_USER", "TARN_COUNTERS_CHILD_PASSWORD",
    "TARN_COUNTERS_CHILD_OPTIONS"};

// Two workstations: the test and a child process, each with a list of its own, draw one counter
// at once, starting together. On the server a draw waits for the other's row lock; on the file
// database a refused draw reloads and tries again. Neither side may fail, and no number may be
// handed out twice.
TEST_P(Counters, TwoWorkstationProcessesDrawingAtOnceAreNeverRefused)
{
    shareTheFileDatabase();
    putCounter({u"SHARED_NUM"_s, 0, {2024, 4, 15}});
    const QSqlDatabase source = db();
    const QStringList settings{source.driverName(), source.databaseName(), source.hostName(),
                               QString::number(source.port()), source.userName(),
                               source.password(), source.connectOptions()};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (size_t i = 0; i < std::size(kChildConnectionVars); ++i)
        environment.insert(QString::fromLatin1(kChildConnectionVars[i]), settings[qsizetype(i)]);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=CountersChild.DrawsBesideTheParent"_s});
    ASSERT_TRUE(child.waitForStarted());
    const QDate today(2024, 4, 15);
    const auto list = makeList(&today);
    list->SetMaxRetryPause(std::chrono::milliseconds(20));

    // The child says "ready" once its list is made; both draw after "go".
    QByteArray childOutput;
    bool ready = false;
    while (!ready && child.waitForReadyRead(60000)) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine();
            childOutput += line;
            ready = ready || line.trimmed() == "ready";
        }
    }
    ASSERT_TRUE(ready) << childOutput.toStdString();
    child.write("go\n");
    QStringList drawn;
    QString error;
    try {
        for (int i = 0; i < kWorkstationDraws; ++i)
            drawn << list->NextValue(u"SHARED_NUM"_s);
    } catch (const Exception &e) {
        error = e.Message();
    }
    ASSERT_TRUE(child.waitForFinished(180000));
    childOutput += child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << childOutput.toStdString();
    EXPECT_EQ(error, QString());
    for (const QByteArray &line : childOutput.split('\n')) {
        if (line.startsWith("drawn "))
            drawn << QString::fromLatin1(line.mid(6).trimmed());
    }
    EXPECT_EQ(QSet<QString>(drawn.begin(), drawn.end()).size(), 2 * kWorkstationDraws);
    EXPECT_EQ(valueOf(u"SHARED_NUM"_s), 2 * kWorkstationDraws);
}

// The child of TwoWorkstationProcessesDrawingAtOnceAreNeverRefused: a second workstation on the
// parent's database, printing each number it draws.
TEST(CountersChild, DrawsBesideTheParent)
{
    if (qEnvironmentVariable(kChildConnectionVars[0]).isEmpty())
        GTEST_SKIP() << "started only by TwoWorkstationProcessesDrawingAtOnceAreNeverRefused";
    QStringList settings;
    for (const char *name : kChildConnectionVars)
        settings << qEnvironmentVariable(name);
    const QString connection = u"counters-child"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(settings[0], connection);
        db.setDatabaseName(settings[1]);
        db.setHostName(settings[2]);
        db.setPort(settings[3].toInt());
        db.setUserName(settings[4]);
        db.setPassword(settings[5]);
        db.setConnectOptions(settings[6]);
    }
    {
        TCounterList list(connection);
        list.SetClock([] { return QDate(2024, 4, 15); });
        list.SetMaxRetryPause(std::chrono::milliseconds(20));
        std::cout << "ready" << std::endl;
        std::string line;
        ASSERT_TRUE(std::getline(std::cin, line));
        ASSERT_EQ(line, "go");
        try {
            for (int i = 0; i < kWorkstationDraws; ++i)
                std::cout << "drawn " << list.NextValue(u"SHARED_NUM"_s).toStdString() << '\n';
        } catch (const Exception &e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
        std::cout << std::flush;
    }
    QSqlDatabase::removeDatabase(connection);
}

INSTANTIATE_TEST_SUITE_P(Databases, Counters,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

TEST(IndexList, KeepsNamedIntegersAsNameValueLines)
{
    TIndexList list;
    list.SetIndex(u"PageIndex"_s, 3);
    list.SetIndex(u"Position"_s, -12);
    list.SetIndex(u"PageIndex"_s, 4);
    EXPECT_EQ(list, (QStringList{u"PageIndex=4"_s, u"Position=-12"_s}));
    EXPECT_EQ(list.GetIndex(u"PAGEINDEX"_s), 4);
    EXPECT_EQ(list.GetIndex(u"Position"_s), -12);

    list << u"Broken=abc"_s;
    for (const QString &name : {u"Missing"_s, u"Broken"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(list.GetIndex(name), EConvertError);
    }
    // A value that is not a number reads as none: setting 0 over it replaces the line.
    list.SetIndex(u"Broken"_s, 0);
    list.SetIndex(u"Position"_s, -12);
    EXPECT_EQ(list, (QStringList{u"PageIndex=4"_s, u"Position=-12"_s, u"Broken=0"_s}));
}

// SetIndex remembers the lines it found and their values; the list edited as a plain string
// list behind its back (a line rewritten, removed, moved, the whole list replaced) must answer
// as a fresh scan does: setting the remembered value again writes it where the line differs.
TEST(IndexList, SetIndexAfterTheListWasEditedAsAStringList)
{
    struct TCase
    {
        const char *name;
        std::function<void(TIndexList &)> edit;
        QStringList expected; // after SetIndex("Row", 5) and SetIndex("Page", 2)
    };
    const TCase cases[] = {
        {"a line rewritten in place", [](TIndexList &l) { l[1] = u"Row=9"_s; },
         {u"Page=2"_s, u"Row=5"_s}},
        {"a line made not a number", [](TIndexList &l) { l[1] = u"Row=5x"_s; },
         {u"Page=2"_s, u"Row=5"_s}},
        {"a line inserted before", [](TIndexList &l) { l.prepend(u"Top=1"_s); },
         {u"Top=1"_s, u"Page=2"_s, u"Row=5"_s}},
        {"a line removed", [](TIndexList &l) { l.removeAt(0); }, {u"Row=5"_s, u"Page=2"_s}},
        {"lines swapped", [](TIndexList &l) { l.swapItemsAt(0, 1); },
         {u"Row=5"_s, u"Page=2"_s}},
        {"the list replaced", [](TIndexList &l) { l = TIndexList(); },
         {u"Row=5"_s, u"Page=2"_s}},
        {"the list copied", [](TIndexList &l) { l = TIndexList(l); },
         {u"Page=2"_s, u"Row=5"_s}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TIndexList list;
        list.SetIndex(u"Page"_s, 1);
        list.SetIndex(u"Row"_s, 5);
        list.SetIndex(u"Row"_s, 5); // found the second time without a scan
        c.edit(list);
        list.SetIndex(u"Row"_s, 5);
        list.SetIndex(u"Page"_s, 2);
        EXPECT_EQ(list, c.expected);
        EXPECT_EQ(list.GetIndex(u"row"_s), 5);
        EXPECT_EQ(list.GetIndex(u"page"_s), 2);
    }
}

} // namespace tarn
