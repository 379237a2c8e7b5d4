#pragma once

#include <ui/ale_query_log.h>

#include <foundation/log/tarn_log.h>
#include <platform/codec/text_codec.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QFile>

#include <gtest/gtest.h>

namespace tarn::test {

// A temporary program folder and database with the GUI thread's query log named as the program
// names it; the log is closed and the switches put back after each test.
class AleLogFixture : public ::testing::Test
{
protected:
    AleLogFixture()
    {
        FreeThreadLog();
        SetAleQueryLogName(QString::fromUtf16(kAleQueryLogFileName));
    }
    void TearDown() override
    {
        FreeThreadLog();
        SetAleQueryLogOn(false);
        SetAleQueryLogName(QString());
    }

    // The query log so far (closed for reading).
    QString queryLog() const
    {
        FreeThreadLog();
        QFile file(m_dir.filePath(QString::fromUtf16(kAleQueryLogFileName)));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return FromWin1251(file.readAll());
    }

    const TempProgramDir m_dir;
    TempSqliteDatabase m_db;
};

} // namespace tarn::test
