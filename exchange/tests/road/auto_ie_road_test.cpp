// The automatic export/import on the road of a transit document, on both databases: the
// back-office (Debian's python3, flock on the semaphore) drops a covering letter and its files
// into the outbox; the workstation's import loads, signs and sends it through the exchange folder
// to the depository peer and moves the folder to SENT; the export receives the depository's
// answer and writes the receipt beside the sent folder. Bad letters land in ERRORS, and a
// semaphore held by the back-office keeps the workstation out of the folders.

#include "order_road_fixture.h"

#include <exchange/online/auto_export.h>
#include <exchange/online/auto_ie_engine.h>
#include <exchange/online/auto_ie_monitor.h>
#include <exchange/online/auto_import.h>
#include <exchange/tests/online/back_office.h>
#include <exchange/tests/online/test_exchanger.h>
#include <exchange/widgets/online/auto_export_import_form.h>

#include <documents/lookups/program_flags.h>
#include <documents/manager/document_manager.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_settings.h>
#include <tests/support/peer_tools.h>
#include <workflow/doc_workflow.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

QByteArray coveringLetter(const QByteArray &recipientCode, const QByteArray &file,
                          const QByteArray &depositary = {})
{
    return "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<COVERING_LETTER><RECIPIENT>"
           "<CONTRAGENT><CONTRAGENT_CODE>" +
           recipientCode +
           "</CONTRAGENT_CODE></CONTRAGENT></RECIPIENT><DOC><DOC_TYPE>TRZT</DOC_TYPE>"
           "<ORIGINAL_FILE_NAME>" +
           file + "</ORIGINAL_FILE_NAME></DOC>" + depositary + "</COVERING_LETTER>";
}

