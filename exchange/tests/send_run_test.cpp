#include "send_run_fixture.h"

#include <exchange/outgoing/order_sender.h>

#include <crypto/tests/crypto_test_env.h>
#include <documents/filestore/file_store.h>
#include <documents/manager/doc_lock.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/manager/document_manager.h>
#include <documents/store/doc_rows.h>
#include <documents/tests/other_session.h>

#include <foundation/db/db_connection.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>
#include <tests/support/child_database.h>
#include <tests/support/peer_tools.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <csignal>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class SendRunTest : public SendRunFixture
{
};

TEST_P(SendRunTest, OrdersTravelSignedAndEncryptedAndMoveOn)
{
    const int a = AddOrder(u"a.xml"_s, 7);
    const int b = AddOrder(u"b.xml"_s, 7);
    const int advice = AddOrder(u"c.xml"_s, 202);
    TFolderTestSender sender(TTransportType::CommFolders, File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    ASSERT_EQ(docs.Count(), 3);
    SendDocuments(&sender, docs, {}, false);
    EXPECT_EQ(docs.Count(), 0);

    // One "K" package with both orders, one "P" package with the advice order.
    const QStringList sent = sender.Sent();
    ASSERT_EQ(sent.size(), 2) << sent.join(u' ').toStdString();
    for (const QString &name : sent) {
        EXPECT_TRUE(name.endsWith(u".CRY"_s)) << name.toStdString();
        const QStringList entries = OpenPackage(sender.Path(name), {a, b, advice});
        if (name.startsWith(u'K')) {
            EXPECT_EQ(entries.size(), 2);
        } else {
            EXPECT_TRUE(name.startsWith(u'P') && entries == QStringList{u"c.xml"_s});
        }
    }
    EXPECT_EQ(Count(u"select count(*) from files where file_type = 'PACKAGE'"_s), 2);
    EXPECT_EQ(Count(u"select count(*) from file_file ff join files p on p.file_id = ff.file1_id "
                    "join doc_file df on df.file_id = ff.file2_id "
                    "where p.file_type = 'PACKAGE' and ff.file_file_rel_type = 'PED' "
                    "and df.relation_type = 'ORDER_XML'"_s),
              3);
    for (int docId : {a, b, advice})
        EXPECT_EQ(Status(docId), u"WCONF"_s);
    const QFileInfo log(sender.SendLogFile());
    EXPECT_TRUE(log.exists());
    EXPECT_EQ(log.fileName(), QDate::currentDate().toString(u"ddMMyyyy"_s) +
                                  QString::number(sender.SendNumber()).rightJustified(4, u'0') +
                                  u".log"_s);
    EXPECT_EQ(Count(u"select count(*) from system_messages where sm_type = 'M'"_s), 1);
    EXPECT_EQ(sender.SendLog().last(), u"Документы успешно отправлены"_s);
    EXPECT_EQ(LeftOvers(), QStringList());
}

// The closing box may wait for the clerk as long as he likes: by then the run no longer holds
// the other workstations' sends and receives.
TEST_P(SendRunTest, TheRunFreesItsLockBeforeItsClosingBox)
{
    AddOrder(u"a.xml"_s, 7);
    TFolderTestSender sender(TTransportType::CommFolders, File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    TSendRun run(&sender, docs, {}, false);
    ASSERT_TRUE(run.Prepare());
    run.Run();
    EXPECT_TRUE(IsLockTypeUsed(TLockType::RECEIVE_SEND));
    run.Report();
    EXPECT_FALSE(IsLockTypeUsed(TLockType::RECEIVE_SEND));
}

// The server ends the workstation's session while the send runs (a restart, here as the run
// stores its package, before it is handed over): the clerk reads that the connection was lost and
// nothing was sent, no package left, and the run's lock is gone; the next send connects again and
// sends each order once. A session ended before the send began costs it nothing.
TEST_P(SendRunTest, ASendCutByTheServerSendsNothingAndTheNextSendsEachOrderOnce)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const int a = AddOrder(u"a.xml"_s, 7);
    const int b = AddOrder(u"b.xml"_s, 7);
    TFolderTestSender sender(TTransportType::CommFolders, File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());
    {
        TDocumentCollection docs;
        GetDocumentsToSend(docs);
        TSendRun run(&sender, docs, {}, false);
        ASSERT_TRUE(run.Prepare());
        ASSERT_EQ(CutSessionAt(DU()->Connection(), u"insert on files"_s), QString());
        try {
            run.Run();
            ADD_FAILURE() << "the run went on without its session";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.ConnectionLost());
            EXPECT_EQ(e.Message(),
                      ConnectionLostText(u"Документы не отправлены и ожидают отправки."_s));
        }
    }
    EXPECT_TRUE(sender.Sent().isEmpty());
    EXPECT_FALSE(IsLockTypeUsed(TLockType::RECEIVE_SEND));
    EXPECT_EQ(Status(a), u"SEND"_s);
    EXPECT_EQ(Status(b), u"SEND"_s);

    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    ASSERT_EQ(docs.Count(), 2);
    ASSERT_EQ(EndServerSession(DU()->Connection()), QString());
    SendDocuments(&sender, docs, {}, false);
    ASSERT_EQ(sender.Sent().size(), 1);
    EXPECT_EQ(OpenPackage(sender.Path(sender.Sent().constFirst()), {a, b}).size(), 2);
    EXPECT_EQ(Status(a), u"WCONF"_s);
    EXPECT_EQ(Status(b), u"WCONF"_s);
}

