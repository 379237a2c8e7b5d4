/*
 * Checks what the program reports about its database: kind, name, size limits, verdict and
 * measured size. The parameterised tests run on SQLite and PostgreSQL and pick their expectations
 * by m_db->isPostgres(), while the table and verdict tests need no database. The kind is also the
 * index into DBSizeLimitsMB and DBSizeWarningsMB, where a limit of 0 stands for none.
 */
#include "lookups_database_test.h"

#include <documents/lookups/db_facts.h>
#include <foundation/settings/param_store.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

class LookupsDbFacts : public LookupsTest
{
};

TEST_P(LookupsDbFacts, KindNameAndLimitsFollowTheRealSystem)
{
    const bool pg = m_db->isPostgres();
    const int kind = GetDBServerKind();
    EXPECT_EQ(kind, pg ? kDBKindUnlimited : kDBKindFile);
    EXPECT_EQ(GetDBKindName(), pg ? u"PostgreSQL"_s : u"SQLite"_s);
    EXPECT_EQ(GetDBKindCaption(), u"СУБД - "_s + GetDBKindName());
    // Both bounds are asserted, not just expected, because the kind indexes the arrays below.
    ASSERT_GE(kind, 0);
    ASSERT_LT(size_t(kind), DBSizeLimitsMB.size());
    // The file database keeps the file limit; the server has none, so no size check may
    // ever close the program for it.
    EXPECT_EQ(DBSizeLimitsMB[size_t(kind)], pg ? 0 : 1024);
    EXPECT_EQ(DBSizeWarningsMB[size_t(kind)], pg ? 0 : 724);
}

TEST(LookupsDbSizeTables, WarningsSit300MBBelowEachLimit)
{
    for (size_t kind = 0; kind < DBSizeLimitsMB.size(); ++kind) {
        SCOPED_TRACE(kind);
        // A kind without a limit must have no warning either; subtracting would give -300. For the
        // file kind 1024 - 300 gives 724.
        if (DBSizeLimitsMB[kind] == 0)
            EXPECT_EQ(DBSizeWarningsMB[kind], 0);
        else
            EXPECT_EQ(DBSizeWarningsMB[kind], DBSizeLimitsMB[kind] - 300);
    }
}

TEST(LookupsDbSizeTables, VerdictAtTheEdgesOfEachKind)
{
    struct Case
    {
        int kind;
        qint64 sizeMB;
        TDBSizeVerdict verdict;
    };
    // The warning size itself is still Fine: 724 passes, 800 does not. A kind without a limit is
    // Fine at a million megabytes, and so is the number 7.
    const Case cases[] = {
        {kDBKindFile, 724, TDBSizeVerdict::Fine},
        {kDBKindFile, 800, TDBSizeVerdict::NearLimit},
        {kDBKindFile, 1024, TDBSizeVerdict::NearLimit},
        // Past the old engine's limit only the advice stays: nothing ends for size.
        {kDBKindFile, 1025, TDBSizeVerdict::NearLimit},
        {kDBKindFile, 64 * 1024, TDBSizeVerdict::NearLimit},
        {kDBKindExpress1050, 10000, TDBSizeVerdict::NearLimit},
        {kDBKindExpress1050, 20000, TDBSizeVerdict::NearLimit},
        {kDBKindUnlimited, 1000000, TDBSizeVerdict::Fine},
        {7, 1000000, TDBSizeVerdict::Fine},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.sizeMB);
        EXPECT_EQ(JudgeDatabaseSize(c.kind, c.sizeMB), c.verdict);
    }
}

TEST_P(LookupsDbFacts, DatabaseSizeInRoundedMegabytes)
{
    if (m_db->isPostgres()) {
        // The server is asked for its own figure, and the same rounding to the nearest megabyte is
        // applied to it here.
        const double bytes = Value(u"select pg_database_size(current_database())"_s).toDouble();
        EXPECT_EQ(GetDatabaseSizeMB(m_db->db()), std::llround(bytes / 1048576.0));
        return;
    }
    // The file of setting DatabaseFile, not the connection, is measured.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        qint64 bytes;
        qint64 expected;
    };
    // Halves round up: 524288 bytes are exactly 0.5 MB and give 1, one byte less gives 0; 1572864
    // bytes are 1.5 MB and give 2.
    const Case cases[] = {
        {0, 0}, {524287, 0}, {524288, 1}, {1572863, 1}, {1572864, 2}, {3 * 1048576, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString name = dir.filePath(u"db%1.db"_s.arg(c.bytes));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing sets the length without the test having to write a body.
        ASSERT_TRUE(file.resize(c.bytes));
        file.close();
        SettingsStore()->SetStr(u"DatabaseFile"_s, name);
        EXPECT_EQ(GetDatabaseSizeMB(m_db->db()), c.expected);
    }
    // A missing file, and below it a folder in place of a file, measure 0 and raise no error.
    SettingsStore()->SetStr(u"DatabaseFile"_s, dir.filePath(u"missing.db"_s));
    EXPECT_EQ(GetDatabaseSizeMB(m_db->db()), 0);
    SettingsStore()->SetStr(u"DatabaseFile"_s, dir.path());
    EXPECT_EQ(GetDatabaseSizeMB(m_db->db()), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, LookupsDbFacts,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
