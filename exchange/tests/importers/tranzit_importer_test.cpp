/*
 * Feeds TTranzitImporter packages built in memory and checks the rows, receipts, queue entries and
 * log lines it leaves. TrzLetter holds a covering letter as editable pieces; receive writes it as
 * the first file of a new package folder and stores the files, import runs the importer in one
 * transaction, and refusal turns a refused package into comparable text. Incoming documents are
 * followed into their tables and into the receipt that answers them, while receipts and delivery
 * errors are played against documents seeded by addSent. One context serves all imports of a test,
 * so log lines and queued documents add up, and tests with several imports compare from a
 * remembered position or allow for the total.
 */
#include "importer_test_env.h"

#include <exchange/importers/tranzit_importer.h>

#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <xml/checks/registrar_doc_errors.h>
#include <xml/xml_doc_helper.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// A date-time element in the letters' older form.
QString trzStampXml(const QString &tag, const QString &date = u"05.03.2026"_s,
                    const QString &time = u"10:11:12"_s)
{
    // Dates are written day first, so the defaults mean 5 March 2026, 10:11:12. The test of an
    // incoming document expects exactly that moment in qvt_recept_time.
    return u"<%1><DATETIME><DATE>%2</DATE><TIME>%3</TIME></DATETIME></%1>"_s.arg(tag, date, time);
}

// One DOC of a letter.
QString trzDocXml(const QString &fileName, const QString &docType, const QString &attributes,
                  const QString &extra = {})
{
    // The attributes go in as raw text, so one that the caller leaves out is truly absent from the
    // letter and is stored as "?". CONTR_DOC_ID is fixed at 11; tests that need another id replace
    // that text in the result. The original name carries a folder, which must not reach the stored
    // file name.
    return u"<DOC CONTR_DOC_ID=\"11\" %1><FILE_NAME>%2</FILE_NAME><DOC_TYPE>%3</DOC_TYPE>"
           "<ORIGINAL_FILE_NAME>C:\\docs\\%2</ORIGINAL_FILE_NAME>%4</DOC>"_s.arg(
               attributes, fileName, docType, extra);
}

// A covering letter as the depository hands it on, with the document type line every letter
// carries.
struct TrzLetter
{
    // The state selects what the importer does: QVT_TO_RECIP brings a document, QVT_TO_ORIG and
    // RECIP_TO_QVT are receipts from the depository and from the recipient, and QVT_TO_RECIP_ERR
    // reports a failed delivery.
    QString State = u"QVT_TO_RECIP"_s;
    QString Transit = u"YES"_s;
    // The type must have a row in order_codes and an active descriptor; SetUp seeds QVT0STND and
    // TRX, the latter with a template for its parameters file.
    QString Type = u"QVT0STND"_s;
    // These two codes match the parties that addSent writes, so a letter with the default parties
    // fits a seeded document.
    QString Originator = u"DEPOA0000001"_s;
    QString Recipient = u"DEPOB0000002"_s;
    QString LetterId = u"{11111111-2222-3333-4444-555555555555}"_s;
    // When left empty the element is still written, without a value, and the letter belongs to no
    // conversation.
    QString Conversation;
    // The empty QVT_CHECKING means that the depository found nothing wrong. A test that adds a
    // filled block removes this one first, so that the letter carries a single block.
    QString Marks = trzStampXml(u"QVT_RECEPT_TIME"_s) + u"<QVT_LETTER_ID>Q-77</QVT_LETTER_ID>"_s +
                    u"<QVT_CHECKING/>"_s;
    QString Docs;
    // Written directly under the root after the documents, which is where a delivery error puts
    // its checks and where a MAIL element may stand.
    QString Tail;
    // Written inside RECIPIENT/CONTRAGENT after the code (a MAIL element, say).
    QString RecipientParty;

    QByteArray Xml() const
    {
        // The arg call binds to the literal alone, before the pieces are joined. Percent signs in
        // Marks, Docs or Tail are therefore never taken for markers. The values are not escaped,
        // so they must already be valid XML text.
        return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE COVERING_LETTER>\n"
                "<COVERING_LETTER PROCESSING_MODE=\"LIVE\" STATE=\"%1\" TRANSIT=\"%2\">"
                "<ORIGINATOR><CONTRAGENT><CONTRAGENT_CODE>%3</CONTRAGENT_CODE></CONTRAGENT>"
                "</ORIGINATOR><RECIPIENT><CONTRAGENT><CONTRAGENT_CODE>%4</CONTRAGENT_CODE>%8"
                "</CONTRAGENT></RECIPIENT><DEPOSITARY><CONTRAGENT><CONTRAGENT_CODE>"
                "QVT000MOS000</CONTRAGENT_CODE></CONTRAGENT></DEPOSITARY><SERVICE_MARKS>"
                "<LETTER_ID>%5</LETTER_ID><SUBJECT>Тема</SUBJECT>"
                "<CONTR_LETTER_ID>N-7</CONTR_LETTER_ID><LETTER_TYPE>%6</LETTER_TYPE>"
                "<CONVERSATION_ID>%7</CONVERSATION_ID>"_s.arg(State, Transit, Originator,
                                                              Recipient, LetterId, Type,
                                                              Conversation, RecipientParty) +
                trzStampXml(u"CREATE_TIME"_s, u"04.03.2026"_s, u"09:00:00"_s) + Marks +
                u"</SERVICE_MARKS>"_s + Docs + Tail + u"</COVERING_LETTER>"_s)
            .toUtf8();
    }
};

} // namespace

