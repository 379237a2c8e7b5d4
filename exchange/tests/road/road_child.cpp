#include "road_child.h"

#include "order_road_fixture.h"

#include <exchange/exchange_registration.h>
#include <exchange/importers/doc_importers.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/order_receiver.h>
#include <exchange/incoming/receive_run.h>
#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/outgoing/order_sender.h>

#include <crypto/pse_password_prompt.h>
#include <crypto/tests/crypto_workstation_fixture.h>
#include <documents/filestore/file_store.h>
#include <documents/manager/document_manager.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/test_pki.h>
#include <workflow/doc_workflow.h>
#include <workflow/tranzit_operations.h>
#include <workflow/workstation_parts.h>
#include <xml/print/tranzit_print_view.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/typed/doc_unloader.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

namespace {

const char kRun[] = "TARN_ROAD_CHILD_RUN";
const char kFolder[] = "TARN_ROAD_CHILD_FOLDER";
const char kDriver[] = "TARN_ROAD_CHILD_DRIVER";
const char kDatabase[] = "TARN_ROAD_CHILD_DATABASE";
const char kHost[] = "TARN_ROAD_CHILD_HOST";
const char kPort[] = "TARN_ROAD_CHILD_PORT";
const char kUser[] = "TARN_ROAD_CHILD_USER";
const char kOptions[] = "TARN_ROAD_CHILD_OPTIONS";
const char kPersonalStore[] = "TARN_ROAD_CHILD_PSE";
// The computer of another workstation the child is.
const char kComputer[] = "TARN_ROAD_CHILD_COMPUTER";
// A folder the files of the received transit documents are written into after a receive run,
// for the parent to compare: this process alone reaches its file bodies.
const char kExtract[] = "TARN_ROAD_CHILD_EXTRACT";
// The document the "agree" run accepts, the "counter" run answers with this price, the
// "acceptdepo" run confirms, or the "print" run prints (its print folder's files copied into the
// extract folder).
const char kDoc[] = "TARN_ROAD_CHILD_DOC";
const char kPrice[] = "TARN_ROAD_CHILD_PRICE";
// The comment the "counter" run's counter-offer carries in its covering letter.
const char kComment[] = "TARN_ROAD_CHILD_COMMENT";

QString Env(const char *name)
{
    return qEnvironmentVariable(name);
}

// The parent's database, reached as the parent reached it.
bool OpenParentsDatabase()
{
    const QString driver = Env(kDriver);
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, u"road-child"_s);
    db.setDatabaseName(Env(kDatabase));
    db.setHostName(Env(kHost));
    if (!Env(kPort).isEmpty())
        db.setPort(Env(kPort).toInt());
    db.setUserName(Env(kUser));
    db.setConnectOptions(Env(kOptions));
    if (!db.open())
        return false;
    if (driver == u"QSQLITE"_s)
        RegisterSqliteFunctions(db);
    InitThreadDU(u"road-child"_s);
    return true;
}

} // namespace

void SetRoadSettings(const QString &folder)
{
    SetWorkstationSettings(folder);
    TParamStore &settings = *SettingsStore();
    settings.SetStr(u"BadDocumentsDir"_s, folder + u"/Bad"_s);
    settings.SetStr(u"UnknownFilesDir"_s, folder + u"/Unknown"_s);
    settings.SetStr(u"ExportReportDir"_s, folder + u"/Reports"_s);
    settings.SetStr(u"OrdersImportDir"_s, folder + u"/Notices"_s);
    settings.SetStr(u"COMMFOLDERS_EXPORTDIR"_s, folder + u"/out"_s);
    settings.SetStr(u"COMMFOLDERS_IMPORTDIR"_s, folder + u"/in"_s);
    settings.SetStr(u"ExchangeMethod"_s, u"CommFolders"_s);
}

