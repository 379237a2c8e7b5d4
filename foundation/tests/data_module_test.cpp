/*
 * Checks the thread's data module, reached through DU(), and the free SQL functions that work on
 * it. The parameterised tests share a fixture that sets up a two-row person table before each
 * test, then read and change it through numbered query slots, single-value calls, cached values
 * and statements kept prepared in a scope. The scope tests follow the same statements through
 * repeated runs, a failed run, a commit and a lost server session. The last test needs no table
 * and looks at how a module is tied to its thread.
 */
#include <foundation/dm/data_module.h>

#include <foundation/dm/connection_registry.h>
#include <foundation/dm/transaction.h>

#include <tests/support/test_databases.h>

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A thread data module on a fresh database of either kind, freed after the test.
class DataModule : public test::OnBothDatabasesWithDataModule
{
protected:
    // The base set-up goes first because it supplies the database and module that the statements
    // below use. It may also skip the test, and a skip does not stop this method by itself, hence
    // the check and early return.
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        createScratchTable(u"person"_s,
                           u"id integer primary key, name varchar(40), code varchar(10)"_s);
        // The first name holds an apostrophe, a backslash and Cyrillic letters, and goes in as a
        // parameter, so a later comparison shows it came through unchanged.
        ExecSQLFmt(u"insert into person (id, name, code) values (1, :name, 'A'), (2, 'Петров', 'B')"_s,
                   {{u"name"_s, u"O'Neil \\ Ёлкин"_s}});
    }
};

TEST_P(DataModule, SlotsAreHandedOutFromElevenAndReused)
{
    TDU &du = *DU();
    EXPECT_EQ(du.FirstUnusedQuery(), 11);
    EXPECT_EQ(du.FirstUnusedQuery(), 12);
    // With 11 freed and 12 still held, the next request must return 11 and not 13: freed numbers
    // are filled before the range grows.
    du.ReleaseQuery(11);
    EXPECT_EQ(du.FirstUnusedQuery(), 11);

    struct Case
    {
        int slot;
        const char *text;
    };
    // Both numbers are invalid for different reasons: -1 is below the range, while 13 is one past
    // the highest slot handed out so far, which is 12. Each has its own message.
    const Case errors[] = {
        {-1, "Обращение к отрицательной TmpSQLs"},
        {13, "Обращение к SQLs без предварительного FirstUnusedQuery"},
    };
    for (const Case &c : errors) {
        SCOPED_TRACE(c.slot);
        try {
            du.GetSQLs(c.slot);
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.text));
        }
    }
    EXPECT_THROW(du.ReleaseQuery(13), Exception);
    // Slots 0 and 1 lie below the first number handed out, 11. Releasing them raises no error and
    // leaves them usable, unlike 11 and above.
    du.ReleaseQuery(0);
    du.ReleaseQuery(1);
    EXPECT_NO_THROW(du.GetSQLs(0));
    EXPECT_NO_THROW(du.GetSQLs(1));
    // Slot 12 is still held from the start of the test, so creating it a second time must fail.
    EXPECT_THROW(du.CreateQuerySlot(12), Exception);
}

TEST_P(DataModule, SingleValuesPreferIdAndAnswerMinusOneOtherwise)
{
    // The id column wins although name comes first in the select: the row with code B gives 2, not
    // its name.
    EXPECT_EQ(
        GetSQLValueFmt(u"select name, id from person where code = :code"_s, {{u"code"_s, u"B"_s}})
            .toInt(),
        2);
    EXPECT_EQ(
        GetSQLValueFmt(u"select name from person where id = :id"_s, {{u"id"_s, 1}}).toString(),
        u"O'Neil \\ Ёлкин"_s);
    // No row gives -1, and so does the next call, where two rows match and no single value can be
    // chosen.
    EXPECT_EQ(GetSQLValueFmt(u"select name from person where id = 99"_s, {}).toInt(), -1);
    EXPECT_EQ(GetSQLValue(u"select name from person"_s).toInt(), -1);
    try {
        // The same two-row select, called with these arguments, throws instead of answering -1,
        // and the message carries the statement's text.
        GetSQLValueFmtEx(u"select name from person"_s, {}, u"Prior"_s, true, true);
        ADD_FAILURE() << "no error";
    } catch (const EMoreThanOneRecord &e) {
        EXPECT_EQ(e.Message(), u"Более одной записи в запросе select name from person"_s);
    }
}