// Each test gets its own importer, context and package counter. The importer holds the context
// only while import runs.
class TranzitImporterTest : public ImporterTest
{
protected:
    void SetUp() override
    {
        ImporterTest::SetUp();
        // A skip in the base returns from the base method only, so the folders and rows below must
        // not be attempted without a database.
        if (IsSkipped())
            return;
        // The context knows this as the folder for bad packages. The importer itself is expected
        // to put nothing there, which the test of bad letters checks.
        m_bad = m_home.filePath(u"bad/"_s);
        QDir().mkpath(m_bad);
        m_context = std::make_unique<TReceiveContext>(
            TReceiveFolders{m_bad, m_home.filePath(u"unknown/"_s), m_home.filePath(u"tmp/"_s)});
        // A typed kind whose parameters file loads through a template.
        ExecSQL(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) "
                "values ('TRX', 3, 'Y', 'TRANZIT', 'Договор'), "
                "('QVT0STND', 3, 'Y', 'TRANZIT', 'Нетипизированный документ')"_s);
        // Descriptor 85 is the order_desc_id expected for an untyped incoming document, and
        // addSent gives it to the documents it seeds.
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                "values (85, 'QVT0STND', 'Y')"_s);
        // The template's name and XML version match the root and the version attribute of
        // parameters files that open with TRX_DOC version="3".
        ExecSQL(u"insert into xml_templates (xml_template_id, xml_template_name, xml_version, "
                "xml_template_version, xml_template) values (922, 'TRX_DOC', '3', 1, '<R>')"_s);
        // This row ties type TRX to template 922, through which its parameters file is loaded. It
        // has to follow the template it refers to.
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, "
                "xml_template_id) values (962, 'TRX', 'Y', 922)"_s);
    }

    // The package's files in a folder of its own, stored as the receive run stores them.
    TFileList receive(const TrzLetter &letter, const QList<std::pair<QString, QByteArray>> &files)
    {
        // The counter gives every package of a test a folder of its own, in/pkg-1/, in/pkg-2/ and
        // so on, so equal file names never meet. All of them lie one level below in/, a fact that
        // the test of bad letters builds on.
        const QString folder = m_home.filePath(u"in/pkg-%1/"_s.arg(++m_packages));
        QDir().mkpath(folder);
        TFileList list;
        list.PackageId = 500 + m_packages;
        QList<std::pair<QString, QByteArray>> all = files;
        // The letter is always index 0 of the list, so the first file that a caller passes is
        // index 1 and the second is index 2.
        all.prepend({u"WINF.XML"_s, letter.Xml()});
        for (const auto &[name, bytes] : all) {
            QFile file(folder + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            // Closing writes out the buffered bytes, which must be on disk before AddToFiles reads
            // the file by its path.
            file.close();
            const int i = list.Add(folder + name);
            list.SetFileID(i, AddToFiles(folder + name, u"IMP_DOC"_s, false, true));
            // These journal ids start again at 3000 for each package, so they tell files apart
            // within one package and not across a test.
            list.SetImpFileID(i, 3000 + i);
        }
        return list;
    }

    // The import inside one transaction, as the receive run holds one.
    bool import(TFileList &files)
    {
        // The decision is made before the context is attached and before the transaction starts,
        // so CanImport has to manage without either.
        if (!m_importer.CanImport(files))
            return false;
        m_importer.Context = m_context.get();
        // If Import throws, Commit is never reached and the scope ends uncommitted. That is what
        // undoes the rows of a refused package.
        TTransactionScope run;
        m_importer.Import(files);
        run.Commit();
        m_importer.Context = nullptr;
        return true;
    }

    // The import of a package the importer refuses: "action|text" of its refusal, its rows
    // undone; "<taken>" when it took the package.
    QString refusal(TFileList &files)
    {
        try {
            if (!import(files))
                return u"<not its kind>"_s;
        } catch (const EPackageRefused &refused) {
            // The exception left import before it could detach the context, so it is done here.
            m_importer.Context = nullptr;
            // Only EPackageRefused becomes text. Any other exception passes through and fails the
            // test instead of looking like a refusal.
            return refused.Action() + u'|' + refused.Message();
        }
        return u"<taken>"_s;
    }

    // The receipt stored for the document, read back.
    void readReceipt(int docId, TXMLDocHelper &receipt) const
    {
        // CVR_LET marks the receipt made here, while the received letter is stored as CVR_L_IN.
        // The highest file id picks the latest receipt when a document has several.
        const qint64 fileId = value(u"select max(file_id) from doc_file where doc_id = :d "
                                    "and relation_type = 'CVR_LET'"_s,
                                    {{u"d"_s, docId}})
                                  .toLongLong();
        // With no receipt the query gives null, which reads as 0 and fails here. A failed ASSERT
        // ends this method only, so the caller goes on with a receipt that was not loaded.
        ASSERT_GT(fileId, 0);
        const QString path = m_home.filePath(u"receipt-%1.xml"_s.arg(fileId));
        ExtractStoredFile(fileId, path, true, false);
        // The receipt keeps the letter's document type line, as the depository reads it.
        receipt.SetValidateOnParse(false);
        ASSERT_TRUE(receipt.LoadFromFile(path, false));
    }

    // A document sent from here, waiting for its receipts.
    int addSent(const QString &letterId, const QString &conversation = {})
    {
        // The document starts as TWCONF, the status that later checks expect wherever a package
        // was refused or a delivery error changed nothing.
        const int docId = InsertDocument(TDocType::dtTranzit, u"OUT-1"_s, TDocStatus::dsTWCONF,
                                         QDateTime::currentDateTime());
        // The letter id is what a receipt is matched by, and the two party codes are what its
        // letter must repeat. The version is current, so the conversation already has its one
        // current version.
        ExecSQLFmt(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, "
                   "originator_code, contragent_code, recipient_code, letter_guid, "
                   "conversation_id) values (:d, 85, 'Y', 'DEPOA0000001', 'DEPOB0000002', "
                   "'DEPOB0000002', :g, :c)"_s,
                   {{u"d"_s, docId}, {u"g"_s, letterId}, {u"c"_s, conversation}});
        return docId;
    }

    QString m_bad;
    std::unique_ptr<TReceiveContext> m_context;
    TTranzitImporter m_importer;
    int m_packages = 0;
};

// A document from another participant: a new received document with its version, its files
// stored under their original names and registered with their flags (absent ones as "?"), and
// a receipt that answers every file and the recipient's check, queued to go back.
TEST_P(TranzitImporterTest, IncomingDocumentIsStoredAndAnswered)
{
    TrzLetter letter;
    // The first DOC omits DELIVERY_TIMED_OUT and has no storage id. The second sets the flag and
    // adds a storage id and a delivery deadline, so stored and absent values can be compared side
    // by side.
    letter.Docs =
        trzDocXml(u"A0000001.TXT"_s, u"TRZT_ATT"_s, u"STORE_IN_QVT=\"NO\" ENCRYPTED=\"NO\""_s) +
        trzDocXml(u"A0000002.PDF"_s, u"TRZT_ATT"_s,
                  u"STORE_IN_QVT=\"YES\" ENCRYPTED=\"NO\" DELIVERY_TIMED_OUT=\"YES\""_s,
                  u"<QVT_STORAGE_DOC_ID>ST-9</QVT_STORAGE_DOC_ID>"_s +
                      trzStampXml(u"MAX_DELIVERY_TIME"_s, u"10.03.2026"_s, u"18:00:00"_s));
    // The first file arrives as a0000001.txt while the letter writes A0000001.TXT, so files are
    // matched without regard to case.
    TFileList files =
        receive(letter, {{u"a0000001.txt"_s, "first"}, {u"A0000002.PDF"_s, "%PDF second"}});
    ASSERT_TRUE(import(files));

    // The database holds no other document yet, so the query needs no condition. A missing row
    // reads as 0 and stops the test at the next line, with the log as the explanation.
    const int docId = value(u"select doc_id from documents"_s).toInt();
    ASSERT_GT(docId, 0) << m_context->LogLines().join(u'\n').toStdString();
    // N-7 is the letter's CONTR_LETTER_ID: an untyped document takes its number from the letter.
    EXPECT_EQ(value(u"select doc_type || '|' || doc_num || '|' || doc_status || '|' || doc_read "
                    "from documents"_s)
                  .toString(),
              u"TRANZIT|N-7|RECEIVED|N"_s);
    const int tdoc = value(u"select tranzit_doc_id from tranzit_docs"_s).toInt();
    // The counterparty of a received document is its originator. recipient_letter_id equals the
    // version's own tranzit_doc_id, since on this side that id serves as the recipient's letter
    // number.
    EXPECT_EQ(value(u"select is_current || '|' || originator_code || '|' || recipient_code || '|' "
                    "|| contragent_code || '|' || qvt_letter_id || '|' || recipient_letter_id || "
                    "'|' || subject || '|' || letter_guid || '|' || order_desc_id "
                    "from tranzit_docs"_s)
                  .toString(),
              u"Y|DEPOA0000001|DEPOB0000002|DEPOA0000001|Q-77|%1|Тема|%2|85"_s.arg(tdoc).arg(
                  letter.LetterId));
    EXPECT_EQ(value(u"select qvt_recept_time from tranzit_docs"_s).toDateTime(),
              QDateTime(QDate(2026, 3, 5), QTime(10, 11, 12)));
    // The first file's flags become the version's.
    EXPECT_EQ(value(u"select store_in_qvt || encrypted || delivery_timed_out from tranzit_docs"_s)
                  .toString(),
              u"NN?"_s);
    // Index 0 is the letter, so the two files are at 1 and 2.
    const qint64 first = files.GetFileID(1);
    const qint64 second = files.GetFileID(2);
    // The stored name has lost the folder C:\docs\, while sendfilename keeps the spelling found in
    // the package. recipient_doc_id is the file's own id, which the receipt later returns to the
    // sender.
    EXPECT_EQ(value(u"select f.file_name || '|' || f.file_type || '|' || t.sendfilename || '|' || "
                    "t.contr_doc_id || '|' || t.store_in_qvt || t.encrypted || "
                    "t.delivery_timed_out || '|' || t.recipient_doc_id from tranzit_files_dtl t, "
                    "files f where f.file_id = t.file_id and t.file_id = :f"_s,
                    {{u"f"_s, first}})
                  .toString(),
              u"A0000001.TXT|TRZT_ATT|a0000001.txt|11|NN?|%1"_s.arg(first));
    EXPECT_EQ(value(u"select qvt_storage_doc_id || '|' || store_in_qvt || delivery_timed_out "
                    "from tranzit_files_dtl where file_id = :f"_s,
                    {{u"f"_s, second}})
                  .toString(),
              u"ST-9|YY"_s);
    EXPECT_EQ(value(u"select max_delivery_time from tranzit_files_dtl where file_id = :f"_s,
                    {{u"f"_s, second}})
                  .toDateTime(),
              QDateTime(QDate(2026, 3, 10), QTime(18, 0)));
    // The letter itself is attached to the document, exactly once.
    EXPECT_EQ(count(u"select count(*) from doc_file where doc_id = :d and relation_type = "
                    "'CVR_L_IN' and file_id = :f"_s,
                    {{u"d"_s, docId}, {u"f"_s, files.GetFileID(0)}}),
              1);
    EXPECT_EQ(count(u"select count(*) from s_change_log where doc_id = :d and "
                    "event_id = 'CREATEDOC'"_s,
                    {{u"d"_s, docId}}),
              1);

    TXMLDocHelper receipt;
    readReceipt(docId, receipt);
    const TXMLNode root = receipt.GetDocumentElement();
    EXPECT_EQ(TXMLDocHelper::GetAttribute(root, u"STATE"_s), u"RECIP_TO_QVT"_s);
    // The receipt names the version by the id just read, the same value as recipient_letter_id in
    // the table.
    EXPECT_EQ(receipt.GetNodeValue(root, u"SERVICE_MARKS/RECIPIENT_LETTER_ID"_s, false),
              QString::number(tdoc));
    // The delivery time is set during the import, so its exact value cannot be foreseen and only
    // its validity is checked.
    EXPECT_TRUE(receipt.GetStdDateTimeAt(receipt.SelectNode(root, u"SERVICE_MARKS"_s, false, 1),
                                         u"RECIPIENT_DELIV_TIME"_s)
                    .isValid());
    EXPECT_EQ(receipt.GetNodeValue(root, u"SERVICE_MARKS/QVT_LETTER_ID"_s, false), u"Q-77"_s);
    QStringList answered;
    // Walking the siblings keeps the letter's order, so the comparison below also proves that each
    // DOC received the id of its own file.
    for (TXMLNode doc = receipt.SelectNode(root, u"DOC"_s, false, 1); doc;
         doc = doc.NextSiblingElement())
        answered << receipt.GetNodeValue(doc, u"RECIPIENT_DOC_ID"_s, false);
    EXPECT_EQ(answered, (QStringList{QString::number(first), QString::number(second)}));
    // The recipient's block stands right after the depository's.
    const TXMLNode qvt = receipt.SelectNode(root, u"SERVICE_MARKS/QVT_CHECKING"_s, false, 1);
    ASSERT_FALSE(qvt.IsNull());
    const TXMLNode answer = qvt.NextSiblingElement();
    EXPECT_EQ(answer.NodeName(), u"RECIPIENT_CHECKING"_s);
    EXPECT_EQ(TXMLDocHelper::GetAttribute(answer.FirstChildElement(), u"RESULT"_s),
              u"SUCCESS"_s);

    // One import queues one receipt, and it is queued for the document just created.
    ASSERT_EQ(m_context->QueuedDocuments().Count(), 1);
    EXPECT_EQ(m_context->QueuedDocuments().Items(0).DocId(), docId);
    EXPECT_EQ(m_context->ImportedDocIds(), QList<int>{docId});
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(files[0]).absolutePath() + u"/CV_LET_OUT.XML"_s));
}

