/*
 * Takes one transit document through its life on a test database: writing the covering letter,
 * collecting and encrypting files, a send run, signing, and the return to editing. The base
 * fixture stores a document with one signed, registered file; the signing fixture adds the
 * two-step signing, and the agreement fixture turns the document into an offer of sale. A new
 * processor is usually built for a step, so state passes between steps through the database rows
 * and stored files. Results are checked by SQL, by extracting stored bodies and signatures, and
 * with xmllint and openssl.
 */
#include "folder_test_sender.h"

#include <exchange/exchange_registration.h>
#include <exchange/outgoing/tranzit_processor.h>

#include <crypto/tests/crypto_workstation_fixture.h>
#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>

#include <documents/services/exchange_services.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <tests/support/peer_tools.h>
#include <tests/support/build_paths.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Holds one document ready to send, with one attached file. Tests change its order type or flags
// by SQL before they build a processor; updates without a where clause are enough because the
// document is the only one in its table.
class TranzitProcessorTest : public CryptoWorkstationTest
{
protected:
    void SetUp() override
    {
        CryptoWorkstationTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is tested here
        // along with a skip before the crypto environment is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        SettingsStore()->SetStr(u"ExportReportDir"_s, File(u"Reports"_s));
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                "values (50, 'QVT0STND', 'Y')"_s);
        // The status dsSend is what lets the send run test get this document from
        // GetDocumentsToSend.
        m_docId = InsertDocument(TDocType::dtTranzit, u"Т-1"_s, TDocStatus::dsSend,
                                 QDateTime::currentDateTime());
        ExecSQLFmt(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, "
                   "originator_code, contragent_code, depositary_code, recipient_code, "
                   "encrypted, store_in_qvt, delivery_timed_out, max_delivery_time, mail_type, "
                   "mail_address, subject, conversation_id) values (:d, 50, 'Y', "
                   "'DEPO00000001', 'DEPO00000002', 'QVT000000000', 'DEPO00000002', 'N', 'Y', "
                   "'Y', '2026-12-31 18:00:00', 'INT', 'depo@example.org', 'Тема письма', "
                   "'C-1')"_s,
                   {{u"d"_s, m_docId}});
        // The insert does not set tranzit_doc_id, so the key is read back for the file's
        // registration below.
        const int tranzitDocId =
            GetSQLValueFmt(u"select tranzit_doc_id from tranzit_docs where doc_id = :d"_s,
                           {{u"d"_s, m_docId}})
                .toInt();
        const QString source = m_env->WriteFile(u"Отчет.pdf"_s, Content());
        // Signed before it is stored, so the stored file starts with a signature. The signing
        // tests measure that signature's growth, and the rollback test sees it cleared.
        m_env->Manager().SignFile(source, false);
        m_fileId = AddToFiles(source, u"FILES"_s, true, true);
        ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
                   "values (:d, :f, 'TRNZT_FILE')"_s,
                   {{u"d"_s, m_docId}, {u"f"_s, m_fileId}});
        // The document is linked to the file in doc_file, while this row gives the name the file
        // travels under: "Отчет.pdf" is sent as W0001.PDF.
        ExecSQLFmt(u"insert into tranzit_files_dtl (file_id, tranzit_doc_id, sendfilename, "
                   "store_in_qvt) values (:f, :t, 'W0001.PDF', 'Y')"_s,
                   {{u"f"_s, m_fileId}, {u"t"_s, tranzitDocId}});
    }

    // Gives the same 522 bytes at each call, so a body that was stored, packed or decrypted can be
    // compared with it in full.
    static QByteArray Content()
    {
        return QByteArray("%PDF-1.4 transit body ") + QByteArray(500, 'x');
    }

    int m_docId = 0;
    qint64 m_fileId = 0;
};