class AutoIERoadTest : public OrderRoadTest
{
protected:
    void SetUp() override
    {
        OrderRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The untyped transit documents' descriptor as the schema seeds it.
        // (The test's catalog is emptied.)
        ExecSQL(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) "
                "values ('QVT0STND', 3, 'Y', 'TRANZIT', 'Нетипизированный документ')"_s);
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                "values (57, 'QVT0STND', 'N')"_s);
        ExecSQL(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                "values (1, 'EDITDOC', 1)"_s);
        QDir().mkpath(File(u"peer_in"_s));
        m_peer->Members = {{u"DEP000000001"_s, u"own"_s, File(u"in"_s)},
                           {u"DEP000000002"_s, u"peer"_s, File(u"peer_in"_s)}};

        // As while the window is shown: the loaded documents' inactive descriptor is not offered
        // for an upgrade.
        AutoExportImportShown().store(true);
        m_root = File(u"autoie"_s) + u'/';
        m_semaphore = m_root + u"Semaphore.lck"_s;
        m_engine.SetSentFolder(m_root + u"SENT"_s);
        m_engine.SetErrorsFolder(m_root + u"ERRORS"_s);
        m_engine.SetSemaphoreFileName(m_semaphore);
        m_engine.SetRetryWait([](std::chrono::milliseconds) {});
        QDir().mkpath(m_root);

        m_import = std::make_unique<TAutoImport>(nullptr, WorkflowParts(), m_engine);
        m_import->SetOutboxFolder(m_root + u"OUTBOX"_s);
        m_import->Events().OnError = [this](const QString &, const QString &text, int) {
            m_errors << text;
        };
        m_import->Events().OnCount = [this](const QString &, int count) { m_sent += count; };
        m_import->SetActive(true);

        m_export = std::make_unique<TAutoExport>(nullptr, m_engine);
        m_export->SetReceiver(ConfiguredReceivers(m_receivers).front());
        m_export->SetInboxFolder(m_root + u"INBOX"_s);
        m_export->Events().OnError = [this](const QString &, const QString &text, int) {
            m_errors << text;
        };
        m_export->SetActive(true);
    }

    void TearDown() override
    {
        m_import.reset();
        m_export.reset();
        AutoExportImportShown().store(false);
        OrderRoadTest::TearDown();
    }

    // The workflow's moves, as the composition root passes them.
    static TAutoImportParts WorkflowParts()
    {
        return {.DoneEdit = [](int docId) { return DocWorkflow().DoneEdit(docId); },
                .DoneChecking = [](int docId) { return DocWorkflow().DoneChecking(docId); },
                .SignDocument = [](int docId) { return DocWorkflow().SignDocument(docId); }};
    }

    QStringList Entries(const QString &folder) const
    {
        return QDir(m_root + folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The description of a rejected folder's error.xml, as the back-office's xmllint reads it.
    QString ErrorDescription(const QString &rejected) const
    {
        return QString::fromUtf8(RunPeer(u"xmllint"_s, {u"--xpath"_s,
                                                        u"string(/error/description)"_s,
                                                        m_root + u"ERRORS/"_s + rejected +
                                                            u"/error.xml"_s}))
            .trimmed();
    }

    QString m_root;
    QString m_semaphore;
    TAutoIEEngine m_engine;
    std::unique_ptr<TAutoImport> m_import;
    std::unique_ptr<TAutoExport> m_export;
    QStringList m_errors;
    int m_sent = 0;
};

TEST_P(AutoIERoadTest, OutboxFolderIsSentAndItsReceiptWrittenBesideIt)
{
    const QString canary = File(u"canary.txt"_s);
    {
        QFile file(canary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("outside");
    }
    // A folder of that name was sent before: this one goes beside it.
    QDir().mkpath(m_root + u"SENT/pay"_s);
    TBackOfficeLock::PutFolder(
        m_semaphore, m_root + u"OUTBOX/pay"_s,
        {{u"winf.xml"_s, coveringLetter("DEP000000002", "report.txt",
                                        "<DEPOSITARY><CONTRAGENT><CONTRAGENT_CODE>DEPO'1"
                                        "</CONTRAGENT_CODE></CONTRAGENT></DEPOSITARY>")},
         {u"report.txt"_s, "the back-office's report\n"},
         {u"note.txt"_s, "not in the letter"}});
    TBackOfficeLock::PutFolder(m_semaphore, m_root + u"OUTBOX/up"_s,
                               {{u"winf.xml"_s, coveringLetter("DEP000000002", "../../../canary.txt")}});
    TBackOfficeLock::PutFolder(m_semaphore, m_root + u"OUTBOX/abs"_s,
                               {{u"winf.xml"_s, coveringLetter("DEP000000002", canary.toUtf8())}});

    m_import->Execute();
    EXPECT_EQ(m_sent, 1) << m_errors.join(u'\n').toStdString();
    const int docId =
        GetSQLValueFmt(u"select doc_id from documents where doc_type = 'TRANZIT'"_s, {}).toInt();
    ASSERT_GT(docId, 0);
    EXPECT_EQ(Status(docId), u"TWCONF"_s) << m_errors.join(u'\n').toStdString();
    EXPECT_EQ(GetSQLValueFmt(u"select recipient_code || '|' || depositary_code || '|' || "
                             "order_desc_id from tranzit_docs where doc_id = :d and is_current = 'Y'"_s,
                             {{u"d"_s, docId}})
                  .toString(),
              u"DEP000000002|DEPO'1|57"_s);
    EXPECT_EQ(Count(u"doc_file where doc_id = :d and relation_type = 'TRNZT_FILE'"_s,
                    {{u"d"_s, docId}}),
              1);
    // Every file of the folder reached SENT under a new name; the outbox is empty.
    EXPECT_EQ(Entries(u"SENT/pay-1"_s),
              (QStringList{u"note.txt"_s, u"report.txt"_s, u"winf.xml"_s}));
    EXPECT_EQ(GetSQLValueFmt(u"select folder_name from pg_imports where doc_id = :d"_s,
                             {{u"d"_s, docId}})
                  .toString(),
              u"pay-1"_s);
    EXPECT_EQ(Entries(u"OUTBOX"_s), QStringList());
    // The letters naming a file outside their folder were rejected with a readable error.xml,
    // and nothing outside was read.
    EXPECT_EQ(Entries(u"ERRORS"_s), (QStringList{u"abs"_s, u"up"_s}));
    for (const QString &rejected : {u"abs"_s, u"up"_s}) {
        const QString description = ErrorDescription(rejected);
        EXPECT_TRUE(description.contains(u"Отсутствует указаный файл документа"_s))
            << description.toStdString();
        EXPECT_TRUE(QFileInfo::exists(m_root + u"ERRORS/"_s + rejected + u"/winf.xml"_s));
    }
    EXPECT_EQ(m_errors.size(), 2) << m_errors.join(u'\n').toStdString();
    {
        QFile file(canary);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "outside");
    }

    // The depository accepts and forwards; the export receives its answer and writes the
    // receipt beside the sent folder.
    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    m_errors.clear();
    m_export->Execute();
    EXPECT_EQ(Status(docId), u"TACCEPT"_s) << m_errors.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo(m_root + u"SENT/pay-1/ReceivedQVT.xml"_s).size() > 0)
        << Entries(u"SENT/pay-1"_s).join(u' ').toStdString() << m_errors.join(u'\n').toStdString();
    EXPECT_EQ(Count(u"pg_exports where doc_id = :d and mes_type = 'QVT_ACK' and status = 'D'"_s,
                    {{u"d"_s, docId}}),
              1);
    EXPECT_FALSE(TBackOfficeLock::Held(m_semaphore));

    // A receipt for a document the import does not know is marked done, recorded against the
    // document and reported, and still written into SENT.
    ExecSQLFmt(u"delete from pg_imports where doc_id = :d"_s, {{u"d"_s, docId}});
    ExecSQLFmt(u"update pg_exports set status = 'A' where doc_id = :d"_s, {{u"d"_s, docId}});
    m_errors.clear();
    m_export->Execute();
    const QString unknown = u"Пришла квитанция о получении документа, который не найден в "
                            "списке импортированных документов"_s;
    EXPECT_EQ(m_errors, QStringList{unknown});
    EXPECT_EQ(Count(u"pg_exports where doc_id = :d and status = 'A'"_s, {{u"d"_s, docId}}), 0);
    EXPECT_EQ(Count(u"tranzit_doc_checkings c, tranzit_docs t where c.tranzit_doc_id = "
                    "t.tranzit_doc_id and t.doc_id = :d and c.description = :text"_s,
                    {{u"d"_s, docId}, {u"text"_s, unknown}}),
              1);
    EXPECT_TRUE(QFileInfo(m_root + u"SENT/ReceivedQVT.xml"_s).size() > 0);
}