// With CHECK_REQV a registrar instruction's account holder is compared with the sender's entry
// in the participants directory: a stranger is the receipt's error, the sender itself passes.
// The mail address of the document's sender, where letters put it: under the root as the
// workstations write it, or under the recipient's party.
// The sender numbers its files as it likes: an id past 32 bits, signed or not, is kept whole.
TEST_P(TranzitImporterTest, TheSendersFileIdIsKeptPastThirtyTwoBits)
{
    TrzLetter letter;
    // 5000000011 does not fit 32 bits: cut to its low 32 bits it would come back as 705032715.
    letter.Docs = trzDocXml(u"A0000001.TXT"_s, u"TRZT_ATT"_s, u"STORE_IN_QVT=\"NO\""_s)
                      .replace(u"CONTR_DOC_ID=\"11\""_s, u"CONTR_DOC_ID=\"5000000011\""_s);
    TFileList files = receive(letter, {{u"A0000001.TXT"_s, "first"}});
    ASSERT_TRUE(import(files)) << m_context->LogLines().join(u'\n').toStdString();
    EXPECT_EQ(value(u"select contr_doc_id from tranzit_files_dtl where file_id = :f"_s,
                    {{u"f"_s, files.GetFileID(1)}})
                  .toLongLong(),
              5000000011LL);
}

TEST_P(TranzitImporterTest, TheMailAddressIsReadUnderTheRootOrTheRecipient)
{
    struct Case
    {
        const char *what;
        QString root;
        QString recipient;
        QString expected;
    };
    // The first address carries TYPE="EMAIL" and is expected with type INT; the second carries
    // Mail_type="OPM" and keeps OPM. Without a MAIL element both columns count as empty and the
    // result is a bare separator.
    const Case cases[] = {
        {"under the root", u"<MAIL TYPE=\"EMAIL\">a@depo.ru</MAIL>"_s, {}, u"a@depo.ru|INT"_s},
        {"under the recipient", {}, u"<MAIL Mail_type=\"OPM\">b@depo.ru</MAIL>"_s,
         u"b@depo.ru|OPM"_s},
        {"none", {}, {}, u"|"_s},
    };
    int letter = 0;
    for (const Case &c : cases) {
        TrzLetter trz;
        // The counter fills the last digit of the id, so the cases are three different letters.
        trz.LetterId = u"{11111111-2222-3333-4444-55555555555%1}"_s.arg(++letter);
        trz.Tail = c.root;
        trz.RecipientParty = c.recipient;
        trz.Docs = trzDocXml(u"A0000001.TXT"_s, u"TRZT_ATT"_s,
                             u"STORE_IN_QVT=\"NO\" ENCRYPTED=\"NO\""_s);
        TFileList files = receive(trz, {{u"A0000001.TXT"_s, "body"}});
        ASSERT_TRUE(import(files)) << c.what;
        // Coalesce is needed because joining a null would make the whole text null. Descending
        // order puts the version of the current case first, and value reads that row.
        EXPECT_EQ(value(u"select coalesce(mail_address, '') || '|' || coalesce(mail_type, '') "
                        "from tranzit_docs order by tranzit_doc_id desc"_s)
                      .toString(),
                  c.expected)
            << c.what;
    }
}