TEST_P(SendRunTest, WebTransportDeliversEveryDocument)
{
    const int order = AddOrder(u"a.xml"_s, 7);
    TFolderTestSender sender(TTransportType::Web, File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    SendDocuments(&sender, docs, {}, false);
    EXPECT_EQ(Status(order), u"DELIVEREDQVT"_s);
}

// A plain file travels as it was stored, under a typed name, and is SENT.
TEST_P(SendRunTest, PlainFileTravelsAsStoredAndIsSent)
{
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
            "values (300, 'EXT_FILE', 'Y')"_s);
    const int docId =
        InsertDocument(TDocType::dtFiles, u"Ф-1"_s, TDocStatus::dsSend, QDateTime::currentDateTime());
    ExecSQLFmt(u"insert into document_file (doc_id, order_desc_id) values (:d, 300)"_s,
               {{u"d"_s, docId}});
    const QString source = File(u"src/report.pdf"_s);
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Content(docId));
    file.close();
    m_env->Manager().SignFile(source, false);
    ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, :f, 'FILES')"_s,
               {{u"d"_s, docId}, {u"f"_s, AddToFiles(source, u"FILES"_s, true, true)}});
    TFolderTestSender sender(TTransportType::CommFolders, File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    ASSERT_EQ(docs.Count(), 1);
    SendDocuments(&sender, docs, {}, false);

    ASSERT_EQ(sender.Sent().size(), 1);
    const QStringList entries = OpenPackage(sender.Path(sender.Sent()[0]), {docId});
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].endsWith(u".pdf"_s, Qt::CaseInsensitive)) << entries[0].toStdString();
    EXPECT_EQ(Status(docId), u"SENT"_s);
    EXPECT_EQ(LeftOvers(), QStringList());
}

// Three orders with one file name travel in three packages; the line drops after the first.
TEST_P(SendRunTest, FailedTransportKeepsOnlyWhatLeft)
{
    QList<int> orders;
    for (int i = 0; i < 3; ++i)
        orders << AddOrder(u"same.xml"_s, 7);
    TFolderTestSender sender(TTransportType::CommFolders, File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());
    sender.FailBefore = 1;
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    EXPECT_THROW(SendDocuments(&sender, docs, {}, false), ESenderError);

    ASSERT_EQ(sender.Sent().size(), 1);
    const QString left = sender.Sent().first();
    EXPECT_EQ(Count(u"select count(*) from files where file_type = 'PACKAGE'"_s), 1);
    EXPECT_EQ(value(u"select file_name from files where file_type = 'PACKAGE'"_s).toString(), left);
    EXPECT_EQ(Count(u"select count(*) from file_file"_s), 1);
    const int moved =
        value(u"select df.doc_id from file_file ff join doc_file df on df.file_id = ff.file2_id"_s)
            .toInt();
    for (int docId : orders)
        EXPECT_EQ(Status(docId), docId == moved ? u"WCONF"_s : u"SEND"_s) << docId;
    EXPECT_TRUE(QFileInfo::exists(sender.SendLogFile()));
    EXPECT_TRUE(sender.SendLog().contains(u"\t"_s + left));
    EXPECT_EQ(LeftOvers(), QStringList());
}

