#include "receive_test_kit.h"

#include <exchange/importers/doc_importers.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/order_receiver.h>

#include <crypto/tests/crypto_test_env.h>
#include <crypto/vcert_errors.h>
#include <foundation/dm/counters.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/peer_tools.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QtEndian>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

using ReceiveRunTest = ReceiveTestBase;

// The main road: decrypted, unpacked, stored, checked and imported in one run, journaled
// step by step; the source file goes only once the run has committed; the same package again
// is recognised by its hash.
TEST_P(ReceiveRunTest, KitPackageIsJournaledCheckedAndImportedOnce)
{
    if (IsSkipped())
        return;
    const QString package = m_kit->Package(u"good1.cry"_s, u"good1.xml"_s, "<doc>1</doc>");
    const QString source = Deliver(package);
    bool sourceThereDuringImport = false;
    m_importer->OnImport = [&](TFileList &) { sourceThereDuringImport = QFile::exists(source); };

    ReceiveDocuments(m_receiver);

    ASSERT_EQ(m_importer->Seen.size(), 1u) << Log().toStdString();
    EXPECT_EQ(m_importer->Seen[0].Name, u"good1.xml"_s);
    EXPECT_GT(m_importer->Seen[0].FileId, 0);
    EXPECT_GT(m_importer->Seen[0].ImpFileId, 0);
    EXPECT_TRUE(sourceThereDuringImport);
    EXPECT_EQ(Folder(u"in"_s), QStringList());
    EXPECT_EQ(m_receiver.ProcessedPackagesCount(), 1);
    EXPECT_EQ(ActionsOf(u"good1.cry"_s),
              (QStringList{u"P DECRYPT Y"_s, u"P UNPACK Y"_s, u"F SIGN Y"_s}));
    EXPECT_EQ(Count(u"imp_files_signs s, imp_files i where s.file_id = i.file_id "
                    "and i.imp_file_id = :id and s.person_code = 'QVT000000000' "
                    "and s.key_id = 'Depository' and s.sign_result = 0"_s,
                    {{u"id"_s, m_importer->Seen[0].ImpFileId}}),
              1);
    EXPECT_EQ(GetSQLValueFmt(u"select hash as id from files where file_type = 'IMP_PKG' "
                             "and file_name = 'good1.cry'"_s,
                             {})
                  .toString(),
              m_env->Manager().HashFile(package));
    EXPECT_EQ(Count(u"files where file_type = 'IMP_DOC' and file_name = 'good1.xml' "
                    "and file_sign is not null and file_id = :id"_s,
                    {{u"id"_s, m_importer->Seen[0].FileId}}),
              1);
    EXPECT_EQ(Count(u"imports i, files f where f.file_id = i.log_file_id "
                    "and f.file_type = 'IMPLOG' and i.success = 'Y' and i.marks_final = 'Y'"_s),
              1);

    Deliver(package);
    ReceiveDocuments(m_receiver);
    EXPECT_EQ(m_importer->Seen.size(), 1u);
    EXPECT_TRUE(Log().contains(u"уже был ранее обработан"_s)) << Log().toStdString();
    EXPECT_EQ(Folder(u"in"_s), QStringList());
}

// A zip whose entries say one size and hold more.
QByteArray LyingZip(const QString &path, int realSize, quint32 claimedSize)
{
    QByteArray zip = WriteTestZip(path, {{"big.txt", QByteArray(realSize, 'a')}});
    const qsizetype local = zip.indexOf("PK\x03\x04");
    const qsizetype central = zip.indexOf("PK\x01\x02");
    qToLittleEndian<quint32>(claimedSize, zip.data() + local + 22);
    qToLittleEndian<quint32>(claimedSize, zip.data() + central + 24);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(zip);
    return zip;
}