TEST_P(TranzitImporterTest, RegistrarInstructionsPartyIsCheckedAgainstTheSender)
{
    // The comparison of parties runs only with this setting on, so it must be set before the
    // imports.
    SetControlVar(u"SYS"_s, u"CHECK_REQV"_s, u"YES"_s);
    // Clearing the table leaves INSTRUCTION_TO_DELIVER as the one root name subject to the check,
    // whatever was seeded earlier.
    ExecSQL(u"delete from tranzit_check_reqv"_s);
    ExecSQL(u"insert into tranzit_check_reqv (root_name) values ('INSTRUCTION_TO_DELIVER')"_s);
    // The directory knows DEPOA0000001, the default originator, as АО Альфа. That name passes as
    // account holder and ООО Бета does not.
    ExecSQL(u"insert into tranzit_contragents (person_code, name, check_type_name, "
            "check_type_doc, tranzit_contragent_id) values ('DEPOA0000001', 'АО Альфа', '1', "
            "'0', 41)"_s);
    struct Case
    {
        const char *name;
        QString holder;
        QString result;
        QString caption;
    };
    const Case cases[] = {
        {"stranger", u"ООО Бета"_s, u"ERROR"_s,
         u"Отправитель «DEPOA0000001» не является зарегистрированным лицом по счету «40701»"_s},
        {"the sender", u"АО Альфа"_s, u"SUCCESS"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrzLetter letter;
        letter.LetterId = u"{LETTER-%1}"_s.arg(QString::fromUtf8(c.name));
        letter.Docs = trzDocXml(u"P.XML"_s, u"TRZT_PRM"_s, u"ENCRYPTED=\"NO\""_s);
        // The root name brings the file under the check. The account number 40701 and the holder's
        // name are what the check reads, and the number returns in the error text.
        const QByteArray instruction =
            (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><INSTRUCTION_TO_DELIVER><account_dtls>"
             "<account_id><id>40701</id></account_id></account_dtls><account_holder><name>%1"
             "</name></account_holder></INSTRUCTION_TO_DELIVER>"_s.arg(c.holder))
                .toUtf8();
        TFileList files = receive(letter, {{u"P.XML"_s, instruction}});
        // A holder who does not match is no reason to refuse the package: the import must succeed
        // in both cases, and the finding goes into the receipt.
        ASSERT_TRUE(import(files));
        // Documents of earlier cases stay in the table, so the highest id is the one just
        // imported.
        const int docId = value(u"select max(doc_id) from documents"_s).toInt();
        ASSERT_GT(docId, 0) << m_context->LogLines().join(u'\n').toStdString();
        TXMLDocHelper receipt;
        readReceipt(docId, receipt);
        const TXMLNode checking = receipt.FindNode(receipt.GetDocumentElement(),
                                                   u"RECIPIENT_CHECKING/CHECKING"_s);
        ASSERT_FALSE(checking.IsNull());
        EXPECT_EQ(TXMLDocHelper::GetAttribute(checking, u"RESULT"_s), c.result);
        // A missing CAPTION reads as an empty string, which equals the empty caption of the
        // passing case.
        EXPECT_EQ(receipt.GetNodeValue(checking, u"CAPTION"_s, false), c.caption);
    }
}

// Packages that break the letter's rules are refused with the text and the journal's action:
// the package's rows are undone and its files stay where the run unpacked them, for the run
// parks the package as it came, never what it decrypted to; a file named outside the package
// is never read, and the conversation of another document keeps its one current version.
TEST_P(TranzitImporterTest, BadLettersLeaveNothingBehind)
{
    const QByteArray canaryBytes = "canary";
    // The packages unpack into in/pkg-N/, so ../x.txt in a letter would resolve to this file. It
    // really exists, which means that the refusal cannot come from a mere failure to open it.
    m_home.writeFile(u"in/x.txt"_s, canaryBytes);
    // This document supplies the conversation CONV-1 and the single version that the counts below
    // expect to find unchanged.
    const int sentDoc = addSent(u"{SENT}"_s, u"CONV-1"_s);
    const QString fileMissing = u"В полученном пакете нет файла «%1» указанного в XML описании"_s;
    struct Case
    {
        const char *name;
        // Each case alters an otherwise acceptable letter, so the message can be traced to that
        // one change.
        std::function<void(TrzLetter &)> change;
        QString message;
    };
    // Cases that leave Docs alone keep the entry for A.TXT, which is in the package. The receipt
    // of nothing sent carries the default letter id, and the seeded document answers to {SENT}, so
    // no match is found.
    const QList<Case> cases = {
        {"a file outside the package",
         [](TrzLetter &l) { l.Docs = trzDocXml(u"../x.txt"_s, u"TRZT_ATT"_s, {}); },
         fileMissing.arg(u"../x.txt"_s)},
        {"an absent file",
         [](TrzLetter &l) { l.Docs = trzDocXml(u"NOTHERE.TXT"_s, u"TRZT_ATT"_s, {}); },
         fileMissing.arg(u"NOTHERE.TXT"_s)},
        {"no transit mark", [](TrzLetter &l) { l.Transit = u"NO"_s; },
         u"Не указан признак транзитного пакета (Атрибут TRANSIT)"_s},
        {"an unknown state", [](TrzLetter &l) { l.State = u"ORIG_TO_QVT"_s; },
         u"Неверно указано состояние транзитного пакета (Атрибут STATE)"_s},
        {"a receipt of nothing sent", [](TrzLetter &l) { l.State = u"QVT_TO_ORIG"_s; },
         u"Не найден отправленный транзитный документ, на который ссылается полученная "
         "квитанция о доставке"_s},
        {"a stranger on a conversation",
         [](TrzLetter &l) {
             // The type and the parameters file make this a proper typed document with number and
             // date. What remains wrong is the sender: the parties of CONV-1 are DEPOA0000001 and
             // DEPOB0000002.
             l.Type = u"TRX"_s;
             l.Conversation = u"CONV-1"_s;
             l.Originator = u"STRANGER0001"_s;
             l.Docs = trzDocXml(u"P.XML"_s, u"TRZT_PRM"_s, {});
         },
         u"Пакет переписки CONVERSATION_ID=CONV-1 получен от участника «STRANGER0001», который "
         "в ней не участвует"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrzLetter letter;
        letter.Docs = trzDocXml(u"A.TXT"_s, u"TRZT_ATT"_s, {});
        // The change runs after the default Docs is set, so a case can replace the list of files.
        c.change(letter);
        // Both files go into every package, though P.XML is named only by the letter of the last
        // case.
        TFileList files = receive(
            letter, {{u"A.TXT"_s, "a"},
                     {u"P.XML"_s, "<TRX_DOC><DOC_NUM>D-1</DOC_NUM><DOC_DATE>2026-03-05"
                                  "</DOC_DATE></TRX_DOC>"}});
        const QString folder = QFileInfo(files[0]).absolutePath();
        // The count is taken before the import and must be the same after it, since a refused
        // package stays where it was unpacked.
        const qsizetype unpacked = QDir(folder).entryList(QDir::Files).size();
        // The part before the bar is the action carried by the exception; nothing is written to
        // imp_actions by this call, as the next check shows.
        EXPECT_EQ(refusal(files), u"XML|"_s + c.message);
        EXPECT_EQ(count(u"select count(*) from imp_actions"_s), 0);
        EXPECT_EQ(count(u"select count(*) from documents where doc_id <> :d"_s,
                        {{u"d"_s, sentDoc}}),
                  0);
        // The one version counted here and in the next check is the seeded one, so the refused
        // package neither added a version nor took away its current mark.
        EXPECT_EQ(count(u"select count(*) from tranzit_docs"_s), 1);
        EXPECT_EQ(count(u"select count(*) from tranzit_docs where is_current = 'Y'"_s), 1);
        EXPECT_EQ(count(u"select count(*) from tranzit_files_dtl"_s), 0);
        EXPECT_EQ(count(u"select count(*) from doc_file"_s), 0);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), unpacked);
        EXPECT_EQ(QDir(m_bad).entryList(QDir::Files), QStringList());
        EXPECT_EQ(m_home.readFile(u"in/x.txt"_s), canaryBytes);
        EXPECT_EQ(status(sentDoc), u"TWCONF"_s);
        // A refused package gets no receipt, so the queue stays empty.
        EXPECT_EQ(m_context->QueuedDocuments().Count(), 0);
    }
}

// Only a covering letter found first is a transit package.
TEST_P(TranzitImporterTest, OnlyTheFirstLetterDecides)
{
    const QString folder = m_home.filePath(u"in/two/"_s);
    QDir().mkpath(folder + u"sub"_s);
    TFileList files;
    // The first file is named as a letter, in small letters, but has another root. It settles the
    // question for the whole package even though a real letter follows in a subfolder.
    files.Add(m_home.writeFile(u"in/two/winf.xml"_s, "<DOCS_ON_DEMAND/>"));
    files.Add(m_home.writeFile(u"in/two/sub/WINF.XML"_s, TrzLetter().Xml()));
    EXPECT_FALSE(m_importer.CanImport(files));
    EXPECT_EQ(TTranzitImporter::FindCoveringLetter(files), -1);
    // With the first file gone the real letter moves to index 0 and is found there.
    files.Delete(0);
    EXPECT_EQ(TTranzitImporter::FindCoveringLetter(files), 0);
}