namespace {

// Every file of a current transit version under its stored name, with its signature.
void ExtractReceivedTranzitFiles(const QString &folder)
{
    TQuerySlot slot;
    TQVTQuery &rows = slot.Open(u"select f.file_id, f.file_name from files f, tranzit_files_dtl t, "
                                "tranzit_docs d where f.file_id = t.file_id "
                                "and t.tranzit_doc_id = d.tranzit_doc_id and d.is_current = 'Y'"_s);
    PreScan(&rows);
    while (Scan(rows))
        ExtractStoredFile(rows.GetValue(u"file_id"_s).toLongLong(),
                          folder + u'/' + PlainFileName(rows.GetValue(u"file_name"_s).toString()),
                          true, true);
}

// The print view's folder of the document (a question it asks is answered No), its files
// copied into folder for the parent to read.
void CopyPrintFolder(int docId, const QString &folder)
{
    TXmlPrintFolder print;
    ASSERT_TRUE(PrepareXmlPrintFolder(docId, print));
    const QDir source(print.Folder);
    for (const QString &entry : source.entryList(QDir::Files))
        EXPECT_TRUE(QFile::copy(source.filePath(entry), folder + u'/' + entry))
            << qPrintable(entry);
}

// The workflow and the transit operations the clerk's answers to received documents run on.
void InstallTranzitOperations()
{
    SetDocWorkflow(std::make_unique<TDocWorkflow>(
        DocumentManager(), MakeWorkstationWorkflowParts([](TOrderSender &, const QStringList &) {})));
    SetTranzitOperations(std::make_unique<TTranzitOperations>(
        DocumentManager(), DocWorkflow(),
        [](const QStringList &, const QString &, const QString &, int, const QStringList &) {
            return -1;
        }));
}

void Announce()
{
    std::fputs(QByteArray(RoadChildRunMarker() + '\n').constData(), stdout);
    std::fflush(stdout);
}

} // namespace

QProcessEnvironment RoadChildEnvironment(const QSqlDatabase &db, const QString &folder,
                                         const QString &pkiDir, const QString &run,
                                         const QString &personalStore, const QString &computer)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kTestPkiDirVariable), pkiDir);
    environment.insert(QString::fromLatin1(kRun), run);
    environment.insert(QString::fromLatin1(kFolder), folder);
    environment.insert(QString::fromLatin1(kDriver), db.driverName());
    environment.insert(QString::fromLatin1(kDatabase), db.databaseName());
    environment.insert(QString::fromLatin1(kHost), db.hostName());
    environment.insert(QString::fromLatin1(kPort), db.port() > 0 ? QString::number(db.port())
                                                                 : QString());
    environment.insert(QString::fromLatin1(kUser), db.userName());
    environment.insert(QString::fromLatin1(kOptions), db.connectOptions());
    environment.insert(QString::fromLatin1(kPersonalStore), personalStore);
    environment.insert(QString::fromLatin1(kComputer), computer);
    return environment;
}