// Every kind of bad package ends in BadDocumentsDir with its action and log line, makes no
// document and writes nothing outside the run's folders, while the good package of the same
// run imports. Packages refused for want of the depository's signature stay at their source.
TEST_P(ReceiveRunTest, BadPackagesAreRefusedWhileTheGoodOneImports)
{
    if (IsSkipped())
        return;
    SettingsStore()->SetStr(u"RECEIVE_MAX_UNPACKED_BYTES"_s, u"4000"_s);
    SettingsStore()->SetStr(u"RECEIVE_MAX_UNPACKED_FILES"_s, u"20"_s);
    const TPackageKit &kit = *m_kit;
    const QString canary = File(u"Tmp/canary.txt"_s);
    const QString absoluteCanary = File(u"abs-canary.txt"_s);

    struct Case
    {
        QString package;
        QString action;
        QString logText;
        QString badFile;
        bool staysAtSource;
    };
    const QList<Case> cases = {
        {u"garbage.cry"_s, u"P DECRYPT N"_s, u"Не удалось расшифровать пакет"_s,
         u"garbage.cry"_s, false},
        {u"notforus.cry"_s, u"P DECRYPT N"_s, u"Не удалось расшифровать пакет"_s,
         u"notforus.cry"_s, false},
        {u"empty.cry"_s, u"P UNPACK N"_s, u"Пакет документов пуст"_s, u"empty.zip"_s, false},
        {u"dotdot.cry"_s, u"P UNPACK N"_s, u"Не удалось распаковать"_s, u"dotdot.zip"_s, false},
        {u"absolute.cry"_s, u"P UNPACK N"_s, u"Не удалось распаковать"_s, u"absolute.zip"_s,
         false},
        {u"declared.cry"_s, u"P UNPACK N"_s, u"Не удалось распаковать"_s, u"declared.zip"_s,
         false},
        {u"lied.cry"_s, u"P UNPACK N"_s, u"Не удалось распаковать"_s, u"lied.zip"_s, false},
        {u"many.cry"_s, u"P UNPACK N"_s, u"Не удалось распаковать"_s, u"many.zip"_s, false},
        {u"nosgn.cry"_s, u"F SIGN N"_s, u"Файл не подписан ЭЦП ЖВТ."_s, u"nosgn.xml"_s, true},
        {u"participant.cry"_s, u"F SIGN N"_s, u"Файл не подписан ЭЦП ЖВТ."_s,
         u"participant.xml"_s, true},
        {u"noeku.cry"_s, u"F SIGN N"_s, u"не имеет расширенной области применения"_s,
         u"noeku.xml"_s, true},
        {u"stranger.cry"_s, u"F SIGN N"_s, u"ЭЦП ЖВТ не верна."_s, u"stranger.xml"_s, true},
        {u"tampered.cry"_s, u"F SIGN N"_s, u"ЭЦП ЖВТ не верна."_s, u"tampered.xml"_s, true},
        {u"ownonly.cry"_s, u"F SIGN N"_s, u"подписанный Вашей Организацией"_s, u"ownonly.xml"_s,
         false},
    };

    QFile garbage(kit.Path(u"garbage.cry"_s));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    for (int i = 0; i < 4096; ++i)
        garbage.putChar(char(QRandomGenerator::global()->generate()));
    garbage.close();
    Deliver(garbage.fileName());
    kit.Package(u"notforus.cry"_s, u"notforus.xml"_s, "<doc/>");
    Deliver(kit.Encrypt(kit.Path(u"notforus.zip"_s), u"notforus.cry"_s, u"participant"_s));
    QFile empty(kit.Path(u"empty.zip"_s));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    empty.close();
    Deliver(kit.Encrypt(empty.fileName(), u"empty.cry"_s));
    WriteTestZip(kit.Path(u"dotdot.zip"_s), {{"../../canary.txt", "escaped"}});
    Deliver(kit.Encrypt(kit.Path(u"dotdot.zip"_s), u"dotdot.cry"_s));
    WriteTestZip(kit.Path(u"absolute.zip"_s), {{absoluteCanary.toUtf8(), "escaped"}});
    Deliver(kit.Encrypt(kit.Path(u"absolute.zip"_s), u"absolute.cry"_s));
    WriteTestZip(kit.Path(u"declared.zip"_s), {{"big.txt", QByteArray(5000, 'a')}});
    Deliver(kit.Encrypt(kit.Path(u"declared.zip"_s), u"declared.cry"_s));
    LyingZip(kit.Path(u"lied.zip"_s), 5000, 100);
    Deliver(kit.Encrypt(kit.Path(u"lied.zip"_s), u"lied.cry"_s));
    QList<TestZipEntry> many;
    for (int i = 0; i < 21; ++i)
        many.append({QByteArray("f") + QByteArray::number(i), "x"});
    WriteTestZip(kit.Path(u"many.zip"_s), many);
    Deliver(kit.Encrypt(kit.Path(u"many.zip"_s), u"many.cry"_s));
    Deliver(kit.Package(u"nosgn.cry"_s, u"nosgn.xml"_s, "<doc/>", QString()));
    Deliver(kit.Package(u"participant.cry"_s, u"participant.xml"_s, "<doc/>", u"participant"_s));
    Deliver(kit.Package(u"noeku.cry"_s, u"noeku.xml"_s, "<doc/>", u"deponoeku"_s));
    Deliver(kit.Package(u"stranger.cry"_s, u"stranger.xml"_s, "<doc/>", u"strangerdepo"_s));
    {
        const QString file = kit.Write(u"tampered/tampered.xml"_s, "<doc>signed</doc>");
        const QString sign = kit.Sign(file, u"depo"_s);
        kit.Write(u"tampered/tampered.xml"_s, "<doc>changed</doc>");
        Deliver(kit.Encrypt(kit.Zip(u"tampered.zip"_s, {file, sign}), u"tampered.cry"_s));
    }
    Deliver(kit.Package(u"ownonly.cry"_s, u"ownonly.xml"_s, "<doc/>", u"own"_s));
    Deliver(kit.Package(u"good.cry"_s, u"good.xml"_s, "<doc>good</doc>"));

    ReceiveDocuments(m_receiver);

    const QString log = Log();
    ASSERT_EQ(m_importer->Seen.size(), 1u) << log.toStdString();
    EXPECT_EQ(m_importer->Seen[0].Name, u"good.xml"_s);
    EXPECT_EQ(Count(u"documents"_s), 0);
    EXPECT_FALSE(QFile::exists(canary));
    EXPECT_FALSE(QFile::exists(absoluteCanary));
    const QStringList bad = Folder(u"Bad"_s);
    const QStringList left = Folder(u"in"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.package.toStdString());
        EXPECT_TRUE(ActionsOf(c.package).contains(c.action)) << ActionsOf(c.package).join(u", "_s).toStdString();
        EXPECT_TRUE(log.contains(c.logText));
        EXPECT_TRUE(bad.contains(c.badFile)) << bad.join(u", "_s).toStdString();
        EXPECT_EQ(left.contains(c.package), c.staysAtSource);
    }
    EXPECT_EQ(m_receiver.BadMessageCount(), 5);
    // The journal keeps the crypto library's own text for the code of a failed decryption.
    EXPECT_EQ(PackageActionText(u"garbage.cry"_s, u"DECRYPT"_s), VcertErrorText(VCERT_E_FORMAT));
    EXPECT_EQ(PackageActionText(u"notforus.cry"_s, u"DECRYPT"_s),
              VcertErrorText(VCERT_E_NO_RECIPIENT));
    EXPECT_FALSE(left.contains(u"good.cry"_s));
}