TEST_P(DataModule, CachedValueRunsTheStatementOnce)
{
    const QString sql = u"select count(*) from person where code <> :code"_s;
    const QString kind = QString::fromStdString(test::TestDbKindName({GetParam(), 0}));
    // The database kind is part of the argument, so the runs on the two databases never ask for
    // the same cached value. No row has this code, so the count covers both rows.
    const QVariantMap args{{u"code"_s, QVariant(u"zz-cache-"_s + kind)}};
    EXPECT_EQ(GetCachedSQLValue(sql, args), u"2"_s);
    // The table is now empty and a fresh run would count 0, so a second answer of 2 can only be
    // the remembered one.
    ExecSQL(u"delete from person"_s);
    EXPECT_EQ(GetCachedSQLValue(sql, args), u"2"_s) << "answered from the cache";
    ConnectionRegistry().Close(DU()->Connection());
    // Passing false keeps Qt from opening the connection during the lookup, so the explicit open()
    // is what gets asserted.
    ASSERT_TRUE(QSqlDatabase::database(DU()->Connection(), false).open());
    EXPECT_EQ(GetCachedSQLValue(sql, args), u"0"_s) << "a closed connection's values are gone";
}

TEST_P(DataModule, StandardLoopVisitsEveryRowAndGivesTheSlotBack)
{
    QStringList names;
    // Declared outside the block so that the number outlives the slot object and can be tried
    // after its destructor has run.
    int slotNumber = 0;
    {
        TQuerySlot slot;
        slotNumber = slot.Number();
        slot.Open(u"select name from person order by id"_s);
        PreScan(&slot.Query());
        while (Scan(slot.Query()))
            names.append(slot->GetStr(u"name"_s));
    }
    EXPECT_EQ(names, (QStringList{u"O'Neil \\ Ёлкин"_s, u"Петров"_s}));
    EXPECT_THROW(DU()->GetSQLs(slotNumber), Exception) << "released";

    TQuerySlot a;
    TQuerySlot b;
    a.Open(u"select id from person"_s);
    b.Open(u"select id from person where 1 = 0"_s);
    PreScan(&a.Query());
    // PreScan named the query of a, so scanning b is refused: a loop must scan the dataset it
    // announced.
    EXPECT_THROW(Scan(b.Query()), Exception);
    // A null PreScan withdraws the announcement of a, after which Scan accepts b.
    PreScan(nullptr);
    EXPECT_FALSE(Scan(b.Query())) << "an empty dataset ends the loop at once";
    EXPECT_TRUE(IsEmptyDS(b.Query()));
}

// A load repeats a few statements inside one transaction: kept prepared, they must still see
// each run's own values, survive a failed run, leave the file database free to commit (an
// "insert ... returning" left unfinished would hold it back) and go with their scope.
TEST_P(DataModule, KeptStatementsRunWithEachRunsValuesAndLetTheTransactionCommit)
{
    const QString insert = u"insert into person (id, name, code) values (:id, :name, 'K') "
                           "returning id"_s;
    {
        TTransactionScope transaction;
        TKeptStatementsScope kept;
        for (int id = 10; id < 13; ++id) {
            EXPECT_EQ(GetSQLValueFmt(insert, {{u"id"_s, id}, {u"name"_s, u"n%1"_s.arg(id)}})
                          .toInt(),
                      id);
            EXPECT_EQ(ExecSQLFmt(u"update person set code = :code where id = :id"_s,
                                 {{u"code"_s, u"U%1"_s.arg(id)}, {u"id"_s, id}}),
                      1);
        }
        EXPECT_EQ(GetSQLValueFmt(u"select name from person where code = :code"_s,
                                 {{u"code"_s, u"U12"_s}})
                      .toString(),
                  u"n12"_s);
        // The commit comes while the kept scope is still alive, so the statements are still
        // prepared at that moment.
        EXPECT_NO_THROW(transaction.Commit());
    }
    EXPECT_EQ(TKeptStatementsScope::Current(), nullptr);
    // The three rows went in with code K and were updated to U10, U11 and U12, so the count also
    // proves that the commit held.
    EXPECT_EQ(GetSQLValue(u"select count(*) from person where code like 'U%'"_s).toInt(), 3);

    TKeptStatementsScope kept;
    // Id 10 was committed above, so the primary key rejects it. No transaction is open here; in
    // PostgreSQL an error inside one would block the statements after it.
    EXPECT_THROW(GetSQLValueFmt(insert, {{u"id"_s, 10}, {u"name"_s, u"again"_s}}),
                 EDatabaseError);
    EXPECT_EQ(GetSQLValueFmt(insert, {{u"id"_s, 13}, {u"name"_s, u"after"_s}}).toInt(), 13)
        << "the statement runs again after a failed run";
}