TEST_P(AutoIERoadTest, HeldSemaphoreKeepsTheWorkstationOutOfTheFolders)
{
    TBackOfficeLock::PutFolder(m_semaphore, m_root + u"OUTBOX/pay"_s,
                               {{u"winf.xml"_s, coveringLetter("DEP000000002", "report.txt")},
                                {u"report.txt"_s, "report"}});
    TBackOfficeLock backOffice(m_semaphore);
    m_import->Execute();
    EXPECT_EQ(Entries(u"OUTBOX/pay"_s), (QStringList{u"report.txt"_s, u"winf.xml"_s}));
    EXPECT_EQ(Count(u"documents"_s), 0);
    EXPECT_EQ(m_sent, 0);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    backOffice.Release();
    m_import->Execute();
    EXPECT_EQ(m_sent, 1) << m_errors.join(u'\n').toStdString();
    EXPECT_EQ(Entries(u"OUTBOX"_s), QStringList());
}

// A document another participant addresses to the depositor (here the depositor itself, the one
// participant whose key this workstation holds) is received by the export and written into a
// folder of its own below INBOX: the package's files with their signatures and the document's
// check results as Error.XML; the sender's receipt goes beside its sent folder.
TEST_P(AutoIERoadTest, ReceivedDocumentIsWrittenIntoItsInboxFolder)
{
    // The receiving side takes the untyped type's active descriptor.
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
            "values (85, 'QVT0STND', 'Y')"_s);
    // No certificates of the sender are listed: its check leaves a warning with the document.
    SetControlVar(u"SYS"_s, u"CHECK_SENDER_SIGN"_s, u"YES"_s);
    const QByteArray report = "the back-office's report\n";
    TBackOfficeLock::PutFolder(m_semaphore, m_root + u"OUTBOX/self"_s,
                               {{u"winf.xml"_s, coveringLetter("DEP000000001", "report.txt")},
                                {u"report.txt"_s, report}});
    m_import->Execute();
    ASSERT_EQ(m_sent, 1) << m_errors.join(u'\n').toStdString();
    const int sentId =
        GetSQLValueFmt(u"select doc_id from documents where doc_type = 'TRANZIT'"_s, {}).toInt();

    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    ASSERT_EQ(m_peer->Lines().size(), 1);
    EXPECT_TRUE(m_peer->Lines().first().endsWith(u" TRANSIT DEP000000001"_s))
        << m_peer->Lines().first().toStdString();
    m_export->Execute();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    const int receivedId = GetSQLValueFmt(u"select doc_id from documents where doc_type = "
                                          "'TRANZIT' and doc_id <> :d"_s,
                                          {{u"d"_s, sentId}})
                               .toInt();
    ASSERT_GT(receivedId, 0);
    EXPECT_EQ(Status(sentId), u"TACCEPT"_s);

    const QString inbox = m_root + u"INBOX/"_s + QString::number(receivedId) + u'/';
    const QStringList written = QDir(inbox).entryList(QDir::Files, QDir::Name);
    EXPECT_TRUE(written.contains(u"report.txt"_s)) << written.join(u' ').toStdString();
    EXPECT_TRUE(written.contains(u"report.SGN"_s)) << written.join(u' ').toStdString();
    {
        QFile file(inbox + u"report.txt"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), report);
    }
    const QString errors = QString::fromUtf8(RunPeer(
        u"xmllint"_s, {u"--xpath"_s, u"string(/error/description)"_s, inbox + u"Error.XML"_s}));
    EXPECT_TRUE(errors.contains(u"«Участники транзита»"_s)) << errors.toStdString();
    EXPECT_TRUE(QFileInfo(m_root + u"SENT/self/ReceivedQVT.xml"_s).size() > 0)
        << Entries(u"SENT/self"_s).join(u' ').toStdString();
    EXPECT_EQ(Count(u"pg_exports where status = 'D'"_s), 2);
    EXPECT_EQ(Count(u"pg_exports where doc_id = :d and mes_type = 'DOC'"_s,
                    {{u"d"_s, receivedId}}),
              1);

    // A document exported before keeps its folder: the next one of that id goes beside it.
    ExecSQLFmt(u"update pg_exports set status = 'A' where doc_id = :d"_s, {{u"d"_s, receivedId}});
    m_export->Execute();
    EXPECT_TRUE(QFileInfo(m_root + u"INBOX/"_s + QString::number(receivedId) +
                          u"-1/report.txt"_s)
                    .isFile())
        << Entries(u"INBOX"_s).join(u' ').toStdString();
    EXPECT_FALSE(TBackOfficeLock::Held(m_semaphore));
}