// A package that no importer takes is the catch-all's: a failed CHECKTYPE, the files kept in
// UnknownFilesDir and one received FILES document for the first file.
TEST_P(ReceiveRunTest, UnknownPackageBecomesAFilesDocument)
{
    if (IsSkipped())
        return;
    const QString first = m_kit->Write(u"u/a-first.txt"_s, "first");
    const QString second = m_kit->Write(u"u/b-second.txt"_s, "second");
    Deliver(m_kit->Encrypt(m_kit->Zip(u"u.zip"_s, {first, m_kit->Sign(first, u"depo"_s), second,
                                                    m_kit->Sign(second, u"depo"_s)}),
                           u"unknown.cry"_s));

    ReceiveDocuments(m_receiver);

    EXPECT_TRUE(ActionsOf(u"unknown.cry"_s).contains(u"F CHECKTYPE N"_s)) << Log().toStdString();
    EXPECT_EQ(Folder(u"Unknown"_s), (QStringList{u"a-first.SGN"_s, u"a-first.txt"_s,
                                                 u"b-second.SGN"_s, u"b-second.txt"_s}));
    EXPECT_EQ(Count(u"documents d, doc_file f, document_file t, files s where d.doc_type = "
                    "'FILES' and d.doc_status = 'RCVD' and f.doc_id = d.doc_id and "
                    "f.relation_type = 'FILES' and s.file_id = f.file_id and s.file_name = "
                    "'a-first.txt' and t.doc_id = d.doc_id and t.order_desc_id = 300"_s),
              1);
    EXPECT_EQ(Count(u"documents"_s), 1);
    EXPECT_EQ(m_receiver.ImportedDocIds().size(), 1);
}