// A typed document: its number and date come from its parameters file, which loads into it;
// the next package of its conversation, from the other party, adds a version to the same
// document and retires the first.
TEST_P(TranzitImporterTest, ConversationGrowsByVersions)
{
    // Both letters share the conversation and the default letter id, and differ only in who sends
    // to whom.
    const auto package = [](const QString &originator, const QString &recipient) {
        TrzLetter letter;
        letter.Type = u"TRX"_s;
        letter.Conversation = u"CONV-7"_s;
        letter.Originator = originator;
        letter.Recipient = recipient;
        letter.Docs = trzDocXml(u"P.XML"_s, u"TRZT_PRM"_s, u"ENCRYPTED=\"NO\""_s);
        return letter;
    };
    const QByteArray parameters =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><TRX_DOC version=\"3\"><DOC_NUM>D-1</DOC_NUM>"
        "<DOC_DATE>2026-02-20</DOC_DATE></TRX_DOC>";
    TFileList first = receive(package(u"DEPOA0000001"_s, u"DEPOB0000002"_s),
                              {{u"P.XML"_s, parameters}});
    ASSERT_TRUE(import(first));
    const int docId = value(u"select doc_id from documents"_s).toInt();
    ASSERT_GT(docId, 0) << m_context->LogLines().join(u'\n').toStdString();
    // D-1 comes from the parameters file. The letter's own number, N-7, is not used when a typed
    // document can be named.
    EXPECT_EQ(value(u"select doc_num from documents"_s).toString(), u"D-1"_s);
    EXPECT_EQ(value(u"select doc_date from documents"_s).toDateTime().date(), QDate(2026, 2, 20));
    EXPECT_EQ(status(docId), u"RECEIVED"_s);

    // The parties are swapped: this is the answer of the first recipient within the same
    // conversation.
    TFileList second = receive(package(u"DEPOB0000002"_s, u"DEPOA0000001"_s),
                               {{u"P.XML"_s, parameters}});
    ASSERT_TRUE(import(second));
    EXPECT_EQ(count(u"select count(*) from documents"_s), 1);
    // Ordering by id puts the first version on top, and it must have lost its current mark to the
    // second.
    EXPECT_EQ(value(u"select originator_code || '|' || is_current from tranzit_docs "
                    "order by tranzit_doc_id"_s)
                  .toString(),
              u"DEPOA0000001|N"_s);
    EXPECT_EQ(count(u"select count(*) from tranzit_docs where doc_id = :d"_s, {{u"d"_s, docId}}),
              2);
    EXPECT_EQ(value(u"select originator_code from tranzit_docs where is_current = 'Y'"_s)
                  .toString(),
              u"DEPOB0000002"_s);
    // Each version is answered by a receipt of its own, although both belong to one document.
    EXPECT_EQ(m_context->QueuedDocuments().Count(), 2);
}

// A typed document is named by its parameters file's number and date, the date read in the
// forms the sending page asks for: "yyyy-MM-dd" (a time after it ignored) or "dd.MM.yyyy". One
// this side cannot name (no date, a date in another form) is still taken in, under the number
// its letter gives it, refused with the reason among its checks, and its receipt, queued to go
// back, says why: its sender learns it.
TEST_P(TranzitImporterTest, ADocumentThisSideCannotNameIsRefusedInItsReceipt)
{
    // A document that cannot be named is dated with the current day, so the expected text is built
    // from it.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString refusal = u"Не указан номер договора и(или) дата заключения договора. Дата "
                            "принимается в виде ГГГГ-ММ-ДД (например, 2026-03-05) или ДД.ММ.ГГГГ "
                            "(05.03.2026)"_s;
    const struct
    {
        const char *name;
        QString date;
        // "number|date|status" of the document, and what its receipt's check says.
        QString document;
        // Empty means that the document passed its check. The result expected in the receipt is
        // derived from this further down.
        QString caption;
    } cases[] = {
        {"as the formats write it", u"2026-03-05"_s, u"D-1|2026-03-05|RECEIVED"_s, {}},
        {"with a time", u"2026-03-05T10:11:12"_s, u"D-1|2026-03-05|RECEIVED"_s, {}},
        {"in the older form", u"05.03.2026"_s, u"D-1|2026-03-05|RECEIVED"_s, {}},
        {"empty", {}, u"N-7|"_s + today + u"|RECEIVEDERR"_s, refusal},
        {"in another form", u"05/03/2026"_s, u"N-7|"_s + today + u"|RECEIVEDERR"_s, refusal},
    };
    int n = 0;
    for (const auto &c : cases) {
        // The first three dates are spellings of 5 March 2026 and give the same document. An empty
        // date, and 05/03/2026 with its slashes, fall back to the letter's number N-7 and the
        // status RECEIVEDERR.
        SCOPED_TRACE(c.name);
        TrzLetter letter;
        letter.Type = u"TRX"_s;
        letter.LetterId = u"{NAME-%1}"_s.arg(++n);
        letter.Docs = trzDocXml(u"P.XML"_s, u"TRZT_PRM"_s, u"ENCRYPTED=\"NO\""_s);
        TFileList files = receive(
            letter, {{u"P.XML"_s, (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><TRX_DOC "
                                   "version=\"3\"><DOC_NUM>D-1</DOC_NUM><DOC_DATE>%1</DOC_DATE>"
                                   "</TRX_DOC>"_s.arg(c.date))
                                     .toUtf8()}});
        // The queue keeps the entries of earlier cases, so growth by one is checked instead of a
        // total.
        const qsizetype queued = m_context->QueuedDocuments().Count();
        ASSERT_TRUE(import(files)) << m_context->LogLines().join(u'\n').toStdString();
        const int docId = value(u"select max(doc_id) from documents"_s).toInt();
        ASSERT_GT(docId, 0);
        const QVariantMap doc{{u"d"_s, docId}};
        EXPECT_EQ(value(u"select doc_num from documents where doc_id = :d"_s, doc).toString() +
                      u'|' +
                      value(u"select doc_date from documents where doc_id = :d"_s, doc)
                          .toDateTime()
                          .date()
                          .toString(Qt::ISODate) +
                      u'|' + status(docId),
                  c.document);
        // With no check stored, max gives null, which reads as an empty string and equals the
        // empty caption of the accepted cases.
        EXPECT_EQ(value(u"select max(c.description) from tranzit_doc_checkings c, tranzit_docs t "
                        "where t.doc_id = :d and c.tranzit_doc_id = t.tranzit_doc_id"_s,
                        doc)
                      .toString(),
                  c.caption);
        // A document that could not be named still gets its receipt queued, just like an accepted
        // one.
        EXPECT_EQ(m_context->QueuedDocuments().Count(), queued + 1);
        TXMLDocHelper receipt;
        readReceipt(docId, receipt);
        const TXMLNode checking = receipt.FindNode(receipt.GetDocumentElement(),
                                                   u"RECIPIENT_CHECKING/CHECKING"_s);
        ASSERT_FALSE(checking.IsNull());
        EXPECT_EQ(TXMLDocHelper::GetAttribute(checking, u"RESULT"_s),
                  c.caption.isEmpty() ? u"SUCCESS"_s : u"ERROR"_s);
        EXPECT_EQ(receipt.GetNodeValue(checking, u"CAPTION"_s, false), c.caption);
    }
}

