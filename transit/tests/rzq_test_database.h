#pragma once

#include <foundation/dm/sql_dialect.h>
#include <tests/support/test_databases.h>

namespace tarn::test {

// Both databases with the thread's data module, the SQL dialect following the database, for
// the RZQ bank's routines, frames and pages.
class OnBothDatabasesForRZQ : public OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
        m_ready = true;
    }
    void TearDown() override
    {
        OnBothDatabasesWithDataModule::TearDown();
        if (m_ready)
            SetCurrentDBKind(TDBKind::SQLite);
    }
    int Count(const QString &sql) const { return value(QStringLiteral("select count(*) from ") + sql).toInt(); }

    bool m_ready = false;
};

} // namespace tarn::test