// An importer that raises: the caller gets the error, everything of the run is undone, the
// package is parked with a journal of its own, and the next run imports the rest without
// meeting it.
TEST_P(ReceiveRunTest, PoisonPackageIsParkedAndTheRestImportsNextRun)
{
    if (IsSkipped())
        return;
    m_importer->RaiseFor = u"good-poison"_s;
    Deliver(m_kit->Package(u"a.cry"_s, u"good-a.xml"_s, "<doc>a</doc>"));
    Deliver(m_kit->Package(u"b.cry"_s, u"good-poison.xml"_s, "<doc>b</doc>"));

    EXPECT_THROW(ReceiveDocuments(m_receiver), Exception);

    EXPECT_EQ(Folder(u"in"_s), QStringList{u"a.cry"_s});
    EXPECT_EQ(Folder(u"Bad"_s), QStringList{u"b.cry"_s});
    EXPECT_EQ(Count(u"imports where success = 'Y'"_s), 0);
    EXPECT_EQ(Count(u"imports i, imp_actions a where i.success = 'N' and a.import_id = "
                    "i.import_id and a.success = 'N' and a.error_message = :text"_s,
                    {{u"text"_s, u"Импортер не справился"_s}}),
              1);
    EXPECT_EQ(Count(u"files where file_type = 'IMP_DOC'"_s), 0);

    m_importer->Seen.clear();
    ReceiveDocuments(m_receiver);
    ASSERT_EQ(m_importer->Seen.size(), 1u) << Log().toStdString();
    EXPECT_EQ(m_importer->Seen[0].Name, u"good-a.xml"_s);
    EXPECT_EQ(Folder(u"in"_s), QStringList());
}

// A file that changes while the run works on it (still being copied in) is not deleted.
TEST_P(ReceiveRunTest, FileChangedDuringTheRunStaysInTheFolder)
{
    if (IsSkipped())
        return;
    const QString source = Deliver(m_kit->Package(u"good2.cry"_s, u"good2.xml"_s, "<doc/>"));
    m_importer->OnImport = [&](TFileList &) {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more");
    };
    ReceiveDocuments(m_receiver);
    EXPECT_EQ(m_importer->Seen.size(), 1u);
    EXPECT_EQ(Folder(u"in"_s), QStringList{u"good2.cry"_s});
}

