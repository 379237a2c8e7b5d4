#include <foundation/data/sql_write_scope.h>
#include <foundation/db/db_connection.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A unit's rows on a table whose note may not be null: every row writes a line to the audit
// table first, so a row undone to its savepoint shows as a missing audit line. On SQLite a row
// statement runs through Qt once and straight from its second run, so several rows of each
// kind are written.
class SqlWriteScopeRows : public test::OnBothDatabases
{
protected:
    void SetUp() override
    {
        OnBothDatabases::SetUp();
        if (IsSkipped())
            return;
        createScratchTable(u"ledger"_s,
                           u"id integer primary key autoincrement, note varchar(20) not null"_s);
        createScratchTable(u"audit"_s,
                           u"id integer primary key autoincrement, note varchar(20)"_s);
    }

    // Writes note (null fails) with its audit line, as one row of scope; whether it went in.
    bool writeRow(TSqlWriteScope &scope, const QVariant &note) const
    {
        scope.BeginRow(false);
        const bool written = insert(u"audit"_s, note) && insert(u"ledger"_s, note);
        scope.EndRow(written);
        return written;
    }

    // Not prepared: the server cannot free a prepared statement in a failed transaction.
    bool insert(const QString &table, const QVariant &note) const
    {
        QSqlQuery query(m_db->db());
        const QString value = note.isNull() ? u"null"_s : u"'%1'"_s.arg(note.toString());
        return query.exec(u"insert into %1 (note) values (%2)"_s.arg(table, value));
    }

    QStringList notes(const QString &table) const
    {
        QSqlQuery query(m_db->db());
        QStringList found;
        if (!query.exec(u"select note from %1 order by id"_s.arg(table)))
            ADD_FAILURE() << query.lastError().text().toStdString();
        while (query.next())
            found.append(query.value(0).toString());
        return found;
    }

    // The failure of running write on a new scope; empty when it ran.
    template <typename Write>
    std::optional<EDatabaseError> failureOf(Write write) const
    {
        TSqlWriteScope scope(m_db->db());
        try {
            write(scope);
        } catch (const EDatabaseError &e) {
            return e;
        }
        return std::nullopt;
    }
};

// A failing row is undone to its own savepoint, its audit line with it, while the rows before
// and after it stay: in a unit of its own and inside the caller's transaction.
TEST_P(SqlWriteScopeRows, FailingRowIsUndoneWhileTheOtherRowsStay)
{
    const QVariantList rows = {u"one"_s, u"two"_s, QVariant(), u"four"_s, QVariant(),
                               QVariant(),  u"seven"_s, QVariant()};
    const QStringList kept = {u"one"_s, u"two"_s, u"four"_s, u"seven"_s};
    for (const bool callersTransaction : {false, true}) {
        SCOPED_TRACE(callersTransaction ? "inside the caller's transaction" : "a unit of its own");
        exec(u"delete from ledger"_s);
        exec(u"delete from audit"_s);
        TDbConnection &connection = *TDbConnection::ForConnection(m_db->connectionName());
        if (callersTransaction)
            connection.BeginTransaction();
        {
            TSqlWriteScope scope(m_db->db());
            for (const QVariant &note : rows)
                EXPECT_EQ(writeRow(scope, note), !note.isNull());
            scope.Commit();
        }
        if (callersTransaction) {
            ASSERT_NO_THROW(connection.CommitTransaction());
        }
        EXPECT_EQ(notes(u"ledger"_s), kept);
        EXPECT_EQ(notes(u"audit"_s), kept);
    }
}