// A folder without a covering letter is rejected for the missing letter unless
// AUTOIEAUTOSENDQVT is "YES"; then it must hold one XML file of a kind known by its root and
// version, else it is rejected with the reason. Each rejected folder lands whole in ERRORS with
// its error.xml, and the outbox is left empty.
TEST_P(AutoIERoadTest, FolderWithoutCoveringLetterIsRejectedWithItsReason)
{
    const QByteArray typed =
        "<?xml version=\"1.0\"?><TRX_DOC><version>3</version><DOC_NUM>D-1</DOC_NUM></TRX_DOC>";
    const struct
    {
        const char *name;
        bool autoSend;
        QMap<QString, QByteArray> files;
        QString reason; // "%1": the file
    } cases[] = {
        {"setting off", false, {{u"doc.xml"_s, typed}},
         u"Неверно сформирован документ для отправки - отсутствует файл описания «winf.xml»"_s},
        {"two files", true, {{u"doc.xml"_s, typed}, {u"copy.xml"_s, typed}},
         u"При включенном режиме «Отправка пакетов с автоматическим формированием winf.xml "
         "получателю QVT000MOS000» нельзя помещать несколько xml-файлов в одну и ту же подпапку "
         "папки Outbox"_s},
        {"not XML", true, {{u"doc.txt"_s, "plain text, no element"}},
         u"Не удалось определить тип документа (%1 - не XML-файл)"_s},
        {"unknown kind", true, {{u"doc.xml"_s, typed}}, u"Не удалось определить тип документа"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetControlVar(u"SYS"_s, u"AUTOIEAUTOSENDQVT"_s, c.autoSend ? u"YES"_s : u"NO"_s);
        const QString folder = m_root + u"OUTBOX/case"_s;
        TBackOfficeLock::PutFolder(m_semaphore, folder, c.files);
        m_errors.clear();
        m_import->Execute();
        EXPECT_EQ(Entries(u"OUTBOX"_s), QStringList());
        const QString reason = c.reason.contains(u"%1"_s)
                                   ? c.reason.arg(folder + u'/' + c.files.firstKey())
                                   : c.reason;
        EXPECT_EQ(m_sent, 0);
        EXPECT_EQ(m_errors, QStringList{reason});
        EXPECT_EQ(ErrorDescription(u"case"_s), reason);
        QStringList moved = c.files.keys();
        moved << u"error.xml"_s;
        moved.sort();
        EXPECT_EQ(Entries(u"ERRORS/case"_s), moved);
        QDir(m_root + u"ERRORS/case"_s).removeRecursively();
    }
    EXPECT_EQ(Count(u"documents"_s), 0);
}

// The window's own start: its monitor runs the real export and import on the background thread,
// configured from the system parameters; one turn sends the outbox folder, and after the
// depository's answer the next start's turn writes the receipt beside it. AUTO_IE is held only
// while the mode runs.
TEST_P(AutoIERoadTest, WindowStartRunsTheFolderRunsOnTheThread)
{
    SetControlVar(u"SYS"_s, u"AUTOIEROOT"_s, m_root);
    SetControlVar(u"SYS"_s, u"AUTOIEPERIOD"_s, u"600"_s);
    SetControlVar(u"SYS"_s, u"AUTOIELOCKSEMAPHORE"_s, u"YES"_s);
    SetControlVar(u"SYS"_s, u"AUTOIESEMAPHOREFILE"_s, m_semaphore);
    TBackOfficeLock::PutFolder(m_semaphore, m_root + u"OUTBOX/pay"_s,
                               {{u"winf.xml"_s, coveringLetter("DEP000000002", "report.txt")},
                                {u"report.txt"_s, "report"}});
    TAutoIEEngine engine;
    TAutoExportImportForm window(WorkflowParts(), engine);
    // The export receives through the road's exchange folder, as the program's registry would.
    window.Monitor().MakeReceiver = [this, &engine](TExchangerEventsWaiter *events) {
        auto exporter = std::make_unique<TAutoExport>(events, engine);
        exporter->SetReceiver(ConfiguredReceivers(m_receivers).front());
        return exporter;
    };
    window.show();
    const auto log = [this] {
        QFile file(m_root + u"autoie.log"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    };
    // One turn of both tasks: starts, lets the turn end (the import runs last) and stops.
    const auto turn = [&](int imports) {
        window.findChild<QPushButton *>(u"btnStart"_s)->click();
        ASSERT_TRUE(window.Running()) << m_messages->Shown().join(u'\n').toStdString();
        EXPECT_TRUE(IsLockTypeUsed(TLockType::AUTO_IE));
        ASSERT_TRUE(
            SpinUntil([&] { return log().count(u"Stop: AutoImport"_s) == imports; }, 60000))
            << log().toStdString();
        window.findChild<QPushButton *>(u"btnStop"_s)->click();
        EXPECT_FALSE(window.Running());
        EXPECT_FALSE(IsLockTypeUsed(TLockType::AUTO_IE));
    };

    turn(1);
    const int docId =
        GetSQLValueFmt(u"select doc_id from documents where doc_type = 'TRANZIT'"_s, {}).toInt();
    ASSERT_GT(docId, 0) << log().toStdString();
    EXPECT_EQ(Status(docId), u"TWCONF"_s) << log().toStdString();
    EXPECT_EQ(Entries(u"OUTBOX"_s), QStringList());
    EXPECT_EQ(Entries(u"SENT/pay"_s), (QStringList{u"report.txt"_s, u"winf.xml"_s}));
    EXPECT_TRUE(window.findChild<QLabel *>(u"lbAutoImportCount"_s)->text().startsWith(u"1 ("_s))
        << window.findChild<QLabel *>(u"lbAutoImportCount"_s)->text().toStdString();
    EXPECT_TRUE(log().contains(u"GetFileList: DocsCount = 1"_s)) << log().toStdString();

    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    turn(2);
    EXPECT_EQ(Status(docId), u"TACCEPT"_s) << log().toStdString();
    EXPECT_TRUE(QFileInfo(m_root + u"SENT/pay/ReceivedQVT.xml"_s).size() > 0)
        << Entries(u"SENT/pay"_s).join(u' ').toStdString();
    EXPECT_TRUE(window.findChild<QLabel *>(u"lbAutoExportCount"_s)->text().startsWith(u"1 ("_s))
        << window.findChild<QLabel *>(u"lbAutoExportCount"_s)->text().toStdString();
    EXPECT_FALSE(TBackOfficeLock::Held(m_semaphore));
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(window, u"auto_export_import_road"_s)));
    EXPECT_TRUE(window.close());
}

INSTANTIATE_TEST_SUITE_P(Db, AutoIERoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