// A file loaded by hand: no signature is asked for, and the file stays where the user has it.
TEST_P(ReceiveRunTest, FileByHandIsImportedWithoutSignatureCheck)
{
    if (IsSkipped())
        return;
    const QString file = m_kit->Write(u"h/good-h.xml"_s, "<doc/>");
    const QString zip = m_kit->Zip(u"good-h.zip"_s, {file});
    TFileReceiver receiver(zip);
    Prepare(receiver);
    ReceiveDocuments(receiver);
    ASSERT_EQ(m_importer->Seen.size(), 1u) << receiver.LogLines().join(u'\n').toStdString();
    EXPECT_EQ(Count(u"imp_files_signs"_s), 0);
    EXPECT_TRUE(QFile::exists(zip));
    EXPECT_TRUE(receiver.LogLines().contains(u"[Предупреждение] Подпись (ЭЦП ЖВТ) не проверяется"_s));
}

// The active receiver is the one whose transport name is ExchangeMethod, case ignored.
TEST_P(ReceiveRunTest, ActiveReceiverFollowsTheExchangeMethod)
{
    if (IsSkipped())
        return;
    TReceiverCollection receivers;
    TOrderReceiver &folder = receivers.Add(std::make_unique<TDirOrderReceiver>());
    SettingsStore()->SetStr(u"ExchangeMethod"_s, u"commfolders"_s);
    EXPECT_EQ(GetActiveReceiver(receivers), &folder);
    SettingsStore()->SetStr(u"ExchangeMethod"_s, u"Почта"_s);
    EXPECT_EQ(GetActiveReceiver(receivers), nullptr);
}

// The user's receive: without an active receiver nothing runs; with ImportViaMailAndFolders
// the exchange folder is read although the method names another transport.
TEST_P(ReceiveRunTest, ConfiguredTransportsReceiveWhatTheSettingsSay)
{
    if (IsSkipped())
        return;
    TReceiverCollection receivers;
    Prepare(receivers.Add(std::make_unique<TDirOrderReceiver>()));
    Deliver(m_kit->Package(u"good2.cry"_s, u"good2.xml"_s, "<doc>2</doc>"));
    SettingsStore()->SetStr(u"ExchangeMethod"_s, u"web"_s);

    ReceiveFromConfiguredTransports(receivers);
    EXPECT_EQ(m_importer->Seen.size(), 0u);
    EXPECT_EQ(Folder(u"in"_s), QStringList{u"good2.cry"_s});

    SettingsStore()->SetBool(u"ImportViaMailAndFolders"_s, true);
    ReceiveFromConfiguredTransports(receivers);
    EXPECT_EQ(m_importer->Seen.size(), 1u);
    EXPECT_EQ(Folder(u"in"_s), QStringList());
}

