#include <foundation/data/sql_dataset.h>
#include <foundation/data/sql_resolver.h>
#include <foundation/db/db_connection.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>

#include <QSqlError>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Five new rows of which the third breaks a constraint, written back by ApplyUpdates.
class ApplyUpdatesUnit : public test::OnBothDatabases
{
protected:
    void SetUp() override
    {
        OnBothDatabases::SetUp();
        if (IsSkipped())
            return;
        createScratchTable(u"ledger"_s,
                           u"id integer primary key autoincrement, note varchar(20) not null"_s);
        m_set.SetConnectionName(m_db->connectionName());
        m_set.SetSQL(u"select id, note from ledger order by id"_s);
        m_set.SetCachedUpdates(true);
        m_set.Open();
        for (const QVariant &note : {QVariant(u"one"_s), QVariant(u"two"_s), QVariant(),
                                     QVariant(u"four"_s), QVariant(u"five"_s)}) {
            m_set.Append();
            m_set.FieldByName(u"note"_s).SetValue(note);
            m_set.Post();
        }
    }

    int rows() const { return value(u"select count(*) from ledger"_s).toInt(); }

    TSqlDataSet m_set;
};

TEST_P(ApplyUpdatesUnit, FailureWithoutHandlerLeavesTheTableAsItWas)
{
    EXPECT_EQ(m_set.ApplyUpdates(), 1);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(m_set.ChangeCount(), 5) << "every change is still pending";

    m_set.Locate(u"note"_s, QVariant());
    m_set.Edit();
    m_set.FieldByName(u"note"_s).SetValue(u"three"_s);
    m_set.Post();
    EXPECT_EQ(m_set.ApplyUpdates(), 0);
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(m_set.ChangeCount(), 0);
}

TEST_P(ApplyUpdatesUnit, SkippedFailureUndoesOnlyItsRow)
{
    int failures = 0;
    m_set.OnReconcileError = [&failures](TDataSet &, const Exception &, const TRowChange &) {
        ++failures;
        return TReconcileAction::Skip;
    };
    EXPECT_EQ(m_set.ApplyUpdates(), 1);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(rows(), 4) << "the server's transaction survived the failed row";
    EXPECT_EQ(m_set.ChangeCount(), 1);
}

TEST_P(ApplyUpdatesUnit, AbortInsideTheCallersTransactionKeepsTheCallersWork)
{
    TDbConnection &connection = *TDbConnection::ForConnection(m_db->connectionName());
    connection.BeginTransaction();
    exec(u"insert into ledger (note) values ('caller')"_s);
    EXPECT_EQ(m_set.ApplyUpdates(), 1);
    ASSERT_NO_THROW(connection.CommitTransaction()) << "the caller's transaction is still usable";
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(value(u"select note from ledger"_s).toString(), u"caller"_s);
}

// A dataset that keeps its statements prepared writes the same rows the same way: ids come back
// per row, a failed row does not spoil the statement for the next, and inside the caller's
// transaction nothing is left running that would hold the commit back. Its select, reopened
// with new values, answers for those values.
TEST_P(ApplyUpdatesUnit, KeptStatementsWriteAndReadAsPreparedOnes)
{
    m_set.SetKeepStatements(true);
    m_set.OnReconcileError = [](TDataSet &, const Exception &, const TRowChange &) {
        return TReconcileAction::Skip;
    };
    TDbConnection &connection = *TDbConnection::ForConnection(m_db->connectionName());
    connection.BeginTransaction();
    EXPECT_EQ(m_set.ApplyUpdates(), 1);
    m_set.Locate(u"note"_s, QVariant());
    m_set.Edit();
    m_set.FieldByName(u"note"_s).SetValue(u"three"_s);
    m_set.Post();
    m_set.Locate(u"note"_s, u"two"_s);
    m_set.Edit();
    m_set.FieldByName(u"note"_s).SetValue(u"second"_s);
    m_set.Post();
    m_set.Locate(u"note"_s, u"four"_s);
    m_set.Delete();
    EXPECT_EQ(m_set.ApplyUpdates(), 0);
    ASSERT_NO_THROW(connection.CommitTransaction());
    EXPECT_EQ(value(u"select count(*) from ledger"_s).toInt(), 4);
    EXPECT_EQ(value(u"select note from ledger where id = :id"_s,
                    {{u"id"_s, m_set.Locate(u"note"_s, u"second"_s)
                                   ? m_set.FieldByName(u"id"_s).Value()
                                   : QVariant()}})
                  .toString(),
              u"second"_s)
        << "the id read back names the row written";

    TSqlDataSet lookup;
    lookup.SetConnectionName(m_db->connectionName());
    lookup.SetKeepStatements(true);
    lookup.SetSQL(u"select note from ledger where note = :note"_s);
    for (const QString &note : {u"one"_s, u"three"_s, u"four"_s, u"second"_s}) {
        SCOPED_TRACE(note.toStdString());
        lookup.Close();
        lookup.SetParam(u"note"_s, note);
        lookup.Open();
        EXPECT_EQ(lookup.RecordCount(), note == u"four"_s ? 0 : 1);
        if (!lookup.IsEmpty()) {
            EXPECT_EQ(lookup.FieldByName(u"note"_s).AsString(), note);
        }
    }
}