TEST_P(TranzitProcessorTest, CoveringLetterFollowsItsSchemaAndKeepsItsId)
{
    const QString letter = m_env->File(u"WINF.XML"_s);
    // The first argument true gives the letter the processing mode TEST, which is checked below.
    TTranzitProcessor(m_docId).WriteCoveringLetter(true, letter);
    RunPeer(u"xmllint"_s,
            {u"--noout"_s, u"--schema"_s,
             SourcePath(u"exchange/tests/data/covering_letter.xsd"), letter});
    const QByteArray text = TCryptoTestEnv::ReadFile(letter);
    // Encoding names in XML are case-insensitive, so either spelling of the declaration is
    // accepted.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>") ||
                text.startsWith("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"))
        << text.left(60).toStdString();
    EXPECT_TRUE(text.contains("<!DOCTYPE COVERING_LETTER>"));
    EXPECT_TRUE(text.contains("PROCESSING_MODE=\"TEST\""));
    EXPECT_TRUE(text.contains("<MAIL TYPE=\"EMAIL\">depo@example.org</MAIL>"));
    EXPECT_TRUE(text.contains("<FILE_NAME>W0001.PDF</FILE_NAME>"));
    const QString guid = GetSQLValueFmt(u"select letter_guid from tranzit_docs where doc_id = :d"_s,
                                        {{u"d"_s, m_docId}})
                             .toString();
    EXPECT_FALSE(guid.isEmpty());
    // A new processor writes the letter again, in the other mode. The id can stay the same only if
    // it is taken from letter_guid, where the first writing left it.
    TTranzitProcessor(m_docId).WriteCoveringLetter(false, letter);
    EXPECT_EQ(GetSQLValueFmt(u"select letter_guid from tranzit_docs where doc_id = :d"_s,
                             {{u"d"_s, m_docId}})
                  .toString(),
              guid);
}

TEST_P(TranzitProcessorTest, ClosedPackageGoesOnlyToTheRecipientsCertificates)
{
    // A document marked as encrypted needs the certificates of its recipient, DEPO00000002, who
    // has no row in tranzit_contragents yet.
    ExecSQL(u"update tranzit_docs set encrypted = 'Y'"_s);
    const QString folder = m_env->File(u"work"_s);
    // No certificates for the recipient: refused before any file is encrypted.
    EXPECT_THROW(TTranzitProcessor(m_docId).CollectFiles(folder, m_env->Manager()), EInfoException);
    EXPECT_EQ(QDir(folder).entryList({u"*.CRY"_s}, QDir::Files), QStringList());
    // The plain file was already extracted when the refusal came, so the folder is not empty after
    // a failed collection.
    EXPECT_EQ(TCryptoTestEnv::ReadFile(folder + u"/W0001.PDF"_s), Content());

    ExecSQL(u"insert into tranzit_contragents (person_code, tranzit_contragent_id, certificates) "
            "values ('DEPO00000002', 1, '<certs><cert><name>Own Participant</name></cert>"
            "</certs>')"_s);
    // Collects again into the same folder, where W0001.PDF still lies from the refused attempt;
    // leftovers must not get in the way.
    const std::vector<TPackFile> files =
        TTranzitProcessor(m_docId).CollectFiles(folder, m_env->Manager());
    ASSERT_EQ(files.size(), 1u);
    const QString opened = m_env->File(u"opened.bin"_s);
    const QString content = m_env->File(u"content.bin"_s);
    const TestPki &pki = m_env->Pki();
    // The layers come off from the outside in: decryption with the recipient's key yields a signed
    // message, and verifying that against the root certificate yields the original body. Swapping
    // the two calls would fail, as the outer layer is the encryption.
    EXPECT_EQ(pki.Openssl({u"cms"_s, u"-decrypt"_s, u"-binary"_s, u"-inform"_s, u"DER"_s, u"-in"_s,
                           files[0].Path, u"-recip"_s, pki.File(u"own.pem"_s), u"-inkey"_s,
                           pki.File(u"own.key"_s), u"-out"_s, opened}),
              0);
    EXPECT_EQ(pki.Openssl({u"cms"_s, u"-verify"_s, u"-binary"_s, u"-inform"_s, u"DER"_s, u"-in"_s,
                           opened, u"-CAfile"_s, pki.File(u"root.pem"_s), u"-out"_s, content}),
              0);
    EXPECT_EQ(TCryptoTestEnv::ReadFile(content), Content());
}

