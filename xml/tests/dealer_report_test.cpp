// The dealer's report made from a redemption document by the stored transform 100: the report
// equals what xsltproc makes of the same style sheet and document, a second one is asked for,
// a document without payments only gets the warning, and the status moves leave their
// change-log rows.

#include "tranzit_print_fixture.h"

#include <xml/document_loader.h>
#include <xml/templates/doc_to_xml_file.h>

#include <documents/manager/document_manager.h>
#include <documents/store/doc_rows.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/settings/param_store.h>
#include <foundation/zip/zip_archive.h>
#include <tests/support/peer_tools.h>
#include <tests/support/scripted_messages.h>

#include <QDate>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// The report: a payment per transaction of the statement, or none.
const char kDealerXsl[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml" encoding="windows-1251" indent="yes"/>
<xsl:param name="units" select="'300'"/>
<xsl:template match="/">
<report name="Отчет дилера">
<xsl:for-each select="//transaction[quantity/units = $units]">
<payment><amount><xsl:value-of select="settlement_amount/amount"/></amount></payment>
</xsl:for-each>
</report>
</xsl:template>
</xsl:stylesheet>
)";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class DealerReport : public test::TranzitPrintTest
{
protected:
    void SetUp() override
    {
        TranzitPrintTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(bool(m_manager.Parts().Formats.LoadDocumentFromXML));
        // The loader records the report it was given and files it as a received document.
        m_previousLoader = SetDocumentLoader([this](const QString &fileName, bool) {
            m_loaded << readAll(fileName);
            // On the manager's connection, inside its transaction.
            return InsertDocument(TDocType::dtTranzit, u"ОД-%1"_s.arg(m_loaded.size()),
                                  TDocStatus::dsRCVD, QDateTime::currentDateTime());
        });
        Run(u"insert into s_users (user_id, user_code, user_name, user_status) values "
            "(7, 'IVANOV', 'Иванов', 'A')"_s);
        SettingsStore()->SetInt(u"UserID"_s, 7);
    }
    void TearDown() override
    {
        if (!IsSkipped())
            SetDocumentLoader(m_previousLoader);
        TranzitPrintTest::TearDown();
    }

    // Transform 100 stored zipped, its style sheet the first entry, or as the style sheet itself.
    void StoreTransform(const QByteArray &xsl, bool zipped = true)
    {
        const QString sheet = m_dir.filePath(u"redrep.xsl"_s);
        QFile file(sheet);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xsl);
        file.close();
        const QString zip = m_dir.filePath(u"redrep.zip"_s);
        QFile::remove(zip);
        ZipFiles({sheet}, zip);
        Run(u"delete from transforms where transform_id = 100"_s);
        Run(u"insert into transforms (transform_id, description, file_body, dos) values (100, "
            "'Отчет дилера', :body, 'N')"_s,
            {{u"body"_s, zipped ? readAll(zip) : xsl}});
    }
    // A received redemption document whose transit file is the statement.
    int AddRedemption(const QString &number)
    {
        const int descId = m_nextDescId++;
        AddDescriptor(descId, u"5CBROTCH"_s, 0);
        return AddPrintedTranzit(descId, number, test::kTranzitPrintDocument, false);
    }
    QString Status(int docId) const
    {
        return test::QueryValue(m_db->db(), u"select doc_status from documents where doc_id = :d"_s,
                          {{u"d"_s, docId}})
            .toString();
    }
    int StatusRows(int docId) const
    {
        return test::QueryValue(m_db->db(),
                          u"select count(*) from s_change_log where doc_id = :d and event_id = "
                          "'CHANGESTATUS'"_s,
                          {{u"d"_s, docId}})
            .toInt();
    }

    TDocManager m_manager{{.Formats = XmlDocFileFormats()}};
    test::ScopedScriptedMessages m_messages;
    TDocumentLoader m_previousLoader;
    QList<QByteArray> m_loaded;
};