// The server ends the session while the unit writes its second row, where a restart would meet
// it: none of the unit's rows is stored, not even those after the cut, the caller learns of the
// lost connection and every change stays pending; the next ApplyUpdates stores them all. A
// handler that skips failed rows changes nothing: the loss is no row's failure.
TEST_P(ApplyUpdatesUnit, AUnitCutByTheServerStoresNothingAndTheNextOneStoresEveryRow)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    // What was committed, seen from a session the cut does not touch.
    const QString observerName = m_db->connectionName() + u"-observer"_s;
    {
        QSqlDatabase observer = QSqlDatabase::cloneDatabase(m_db->db(), observerName);
        ASSERT_TRUE(observer.open()) << observer.lastError().text().toStdString();
    }
    const auto stored = [&observerName] {
        return test::QueryValue(QSqlDatabase::database(observerName, false),
                                u"select count(*) from ledger"_s)
            .toInt();
    };
    for (const bool skipping : {false, true}) {
        SCOPED_TRACE(skipping ? "a handler that skips" : "no handler");
        TSqlDataSet set;
        set.SetConnectionName(m_db->connectionName());
        set.SetSQL(u"select id, note from ledger order by id"_s);
        set.SetCachedUpdates(true);
        set.Open();
        for (const QString &note : {u"one"_s, u"two"_s, u"three"_s}) {
            set.Append();
            set.FieldByName(u"note"_s).SetValue(note);
            set.Post();
        }
        int handled = 0;
        if (skipping)
            set.OnReconcileError = [&handled](TDataSet &, const Exception &, const TRowChange &) {
                ++handled;
                return TReconcileAction::Skip;
            };
        ASSERT_EQ(test::CutSessionAt(m_db->connectionName(), u"insert on ledger"_s, 2), QString());
        try {
            set.ApplyUpdates();
            ADD_FAILURE() << "the cut unit reported no failure";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.ConnectionLost()) << e.Message().toStdString();
        }
        EXPECT_EQ(stored(), 0);
        EXPECT_EQ(set.ChangeCount(), 3);
        EXPECT_EQ(handled, 0);

        EXPECT_EQ(set.ApplyUpdates(), 0);
        EXPECT_EQ(stored(), 3);
        EXPECT_EQ(set.ChangeCount(), 0);
        exec(u"delete from ledger"_s);
    }
    QSqlDatabase::database(observerName, false).close();
    QSqlDatabase::removeDatabase(observerName);
}

// A text longer than its column is refused in words before the statement on both databases:
// the server would refuse it in its own words with the whole statement, and the file database
// would store all of it. Blanks beyond the size are dropped, as the server drops them; a value
// the row already held is no refusal of a write that leaves it alone.
TEST_P(ApplyUpdatesUnit, ATextLongerThanItsColumnIsRefusedInWordsAndNotStored)
{
    const QString tooLong(25, u'ж');
    const QString refusal = u"Значение поля «Заметка» не помещается в таблицу ledger: в нем 25 "
                            "символов, а поле вмещает не более 20. Сократите значение."_s;
    TSqlDataSet set;
    set.SetConnectionName(m_db->connectionName());
    set.SetSQL(u"select id, note from ledger order by id"_s);
    set.Open();
    set.FieldByName(u"note"_s).DisplayLabel = u"Заметка"_s;
    set.Append();
    set.FieldByName(u"note"_s).SetValue(tooLong);
    try {
        set.Post();
        ADD_FAILURE() << "an insert of a text too long was written";
    } catch (const ETextTooLong &e) {
        EXPECT_EQ(e.Message(), refusal);
        EXPECT_TRUE(e.IsRefusal()) << "the clerk's to mend, said as a warning";
    }
    EXPECT_EQ(rows(), 0);
    set.FieldByName(u"note"_s).SetValue(QString(u"двадцать знаков ровн"_s + u"     "_s));
    set.Post();
    EXPECT_EQ(value(u"select note from ledger"_s).toString(), u"двадцать знаков ровн"_s);

    set.Edit();
    set.FieldByName(u"note"_s).SetValue(tooLong);
    EXPECT_THROW(set.Post(), ETextTooLong);
    set.Cancel();
    EXPECT_EQ(value(u"select note from ledger"_s).toString(), u"двадцать знаков ровн"_s);

    if (GetParam() == test::TestDbKind::SQLite) {
        // Stored too long before this check (the file database takes anything): a write of
        // another column goes on; the value is refused only when it is written.
        createScratchTable(u"wide"_s, u"id integer primary key, note varchar(5), n integer"_s);
        exec(u"insert into wide (id, note, n) values (1, 'seven77', 0)"_s);
        TSqlDataSet wide;
        wide.SetConnectionName(m_db->connectionName());
        wide.SetSQL(u"select id, note, n from wide"_s);
        wide.Open();
        wide.Edit();
        wide.FieldByName(u"n"_s).SetValue(1);
        EXPECT_NO_THROW(wide.Post());
        EXPECT_EQ(value(u"select n from wide"_s).toInt(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, ApplyUpdatesUnit,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