// A transit document travels with its covering letter and moves to TWCONF; answered after
// receipt (AGREED) it sends its stored letter alone and keeps its status.
TEST_P(TranzitProcessorTest, SendRunCarriesTheCoveringLetter)
{
    TFolderTestSender sender(TTransportType::CommFolders, m_env->File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    // Stops the test here if the run would pick up anything else, as the checks below rely on a
    // single package.
    ASSERT_EQ(docs.Count(), 1);
    SendDocuments(&sender, docs, {}, false);
    ASSERT_EQ(sender.Sent().size(), 1);
    EXPECT_TRUE(sender.Sent().first().startsWith(u'W'));
    const QString contents = m_env->File(u"contents"_s);
    // Sorted because the order of the entries inside the package is not part of what is checked.
    QStringList entries = OpenTestPackage(*m_env, sender.Path(sender.Sent().first()), contents);
    entries.sort();
    EXPECT_EQ(entries, (QStringList{u"W0001.PDF"_s, u"WINF.XML"_s}));
    EXPECT_EQ(TCryptoTestEnv::ReadFile(contents + u"/W0001.PDF"_s), Content());
    RunPeer(u"xmllint"_s,
            {u"--noout"_s, u"--schema"_s,
             SourcePath(u"exchange/tests/data/covering_letter.xsd"),
             contents + u"/WINF.XML"_s});
    EXPECT_EQ(GetDocStatusName(m_docId), u"TWCONF"_s);
    // The run must store the letter it sent and link it to the document; the later answer sends
    // this stored letter.
    EXPECT_EQ(value(u"select count(*) from doc_file where relation_type = 'CVR_LET'"_s).toInt(), 1);
    // The package must also be linked to the attached file, with the file on the file2_id side.
    EXPECT_EQ(value(u"select count(*) from file_file where file2_id = :f"_s, {{u"f"_s, m_fileId}})
                  .toInt(),
              1);
    // The package is linked to the covering letter stored with it, so the letters page names
    // the package by its own name.
    const QString packageLetterLinks =
        u"select count(*) from file_file ff, doc_file df, files p "
        "where ff.file2_id = df.file_id and df.relation_type = 'CVR_LET' "
        "and ff.file1_id = p.file_id and p.file_name = :package "
        "and ff.file_file_rel_type = 'PED'"_s;
    EXPECT_EQ(value(packageLetterLinks, {{u"package"_s, sender.Sent().first()}}).toInt(), 1);
    EXPECT_FALSE(value(u"select letter_guid from tranzit_docs"_s).toString().isEmpty());

    // Sets the status directly, standing in for the receipt and the agreement that would come
    // between the two runs.
    ExecSQLFmt(u"update documents set doc_status = 'AGREED' where doc_id = :d"_s,
               {{u"d"_s, m_docId}});
    // The collection is filled by hand, so the answer does not depend on whether an AGREED
    // document is offered by GetDocumentsToSend.
    TDocumentCollection answer;
    answer.Add(m_docId);
    // Clears the first run's package from the output folder before the second sender writes there.
    QDir(m_env->File(u"out"_s)).removeRecursively();
    TFolderTestSender again(TTransportType::CommFolders, m_env->File(u"out"_s));
    again.SetCryptoManager(&m_env->Manager());
    SendDocuments(&again, answer, {}, false);
    ASSERT_EQ(again.Sent().size(), 1);
    EXPECT_EQ(OpenTestPackage(*m_env, again.Path(again.Sent().first()), contents),
              QStringList{u"WINF.XML"_s});
    EXPECT_EQ(GetDocStatusName(m_docId), u"AGREED"_s);
    // The answer's package is linked to the stored letter it carries.
    EXPECT_EQ(value(packageLetterLinks, {{u"package"_s, again.Sent().first()}}).toInt(), 1);
}

// Returned to editing, a "4RESTR08" document loses its registrations and the file its
// preparation generated; the file the user attached stays, its signature cleared.
TEST_P(TranzitProcessorTest, RollbackKeepsTheUsersFiles)
{
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
            "values (51, '4RESTR08', 'Y')"_s);
    ExecSQL(u"update tranzit_docs set order_desc_id = 51"_s);
    // The type TRZT_PRM sets this file apart from the user's, stored as FILES. Both are signed and
    // registered alike, so the type and the link in doc_file are the differences the rollback can
    // go by.
    const QString generated = m_env->WriteFile(u"DOC.XML"_s, "<DOC/>");
    m_env->Manager().SignFile(generated, false);
    const qint64 generatedId = AddToFiles(generated, u"TRZT_PRM"_s, true, true);
    ExecSQLFmt(u"insert into tranzit_files_dtl (file_id, tranzit_doc_id, sendfilename, "
               "store_in_qvt) select :f, tranzit_doc_id, 'W0002.XML', 'Y' from tranzit_docs"_s,
               {{u"f"_s, generatedId}});

    TTranzitProcessor(m_docId).DeletePreparedFiles();
    // Both registrations go, W0001.PDF of the user's file as well as W0002.XML of the generated
    // one.
    EXPECT_EQ(value(u"select count(*) from tranzit_files_dtl"_s).toInt(), 0);
    EXPECT_EQ(
        value(u"select count(*) from files where file_id = :f"_s, {{u"f"_s, generatedId}}).toInt(),
        0);
    // The row has to survive with its signature gone; the extraction below shows that the body was
    // left untouched.
    EXPECT_EQ(value(u"select count(*) from files where file_id = :f and file_sign is null"_s,
                    {{u"f"_s, m_fileId}})
                  .toInt(),
              1);
    const QString body = m_env->File(u"kept.pdf"_s);
    ExtractStoredFile(m_fileId, body, true, false);
    EXPECT_EQ(TCryptoTestEnv::ReadFile(body), Content());
}