bool RunRoadChild()
{
    const QString run = Env(kRun);
    if (run.isEmpty())
        return false;
    const QString folder = Env(kFolder);
    // Nobody sits at this workstation: what it would show is written to its output instead.
    ScopedScriptedMessages messages;
    const auto printShown = qScopeGuard([&messages] {
        for (const QString &text : messages->Shown())
            std::fprintf(stdout, "shown: %s\n", qPrintable(text));
    });
    EXPECT_TRUE(OpenParentsDatabase());
    // The crypto environment enters the depository's certificate and key again.
    ExecSQL(u"delete from certificates"_s);
    ExecSQL(u"delete from sig_keys"_s);
    TCryptoTestEnv env(u"nocrl.gdbm"_s,
                       Env(kPersonalStore).isEmpty() ? u"own.pse"_s : Env(kPersonalStore));
    EXPECT_EQ(env.Error(), QString());
    SetRoadSettings(folder);
    std::unique_ptr<TLock> session;
    if (!Env(kComputer).isEmpty()) {
        SettingsStore()->SetStr(u"ComputerName"_s, Env(kComputer));
        MarkServerSession(u"road-child"_s);
        EXPECT_TRUE(AcquireLock(session, TLockType::CONNECT));
    }
    // "answer-cut": the clerk's key store password is asked and never given; the parent kills
    // the workstation there, in the middle of the answer's preparation.
    if (run == u"answer-cut"_s) {
        SetPsePasswordPrompt([](const QString &) -> std::optional<TSecretBytes> {
            Announce();
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        });
    } else {
        env.Initialize();
    }
    // The typed kinds, as the program entry registers them, read received registrar documents.
    RegisterDocUnloaders();
    RegisterDocumentManager();
    RegisterExchangeServices();
    env.InstallInProgram();
    if (run == u"acceptdepo"_s) {
        // The clerk's "Подтвердить поручение" on the received depository order, answered
        // "Да": the accepted version is signed on the way; the send run takes it out.
        InstallTranzitOperations();
        messages->QueueAnswer(IDYES);
        EXPECT_TRUE(TranzitOperations().AcceptDepo(Env(kDoc).toInt()))
            << DocumentManager().GetLastError().toStdString();
        SetTranzitOperations(nullptr);
    }
    if (run == u"answer"_s || run == u"answer-cut"_s || run == u"finish"_s) {
        // The program's start after a killed run: its login frees that run's locks and the
        // answer it left half prepared goes to the recycle bin.
        InstallTranzitOperations();
        ReleaseAllLocks();
        TranzitOperations().TakeBackUnfinishedAnswers();
        if (run == u"finish"_s) {
            // The clerk brings the answer back from the recycle bin and finishes it ("Закончить
            // обработку").
            const int answer = Env(kDoc).toInt();
            EXPECT_TRUE(DocumentManager().UndeleteDocument(answer, false))
                << DocumentManager().GetLastError().toStdString();
            EXPECT_TRUE(DocWorkflow().PrepareToSend(answer))
                << DocumentManager().GetLastError().toStdString();
        } else {
            // The clerk's "Акцептовать и отправить" on the received untyped document, its refusal
            // said on the output; the send run below takes the answer out.
            EXPECT_FALSE(TranzitOperations().AgreeTrzt(Env(kDoc).toInt()));
            if (const QString refusal = DocumentManager().GetLastError(); !refusal.isEmpty())
                std::fprintf(stdout, "refused: %s\n", qPrintable(refusal));
        }
        SetTranzitOperations(nullptr);
    }
    if (run == u"agree"_s || run == u"counter"_s) {
        // The clerk's "Акцепт оферты" on the received offer, or its counter-offer with another
        // price, then the signing; the send run below takes the new version out.
        InstallTranzitOperations();
        const int docId = Env(kDoc).toInt();
        bool answered = false;
        if (run == u"agree"_s) {
            answered = TranzitOperations().AgreeAgreement(docId);
        } else if (TranzitOperations().EditAgreement(docId)) {
            if (!Env(kPrice).isEmpty())
                ExecSQLFmt(u"update tranzit_doc_agr_sell set price = :p where tranzit_doc_id = "
                           "(select tranzit_doc_id from tranzit_docs where doc_id = :d and "
                           "is_current = 'Y')"_s,
                           {{u"p"_s, Env(kPrice).toDouble()}, {u"d"_s, docId}});
            if (!Env(kComment).isEmpty())
                ExecSQLFmt(u"update tranzit_docs set comment = :c where doc_id = :d and "
                           "is_current = 'Y'"_s,
                           {{u"c"_s, Env(kComment)}, {u"d"_s, docId}});
            answered = DocWorkflow().DoneEdit(docId) && DocWorkflow().DoneChecking(docId);
        }
        EXPECT_TRUE(answered) << DocumentManager().GetLastError().toStdString();
        if (answered) {
            EXPECT_TRUE(DocWorkflow().SignDocument(docId))
                << DocumentManager().GetLastError().toStdString();
        }
        SetTranzitOperations(nullptr);
    }
    if (run == u"print"_s) {
        Announce();
        CopyPrintFolder(Env(kDoc).toInt(), Env(kExtract));
    } else if (run == u"send"_s || run == u"agree"_s || run == u"counter"_s ||
               run == u"acceptdepo"_s || run == u"answer"_s) {
        TDirOrderSender sender;
        sender.SetCryptoManager(&env.Manager());
        sender.ShowResult = false;
        TDocumentCollection docs;
        GetDocumentsToSend(docs);
        Announce();
        SendDocuments(&sender, docs, {}, false);
    } else {
        TDocImporters importers;
        RegisterDocImporters(importers);
        TReceiverCollection receivers;
        // "load": the package at TARN_ROAD_CHILD_EXTRACT, as "Загрузить" takes it.
        const bool byHand = run == u"load"_s;
        TOrderReceiver &receiver =
            byHand ? receivers.Add(std::make_unique<TFileReceiver>(Env(kExtract)))
                   : receivers.Add(std::make_unique<TDirOrderReceiver>());
        receiver.SetCryptoManager(&env.Manager());
        receiver.SetImporters(&importers);
        receiver.ShowResults = false;
        // The receipts the run queues leave through the road's folder transport.
        TOrderSender &sender = SenderCollection().Add(std::make_unique<TDirOrderSender>());
        sender.SetCryptoManager(&env.Manager());
        sender.ShowResult = false;
        Announce();
        if (byHand)
            ReceiveDocuments(receiver);
        else
            ReceiveFromConfiguredTransports(receivers);
        if (!byHand && !Env(kExtract).isEmpty())
            ExtractReceivedTranzitFiles(Env(kExtract));
    }
    CryptoServices().CryptoManager.reset();
    FreeCounterList();
    return true;
}

} // namespace tarn::test