// The file database only: the child of a kill test works on the same database file.
class ReceiveKillTest : public ReceiveTestBase
{
protected:
    // A plain zip (the child has a test PKI of its own, so nothing is encrypted or signed).
    void DeliverPlainPackage()
    {
        const QString file = m_kit->Write(u"k/good-k.xml"_s, "<doc>k</doc>");
        Deliver(m_kit->Zip(u"good-k.zip"_s, {file}));
    }
    // Runs the child, which receives the folder and dies at stage.
    void RunChild(const QString &stage)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TARN_RECV_CHILD_DB"_s, m_db->db().databaseName());
        environment.insert(u"TARN_RECV_CHILD_IN"_s, File(u"in"_s));
        environment.insert(u"TARN_RECV_CHILD_STAGE"_s, stage);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=ReceiveRunChild.KilledInTheRun"_s});
        ASSERT_TRUE(child.waitForFinished(180000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
    }
    // The run after the kill, with every package counted once only by the journal's marks.
    void ReceiveAgain()
    {
        SettingsStore()->SetStr(u"PROCCES_FILES_ONLY_ONCE"_s, u"no"_s);
        m_receiver.CheckSigns = false;
        m_importer->OnImport = [](TFileList &files) { ImportAsDocument(files); };
        ReceiveDocuments(m_receiver);
    }

public:
    // What the test importer leaves in the database: a received document named by the file.
    static void ImportAsDocument(TFileList &files)
    {
        InsertDocument(TDocType::dtFiles, QFileInfo(files[0]).fileName(), TDocStatus::dsRCVD,
                       QDateTime::currentDateTime());
    }
};

// Killed after the importer, before the commit: nothing of that run stays, and the next run
// imports the package once and removes it from the folder.
TEST_P(ReceiveKillTest, KilledBeforeTheCommitImportsOnceNextRun)
{
    if (IsSkipped() || m_db->isPostgres())
        return;
    DeliverPlainPackage();
    RunChild(u"import"_s);
    EXPECT_EQ(Count(u"imports"_s), 0);
    ReceiveAgain();
    EXPECT_EQ(Count(u"documents where doc_num = 'good-k.xml'"_s), 1) << Log().toStdString();
    EXPECT_EQ(Folder(u"in"_s), QStringList());
}

// Killed after the commit, before the marks: the package was imported; the next run meets it
// again at its source, skips it even though packages may be taken twice, and removes it.
TEST_P(ReceiveKillTest, KilledAfterTheCommitIsNotImportedAgain)
{
    if (IsSkipped() || m_db->isPostgres())
        return;
    DeliverPlainPackage();
    RunChild(u"commit"_s);
    EXPECT_EQ(Count(u"imports where marks_final is null"_s), 1);
    EXPECT_EQ(Folder(u"in"_s), QStringList{u"good-k.zip"_s});
    ReceiveAgain();
    EXPECT_EQ(Count(u"documents where doc_num = 'good-k.xml'"_s), 1) << Log().toStdString();
    EXPECT_TRUE(m_importer->Seen.empty());
    EXPECT_EQ(Folder(u"in"_s), QStringList());
}

// The child of the kill tests: receives the parent's folder into the parent's database and
// kills itself after its importer ("import") or after the commit ("commit").
TEST(ReceiveRunChild, KilledInTheRun)
{
    const QString database = qEnvironmentVariable("TARN_RECV_CHILD_DB");
    if (database.isEmpty())
        GTEST_SKIP() << "started only by the kill tests of ReceiveKillTest";
    const QString stage = qEnvironmentVariable("TARN_RECV_CHILD_STAGE");
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"receive-child"_s);
    db.setDatabaseName(database);
    ASSERT_TRUE(db.open());
    RegisterSqliteFunctions(db);
    InitThreadDU(u"receive-child"_s);
    ExecSQL(u"delete from certificates"_s);
    ExecSQL(u"delete from sig_keys"_s);
    TCryptoTestEnv env;
    ASSERT_EQ(env.Error(), QString());
    SetWorkstationSettings(env.Dir());
    TParamStore &settings = *SettingsStore();
    settings.SetStr(u"BadDocumentsDir"_s, env.File(u"Bad"_s));
    settings.SetStr(u"UnknownFilesDir"_s, env.File(u"Unknown"_s));
    settings.SetStr(u"COMMFOLDERS_IMPORTDIR"_s, qEnvironmentVariable("TARN_RECV_CHILD_IN"));
    env.Initialize();
    TDocImporters importers;
    auto &importer = static_cast<TRecordingImporter &>(
        importers.AddImporter(std::make_unique<TRecordingImporter>(u"good"_s)));
    importer.OnImport = [](TFileList &files) { ReceiveKillTest::ImportAsDocument(files); };
    importer.KillAfterImport = stage == u"import"_s;
    SetReceiveRunCommittedHook([] { ::raise(SIGKILL); });
    TDirOrderReceiver receiver;
    receiver.SetCryptoManager(&env.Manager());
    receiver.SetImporters(&importers);
    receiver.ShowResults = false;
    receiver.CheckSigns = false;
    ReceiveDocuments(receiver);
    ADD_FAILURE() << "the run went on after its process was killed";
}

INSTANTIATE_TEST_SUITE_P(Db, ReceiveKillTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

INSTANTIATE_TEST_SUITE_P(Db, ReceiveRunTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