// Rows written by one statement each: a failing one leaves nothing and the others stay (the
// file database takes no savepoint for them). A row said to be one statement that wrote before
// it failed is never half kept: undone alone where rows have savepoints, else the unit refuses
// to go on and is undone whole.
TEST_P(SqlWriteScopeRows, OneStatementRows)
{
    {
        TSqlWriteScope scope(m_db->db());
        for (const QVariant &note : {QVariant(u"one"_s), QVariant(), QVariant(u"three"_s),
                                     QVariant(), QVariant(u"five"_s)}) {
            scope.BeginRow(true);
            const bool written = insert(u"ledger"_s, note);
            EXPECT_EQ(written, !note.isNull());
            scope.EndRow(written);
        }
        scope.Commit();
    }
    EXPECT_EQ(notes(u"ledger"_s), QStringList({u"one"_s, u"three"_s, u"five"_s}));

    exec(u"delete from ledger"_s);
    const std::optional<EDatabaseError> refused = failureOf([this](TSqlWriteScope &scope) {
        scope.BeginRow(true);
        ASSERT_TRUE(insert(u"ledger"_s, u"kept"_s));
        scope.EndRow(true);
        scope.BeginRow(true);
        ASSERT_TRUE(insert(u"audit"_s, u"half"_s));
        ASSERT_FALSE(insert(u"ledger"_s, QVariant()));
        scope.EndRow(false);
        scope.Commit();
    });
    EXPECT_EQ(notes(u"audit"_s), QStringList());
    if (m_db->isPostgres()) {
        EXPECT_FALSE(refused);
        EXPECT_EQ(notes(u"ledger"_s), QStringList({u"kept"_s}));
    } else {
        EXPECT_TRUE(refused);
        EXPECT_EQ(notes(u"ledger"_s), QStringList());
    }
}

// A unit opened inside a row of another lives and dies with that row: committed, it stays while
// the outer row is kept; the outer row undone takes it along; left uncommitted, it is undone
// alone and the outer row keeps its own line.
TEST_P(SqlWriteScopeRows, NestedScopeLivesAndDiesWithTheOuterRow)
{
    TSqlWriteScope outer(m_db->db());
    const auto outerRow = [&](const QString &name, bool commitInner, bool keepOuter) {
        outer.BeginRow(false);
        ASSERT_TRUE(insert(u"audit"_s, name));
        {
            TSqlWriteScope inner(m_db->db());
            for (const QVariant &note : {QVariant(name + u".1"_s), QVariant(),
                                         QVariant(name + u".2"_s), QVariant(),
                                         QVariant(name + u".3"_s)})
                writeRow(inner, note);
            if (commitInner)
                inner.Commit();
        }
        outer.EndRow(keepOuter);
    };
    outerRow(u"a"_s, true, true);
    outerRow(u"b"_s, true, false);
    outerRow(u"c"_s, false, true);
    outerRow(u"d"_s, true, true);
    outer.Commit();

    EXPECT_EQ(notes(u"ledger"_s),
              QStringList({u"a.1"_s, u"a.2"_s, u"a.3"_s, u"d.1"_s, u"d.2"_s, u"d.3"_s}));
    EXPECT_EQ(notes(u"audit"_s), QStringList({u"a"_s, u"a.1"_s, u"a.2"_s, u"a.3"_s, u"c"_s,
                                              u"d"_s, u"d.1"_s, u"d.2"_s, u"d.3"_s}));
}

// A row statement that fails (no row savepoint to end) reports what its first run in a unit
// reports, when it has run before in its unit as well.
TEST_P(SqlWriteScopeRows, FailedRowStatementReportsAsOnItsFirstRun)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "release" : "rollback to");
        const std::optional<EDatabaseError> first =
            failureOf([keep](TSqlWriteScope &scope) { scope.EndRow(keep); });
        const std::optional<EDatabaseError> again = failureOf([keep](TSqlWriteScope &scope) {
            for (int row = 0; row < 3; ++row) {
                scope.BeginRow(false);
                scope.EndRow(keep);
            }
            scope.EndRow(keep);
        });
        ASSERT_TRUE(first && again);
        EXPECT_TRUE(first->Message().contains(u"savepoint tarn_apply_row"_s))
            << first->Message().toStdString();
        EXPECT_EQ(again->Message(), first->Message());
        EXPECT_EQ(again->Statement(), first->Statement());
        EXPECT_EQ(again->NativeCode(), first->NativeCode());
        EXPECT_EQ(again->ConnectionLost(), first->ConnectionLost());
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlWriteScopeRows,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
