#include "importer_test_env.h"

#include <exchange/importers/archive_doc_importer.h>
#include <exchange/importers/update_importer.h>

#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <xml/dictionary/dictionary_apply.h>
#include <xml/document_loader.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

class UpdateArchiveImporterTest : public ImporterTest
{
protected:
    void SetUp() override
    {
        ImporterTest::SetUp();
        if (IsSkipped())
            return;
        SettingsStore()->SetStr(u"TempDir"_s, m_home.filePath(u"Tmp"_s));
        QDir().mkpath(m_home.filePath(u"Tmp"_s));
    }

    ScopedScriptedMessages m_messages;
    TReceiveContext m_context;
};

// A received update is logged pending with its release date and then applied by the directory
// update step from its stored file.
TEST_P(UpdateArchiveImporterTest, ReceivedDirectoryUpdateIsLoggedAndThenApplied)
{
    const QString path = receivedFile(
        u"update.xml"_s,
        Win1251(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><update>"
                u"<header><release_date>14.05.08</release_date></header>"
                u"<release_date>14.05.08</release_date><data_update><t>"
                u"<table_name>partad_dicts</table_name><field_defs>"
                u"<field iskey=\"Y\">partad_dict_id</field><field iskey=\"Y\">qvt_code</field>"
                u"<field>display_value</field></field_defs><table_record>"
                u"<field_value>BASE</field_value><field_value>7</field_value>"
                u"<field_value>семь</field_value></table_record></t></data_update></update>"_s));
    const qint64 fileId = AddToFiles(path, u"XML"_s, false, true);
    ExecSQLFmt(u"insert into imp_files (imp_file_id, file_id) values (2001, :f)"_s,
               {{u"f"_s, fileId}});
    TFileList files = package({path}, fileId);
    TUpdateImporter importer;
    ASSERT_TRUE(importer.CanImport(files));
    importer.Context = &m_context;
    importer.Import(files);

    EXPECT_EQ(value(u"select update_number || '|' || user_id || '|' || imp_file_id || '|' || "
                    u"applied from s_update_log"_s)
                  .toString(),
              u"1|1|2001|N"_s);
    EXPECT_EQ(value(u"select release_date from s_update_log"_s).toDateTime(),
              QDateTime(QDate(2008, 5, 14), QTime(0, 0)));
    EXPECT_FALSE(value(u"select create_date from s_update_log"_s).isNull());
    EXPECT_TRUE(SettingsStore()->GetBool(u"RECEIVE_DICT_UPDATER"_s));
    EXPECT_FALSE(SettingsStore()->IsSaved(u"RECEIVE_DICT_UPDATER"_s));

    ApplyDictionaryUpdate(count(u"select update_id from s_update_log"_s), nullptr);
    EXPECT_EQ(value(u"select applied from s_update_log"_s).toString(), u"Y"_s);
    EXPECT_EQ(value(u"select display_value from partad_dicts where qvt_code = '7'"_s).toString(),
              u"семь"_s);
}

TEST_P(UpdateArchiveImporterTest, UpdateWithoutReleaseDateRaises)
{
    TUpdateImporter importer;
    EXPECT_THROW(importer.CanImport(package({receivedFile(u"u.xml"_s, "<UPDATE/>")})),
                 EXMLMustGetValue);
    EXPECT_FALSE(importer.CanImport(package({receivedFile(u"v.xml"_s, "<updates/>")})));
}