// Signing runs as the document manager runs it: preparation first, then the returned step
// inside the signing transaction, which the send names' counters must not wait behind.
class TranzitSigningTest : public TranzitProcessorTest
{
protected:
    void SetUp() override
    {
        TranzitProcessorTest::SetUp();
        RegisterExchangeServices();
    }
    void TearDown() override
    {
        // The services are program-wide state, so they are emptied before the base fixture goes
        // down and do not leak into the next test.
        ExchangeServices() = {};
        TranzitProcessorTest::TearDown();
    }

    // Runs both halves of a signing and checks on the way that the first leaves the database as it
    // was. Tests set m_writeXml beforehand if the document is to be written as XML.
    void Sign(bool keepSignature = false)
    {
        // Two counts show added or removed rows, and the greatest send name shows a registration
        // that was renamed in place.
        static const QStringList kSnapshot = {
            u"select count(*) from files"_s, u"select count(*) from tranzit_files_dtl"_s,
            u"select max(sendfilename) from tranzit_files_dtl"_s};
        QVariantList before;
        for (const QString &sql : kSnapshot)
            before << value(sql);
        // The processor is a temporary destroyed at the end of this statement, so the returned
        // step must carry all it needs and not refer back to it.
        const std::function<void()> registerFiles =
            TTranzitProcessor(m_docId, m_writeXml).PrepareFiles(m_env->Manager(), keepSignature);
        for (int i = 0; i < kSnapshot.size(); ++i)
            EXPECT_EQ(value(kSnapshot[i]), before[i]) << "preparation wrote to the database";
        // Opened only after the preparation, so signing and file work do not hold it. If the
        // registration throws, Commit is not reached.
        TTransactionScope transaction;
        registerFiles();
        transaction.Commit();
    }

    // Lists the working folders of the preparation. Tests expect none once Sign has returned, when
    // the registration step has been destroyed too.
    static QStringList WorkingFolders()
    {
        return QDir(ProgramTempDir()).entryList({u"trzt-*"_s}, QDir::AllEntries);
    }

    // Reads the signature as stored in the database by extracting the file with its signature,
    // which lands beside the body as body.SGN. Comparing sizes before and after a signing shows
    // whether a signature was added.
    QByteArray StoredSign(qint64 fileId) const
    {
        const QString body = m_env->File(u"check/body.bin"_s);
        QDir().mkpath(m_env->File(u"check"_s));
        // The path is shared by all calls, so an old signature left here could be taken for that
        // of a file stored without one.
        QFile::remove(m_env->File(u"check/body.SGN"_s));
        ExtractStoredFile(fileId, body, true, true);
        return TCryptoTestEnv::ReadFile(m_env->File(u"check/body.SGN"_s));
    }