// The scope's plain statements: each run's own values (a repeated date-time's text reused only
// while it repeats), the key an insert returns, a failed run and a commit after them.
TEST_P(DataModule, PlainKeptStatementsRunWithEachRunsValues)
{
    const QString insert = u"insert into person (id, name, code) values (:id, :name, 'P') "
                           "returning id"_s;
    const QDateTime first(QDate(2024, 3, 1), QTime(10, 0));
    const QDateTime second(QDate(2024, 3, 2), QTime(10, 0));
    // The order covers a repeat, a change, a return to an earlier value and a difference of one
    // second, so text reused wrongly would show up in the stored names.
    const QList<QDateTime> dates{first, first, second, first, QDateTime(QDate(2024, 3, 1),
                                                                         QTime(10, 0, 1))};
    {
        TTransactionScope transaction;
        TKeptStatementsScope kept;
        for (int i = 0; i < dates.size(); ++i) {
            QSqlQuery &query = kept.Run(insert, {{u"id"_s, 20 + i}, {u"name"_s, dates.at(i)}});
            ASSERT_TRUE(query.next());
            EXPECT_EQ(query.value(0).toInt(), 20 + i);
            // The caller reads the returned key from the query itself and so also finishes it,
            // before the next run and the commit.
            query.finish();
        }
        // Only id is supplied, and :code is left out on purpose. Row 21 is the second one
        // inserted, and its code is checked at the end.
        kept.Run(u"update person set code = :code where id = :id"_s, {{u"id"_s, 21}});
        EXPECT_NO_THROW(transaction.Commit());
    }
    {
        TKeptStatementsScope kept;
        EXPECT_THROW(kept.Run(insert, {{u"id"_s, 20}, {u"name"_s, first}}), EDatabaseError);
        QSqlQuery &query = kept.Run(insert, {{u"id"_s, 30}, {u"name"_s, second}});
        EXPECT_TRUE(query.next()) << "the statement runs again after a failed run";
        query.finish();
    }
    QStringList names;
    for (int i = 0; i < dates.size(); ++i) {
        names << GetSQLValueFmt(u"select name from person where id = :id"_s, {{u"id"_s, 20 + i}})
                     .toString();
    }
    // The name column is text, so both databases must store a date-time in this same form, down to
    // the seconds.
    EXPECT_EQ(names, QStringList({u"2024-03-01 10:00:00"_s, u"2024-03-01 10:00:00"_s,
                                  u"2024-03-02 10:00:00"_s, u"2024-03-01 10:00:00"_s,
                                  u"2024-03-01 10:00:01"_s}));
    EXPECT_TRUE(GetSQLValueFmt(u"select code from person where id = 21"_s, {}).isNull() ||
                GetSQLValueFmt(u"select code from person where id = 21"_s, {}).toString().isEmpty())
        << "a parameter the values lack is bound as null";
}

// Statements kept prepared belong to the session that prepared them: after the server ended it
// (a restart between two runs of a load), every kind of kept statement runs again on the session
// opened again, with the values of its run.
TEST_P(DataModule, KeptStatementsRunOnTheSessionOpenedAgain)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const QString insert = u"insert into person (id, name, code) values (:id, :name, 'K')"_s;
    const QString byCode = u"select id from person where code = :code order by id"_s;
    TKeptStatementsScope kept;
    // Inserts three rows by three routes: the free function, named values on the scope, and values
    // in order of their placeholders. It then reads back all ids with code K, so a call with 10
    // adds 10, 11 and 12.
    const auto runEveryKind = [&](int id) {
        ExecSQLFmt(insert, {{u"id"_s, id}, {u"name"_s, u"query"_s}});
        kept.Exec(insert, {{u"id"_s, id + 1}, {u"name"_s, u"plain"_s}});
        kept.ExecInOrder(insert, {id + 2, u"in order"_s});
        return kept.Column(byCode, {{u"code"_s, u"K"_s}});
    };
    EXPECT_EQ(runEveryKind(10), (QVariantList{10, 11, 12}));
    ASSERT_EQ(test::EndServerSession(DU()->Connection()), QString());
    // No transaction was open, so the first three rows outlived their session and are listed
    // before the new ones.
    EXPECT_EQ(runEveryKind(20), (QVariantList{10, 11, 12, 20, 21, 22}));
    ASSERT_EQ(test::EndServerSession(DU()->Connection()), QString());
    // This select is the first statement after the second loss, so the single-value call itself
    // has to cope with the ended session. Row 21 is 20 + 1, written by the second route.
    EXPECT_EQ(GetSQLValueFmt(u"select name from person where id = :id"_s, {{u"id"_s, 21}}),
              QVariant(u"plain"_s));
}

INSTANTIATE_TEST_SUITE_P(Databases, DataModule,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

TEST(DataModuleThreads, EveryThreadHasItsOwnModule)
{
    test::TempSqliteDatabase db;
    InitThreadDU(db.connectionName());
    const TDU *mine = DU();
    const TDU *theirs = nullptr;
    // The join makes the other thread's write to the local variable complete before it is read.
    std::thread([&theirs] { theirs = DU(); }).join();
    EXPECT_NE(mine, nullptr);
    EXPECT_EQ(theirs, nullptr);
    // This thread already has a module, and a second one is refused until FreeThreadDU has run.
    EXPECT_THROW(InitThreadDU(db.connectionName()), Exception);
    FreeThreadDU();
    EXPECT_EQ(DU(), nullptr);
}

} // namespace tarn