// The receipts of a document sent from here, one after the other: the depository's accepts
// it, the recipient's delivers it, and a late acceptance never takes the delivery back; the
// depository's and the recipient's findings refuse it; a receipt naming other parties is
// refused whole.
TEST_P(TranzitImporterTest, ReceiptsMoveTheSentDocument)
{
    const QString guid = u"{SENT-1}"_s;
    // Builds a receipt for the seeded letter id. The default parties are kept, so it fits the
    // document until a test changes one of them.
    const auto receipt = [&](const QString &state, const QString &extraMarks) {
        TrzLetter letter;
        letter.State = state;
        letter.LetterId = guid;
        // Marks already holds an empty QVT_CHECKING. It is taken out when the extra marks bring a
        // filled one, so that the depository's verdict appears once.
        if (extraMarks.contains(u"<QVT_CHECKING>"_s))
            letter.Marks.remove(u"<QVT_CHECKING/>"_s);
        letter.Marks += extraMarks;
        // The id 4711 is the file id stored with the sent version, so the storage id ST-1 in the
        // receipt finds the row it belongs to.
        letter.Docs = trzDocXml(u"A.TXT"_s, u"TRZT_ATT"_s,
                                u"STORE_IN_QVT=\"YES\""_s,
                                u"<QVT_STORAGE_DOC_ID>ST-1</QVT_STORAGE_DOC_ID>"_s)
                          .replace(u"CONTR_DOC_ID=\"11\""_s, u"CONTR_DOC_ID=\"4711\""_s);
        return letter;
    };
    const QString delivered = trzStampXml(u"RECIPIENT_DELIV_TIME"_s, u"06.03.2026"_s) +
                              u"<RECIPIENT_LETTER_ID>R-5</RECIPIENT_LETTER_ID>"_s;
    struct Step
    {
        const char *name;
        QString state;
        QString marks;
        QString status;
    };
    // Each inner list is the life of one sent document, its receipts applied in order. On the
    // first road the status goes from TWCONF to TACCEPT, then to DELIVER, where the later
    // acceptance leaves it.
    const QList<QList<Step>> roads = {
        {{"accepted", u"QVT_TO_ORIG"_s, {}, u"TACCEPT"_s},
         {"delivered", u"RECIP_TO_QVT"_s, delivered, u"DELIVER"_s},
         {"late acceptance", u"QVT_TO_ORIG"_s, {}, u"DELIVER"_s}},
        {{"refused by the depository", u"QVT_TO_ORIG"_s,
          u"<QVT_CHECKING>Пакет отвергнут</QVT_CHECKING>"_s, u"TNACCEPT"_s}},
        {{"refused by the recipient", u"RECIP_TO_QVT"_s,
          delivered + u"<RECIPIENT_CHECKING><CHECKING RESULT=\"ERROR\"><CAPTION>Подпись неверна"
                      "</CAPTION></CHECKING></RECIPIENT_CHECKING>"_s,
          u"DELIVERERR"_s}},
    };
    for (const QList<Step> &road : roads) {
        // The same letter id and file id are used on every road. Without these deletes the
        // receipts could match an older version and the insert of file 4711 would repeat.
        ExecSQL(u"delete from tranzit_files_dtl"_s);
        ExecSQL(u"delete from tranzit_docs"_s);
        const int docId = addSent(guid);
        const int tdoc = value(u"select tranzit_doc_id from tranzit_docs"_s).toInt();
        ExecSQLFmt(u"insert into tranzit_files_dtl (file_id, tranzit_doc_id, store_in_qvt) "
                   "values (4711, :t, 'Y')"_s,
                   {{u"t"_s, tdoc}});
        // The steps of a road build on each other, as each one starts from the status that the
        // previous receipt left.
        for (const Step &step : road) {
            SCOPED_TRACE(step.name);
            TFileList files = receive(receipt(step.state, step.marks), {{u"A.TXT"_s, "a"}});
            ASSERT_TRUE(import(files));
            EXPECT_EQ(status(docId), step.status) << m_context->LogLines().join(u'\n').toStdString();
            // The file id belongs to this step's letter, so every receipt must be attached to the
            // document, including the late one that does not move the status.
            EXPECT_EQ(count(u"select count(*) from doc_file where doc_id = :d and file_id = :f "
                            "and relation_type = 'CVR_L_IN'"_s,
                            {{u"d"_s, docId}, {u"f"_s, files.GetFileID(0)}}),
                      1);
        }
        // Receipts are not themselves answered, so nothing may be queued on any road.
        EXPECT_EQ(m_context->QueuedDocuments().Count(), 0);
    }
    // The refusals are kept with their versions, each as its author's: the depository's and
    // the recipient's, which the document's page shows apart.
    EXPECT_EQ(value(u"select description from tranzit_doc_checkings "
                    "where checking_type = 'QVT' order by tranzit_checking_id desc"_s)
                  .toString(),
              u"Пакет отвергнут"_s);
    EXPECT_EQ(value(u"select description from tranzit_doc_checkings "
                    "where checking_type = 'RCP' order by tranzit_checking_id desc"_s)
                  .toString(),
              u"Подпись неверна"_s);

    // The old version goes first so that the letter id belongs to the new document alone.
    ExecSQL(u"delete from tranzit_docs"_s);
    const int accepted = addSent(guid);
    TFileList accept = receive(receipt(u"QVT_TO_ORIG"_s, {}), {{u"A.TXT"_s, "a"}});
    ASSERT_TRUE(import(accept));
    EXPECT_EQ(value(u"select qvt_letter_id from tranzit_docs"_s).toString(), u"Q-77"_s);
    EXPECT_EQ(value(u"select qvt_storage_doc_id from tranzit_files_dtl where file_id = 4711"_s)
                  .toString(),
              u"ST-1"_s);
    // The letter id fits and the recipient does not: the sent version names DEPOB0000002. The
    // receipt must be refused as a whole, delivery time included.
    TrzLetter stranger = receipt(u"RECIP_TO_QVT"_s, delivered);
    stranger.Recipient = u"DEPOC0000003"_s;
    TFileList other = receive(stranger, {{u"A.TXT"_s, "a"}});
    EXPECT_EQ(refusal(other),
              u"XML|Изменился код отправителя / получателя пакета с LETTER_ID="_s + guid);
    // The status reached by the earlier, valid receipt stands, and the next check shows that the
    // refused one left no delivery time.
    EXPECT_EQ(status(accepted), u"TACCEPT"_s);
    EXPECT_TRUE(value(u"select recipient_deliv_time from tranzit_docs"_s).isNull());
}