    // The document's XML as the signing writes it; none unless a test gives one.
    TTranzitProcessor::TDocXmlWriter m_writeXml;
};

TEST_P(TranzitSigningTest, AttachedFilesAreSignedAndRegisteredUnderNewNames)
{
    // A second attached file not yet registered: the registration makes its row.
    const QString second = m_env->WriteFile(u"Письмо.txt"_s, "letter");
    // Stored unsigned, unlike the fixture's file, so the signature found later must come from
    // Sign.
    const qint64 secondId = AddToFiles(second, u"FILES"_s, false, false);
    ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
               "values (:d, :f, 'TRNZT_FILE')"_s,
               {{u"d"_s, m_docId}, {u"f"_s, secondId}});
    const QByteArray firstSign = StoredSign(m_fileId);

    Sign();
    const int tranzitDocId =
        value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d"_s, {{u"d"_s, m_docId}})
            .toInt();
    QStringList names;
    // The order matters: names[0] is the fixture's file and names[1] the new one.
    for (const qint64 fileId : {m_fileId, secondId}) {
        EXPECT_EQ(value(u"select tranzit_doc_id from tranzit_files_dtl where file_id = :f"_s,
                        {{u"f"_s, fileId}})
                      .toInt(),
                  tranzitDocId);
        names << value(u"select sendfilename from tranzit_files_dtl where file_id = :f"_s,
                       {{u"f"_s, fileId}})
                     .toString();
        EXPECT_FALSE(StoredSign(fileId).isEmpty());
    }
    EXPECT_NE(names[0], names[1]);
    // A file that was already registered gets a new send name too, so its old W0001.PDF must be
    // gone.
    EXPECT_FALSE(names.contains(u"W0001.PDF"_s));
    EXPECT_TRUE(names[0].startsWith(u'W')) << names[0].toStdString();
    // The existing signature gained one; bodies and their compression are kept.
    EXPECT_GT(StoredSign(m_fileId).size(), firstSign.size());
    // Trimmed because a fixed-width character column may return its value padded with spaces.
    EXPECT_EQ(value(u"select compressed from files where file_id = :f"_s, {{u"f"_s, m_fileId}})
                  .toString()
                  .trimmed(),
              u"Y"_s);
    const QString body = m_env->File(u"again.pdf"_s);
    ExtractStoredFile(m_fileId, body, true, false);
    EXPECT_EQ(TCryptoTestEnv::ReadFile(body), Content());
    EXPECT_EQ(WorkingFolders(), QStringList());
}

TEST_P(TranzitSigningTest, GeneratedDocumentIsStoredAsSignedDocXml)
{
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
            "values (52, '4RESTR01', 'Y')"_s);
    ExecSQL(u"update tranzit_docs set order_desc_id = 52"_s);
    // The assertion returns only from this lambda, not from the test; a file that could not be
    // opened then shows up as a wrong body below.
    m_writeXml = [](int docId, const QString &fileName, bool) {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<DOC ID=\"" + QByteArray::number(docId) + "\"/>");
    };

    Sign();
    const QVariant fileId = value(u"select f.file_id from files f, tranzit_files_dtl tfd "
                                  "where f.file_id = tfd.file_id and f.file_type = 'TRZT_PRM' "
                                  "and f.file_name = 'DOC.XML'"_s);
    // If the query finds no row the value converts to 0, so the test ends here and does not
    // extract a file that is not there.
    ASSERT_GT(fileId.toLongLong(), 0);
    EXPECT_FALSE(StoredSign(fileId.toLongLong()).isEmpty());
    const QString body = m_env->File(u"doc.xml"_s);
    ExtractStoredFile(fileId.toLongLong(), body, true, false);
    EXPECT_EQ(TCryptoTestEnv::ReadFile(body), "<DOC ID=\"" + QByteArray::number(m_docId) + "\"/>");
    EXPECT_EQ(WorkingFolders(), QStringList());

    // A further signature joins the first in the same stored file.
    const QByteArray firstSign = StoredSign(fileId.toLongLong());
    // With keepSignature set, the stored DOC.XML is signed again and not replaced: the count stays
    // at one and its signature grows.
    Sign(true);
    EXPECT_EQ(value(u"select count(*) from files where file_type = 'TRZT_PRM'"_s).toInt(), 1);
    EXPECT_GT(StoredSign(fileId.toLongLong()).size(), firstSign.size());
}