// An archive delivery: every described file saved into one dated folder, the parameter file
// loaded as a document through the template loader.
TEST_P(UpdateArchiveImporterTest, ArchiveDeliveryLandsInOneDatedFolder)
{
    ExecSQL(u"insert into xml_templates (xml_template_id, xml_template_name) values (5, "
            u"'TRZT_PARAMS')"_s);
    ExecSQL(u"insert into order_codes (order_type_id, order_name) values ('77', "
            u"'Параметры сделки')"_s);
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, xml_template_id) "
            u"values (9, '77', 5)"_s);
    QStringList loaded;
    const TDocumentLoader previous =
        SetDocumentLoader([&loaded](const QString &fileName, bool checkDuplicates) {
            loaded << QFileInfo(fileName).fileName() + (checkDuplicates ? u"+"_s : u"-"_s);
            return InsertDocument(TDocType::dtTranzit, u"T-5"_s, TDocStatus::dsReceived,
                                  QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
        });
    const QString letter = receivedFile(
        u"WINF.XML"_s,
        "<?xml version=\"1.0\"?><DOCS_ON_DEMAND>"
        "<DOC><FILE_NAME>agr.doc</FILE_NAME><DOC_TYPE>TRZT_WRD</DOC_TYPE></DOC>"
        "<DOC><FILE_NAME>PRM.xml</FILE_NAME><DOC_TYPE>TRZT_PRM</DOC_TYPE></DOC>"
        "<DOC><FILE_NAME>note.pdf</FILE_NAME><DOC_TYPE>OTHER</DOC_TYPE></DOC>"
        "</DOCS_ON_DEMAND>");
    const QString agreement = receivedFile(u"agr.doc"_s, "{\\rtf1 agreement}");
    receivedFile(u"agr.SGN"_s, "signature");
    const QString parameters = receivedFile(u"prm.xml"_s, "<TRZT_PARAMS/>");
    const QString note = receivedFile(u"note.pdf"_s, "%PDF");
    TFileList files = package({agreement, letter, note, parameters});
    TArchiveDocImporter importer;
    ASSERT_TRUE(importer.CanImport(files));
    importer.Context = &m_context;
    importer.Import(files);
    SetDocumentLoader(previous);

    const QString root = m_home.filePath(u"Import/Архивные документы"_s);
    const QStringList deliveries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}\\.\\d{2}\\.\\d{2}_\\d{2}-\\d{2}-\\d{2}$"_s)
                    .match(deliveries.first())
                    .hasMatch());
    const QString folder = root + u'/' + deliveries.first();
    QStringList saved = QDir(folder).entryList(QDir::Files);
    saved.sort();
    EXPECT_EQ(saved, QStringList({u"agr.RTF"_s, u"agr.SGN"_s, u"note.pdf"_s, u"prm.XML"_s}));
    EXPECT_EQ(loaded, QStringList({u"prm.XML+"_s}));
    EXPECT_TRUE(m_context.LogLines().contains(
        u"- Документ \"Параметры сделки\" сохранен в файл \"%1/prm.XML\" "_s.arg(folder)));
    EXPECT_TRUE(m_context.LogLines().contains(
        u"  и загружен в ПО \"Тивер\" под номером \"T-5\", датой 09.03.2026 "_s));
    EXPECT_TRUE(m_context.LogLines().contains(
        u"- Документ \"OTHER\" сохранен в файл \"%1/note.pdf\" "_s.arg(folder)));
}

// A letter naming a file outside the package (a path included) stops before anything is saved.
TEST_P(UpdateArchiveImporterTest, ArchiveDeliveryNamingAnUnknownFileWritesNothing)
{
    const QString outside = m_home.writeFile(u"secret.xml"_s, "<TRZT_PARAMS/>");
    const QString letter = receivedFile(
        u"winf.xml"_s,
        "<docs_on_demand>"
        "<DOC><FILE_NAME>agr.doc</FILE_NAME><DOC_TYPE>TRZT_WRD</DOC_TYPE></DOC>"
        "<DOC><FILE_NAME>../secret.xml</FILE_NAME><DOC_TYPE>TRZT_PRM</DOC_TYPE></DOC>"
        "</docs_on_demand>");
    const QString agreement = receivedFile(u"agr.doc"_s, "{\\rtf1 agreement}");
    TFileList files = package({letter, agreement});
    TArchiveDocImporter importer;
    ASSERT_TRUE(importer.CanImport(files));
    try {
        importer.Import(files);
        FAIL() << "imported";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(),
                  u"GetFileNameByName: В пакете не найден описанный файл \"../secret.xml\""_s);
    }
    EXPECT_TRUE(QFileInfo::exists(agreement));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(m_home.filePath(u"Import/Архивные документы"_s)));
    EXPECT_EQ(count(u"select count(*) from documents"_s), 0);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, UpdateArchiveImporterTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