// Receipts cross on the way: the depository's own receipt may arrive after the recipient's
// answer or the depository's refusal. Whatever the order, a document ends where its furthest
// receipt leaves it; the late receipt's marks and texts are kept all the same and the log says
// the status stood. A sent acceptance (agreed in its table) is agreed once its recipient, the
// offerer, has taken it in, never on the depository's receipt alone, and refused by the
// recipient it stays refused whichever receipt came first.
TEST_P(TranzitImporterTest, ReceiptsEndAlikeInEitherOrder)
{
    const QString guid = u"{SENT-2}"_s;
    const QString delivered = trzStampXml(u"RECIPIENT_DELIV_TIME"_s, u"06.03.2026"_s) +
                              u"<RECIPIENT_LETTER_ID>R-5</RECIPIENT_LETTER_ID>"_s;
    const QString refusedByRecipient =
        delivered + u"<RECIPIENT_CHECKING><CHECKING RESULT=\"ERROR\"><CAPTION>Не удалось "
                    "расшифровать</CAPTION></CHECKING></RECIPIENT_CHECKING>"_s;
    struct Receipt
    {
        QString State;
        QString Marks;
        // Each receipt can carry its own depository letter id, which shows later whose marks ended
        // up on the version.
        QString QvtLetterId = u"Q-77"_s;
    };
    // The plain acceptance is the only receipt with Q-LATE, so that its marks can be told from
    // those of the others.
    const Receipt depository{u"QVT_TO_ORIG"_s, {}, u"Q-LATE"_s};
    const Receipt depositoryRefusal{u"QVT_TO_ORIG"_s,
                                    u"<QVT_CHECKING>Пакет отвергнут</QVT_CHECKING>"_s};
    const Receipt recipientDelivered{u"RECIP_TO_QVT"_s, delivered};
    const Receipt recipientRefused{u"RECIP_TO_QVT"_s, refusedByRecipient};
    const struct
    {
        const char *name;
        Receipt first;
        Receipt second;
        // True adds a row marked as agreed for the version, which makes the sent document an
        // acceptance and turns a delivery into AGREED instead of DELIVER.
        bool agreed;
        QString status;
    } cases[] = {
        {"refused by the recipient, then the depository's", recipientRefused, depository, false,
         u"DELIVERERR"_s},
        {"the depository's, then refused by the recipient", depository, recipientRefused, false,
         u"DELIVERERR"_s},
        {"delivered, then the depository's", recipientDelivered, depository, false, u"DELIVER"_s},
        {"the depository's, then delivered", depository, recipientDelivered, false, u"DELIVER"_s},
        {"refused by the depository, then accepted by it", depositoryRefusal, depository, false,
         u"TNACCEPT"_s},
        {"an acceptance refused by the recipient, then the depository's", recipientRefused,
         depository, true, u"DELIVERERR"_s},
        {"the depository's on an acceptance, then refused by the recipient", depository,
         recipientRefused, true, u"DELIVERERR"_s},
        {"an acceptance delivered, then the depository's", recipientDelivered, depository, true,
         u"AGREED"_s},
        {"the depository's on an acceptance, then delivered", depository, recipientDelivered,
         true, u"AGREED"_s},
        // Passed on by the depository, the acceptance waits for its offerer to take it in.
        {"the depository's on an acceptance, and no more", depository, depository, true,
         u"TACCEPT"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same letter id, so the rows of the previous case are removed before
        // the next document is seeded.
        ExecSQL(u"delete from tranzit_doc_agr_sell"_s);
        ExecSQL(u"delete from tranzit_docs"_s);
        const int docId = addSent(guid);
        const int tdoc = value(u"select tranzit_doc_id from tranzit_docs"_s).toInt();
        if (c.agreed)
            ExecSQLFmt(u"insert into tranzit_doc_agr_sell (tranzit_doc_id, agreed) "
                       "values (:t, 'Y')"_s,
                       {{u"t"_s, tdoc}});
        // The context's log keeps growing through the cases, so its length is noted to cut out the
        // lines of this one.
        const qsizetype logStart = m_context->LogLines().size();
        for (const Receipt &r : {c.first, c.second}) {
            TrzLetter letter;
            letter.State = r.State;
            letter.LetterId = guid;
            if (r.Marks.contains(u"<QVT_CHECKING>"_s))
                letter.Marks.remove(u"<QVT_CHECKING/>"_s);
            // For receipts that keep Q-77 this replaces the text by itself; for the plain
            // acceptance it puts in Q-LATE.
            letter.Marks.replace(u"Q-77"_s, r.QvtLetterId);
            letter.Marks += r.Marks;
            // These letters list no documents and bring no files, which a receipt may do.
            TFileList files = receive(letter, {});
            ASSERT_TRUE(import(files));
        }
        const QString log = m_context->LogLines().mid(logStart).join(u'\n');
        // The cases come mostly in pairs with the order reversed and must end alike. The last one
        // repeats the depository's receipt and stays at TACCEPT, because the recipient never
        // confirmed.
        EXPECT_EQ(status(docId), c.status) << log.toStdString();
        // A depository's receipt after one that took the document further is late.
        if (c.second.State == depository.State && c.second.Marks.isEmpty() &&
            c.status != u"TACCEPT"_s) {
            // The late receipt is recorded: its letter, and its marks on the version.
            EXPECT_EQ(count(u"select count(*) from doc_file where doc_id = :d "
                            "and relation_type = 'CVR_L_IN'"_s,
                            {{u"d"_s, docId}}),
                      2);
            // The receipt before it brought Q-77. Finding Q-LATE proves that the late receipt's
            // marks were written even though the status did not move.
            EXPECT_EQ(value(u"select qvt_letter_id from tranzit_docs"_s).toString(), u"Q-LATE"_s);
            EXPECT_TRUE(log.contains(u"Квитанция ЖВТ получена позже: документ остаётся в "
                                     "состоянии «"_s))
                << log.toStdString();
        }
    }
}

// A delivery error is logged naming the document sent from here (by the letter's id, else the
// number the letter carries) and its addressee, then the depository's facility and text, then
// the telephone to call, or, with none set, the depository alone; nothing is written.
TEST_P(TranzitImporterTest, DeliveryErrorIsLogged)
{
    TrzLetter letter;
    letter.State = u"QVT_TO_RECIP_ERR"_s;
    // One check failed and one passed. Only the failed one may reach the log, so the text SIGN.
    // must not appear there.
    letter.Tail = u"<QVT_CHECKING><CHECKING RESULT=\"ERROR\" FACILITY=\"ROUTER\"><CAPTION>Нет "
                  "получателя</CAPTION></CHECKING></QVT_CHECKING><QVT_CHECKING><CHECKING "
                  "RESULT=\"SUCCESS\" FACILITY=\"SIGN\"/></QVT_CHECKING>"_s;
    // Without its marks the letter has no reception time, no depository letter id and no empty
    // QVT_CHECKING beside the blocks in Tail.
    letter.Marks.clear();
    // The document is seeded with the letter's id, so the first case finds it and logs its number
    // OUT-1. The second case uses an unknown id and falls back to the letter's number N-7.
    const int sent = addSent(letter.LetterId);
    const auto documents = count(u"select count(*) from documents"_s);
    struct Case
    {
        const char *name;
        QString phone;
        QString letterId;
        QString document; // the line naming it
        QString warning;
    };
    const Case cases[] = {
        {"a document sent from here, the telephone set", u"+7 000 000-00-00"_s, letter.LetterId,
         u"[Ошибка] Транзитный документ № OUT-1 не доставлен получателю DEPOB0000002"_s,
         u"[Предупреждение] Для получения дополнительных инструкций обратитесь в ЖВТ по "
         "телефону +7 000 000-00-00"_s},
        {"a letter of nothing sent from here, no telephone set", QString(),
         u"{99999999-2222-3333-4444-555555555555}"_s,
         u"[Ошибка] Транзитный документ № N-7 не доставлен получателю DEPOB0000002"_s,
         u"[Предупреждение] Для получения дополнительных инструкций обратитесь в ЖВТ"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written in both cases, so the telephone of the first does not linger when the second
        // expects none.
        SettingsStore()->SetStr(u"QVTSupportPhone"_s, c.phone);
        const qsizetype before = m_context->LogLines().size();
        TrzLetter sentLetter = letter;
        sentLetter.LetterId = c.letterId;
        TFileList files = receive(sentLetter, {});
        ASSERT_TRUE(import(files));
        const QStringList lines = m_context->LogLines();
        // The search starts at the length noted before the import, so a line from an earlier case
        // cannot satisfy it.
        const qsizetype at = lines.indexOf(c.document, before);
        ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
        // Two more lines are read below, so the list must reach that far before it is indexed.
        ASSERT_LT(at + 2, lines.size()) << lines.join(u'\n').toStdString();
        // The line joins the check's facility and caption with a dot.
        EXPECT_EQ(lines[at + 1], u"[Ошибка] ROUTER.Нет получателя"_s);
        EXPECT_EQ(lines[at + 2], c.warning);
        EXPECT_FALSE(lines.join(u'\n').contains(u"SIGN."_s));
    }
    // The count was taken after seeding, so equality means that the error letter itself created no
    // document.
    EXPECT_EQ(count(u"select count(*) from documents"_s), documents);
    EXPECT_EQ(GetDocStatusName(sent), u"TWCONF"_s);
    EXPECT_EQ(count(u"select count(*) from imp_actions"_s), 0);
}

// A delivery error that comes after the recipient's receipt contradicts nothing it says: the
// document stays delivered, and the log says that the depository reported an error about a
// document its recipient has confirmed, with the depository's texts as warnings; the package
// counts as a receipt, not a refusal.
TEST_P(TranzitImporterTest, ADeliveryErrorAfterTheRecipientsReceiptLeavesTheDocumentDelivered)
{
    const QString guid = u"{SENT-LATE}"_s;
    const int docId = addSent(guid);
    TrzLetter receipt;
    receipt.State = u"RECIP_TO_QVT"_s;
    receipt.LetterId = guid;
    // The delivery time and the recipient's letter id are what confirm the delivery, as in the
    // other tests of receipts.
    receipt.Marks += trzStampXml(u"RECIPIENT_DELIV_TIME"_s, u"06.03.2026"_s) +
                     u"<RECIPIENT_LETTER_ID>R-5</RECIPIENT_LETTER_ID>"_s;
    TFileList delivered = receive(receipt, {});
    ASSERT_TRUE(import(delivered));
    // The rest of the test has meaning only once the document counts as delivered, hence the
    // ASSERT.
    ASSERT_EQ(status(docId), u"DELIVER"_s) << m_context->LogLines().join(u'\n').toStdString();

    TrzLetter error;
    error.State = u"QVT_TO_RECIP_ERR"_s;
    error.LetterId = guid;
    error.Marks.clear();
    error.Tail = u"<QVT_CHECKING><CHECKING RESULT=\"ERROR\" FACILITY=\"ROUTER\"><CAPTION>Нет "
                 "получателя</CAPTION></CHECKING></QVT_CHECKING>"_s;
    const qsizetype before = m_context->LogLines().size();
    TFileList late = receive(error, {});
    ASSERT_TRUE(import(late));
    const QStringList all = m_context->LogLines().mid(before);
    // Drops whatever the log holds before the first warning. QStringList matches the expression
    // against a whole line, which is why it ends in a wildcard.
    const QStringList lines =
        all.mid(all.indexOf(QRegularExpression(u"\\[Предупреждение\\] .*"_s)));
    EXPECT_EQ(lines.mid(0, 2),
              (QStringList{u"[Предупреждение] ЖВТ сообщил об ошибке доставки транзитного "
                           "документа № OUT-1 получателю DEPOB0000002, но получатель уже "
                           "подтвердил его получение: документ остается доставленным"_s,
                           u"[Предупреждение] ROUTER.Нет получателя"_s}))
        << lines.join(u'\n').toStdString();
    // The usual error line says that the document was not delivered, and it must be missing from
    // everything this package logged.
    EXPECT_FALSE(all.join(u'\n').contains(u"не доставлен"_s)) << all.join(u'\n').toStdString();
    EXPECT_EQ(m_context->PackageOutcome(), TPackageOutcome::Receipt);
    EXPECT_EQ(status(docId), u"DELIVER"_s);
}

// The results list: stored with their severities and read back, the receipt's block naming
// errors only, the error file's descriptions naming both; an unknown stored severity stops
// the reading after what came before it.
TEST_P(TranzitImporterTest, CheckResultsRoundTrip)
{
    TRegistrarDocErrors errors;
    // The second argument is the severity, from 0 for passed through 1 for a warning to 2 for an
    // error; the third is the kind that MaxSeverityOfKind filters by.
    errors.AddError(u"passed"_s, 0, 1);
    errors.AddError(u"warned"_s, 1, 1);
    errors.AddError(u"first"_s, 2, 0);
    errors.AddError(u"second 'quoted'"_s, 2, 1);
    EXPECT_EQ(errors.MaxSeverity(), 2);
    EXPECT_EQ(errors.MaxSeverityOfKind(0), 2);
    // An empty list counts as passed.
    EXPECT_EQ(TRegistrarDocErrors().MaxSeverity(), 0);
    // Four results were added and three rows are expected, because a result of severity 0 is not
    // stored.
    errors.SaveToDB(42);
    EXPECT_EQ(count(u"select count(*) from tranzit_doc_checkings where tranzit_doc_id = 42 "
                    "and checking_type = 'RCP'"_s),
              3);
    TRegistrarDocErrors loaded;
    loaded.LoadFromDB(42);
    QStringList shown;
    // The order of adding survives the trip through the database, and each text gets a prefix
    // according to its severity. The quotes in the last one must come back unchanged.
    loaded.ForEachError([&](const QString &text) { shown << text; });
    EXPECT_EQ(shown, (QStringList{u"[Предупреждение] warned"_s, u"[Ошибка] first"_s,
                                  u"[Ошибка] second 'quoted'"_s}));

    TXMLDocHelper doc;
    doc.NewDocument(u"error"_s, false, false);
    loaded.WriteDescriptions(doc);
    const TXMLNode block = loaded.WriteCheckingBlock(doc, doc.GetDocumentElement());
    EXPECT_EQ(TXMLDocHelper::GetAttribute(block, u"RESULT"_s), u"ERROR"_s);
    // The caption joins the two errors with a space and leaves the warning out.
    EXPECT_EQ(doc.GetNodeValue(block, u"CAPTION"_s, false), u"first second 'quoted'"_s);
    // The descriptions do include the warning, so its type appears once in the document, since the
    // block written after them adds none.
    EXPECT_EQ(QString::fromUtf8(doc.SaveToString()).count(u"type=\"warning\""_s), 1);
    // Warnings alone do not fail a document: the block must still report SUCCESS.
    TRegistrarDocErrors warningsOnly;
    warningsOnly.AddError(u"warned"_s, 1, 1);
    EXPECT_EQ(TXMLDocHelper::GetAttribute(
                  warningsOnly.WriteCheckingBlock(doc, doc.GetDocumentElement()), u"RESULT"_s),
              u"SUCCESS"_s);

    // The row belongs to the same version under the other checking type, and BAD is not a severity
    // the loader knows.
    ExecSQL(u"insert into tranzit_doc_checkings (tranzit_doc_id, checking_type, severity, "
            "description) values (42, 'QVT', 'BAD', 'odd')"_s);
    TRegistrarDocErrors partial;
    EXPECT_THROW(partial.LoadFromDB(42), Exception);
    // Loading is not all or nothing: the three good rows read before the bad one remain in the
    // list after the exception.
    EXPECT_EQ(partial.Count(), 3);
}

// GoogleTest expands a parameterised suite when it starts up, so tests of this suite defined below
// this point also run on both databases.
INSTANTIATE_TEST_SUITE_P(BothKinds, TranzitImporterTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test

namespace tarn::test {

// A received sale agreement: its parameters file fills the body and the requisites through the
// peer's columns only; the own columns stay empty until the importer sets the text and the
// agreed mark.
TEST_P(TranzitImporterTest, ASaleAgreementFillsOnlyThePeersColumns)
{
    ExecSQL(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) "
            "values ('2SELL4RU', 3, 'Y', 'TRANZIT', 'Договор')"_s);
    // This type is given no template, unlike TRX, so its parameters file is not loaded through one
    // here.
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
            "values (86, '2SELL4RU', 'Y')"_s);
    TrzLetter letter;
    letter.Type = u"2SELL4RU"_s;
    letter.Conversation = u"CONV-9"_s;
    letter.Originator = u"DEPOA0000001"_s;
    letter.Recipient = u"DEPOB0000002"_s;
    letter.Docs = trzDocXml(u"SELL_AGR.XML"_s, u"TRZT_PRM"_s, u"ENCRYPTED=\"NO\""_s);
    // The file mixes the peer's values with values for columns that belong to this side: AGREED,
    // WITH_BP_CODE and FILE_ID. Quantity and price each carry their type as a prefix, and the
    // price uses a decimal comma.
    const QByteArray parameters =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><TRANZIT_DOC_AGR_SELL>"
        "<AGREMENT_CODE>GA-1</AGREMENT_CODE><PROP_CURR>R</PROP_CURR>"
        "<WITH_DEPONENT_CODE>DEPOA0000001</WITH_DEPONENT_CODE><SECURITY_CODE>RU0001"
        "</SECURITY_CODE><QUANTITY>UNIT100</QUANTITY><PRICE>ACTU12,5</PRICE>"
        "<AGREED>Y</AGREED><WITH_BP_CODE>BP</WITH_BP_CODE><FILE_ID>7</FILE_ID>"
        "<DOC_DATE>2026-02-20</DOC_DATE><DOC_NUM>S-1</DOC_NUM>"
        "<TRANZIT_AGR_R_PROP><SELLER_OR_BUYER>S</SELLER_OR_BUYER><PAY_ACCOUN>40702</PAY_ACCOUN>"
        "</TRANZIT_AGR_R_PROP></TRANZIT_DOC_AGR_SELL>";
    TFileList files = receive(letter, {{u"SELL_AGR.XML"_s, parameters}});
    ASSERT_TRUE(import(files)) << m_context->LogLines().join(u'\n').toStdString();
    // UNIT100 is split into the type UNIT and the number 100. The sent Y, BP and 7 must not
    // arrive, so the agreed mark reads N, the code is null and shows as a dash, and the file id is
    // empty or 0.
    EXPECT_EQ(value(u"select agrement_code || '|' || qty_type || quantity || '|' || price_type || "
                    "'|' || coalesce(with_bp_code, '-') || '|' || agreed || '|' || "
                    "coalesce(file_id, 0) from tranzit_doc_agr_sell"_s)
                  .toString(),
              u"GA-1|UNIT100|ACTU|-|N|0"_s);
    // ACTU12,5 leaves 12.5 after its prefix is taken off. The number is compared separately
    // because its text form may differ between databases.
    EXPECT_DOUBLE_EQ(value(u"select price from tranzit_doc_agr_sell"_s).toDouble(), 12.5);
    // The nested TRANZIT_AGR_R_PROP block goes into a table of its own; S and 40702 are joined
    // here into one text.
    EXPECT_EQ(value(u"select seller_or_buyer || pay_accoun from trzt_agr_r_prop"_s).toString(),
              u"S40702"_s);
}

} // namespace tarn::test