// A registrar's document not written as XML: its first file gains a signature in place.
TEST_P(TranzitSigningTest, RegistrarDocumentSignsItsFirstFile)
{
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
            "values (54, '4CUST01', 'Y')"_s);
    // Places the type in the category RPO. As m_writeXml is left empty, nothing can be written as
    // XML, and signing has to fall back on the attached file.
    ExecSQL(u"insert into doc_type_categories (doc_tc_id, order_type_id) "
            "values ('RPO', '4CUST01')"_s);
    ExecSQL(u"update tranzit_docs set order_desc_id = 54"_s);
    const QByteArray firstSign = StoredSign(m_fileId);

    Sign();
    EXPECT_GT(StoredSign(m_fileId).size(), firstSign.size());
    EXPECT_EQ(value(u"select count(*) from files"_s).toInt(), 1);
    // The send name stays W0001.PDF here, whereas the attached files of the earlier test get new
    // names.
    EXPECT_EQ(value(u"select sendfilename from tranzit_files_dtl"_s).toString(), u"W0001.PDF"_s);
    const QString body = m_env->File(u"first.pdf"_s);
    ExtractStoredFile(m_fileId, body, true, false);
    EXPECT_EQ(TCryptoTestEnv::ReadFile(body), Content());
    EXPECT_EQ(WorkingFolders(), QStringList());
}

// An agreement of sale: the offer travels as "SELL_AGR.XML" beside the agreement's signed text,
// which a rollback keeps; the acceptance adds its signature to the received offer.
class TranzitAgreementTest : public TranzitSigningTest
{
protected:
    // Adds the agreement's row and moves the user's file from the document's attachments to that
    // row, so that the text is reached through tranzit_doc_agr_sell. With agreed at 'N' the
    // document is an offer; the acceptance test switches it to 'Y'.
    void SetUp() override
    {
        TranzitSigningTest::SetUp();
        if (IsSkipped())
            return;
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                "values (53, '2SELL_RU', 'Y')"_s);
        ExecSQL(u"update tranzit_docs set order_desc_id = 53"_s);
        // The user's text of the agreement is the attached file of the fixture.
        ExecSQL(u"delete from tranzit_files_dtl"_s);
        ExecSQL(u"delete from doc_file"_s);
        m_tranzitDocId = value(u"select tranzit_doc_id from tranzit_docs"_s).toInt();
        ExecSQLFmt(u"insert into tranzit_doc_agr_sell (tranzit_doc_id, agrement_code, file_id, "
                   "send_text_with_doc, agreed) values (:t, '1132', :f, 'Y', :a)"_s,
                   {{u"t"_s, m_tranzitDocId}, {u"f"_s, m_fileId}, {u"a"_s, u"N"_s}});
        m_writeXml = [](int docId, const QString &fileName, bool) {
            QFile file(fileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<SELL_AGR DOC=\"" + QByteArray::number(docId) + "\"/>");
        };
    }
    // Finds the offer through its registration, so a stored but unregistered SELL_AGR.XML does not
    // count. Before a signing the value is empty and converts to 0.
    QVariant OfferId() const
    {
        return value(u"select f.file_id from files f, tranzit_files_dtl tfd "
                     "where f.file_id = tfd.file_id and f.file_type = 'TRZT_PRM' "
                     "and f.file_name = 'SELL_AGR.XML'"_s);
    }

    int m_tranzitDocId = 0;
};