TEST_P(DealerReport, TheReportIsXsltprocsAndASecondOneIsAskedFor)
{
    StoreTransform(kDealerXsl);
    const int docId = AddRedemption(u"Р-1"_s);
    const int documents = test::QueryValue(m_db->db(), u"select count(*) from documents"_s).toInt();

    m_messages->QueueAnswer(IDNO); // not now to the editing
    m_manager.CreateDealerReport(docId);
    ASSERT_EQ(m_loaded.size(), 1);
    // The same style sheet over the document's XML, by xsltproc.
    const QString xml = m_dir.filePath(u"doc.xml"_s);
    DocToXMLFile(docId, xml, false);
    const QString sheet = m_dir.filePath(u"redrep.xsl"_s);
    const QByteArray expected = test::RunPeer(u"/usr/bin/xsltproc"_s, {sheet, xml});
    EXPECT_EQ(m_loaded.constFirst(), expected);
    EXPECT_TRUE(m_loaded.constFirst().contains("<payment>"));
    const int reportId = documents + 1;
    EXPECT_EQ(test::QueryValue(m_db->db(), u"select count(*) from documents"_s).toInt(), reportId);
    const int newDocId =
        test::QueryValue(m_db->db(), u"select max(doc_id) from documents"_s).toInt();
    EXPECT_EQ(Status(newDocId), u"EDIT"_s);
    EXPECT_EQ(test::QueryValue(m_db->db(), u"select doc_date from documents where doc_id = :d"_s,
                         {{u"d"_s, newDocId}})
                  .toDate(),
              QDate::currentDate());
    EXPECT_EQ(StatusRows(newDocId), 1);
    EXPECT_EQ(Status(docId), u"PRCSD"_s);
    EXPECT_EQ(StatusRows(docId), 1);
    EXPECT_EQ(m_messages->Shown(),
              QStringList{u"Отчет дилера о не выплаченных денежных средствах создан,\rперейти к "
                          "его редактированию?"_s});

    // Made before: asked, and "no" makes none.
    m_messages->QueueAnswer(IDNO);
    m_manager.CreateDealerReport(docId);
    EXPECT_EQ(m_loaded.size(), 1);
    EXPECT_EQ(m_messages->Shown().last(),
              u"На основе данного документа ранее уже был создан отчет Дилера.\rХотите создать "
              "еще один?"_s);
    EXPECT_EQ(Status(docId), u"PRCSD"_s);
    // "Yes" makes a second one.
    m_messages->QueueAnswer(IDYES);
    m_messages->QueueAnswer(IDNO);
    m_manager.CreateDealerReport(docId);
    EXPECT_EQ(m_loaded.size(), 2);
    // Nothing of the work stays in the run's temporary folder.
    EXPECT_TRUE(QDir(ProgramTempDir()).entryList({u"redrep-*"_s}, QDir::AllEntries).isEmpty());
}

// The style sheet stored as itself, not zipped, serves as well.
TEST_P(DealerReport, AStyleSheetStoredAsItselfMakesTheSameReport)
{
    StoreTransform(kDealerXsl, false);
    const int docId = AddRedemption(u"Р-3"_s);
    m_messages->QueueAnswer(IDNO);
    m_manager.CreateDealerReport(docId);
    ASSERT_EQ(m_loaded.size(), 1);
    const QString xml = m_dir.filePath(u"doc.xml"_s);
    DocToXMLFile(docId, xml, false);
    EXPECT_EQ(m_loaded.constFirst(),
              test::RunPeer(u"/usr/bin/xsltproc"_s, {m_dir.filePath(u"redrep.xsl"_s), xml}));
    EXPECT_TRUE(m_loaded.constFirst().contains("<payment>"));
    EXPECT_EQ(Status(docId), u"PRCSD"_s);
}

TEST_P(DealerReport, WithoutPaymentsOnlyTheWarningAndTheMark)
{
    QByteArray xsl = kDealerXsl;
    xsl.replace("select=\"'300'\"", "select=\"'999'\"");
    StoreTransform(xsl);
    const int docId = AddRedemption(u"Р-2"_s);
    m_manager.CreateDealerReport(docId);
    EXPECT_TRUE(m_loaded.isEmpty());
    EXPECT_EQ(m_messages->Shown(),
              QStringList{u"В данном отчете Дилеру нет данных о невыплатах"_s});
    EXPECT_EQ(Status(docId), u"PRCSD"_s);
    EXPECT_EQ(StatusRows(docId), 1);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, DealerReport,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
