#pragma once

#include <foundation/dm/sql_dialect.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>

#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

namespace tarn::test {

// A fresh database of either kind with the thread's data module on it, settings naming user 2
// on computer "PC-7" and the program log in a temporary program folder.
class JournalOnBothDatabases : public OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        CreateSettingsStore();
        SettingsStore()->SetInt(QStringLiteral("UserID"), 2);
        SettingsStore()->SetStr(QStringLiteral("ComputerName"), QStringLiteral("PC-7"));
        SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
        GetTarnLogFile().SetFileName(m_home.filePath(QStringLiteral("journal.log")));
        exec(QStringLiteral("insert into s_users (user_id, user_code, user_name) "
                            "values (2, 'petrov', 'Петров')"));
    }
    void TearDown() override
    {
        OnBothDatabasesWithDataModule::TearDown();
        FreeTarnLogFile();
        FreeSettingsStore();
        SetCurrentDBKind(TDBKind::SQLite);
    }

    QString logText() const { return FromWin1251(m_home.readFile(QStringLiteral("journal.log"))); }

    TempProgramDir m_home;
};

} // namespace tarn::test