TEST_P(TranzitAgreementTest, OfferTravelsWithItsTextAndRollsBackToTheText)
{
    Sign();
    const qint64 offerId = OfferId().toLongLong();
    ASSERT_GT(offerId, 0);
    EXPECT_FALSE(StoredSign(offerId).isEmpty());
    EXPECT_FALSE(StoredSign(m_fileId).isEmpty());
    // SetUp deleted the earlier registration, so both rows, for the offer and for its text, come
    // from Sign.
    EXPECT_EQ(value(u"select count(*) from tranzit_files_dtl where tranzit_doc_id = :t"_s,
                    {{u"t"_s, m_tranzitDocId}})
                  .toInt(),
              2);
    // The agreement's own file is marked by the agreement's code, the offer by the type.
    TTranzitProcessor processor(m_docId);
    // CollectFiles has to run first and on this same object, because the list read from Files
    // below is its result.
    processor.CollectFiles(m_env->File(u"pack"_s), m_env->Manager());
    QMap<qint64, QString> idents;
    for (const TTransFileRec &file : processor.Files())
        idents.insert(file.FileId, file.IdentCode);
    EXPECT_EQ(idents, (QMap<qint64, QString>{{m_fileId, u"1132"_s}, {offerId, u"2SELL_RU"_s}}));
    EXPECT_EQ(WorkingFolders(), QStringList());

    TTranzitProcessor(m_docId).DeletePreparedFiles();
    EXPECT_EQ(value(u"select count(*) from files where file_id = :f"_s, {{u"f"_s, offerId}}).toInt(),
              0);
    // The offer was made by the preparation and is deleted, while the text belongs to the user and
    // loses only its signature.
    EXPECT_EQ(value(u"select count(*) from files where file_id = :f and file_sign is null"_s,
                    {{u"f"_s, m_fileId}})
                  .toInt(),
              1);
    EXPECT_EQ(value(u"select count(*) from tranzit_files_dtl"_s).toInt(), 0);
}

TEST_P(TranzitAgreementTest, AcceptanceSignsTheReceivedOffer)
{
    ExecSQL(u"update tranzit_doc_agr_sell set agreed = 'Y', send_text_with_doc = 'N'"_s);
    try {
        // The error must come from the preparation itself, before there is a registration step to
        // run in a transaction.
        TTranzitProcessor(m_docId, m_writeXml).PrepareFiles(m_env->Manager(), false);
        ADD_FAILURE() << "prepared an acceptance without an offer";
    } catch (const ETranzitProcessorError &e) {
        EXPECT_EQ(e.Message(),
                  u"Не найдена акцептованная оферта\rTranzit_Doc_ID = %1"_s.arg(m_tranzitDocId));
    }
    // Plays the offer received from the other side: stored signed and registered to the document,
    // as the acceptance expects to find it.
    const QString offer = m_env->WriteFile(u"SELL_AGR.XML"_s, "<SELL_AGR/>");
    m_env->Manager().SignFile(offer, false);
    const qint64 offerId = AddToFiles(offer, u"TRZT_PRM"_s, true, true);
    ExecSQLFmt(u"insert into tranzit_files_dtl (file_id, tranzit_doc_id, sendfilename, "
               "store_in_qvt) values (:f, :t, 'W0009.XML', 'Y')"_s,
               {{u"f"_s, offerId}, {u"t"_s, m_tranzitDocId}});
    const QByteArray offerersSign = StoredSign(offerId);

    Sign();
    EXPECT_GT(StoredSign(offerId).size(), offerersSign.size());
    EXPECT_EQ(value(u"select count(*) from files where file_type = 'TRZT_PRM'"_s).toInt(), 1);
    const QString body = m_env->File(u"offer.xml"_s);
    ExtractStoredFile(offerId, body, true, false);
    // The writer from SetUp would have produced a DOC attribute, so the plain element shows that
    // the received body was signed as it stood and not written anew.
    EXPECT_EQ(TCryptoTestEnv::ReadFile(body), "<SELL_AGR/>");
}

// A derived fixture needs an instantiation of its own, and it runs only the tests declared with
// that fixture's name; those of the base fixtures are not repeated.
INSTANTIATE_TEST_SUITE_P(Db, TranzitAgreementTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

INSTANTIATE_TEST_SUITE_P(Db, TranzitSigningTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

INSTANTIATE_TEST_SUITE_P(Db, TranzitProcessorTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
