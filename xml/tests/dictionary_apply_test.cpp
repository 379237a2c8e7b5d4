/*
 * Applies one update of partad_dicts to a temporary SQLite database by two routes:
 * ApplyDictionaryUpdate, which starts from a row of s_update_log, and the UpdateDictionaries hook,
 * which starts from a file. Both use the same three records, and the order value of the last one
 * decides the outcome: "4" is applied, while text that is no number makes the call throw. The
 * tests then compare rows() with the expected text or with a snapshot taken before the failure.
 */
#include <xml/dictionary/dictionary_apply.h>

#include <documents/filestore/file_store.h>

#include <foundation/connection/schema_version_check.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QDir>

#include <gtest/gtest.h>

namespace tarn {
namespace {

using namespace Qt::Literals::StringLiterals;

// An update of one dictionary of partad_dicts: code 1 renamed, code 2 new, then a record whose
// order breaks.
static QByteArray applyUpdateXml(const QString &thirdOrder)
{
    // Values match the field_defs by position, so the last record reads BASE, 4, три and
    // thirdOrder. Only display_order has a field_type, which is why a bad thirdOrder breaks the
    // third record and not the two before it.
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><UPDATE>"
            u"<release_date>05.03.2024 12:00:00</release_date><data_update><t>"
            u"<table_name comments=\"Справочники\">partad_dicts</table_name><field_defs>"
            u"<field iskey=\"Y\">partad_dict_id</field><field iskey=\"Y\">qvt_code</field>"
            u"<field>display_value</field>"
            u"<field field_type=\"ft_float\">display_order</field></field_defs>"
            u"<table_record><field_value>BASE</field_value><field_value>1</field_value>"
            u"<field_value>один</field_value><field_value>1</field_value></table_record>"
            u"<table_record><field_value>BASE</field_value><field_value>2</field_value>"
            u"<field_value>два</field_value><field_value>2</field_value></table_record>"
            u"<table_record><field_value>BASE</field_value><field_value>4</field_value>"
            u"<field_value>три</field_value><field_value>"_s +
            thirdOrder + u"</field_value></table_record></t></data_update></UPDATE>"_s)
        .toUtf8();
}

class DictionaryApply : public ::testing::Test
{
protected:
    // Code 1 is seeded to be renamed and code 3 to be retired. The data module gets the connection
    // by name, so the tested code works on the database that the assertions read.
    void SetUp() override
    {
        CreateSettingsStore();
        SettingsStore()->SetStr(u"UserID"_s, u"5"_s);
        SettingsStore()->SetStr(u"TempDir"_s, m_home.filePath(u"Tmp"_s));
        SettingsStore()->SetStr(u"DatabaseFile"_s, m_db.fileName());
        ASSERT_EQ(test::ExecSql(m_db.db(), u"insert into partad_dicts (partad_dict_id, "
                                           u"qvt_code, display_value, in_use) values "
                                           u"('BASE', '1', 'old', 'Y'), "
                                           u"('BASE', '3', 'gone', 'Y')"_s),
                  QString());
        InitThreadDU(m_db.connectionName());
    }
    void TearDown() override
    {
        FreeThreadDU();
        FreeSettingsStore();
    }

    // Stores the update as the receivers do and registers it pending.
    void storeUpdate(int updateId, const QByteArray &xml)
    {
        // The update is reached through a chain of ids: the stored file's id goes into imp_files,
        // whose id goes into s_update_log.
        const QString source = m_home.writeFile(u"received/update.xml"_s, xml);
        const qint64 fileId = AddToFiles(source, u"XML"_s, false, true);
        ASSERT_EQ(
            test::ExecSql(
                m_db.db(),
                u"insert into imp_files (imp_file_id, file_id) values (%1, %2)"_s.arg(updateId).arg(
                    fileId)),
            QString());
        // One arg fills both %1 marks, so update_id and imp_file_id are equal here.
        ASSERT_EQ(test::ExecSql(m_db.db(), u"insert into s_update_log (update_id, imp_file_id, "
                                           u"applied) values (%1, %1, 'N')"_s.arg(updateId)),
                  QString());
    }
    QString rows() const
    {
        // The inner select sorts before the rows are joined; the seeded table reads "1:old:Y
        // 3:gone:Y". A null in one of the three columns would drop that row from the text.
        return test::QueryValue(m_db.db(), u"select group_concat(qvt_code || ':' || "
                                           u"display_value || ':' || in_use, ' ') from (select * "
                                           u"from partad_dicts order by qvt_code)"_s)
            .toString();
    }
    QString logRow(int id, const QString &column) const
    {
        return test::QueryValue(
                   m_db.db(), u"select "_s + column + u" from s_update_log where update_id = :id"_s,
                   {{u"id"_s, id}})
            .toString();
    }

    test::TempProgramDir m_home;
    test::TempSqliteDatabase m_db;
    test::ScopedScriptedMessages m_messages;
};

TEST_F(DictionaryApply, AppliesAStoredUpdateAndRecordsIt)
{
    storeUpdate(1, applyUpdateXml(u"4"_s));
    ApplyDictionaryUpdate(1, nullptr);
    // Code 3 is missing from the update, so it keeps its name and only in_use turns to N.
    EXPECT_EQ(rows(), u"1:один:Y 2:два:Y 3:gone:N 4:три:Y"_s);
    EXPECT_EQ(logRow(1, u"applied"_s), u"Y"_s);
    EXPECT_EQ(logRow(1, u"user_id"_s), u"5"_s);
    // Nothing of the extracted file stays behind.
    EXPECT_EQ(QDir(m_home.filePath(u"Tmp"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

TEST_F(DictionaryApply, AFailureInTheMiddleUndoesTheTableAndMarksTheUpdate)
{
    const QString before = rows();
    storeUpdate(2, applyUpdateXml(u"4,5"_s));
    EXPECT_ANY_THROW(ApplyDictionaryUpdate(2, nullptr));
    EXPECT_EQ(rows(), before);
    // The mark and the error text must outlive the rollback that restores the table.
    EXPECT_EQ(logRow(2, u"applied"_s), u"E"_s);
    EXPECT_FALSE(logRow(2, u"error_str"_s).isEmpty());
    // No release is recorded for the failed update, so it cannot count as already applied.
    EXPECT_EQ(test::QueryValue(m_db.db(), u"select count(*) from s_update_dtl"_s).toInt(), 0);
}

TEST_F(DictionaryApply, TheStartUpHookAppliesAFileInOneTransaction)
{
    RegisterSchemaCheckHooks();
    const QString before = rows();
    const QString bad = m_home.writeFile(u"bad.xml"_s, applyUpdateXml(u"x"_s));
    EXPECT_ANY_THROW(SchemaCheckHooks().UpdateDictionaries(bad, u"QVT"_s));
    EXPECT_EQ(rows(), before);
    const QString good = m_home.writeFile(u"good.xml"_s, applyUpdateXml(u"4"_s));
    // Both files carry the same release date, so a date left behind by the failed one would show
    // here as a skipped update.
    SchemaCheckHooks().UpdateDictionaries(good, u"QVT"_s);
    EXPECT_EQ(rows(), u"1:один:Y 2:два:Y 3:gone:N 4:три:Y"_s);
    SetSchemaCheckHooks({});
}

} // namespace
} // namespace tarn