// An order another workstation takes back to editing while its package is on the way stays in
// editing; the send log, its file and the run's result name it with the move it refused, and
// the other order of the package moves on.
TEST_P(SendRunTest, AnOrderTakenBackWhileItsPackageLeftStaysAndTheSendLogSaysSo)
{
    const int kept = AddOrder(u"a.xml"_s, 7);
    const int moved = AddOrder(u"b.xml"_s, 7);
    TFolderTestSender sender(TTransportType::CommFolders, File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());
    sender.WhileHanding = [kept] {
        ExecSQLFmt(u"update documents set doc_status = 'EDIT' where doc_id = :d"_s,
                   {{u"d"_s, kept}});
    };
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    TSendRun run(&sender, docs, {}, false);
    ASSERT_TRUE(run.Prepare());
    run.Run();

    ASSERT_EQ(sender.Sent().size(), 1);
    EXPECT_EQ(Status(kept), u"EDIT"_s);
    EXPECT_EQ(Status(moved), u"WCONF"_s);
    const QString line = u"Документ № a.xml (DocID=%1) остался в состоянии \"Ввод\": Операция "
                         u"неприменима (SentAwaitingConfirmation)"_s.arg(kept);
    EXPECT_TRUE(run.Result().Log.contains(line)) << run.Result().Log.join(u'\n').toStdString();
    // The headline names it too: the user need not open the details to learn of it.
    EXPECT_EQ(run.Result().Text, u"Документы успешно отправлены\r\rОтправлены, но изменены во "
                                 "время отправки:\r"_s +
                                     line);
    QFile file(sender.SendLogFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(FromWin1251(file.readAll()).contains(line));
}

// A document another workstation holds is not claimed: it stays out of the packages and in
// SEND, and the result names it and its holder; the others travel.
TEST_P(SendRunTest, ADocumentHeldElsewhereStaysAndTheResultNamesItsHolder)
{
    const int held = AddOrder(u"a.xml"_s, 7);
    const int sent = AddOrder(u"b.xml"_s, 7);
    TFolderTestSender sender(TTransportType::CommFolders, File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    TSendRun run(&sender, docs, {}, false);
    {
        TLock other(TLockType::DOC_EDIT, QString::number(held), TLockIdentity{2, u"WS-B"_s});
        ASSERT_TRUE(other.CheckGranted());
        ASSERT_TRUE(run.Prepare());
        run.Run();
    }

    ASSERT_EQ(sender.Sent().size(), 1);
    EXPECT_EQ(OpenPackage(sender.Path(sender.Sent().first()), {sent}).size(), 1);
    EXPECT_EQ(Status(held), u"SEND"_s);
    EXPECT_EQ(Status(sent), u"WCONF"_s);
    EXPECT_EQ(run.Result().Text,
              u"Успешно отправлено документов: 1 из 2, остальные не отправлены\r\rДокумент № "
              "a.xml не отправлен: Нельзя отправлять документ пока идет изменение документа у "
              "пользователя \r \"\" на компьютере \"WS-B\""_s);
    EXPECT_EQ(Count(u"select count(*) from locks where lock_type in ('DOC_EDIT', 'DOC_SEND')"_s),
              0);
}

// Documents deleted, archived or returned to editing after the send listed them and before it
// claimed them stay home: the run reads each claimed document's status and keep status, the
// package carries the rest, and the result says "успешно" only of what left, naming each
// document left out and why. When none is left, nothing left.
TEST_P(SendRunTest, DocumentsDeletedOrReturnedBeforeTheirClaimStayHomeAndTheResultNamesThem)
{
    const int deleted = AddOrder(u"deleted.xml"_s, 7);
    const int archived = AddOrder(u"archived.xml"_s, 7);
    const int returned = AddOrder(u"returned.xml"_s, 7);
    const int sent = AddOrder(u"sent.xml"_s, 7);
    TFolderTestSender sender(TTransportType::CommFolders, File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    ASSERT_EQ(docs.Count(), 4);
    // Another clerk, between the list and the claims.
    SetDocKeepStatus(deleted, TDocKeepStatus::dksDel);
    SetDocKeepStatus(archived, TDocKeepStatus::dksArchive);
    ExecSQLFmt(u"update documents set doc_status = 'EDIT' where doc_id = :d"_s,
               {{u"d"_s, returned}});
    TSendRun run(&sender, docs, {}, false);
    ASSERT_TRUE(run.Prepare());
    run.Run();

    ASSERT_EQ(sender.Sent().size(), 1);
    EXPECT_EQ(OpenPackage(sender.Path(sender.Sent().first()), {sent}).size(), 1);
    EXPECT_EQ(Status(sent), u"WCONF"_s);
    EXPECT_EQ(Status(deleted), u"SEND"_s);
    EXPECT_EQ(Status(archived), u"SEND"_s);
    EXPECT_EQ(Status(returned), u"EDIT"_s);
    EXPECT_EQ(sender.SkippedDocuments(), (QList<int>{deleted, archived, returned}));
    EXPECT_EQ(Count(u"select count(*) from file_file ff join doc_file df on df.file_id = "
                    "ff.file2_id where df.doc_id <> %1"_s.arg(sent)),
              0);
    const QString leftOut =
        u"Документ № deleted.xml не отправлен: документ удален\r"
        "Документ № archived.xml не отправлен: документ перенесен в архив\r"
        "Документ № returned.xml не отправлен: документ в состоянии \"Ввод\" (отправлен "
        "ранее или возвращен на редактирование)"_s;
    EXPECT_EQ(run.Result().Text,
              u"Успешно отправлено документов: 1 из 4, остальные не отправлены\r\r"_s + leftOut);
    for (const QString &line : leftOut.split(u'\r'))
        EXPECT_TRUE(run.Result().Log.contains(line)) << line.toStdString();

    // Only documents gone from the work: the run sends nothing and says so, not "успешно".
    SetDocKeepStatus(deleted, TDocKeepStatus::dksWork);
    GetDocumentsToSend(docs);
    ASSERT_EQ(docs.Count(), 1);
    SetDocKeepStatus(deleted, TDocKeepStatus::dksDel);
    SendDocuments(&sender, docs, {}, false);
    EXPECT_EQ(sender.Sent().size(), 1);
    EXPECT_EQ(sender.SendLog().last(),
              u"Документы не отправлены\r\rДокумент № deleted.xml не отправлен: документ "
              "удален"_s);
}

// The background mode's turns: a document another workstation holds turn after turn is one
// cause, told in the first turn's system message and in none of the next; another document
// held as well is a new cause, told again; a turn that sends is told as always.
TEST_P(SendRunTest, ADocumentHeldTurnAfterTurnIsToldOnce)
{
    const int a = AddOrder(u"a.xml"_s, 7);
    TFolderTestSender sender(TTransportType::CommFolders, File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());
    QString cause;
    const auto turn = [&] {
        TDocumentCollection docs;
        GetDocumentsToSend(docs);
        TSendRun run(&sender, docs, {}, false);
        run.SetRepeatedCause(&cause);
        ASSERT_TRUE(run.Prepare());
        run.Run();
        run.Report();
    };
    const auto toldOf = [this](const QString &name) {
        return Count(u"select count(*) from system_messages where sm_type = 'M' and "
                     "description like '%№ "_s +
                     name + u" не отправлен%'"_s);
    };
    auto holdA = std::make_unique<TLock>(TLockType::DOC_EDIT, QString::number(a),
                                         TLockIdentity{2, u"WS-B"_s});
    ASSERT_TRUE(holdA->CheckGranted());
    for (int i = 0; i < 3; ++i)
        turn();
    EXPECT_EQ(toldOf(u"a.xml"_s), 1);
    const int b = AddOrder(u"b.xml"_s, 7);
    TLock holdB(TLockType::DOC_EDIT, QString::number(b), TLockIdentity{2, u"WS-B"_s});
    ASSERT_TRUE(holdB.CheckGranted());
    turn();
    turn();
    EXPECT_EQ(toldOf(u"a.xml"_s), 2);
    EXPECT_EQ(toldOf(u"b.xml"_s), 1);
    holdA.reset();
    turn();
    EXPECT_EQ(Status(a), u"WCONF"_s);
    EXPECT_EQ(toldOf(u"b.xml"_s), 2) << "a send that left is told with what it left out";
    EXPECT_EQ(sender.Sent().size(), 1);
}

TEST_P(SendRunTest, RefusedRunsLoseNothing)
{
    const int order = AddOrder(u"a.xml"_s, 7);
    TFolderTestSender sender(TTransportType::CommFolders, File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());

    // No transport of that name.
    SettingsStore()->SetStr(u"ExchangeMethod"_s, u"SMTP"_s);
    TSenderCollection senders;
    EXPECT_EQ(GetActiveSender(senders), nullptr);
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    try {
        SendDocuments(GetActiveSender(senders), docs, {}, false);
        ADD_FAILURE() << "an unknown transport sent";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(u"«SMTP»"_s)) << e.Message().toStdString();
    }
    SettingsStore()->SetStr(u"ExchangeMethod"_s, u"commfolders"_s);
    senders.Add(std::make_unique<TFolderTestSender>(TTransportType::CommFolders, File(u"x"_s)));
    EXPECT_EQ(GetActiveSender(senders), &senders.Items(0));

    // An empty or a missing package.
    const QString empty = File(u"empty.CRY"_s);
    QFile(empty).open(QIODevice::WriteOnly);
    for (const QString &file : {empty, File(u"missing.CRY"_s)}) {
        TDocumentCollection none;
        EXPECT_THROW(SendDocuments(&sender, none, {file}, true), Exception);
    }

    // Another workstation holds the send lock: the run ends with its notice.
    {
        TLock other(TLockType::RECEIVE_SEND, {}, TLockIdentity{2, u"WS2"_s});
        ASSERT_TRUE(other.CheckGranted());
        SendDocuments(&sender, docs, {}, false);
        EXPECT_FALSE(m_messages->Shown().isEmpty());
    }
    EXPECT_EQ(Status(order), u"SEND"_s);

    // Returned to editing between listing and sending (by another workstation).
    ExecSQLFmt(u"update documents set doc_status = 'EDIT' where doc_id = :d"_s, {{u"d"_s, order}});
    SendDocuments(&sender, docs, {}, false);
    EXPECT_EQ(Status(order), u"EDIT"_s);
    EXPECT_EQ(sender.SkippedDocuments(), QList<int>{order});
    EXPECT_EQ(sender.SendLog().last(),
              u"Все поручения были отправлены ранее или возвращены на редактирование\r\r"
              "Документ № a.xml не отправлен: документ в состоянии \"Ввод\" (отправлен ранее "
              "или возвращен на редактирование)"_s);
    EXPECT_EQ(sender.Sent(), QStringList());
    EXPECT_EQ(Count(u"select count(*) from files where file_type = 'PACKAGE'"_s), 0);
}

// The process dies when the first of three packages has left: the run committed nothing, so
// every document is still in SEND with nothing of the run stored, and what the run left on
// disk is whole packages only (made before any was stored), never a zip or a cut ".CRY".
TEST_P(SendRunTest, KilledRunStoresNothing)
{
    QList<int> orders;
    for (int i = 0; i < 3; ++i)
        orders << AddOrder(u"same.xml"_s, 7);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    PassDatabaseToChild(m_db->db(), environment);
    environment.insert(u"TARN_SEND_CHILD_DIR"_s, File(u"child"_s));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=SendRunChild.KilledAfterFirstPackage"_s});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << output;
    ASSERT_EQ(QDir(File(u"child/out"_s)).entryList(QDir::Files).size(), 1) << output;

    for (int docId : orders)
        EXPECT_EQ(Status(docId), u"SEND"_s);
    EXPECT_EQ(Count(u"select count(*) from files where file_type = 'PACKAGE'"_s), 0);
    EXPECT_EQ(Count(u"select count(*) from file_file"_s), 0);
    QDirIterator it(File(u"child/Tmp"_s), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString left = it.next();
        EXPECT_FALSE(left.endsWith(u".ZIP"_s, Qt::CaseInsensitive)) << left.toStdString();
        // The child made its own test PKI, so its envelopes are only parsed here: a whole
        // one parses, a cut one does not.
        if (left.endsWith(u".CRY"_s)) {
            EXPECT_EQ(m_env->Pki().Openssl({u"cms"_s, u"-cmsout"_s, u"-inform"_s, u"DER"_s,
                                            u"-in"_s, left, u"-noout"_s}),
                      0)
                << left.toStdString();
        }
    }
}

// The child of KilledRunStoresNothing: a run over the parent's database (file or server) that
// dies after the first package left. Skipped when not started by that test.
TEST(SendRunChild, KilledAfterFirstPackage)
{
    const QString dir = qEnvironmentVariable("TARN_SEND_CHILD_DIR");
    if (!HasParentDatabase() || dir.isEmpty())
        GTEST_SKIP() << "started only by SendRunTest.KilledRunStoresNothing";
    ASSERT_TRUE(OpenParentDatabase(u"send-child"_s));
    InitThreadDU(u"send-child"_s);
    // The crypto environment enters the depository's certificate and key again.
    ExecSQL(u"delete from certificates"_s);
    ExecSQL(u"delete from sig_keys"_s);
    TCryptoTestEnv env;
    ASSERT_EQ(env.Error(), QString());
    SetWorkstationSettings(dir);
    SettingsStore()->SetStr(u"ExportReportDir"_s, dir + u"/Reports"_s);
    env.Initialize();
    TFolderTestSender sender(TTransportType::CommFolders, dir + u"/out"_s);
    sender.SetCryptoManager(&env.Manager());
    sender.KillAfterFirst = true;
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    SendDocuments(&sender, docs, {}, false);
    ADD_FAILURE() << "the run went on after its process was killed";
}

// The run's documents are claimed where every workstation sees them while its transaction is
// open: nobody can return, delete or open for editing one whose package is on the way, and is
// told that it is being sent and by whom; the package and the statuses agree.
class SendRunTwoSessions : public SendRunFixture
{
protected:
    // A send of two orders during which holder, on a connection and thread of its own, tries
    // to return, delete and edit each: every try is refused as the send's.
    void ExpectOrdersOnTheWayKeptFrom(const TLockIdentity &holder)
    {
        ExecSQL(u"insert into s_perm_items (object_id, permission_id) "
                "values (1, 'RETRIEVE'), (1, 'DELETE')"_s);
        const int a = AddOrder(u"a.xml"_s, 7);
        const int b = AddOrder(u"b.xml"_s, 7);
        TFolderTestSender sender(TTransportType::CommFolders, File(u"out"_s));
        sender.SetCryptoManager(&m_env->Manager());
        test::TOtherSession other(m_db->connectionName(), holder);
        QStringList refusals;
        int claimsSeen = 0;
        sender.WhileHanding = [&] {
            EXPECT_EQ(other.Run([&claimsSeen] {
                claimsSeen =
                    GetSQLValue(u"select count(*) from locks where lock_type = 'DOC_SEND'"_s)
                        .toInt();
            }),
                      QString());
            for (const int docId : {a, b}) {
                // A refused lock is thrown off the GUI thread: its message is the refusal.
                refusals << other.Run([docId] {
                    const TDocTransitionAnswer answer =
                        RunDocTransition(docId, TDocTransition::Rollback);
                    EXPECT_FALSE(answer.Moved());
                });
                refusals << other.Run([docId] {
                    TDocManager manager;
                    manager.DeleteDocument(docId, true);
                });
                refusals << other.Run([docId] { TDocLockScope edit(docId, true); });
            }
        };
        TDocumentCollection docs;
        GetDocumentsToSend(docs);
        SendDocuments(&sender, docs, {}, false);

        EXPECT_EQ(claimsSeen, 2);
        const QString sending = u"Нельзя изменять документ пока идет отправка документа у "
                                "пользователя \r \"Администратор\" на компьютере \"%1\""_s.arg(
                                    SettingsStore()->GetStr(u"ComputerName"_s));
        EXPECT_EQ(refusals, QStringList(6, sending));
        ASSERT_EQ(sender.Sent().size(), 1);
        EXPECT_EQ(OpenPackage(sender.Path(sender.Sent().first()), {a, b}).size(), 2);
        for (const int docId : {a, b}) {
            EXPECT_EQ(Status(docId), u"WCONF"_s);
            EXPECT_EQ(
                value(u"select keep_status from documents where doc_id = :d"_s, {{u"d"_s, docId}}),
                QVariant(u"WORK"_s));
        }
        EXPECT_EQ(Count(u"select count(*) from file_file ff join doc_file df on df.file_id = "
                        "ff.file2_id where df.doc_id in (%1, %2)"_s.arg(a)
                            .arg(b)),
                  2);
        EXPECT_EQ(
            Count(u"select count(*) from locks where lock_type in ('DOC_EDIT', 'DOC_SEND')"_s), 0);
    }
};

TEST_P(SendRunTwoSessions, DocumentsOnTheWayAreKeptFromAnotherWorkstation)
{
    ExpectOrdersOnTheWayKeptFrom({2, u"WS-B"_s});
}

// The sending program's own window beside its background turn: another thread of the same
// program, the same user on the same computer.
TEST_P(SendRunTwoSessions, DocumentsOnTheWayAreKeptFromTheSendingProgramsOwnWindow)
{
    ExpectOrdersOnTheWayKeptFrom(CurrentLockIdentity());
}

// A claim removed while the run builds its packages (as an administrator could where the holder
// looked gone) lets nothing leave: the run stops before any package is handed over, says which
// document lost its claim, and every order waits to be sent again, each then sent once.
TEST_P(SendRunTwoSessions, ARunWhoseClaimWasRemovedSendsNothing)
{
    const int a = AddOrder(u"a.xml"_s, 7);
    const int b = AddOrder(u"b.xml"_s, 7);
    TFolderTestSender sender(TTransportType::CommFolders, File(u"out"_s));
    sender.SetCryptoManager(&m_env->Manager());
    // The claim of a goes as the run claims b, after the check of a's claim.
    const QSqlDatabase db = m_db->db();
    ASSERT_EQ(
        test::ExecSql(db, u"create function tarn_test_drop_claim() returns trigger "
                          "language plpgsql as $$ begin delete from locks where "
                          "lock_type = 'DOC_SEND' and param = '%1'; return null; end $$"_s.arg(a)),
        QString());
    ASSERT_EQ(test::ExecSql(db, u"create trigger tarn_test_drop_claim after insert on locks for "
                                "each row when (new.lock_type = 'DOC_SEND' and new.param = '%1') "
                                "execute function tarn_test_drop_claim()"_s.arg(b)),
              QString());
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    {
        TSendRun run(&sender, docs, {}, false);
        ASSERT_TRUE(run.Prepare());
        try {
            run.Run();
            ADD_FAILURE() << "the run sent documents whose claim was gone";
        } catch (const ERefusal &e) {
            EXPECT_TRUE(e.Message().contains(u"a.xml"_s)) << e.Message().toStdString();
        }
    }
    EXPECT_TRUE(sender.Sent().isEmpty());
    EXPECT_EQ(Status(a), u"SEND"_s);
    EXPECT_EQ(Status(b), u"SEND"_s);

    ASSERT_EQ(test::ExecSql(db, u"drop trigger tarn_test_drop_claim on locks"_s), QString());
    GetDocumentsToSend(docs);
    SendDocuments(&sender, docs, {}, false);
    ASSERT_EQ(sender.Sent().size(), 1);
    EXPECT_EQ(OpenPackage(sender.Path(sender.Sent().first()), {a, b}).size(), 2);
}

// Two connections on the file database would wait on each other's write lock: the server's.
INSTANTIATE_TEST_SUITE_P(Db, SendRunTwoSessions, ::testing::Values(TestDbKind::PostgreSQL),
                         TestDbKindName);

INSTANTIATE_TEST_SUITE_P(Db, SendRunTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
