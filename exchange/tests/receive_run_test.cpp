#include "conformance/conformance_fixture.h"
#include "receive_test_kit.h"

#include <exchange/importers/doc_importers.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/order_receiver.h>

#include <crypto/tests/crypto_test_env.h>
#include <crypto/vcert_errors.h>
#include <foundation/db/db_connection.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/child_database.h>
#include <tests/support/peer_tools.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/test_pki.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QProcessEnvironment>
#include <QtEndian>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

using ReceiveRunTest = ReceiveTestBase;

// The run's closing boxes while it stands, answered as closed: their texts and flags.
class TClosingBoxes final
{
public:
    TClosingBoxes()
        : m_previous(std::exchange(
              MessageWidgetHooks().ShowExtDialog,
              [this](const QString &text, const QString &, unsigned flags, bool, bool) {
                  Texts << text;
                  Flags << flags;
                  return IDOK;
              }))
    {}
    ~TClosingBoxes() { MessageWidgetHooks().ShowExtDialog = m_previous; }
    Q_DISABLE_COPY_MOVE(TClosingBoxes)

    QStringList Texts;
    QList<unsigned> Flags;

private:
    std::remove_reference_t<decltype(MessageWidgetHooks().ShowExtDialog)> m_previous;
};

// The main road: decrypted, unpacked, stored, checked and imported in one run, journaled
// step by step; the source file goes only once the run has committed; the same package again
// is recognised by its hash.
TEST_P(ReceiveRunTest, KitPackageIsJournaledCheckedAndImportedOnce)
{
    const QString package = m_kit->Package(u"good1.cry"_s, u"good1.xml"_s, "<doc>1</doc>");
    const QString source = Deliver(package);
    bool sourceThereDuringImport = false;
    m_importer->OnImport = [&](TFileList &) { sourceThereDuringImport = QFile::exists(source); };

    Receive();

    ASSERT_EQ(m_importer->Seen.size(), 1u) << Log().toStdString();
    EXPECT_EQ(m_importer->Seen[0].Name, u"good1.xml"_s);
    EXPECT_GT(m_importer->Seen[0].FileId, 0);
    EXPECT_GT(m_importer->Seen[0].ImpFileId, 0);
    EXPECT_TRUE(sourceThereDuringImport);
    EXPECT_EQ(Folder(u"in"_s), QStringList());
    EXPECT_EQ(m_last.ImportedPackages, 1);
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
    Receive();
    EXPECT_EQ(m_importer->Seen.size(), 1u);
    EXPECT_TRUE(Log().contains(u"уже был ранее обработан"_s)) << Log().toStdString();
    EXPECT_EQ(Folder(u"in"_s), QStringList());
}

// The server ends the workstation's session while a package imports (a restart): the clerk
// reads that the connection was lost and nothing was received, the run leaves nothing (the
// message stays at its source, the run's lock is gone); the next receive connects again and
// imports the package once.
TEST_P(ReceiveRunTest, AReceiveCutByTheServerLeavesNothingAndTheNextImportsThePackageOnce)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const QString package = m_kit->Package(u"good_cut.cry"_s, u"good_cut.xml"_s, "<doc>cut</doc>");
    const QString source = Deliver(package);
    bool cut = false;
    m_importer->OnImport = [&cut](TFileList &) {
        if (std::exchange(cut, true))
            return;
        ASSERT_EQ(EndServerSession(DU()->Connection()), QString());
    };
    try {
        Receive();
        ADD_FAILURE() << "the run went on without its session";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.ConnectionLost());
        EXPECT_EQ(e.Message(),
                  ConnectionLostText(u"Документы не получены: сообщения остались на месте и "
                                     "будут получены при следующем приеме."_s));
    }
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_FALSE(IsLockTypeUsed(TLockType::RECEIVE_SEND));
    EXPECT_EQ(Count(u"files where file_type = 'IMP_PKG' and file_name = 'good_cut.cry'"_s), 0);

    Receive();
    EXPECT_EQ(m_importer->Seen.size(), 2u) << "seen by the cut run and imported by the next";
    EXPECT_EQ(m_last.ImportedPackages, 1) << Log().toStdString();
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(Count(u"files where file_type = 'IMP_PKG' and file_name = 'good_cut.cry'"_s), 1);
    Receive();
    EXPECT_EQ(m_importer->Seen.size(), 2u);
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
// run imports. A package refused before its files are checked is kept as it came, the received
// bytes, and nothing decrypted of it is parked; a file that is no package by its name is put
// aside unopened with the unknown files. None stays at its source: a package refused for want
// of the depository's signature is parked beside its refused file, so the next receive does not
// meet it again.
TEST_P(ReceiveRunTest, BadPackagesAreRefusedWhileTheGoodOneImports)
{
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
        bool packageParked; // refused for a file's signature: parked, nothing decrypted
        QString folder = u"Bad"_s;
    };
    const QList<Case> cases = {
        {u"garbage.cry"_s, u"P DECRYPT N"_s, u"Не удалось расшифровать пакет"_s,
         u"garbage.cry"_s, false},
        {u"notforus.cry"_s, u"P DECRYPT N"_s, u"Не удалось расшифровать пакет"_s,
         u"notforus.cry"_s, false},
        {u"nothing.cry"_s, u"P CHECKSIZE N"_s, u"Получен пустой файл «nothing.cry» (0 байт)"_s,
         u"nothing.cry"_s, false},
        {u"empty.txt"_s, u"P CHECKSIZE N"_s, u"Получен пустой файл «empty.txt» (0 байт)"_s,
         u"empty.txt"_s, false},
        {u"readme.txt"_s, u"P CHECKTYPE N"_s,
         u"Файл «readme.txt» не является пакетом документов"_s, u"readme.txt"_s, false,
         u"Unknown"_s},
        {u"empty.cry"_s, u"P UNPACK N"_s, u"Пакет документов пуст"_s, u"empty.cry"_s, false},
        {u"broken.cry"_s, u"P UNPACK N"_s, u"Не удалось распаковать"_s, u"broken.cry"_s, false},
        {u"dotdot.cry"_s, u"P UNPACK N"_s, u"Не удалось распаковать"_s, u"dotdot.cry"_s, false},
        {u"absolute.cry"_s, u"P UNPACK N"_s, u"Не удалось распаковать"_s, u"absolute.cry"_s,
         false},
        {u"declared.cry"_s, u"P UNPACK N"_s, u"Не удалось распаковать"_s, u"declared.cry"_s,
         false},
        {u"lied.cry"_s, u"P UNPACK N"_s, u"Не удалось распаковать"_s, u"lied.cry"_s, false},
        {u"many.cry"_s, u"P UNPACK N"_s, u"Не удалось распаковать"_s, u"many.cry"_s, false},
        {u"nosgn.cry"_s, u"F SIGN N"_s, u"Файл не подписан ЭЦП ЖВТ."_s, u"nosgn.cry"_s, true},
        {u"participant.cry"_s, u"F SIGN N"_s, u"Файл не подписан ЭЦП ЖВТ."_s,
         u"participant.cry"_s, true},
        {u"noeku.cry"_s, u"F SIGN N"_s, u"не имеет расширенной области применения"_s,
         u"noeku.cry"_s, true},
        {u"stranger.cry"_s, u"F SIGN N"_s, u"ЭЦП ЖВТ не верна."_s, u"stranger.cry"_s, true},
        {u"tampered.cry"_s, u"F SIGN N"_s, u"ЭЦП ЖВТ не верна."_s, u"tampered.cry"_s, true},
        {u"ownonly.cry"_s, u"F SIGN N"_s, u"подписанный Вашей Организацией"_s, u"ownonly.cry"_s,
         true},
    };

    QFile garbage(kit.Path(u"garbage.cry"_s));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    for (int i = 0; i < 4096; ++i)
        garbage.putChar(char(QRandomGenerator::global()->generate()));
    garbage.close();
    Deliver(garbage.fileName());
    kit.Package(u"notforus.cry"_s, u"notforus.xml"_s, "<doc/>");
    Deliver(kit.Encrypt(kit.Path(u"notforus.zip"_s), u"notforus.cry"_s, u"participant"_s));
    Deliver(kit.Write(u"nothing.cry"_s, {}));
    Deliver(kit.Write(u"empty.txt"_s, {}));
    Deliver(kit.Write(u"readme.txt"_s, "Это не пакет."));
    // Decrypts, but what comes out is no archive.
    Deliver(kit.Encrypt(kit.Write(u"broken.zip"_s, "PK\x03\x04 not a zip"), u"broken.cry"_s));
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

    Receive();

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
        const QStringList parked = Folder(c.folder);
        EXPECT_TRUE(parked.contains(c.badFile)) << parked.join(u", "_s).toStdString();
        EXPECT_FALSE(left.contains(c.package));
        if (c.packageParked) {
            EXPECT_TRUE(bad.contains(c.package)) << bad.join(u", "_s).toStdString();
        } else {
            EXPECT_EQ(TCryptoTestEnv::ReadFile(File(c.folder + u'/' + c.badFile)),
                      TCryptoTestEnv::ReadFile(kit.Path(c.package)))
                << "kept as it came";
        }
    }
    EXPECT_EQ(bad.filter(u".zip"_s, Qt::CaseInsensitive), QStringList())
        << "nothing decrypted is parked";
    EXPECT_EQ(bad.filter(u".xml"_s, Qt::CaseInsensitive), QStringList())
        << "no decrypted file of a package refused for its signature";
    EXPECT_EQ(bad.filter(u".sgn"_s, Qt::CaseInsensitive), QStringList());
    EXPECT_EQ(m_last.BadMessages, 5);
    EXPECT_EQ(m_last.UnknownFiles, 1);
    EXPECT_EQ(m_last.FailedPackages, int(cases.size()) - 1);
    EXPECT_EQ(ReceiveClosingText(m_last, u"Bad"_s, u"Unknown"_s),
              u"Обработка входящих документов завершена\rЗагружено пакетов: 1\rНе загружено "
              "пакетов: %1, они помещены в папку «Bad»\rКогда причина устранена, их можно "
              "загрузить оттуда кнопкой «Загрузить»\rНе являются пакетами документов: 1, они "
              "помещены в папку «Unknown»"_s.arg(cases.size() - 1));
    EXPECT_EQ(m_last.ImportedPackages, 1);
    // The journal keeps the crypto library's own text for the code of a failed decryption.
    EXPECT_EQ(PackageActionText(u"garbage.cry"_s, u"DECRYPT"_s), VcertErrorText(VCERT_E_FORMAT));
    EXPECT_EQ(PackageActionText(u"notforus.cry"_s, u"DECRYPT"_s),
              VcertErrorText(VCERT_E_NO_RECIPIENT));
    EXPECT_FALSE(left.contains(u"good.cry"_s));

    // Met once: the next receive finds nothing and parks no second copy.
    const QStringList parked = Folder(u"Bad"_s);
    Receive();
    EXPECT_EQ(m_last.Messages, 0) << Log().toStdString();
    EXPECT_EQ(Folder(u"Bad"_s), parked);
}

// A package that no importer takes is the catch-all's: a failed CHECKTYPE, the files kept in
// UnknownFilesDir and one received FILES document for the first file.
TEST_P(ReceiveRunTest, UnknownPackageBecomesAFilesDocument)
{
    const QString first = m_kit->Write(u"u/a-first.txt"_s, "first");
    const QString second = m_kit->Write(u"u/b-second.txt"_s, "second");
    Deliver(m_kit->Encrypt(m_kit->Zip(u"u.zip"_s, {first, m_kit->Sign(first, u"depo"_s), second,
                                                    m_kit->Sign(second, u"depo"_s)}),
                           u"unknown.cry"_s));

    Receive();

    EXPECT_TRUE(ActionsOf(u"unknown.cry"_s).contains(u"F CHECKTYPE N"_s)) << Log().toStdString();
    EXPECT_EQ(Folder(u"Unknown"_s), (QStringList{u"a-first.SGN"_s, u"a-first.txt"_s,
                                                 u"b-second.SGN"_s, u"b-second.txt"_s}));
    EXPECT_EQ(Count(u"documents d, doc_file f, document_file t, files s where d.doc_type = "
                    "'FILES' and d.doc_status = 'RCVD' and f.doc_id = d.doc_id and "
                    "f.relation_type = 'FILES' and s.file_id = f.file_id and s.file_name = "
                    "'a-first.txt' and t.doc_id = d.doc_id and t.order_desc_id = 300"_s),
              1);
    EXPECT_EQ(Count(u"documents"_s), 1);
    EXPECT_EQ(m_last.ImportedDocIds.size(), 1);
}

// Letters in the formats no importer takes (DOCX, ODT, PDF, text) and a file of no known kind
// are taken in as "Прочие документы": the protocol says what each became, and the closing box
// reads as a run without errors.
TEST_P(ReceiveRunTest, LettersAndFilesTakenAsOtherDocumentsAreNoErrorsOfTheRun)
{
    const QStringList names = {u"letter.docx"_s, u"letter.odt"_s, u"letter.pdf"_s,
                               u"letter.txt"_s, u"data.bin"_s};
    for (const QString &name : names)
        Deliver(m_kit->Package(u"p-"_s + QFileInfo(name).suffix() + u".cry"_s, name, "content"));
    TClosingBoxes closing;
    m_receiver.ShowResults = true;
    Receive();
    m_receiver.ShowResults = false;

    const QString log = Log();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(log.contains(u"Файл «%1» сохранен как «Прочий документ» №"_s.arg(name)))
            << log.toStdString();
    }
    EXPECT_FALSE(log.contains(u"[Ошибка]"_s)) << log.toStdString();
    EXPECT_EQ(Count(u"documents where doc_type = 'FILES'"_s), names.size());
    EXPECT_EQ(closing.Texts,
              QStringList{u"Обработка входящих документов завершена\rЗагружено пакетов: 5"_s});
    EXPECT_EQ(closing.Flags, QList<unsigned>{MB_ICONINFORMATION | MB_OK});
}

// A package larger than what the file database keeps of a transaction in memory: its pages
// spill under the file's exclusive lock, held to the run's commit. The catch-all still numbers
// its document: the program's counter list, made by the run, does not wait for that lock.
TEST_P(ReceiveRunTest, UnknownFileOutgrowingTheTransactionsMemoryBecomesADocument)
{
    if (CurrentDBKind() == TDBKind::SQLite) {
        // The run's connection spills after some pages instead of 256 MB.
        ExecSQL(u"pragma main.cache_size = 16"_s);
        ExecSQL(u"pragma main.cache_spill = 16"_s);
    }
    QByteArray content(1 << 20, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(content.data()),
                                          content.size() / 4);
    Deliver(m_kit->Package(u"big.cry"_s, u"data.bin"_s, content));

    Receive();

    EXPECT_EQ(m_last.ImportedPackages, 1) << Log().toStdString();
    EXPECT_EQ(Folder(u"Unknown"_s), (QStringList{u"data.SGN"_s, u"data.bin"_s}));
    EXPECT_EQ(Count(u"documents where doc_type = 'FILES' and doc_status = 'RCVD'"_s), 1);
}

// An importer that raises: its package alone is undone (its rows, its file moves) and parked
// with its journal row in the same run, and the packages behind it import.
TEST_P(ReceiveRunTest, PoisonPackageIsParkedAndTheRestImportsInTheSameRun)
{
    m_importer->RaiseFor = u"good-poison"_s;
    Deliver(m_kit->Package(u"a.cry"_s, u"good-a.xml"_s, "<doc>a</doc>"));
    Deliver(m_kit->Package(u"b.cry"_s, u"good-poison.xml"_s, "<doc>b</doc>"));
    Deliver(m_kit->Package(u"c.cry"_s, u"good-c.xml"_s, "<doc>c</doc>"));

    EXPECT_NO_THROW(Receive());

    QStringList imported;
    for (const auto &seen : m_importer->Seen)
        imported << seen.Name;
    imported.sort();
    EXPECT_EQ(imported, (QStringList{u"good-a.xml"_s, u"good-c.xml"_s, u"good-poison.xml"_s}))
        << "the poison package was handed over once";
    EXPECT_EQ(m_last.ImportedPackages, 2);
    EXPECT_EQ(m_last.FailedPackages, 1);
    EXPECT_EQ(Folder(u"in"_s), QStringList());
    EXPECT_EQ(Folder(u"Bad"_s), QStringList{u"b.cry"_s});
    EXPECT_EQ(Count(u"imports where success = 'Y' and marks_final = 'Y'"_s), 1);
    EXPECT_EQ(Count(u"imp_actions where action_name = 'IMPORT' and success = 'N' and "
                    "error_message = :text"_s,
                    {{u"text"_s, u"Импортер не справился"_s}}),
              1);
    EXPECT_EQ(Count(u"files where file_type = 'IMP_DOC' and file_name = 'good-poison.xml'"_s), 0)
        << "the package's own rows were rolled back";
    EXPECT_TRUE(Log().contains(u"Пакет «b.cry» не загружен: Импортер не справился"_s))
        << Log().toStdString();
}

// No package holds back the ones behind it: each bad package, followed by a good letter, is
// parked once with its protocol line while the letter imports in the same run, and a second
// receive changes nothing.
TEST_P(ReceiveRunTest, EachBadPackageIsParkedOnceAndTheLetterBehindItImports)
{
    SettingsStore()->SetStr(u"RECEIVE_MAX_PACKAGE_BYTES"_s, u"60000"_s);
    m_importer->RaiseFor = u"good-poison"_s;
    const TPackageKit &kit = *m_kit;
    struct Case
    {
        QString name;
        QString package;
        std::function<QString()> make; // the bad package in the kit's folder
        QString folder;                // where it is parked
        QStringList parked;            // what it leaves there
        QString protocol;              // its line in the run's protocol
        QString action;
    };
    const Case cases[] = {
        {u"over the size limit"_s, u"a-huge.cry"_s,
         [&kit] { return kit.Write(u"a-huge.cry"_s, QByteArray(70000, 'x')); }, u"Bad"_s,
         {u"a-huge.cry"_s},
         u"Пакет «a-huge.cry» размером 70000 байт больше допустимых 60000 байт"_s,
         u"P CHECKSIZE N"_s},
        {u"unknown file"_s, u"a-unknown.cry"_s,
         [&kit] { return kit.Package(u"a-unknown.cry"_s, u"scan.txt"_s, "скан"); },
         u"Unknown"_s, {u"scan.SGN"_s, u"scan.txt"_s},
         u"Файл «scan.txt» сохранен как «Прочий документ» №"_s, u"F CHECKTYPE N"_s},
        {u"importer raises"_s, u"a-poison.cry"_s,
         [&kit] { return kit.Package(u"a-poison.cry"_s, u"good-poison.xml"_s, "<doc/>"); },
         u"Bad"_s, {u"a-poison.cry"_s},
         u"Пакет «a-poison.cry» не загружен: Импортер не справился"_s, u"P IMPORT N"_s},
        {u"bad signature"_s, u"a-stranger.cry"_s,
         [&kit] {
             return kit.Package(u"a-stranger.cry"_s, u"stranger.xml"_s, "<doc/>",
                                u"participant"_s);
         },
         u"Bad"_s, {u"a-stranger.cry"_s},
         u"[Ошибка] Проверка подписи - Файл не подписан ЭЦП ЖВТ."_s, u"F SIGN N"_s},
    };
    int letter = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QStringList before = Folder(c.folder);
        const QString good = u"good-letter%1.xml"_s.arg(++letter);
        Deliver(c.make());
        Deliver(kit.Package(u"b-letter%1.cry"_s.arg(letter), good, "<letter/>"));
        m_importer->Seen.clear();

        Receive();

        const QString log = Log();
        ASSERT_EQ(m_importer->Seen.size(), c.action == u"P IMPORT N"_s ? 2u : 1u)
            << log.toStdString();
        EXPECT_TRUE(std::any_of(m_importer->Seen.begin(), m_importer->Seen.end(),
                                [&good](const auto &seen) { return seen.Name == good; }));
        // The catch-all takes the unknown file as a document of its own.
        EXPECT_EQ(m_last.ImportedPackages, c.folder == u"Unknown"_s ? 2 : 1);
        EXPECT_EQ(m_last.FailedPackages, c.folder == u"Unknown"_s ? 0 : 1);
        QStringList added = Folder(c.folder);
        for (const QString &name : before)
            added.removeOne(name);
        EXPECT_EQ(added, c.parked);
        EXPECT_TRUE(log.contains(c.protocol)) << log.toStdString();
        // A package over the limit has no stored file: its action names it.
        if (c.action == u"P CHECKSIZE N"_s) {
            EXPECT_EQ(Count(u"imp_actions where action_name = 'CHECKSIZE' and success = 'N' "
                            "and error_message like '%a-huge.cry%'"_s),
                      1);
        } else {
            EXPECT_TRUE(ActionsOf(c.package).contains(c.action))
                << ActionsOf(c.package).join(u", "_s).toStdString();
        }
        EXPECT_EQ(Folder(u"in"_s), QStringList()) << "nothing stays at its source";

        const qint64 documents = Count(u"documents"_s);
        const qint64 packages = Count(u"imp_packages"_s);
        const QStringList bad = Folder(u"Bad"_s);
        const QStringList unknown = Folder(u"Unknown"_s);
        Receive();
        EXPECT_EQ(m_last.Messages, 0);
        EXPECT_EQ(Count(u"documents"_s), documents);
        EXPECT_EQ(Count(u"imp_packages"_s), packages);
        EXPECT_EQ(Folder(u"Bad"_s), bad);
        EXPECT_EQ(Folder(u"Unknown"_s), unknown);
    }
    EXPECT_EQ(Count(u"files where file_name = 'a-huge.cry'"_s), 0) << "the large file was never read";
}

// Makes folder read-only, or writable again: its permission bits, and the immutable attribute
// for root, whom the bits do not stop. False when the folder stays writable all the same.
bool SetFolderReadOnly(const QString &folder, bool readOnly)
{
    QFile::setPermissions(folder, readOnly ? QFile::ReadOwner | QFile::ExeOwner
                                           : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() == 0) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = readOnly ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    QFile probe(folder + u"/.probe"_s);
    const bool writable = probe.open(QIODevice::WriteOnly);
    if (writable)
        probe.remove();
    return writable != readOnly;
}

// A handled file the run cannot delete from a read-only exchange folder is named in the clerk's
// protocol, and the journal keeps the next run from taking it again.
TEST_P(ReceiveRunTest, AHandledFileThatCannotBeDeletedIsNamedInTheProtocol)
{
    Deliver(m_kit->Package(u"good-ro.cry"_s, u"good-ro.xml"_s, "<doc/>"));
    const QString folder = File(u"in"_s);
    const auto writable = qScopeGuard([&folder] { SetFolderReadOnly(folder, false); });
    if (!SetFolderReadOnly(folder, true))
        GTEST_SKIP() << "the exchange folder cannot be made read-only here";

    // The closing box says so itself: its details, the log, are folded away.
    TClosingBoxes closing;
    m_receiver.ShowResults = true;
    Receive();
    EXPECT_EQ(closing.Texts,
              QStringList{u"При приеме были ошибки, они указаны в протоколе\r"
                          "Обработка входящих документов завершена\rЗагружено пакетов: 1"_s});
    EXPECT_EQ(closing.Flags, QList<unsigned>{MB_ICONWARNING | MB_OK});
    m_receiver.ShowResults = false;
    EXPECT_EQ(m_importer->Seen.size(), 1u);
    EXPECT_TRUE(Log().contains(u"[Ошибка] Не удалось пометить сообщения как обработанные: Не "
                               "удалось удалить из папки входящих документов"_s))
        << Log().toStdString();
    EXPECT_TRUE(Log().contains(u"good-ro.cry"_s));
    EXPECT_EQ(m_last.MessageType, 0);
    EXPECT_EQ(Count(u"imports where marks_final is null"_s), 1);

    ASSERT_TRUE(SetFolderReadOnly(folder, false));
    SettingsStore()->SetStr(u"PROCCES_FILES_ONLY_ONCE"_s, u"no"_s);
    Receive();
    EXPECT_EQ(m_importer->Seen.size(), 1u) << "not taken twice";
    EXPECT_EQ(Folder(u"in"_s), QStringList());
}

// A file that changes while the run works on it (still being copied in) is not deleted.
TEST_P(ReceiveRunTest, FileChangedDuringTheRunStaysInTheFolder)
{
    const QString source = Deliver(m_kit->Package(u"good2.cry"_s, u"good2.xml"_s, "<doc/>"));
    m_importer->OnImport = [&](TFileList &) {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more");
    };
    Receive();
    EXPECT_EQ(m_importer->Seen.size(), 1u);
    EXPECT_EQ(Folder(u"in"_s), QStringList{u"good2.cry"_s});
}

// The way back after a refusal: a package parked in BadDocumentsDir is loaded again by hand,
// as it came, through the same decryption and signature checks as a received one. A tampered
// letter is refused again, as often as it is loaded, and stays the folder's one copy of it with
// nothing of it stored (an unsigned package picked by hand is refused as well); a good package
// parked for a cause since mended (a size limit set too low) is decrypted, checked and imported,
// only once, and leaves the folder.
TEST_P(ReceiveRunTest, AParkedPackageLoadedByHandMeetsTheChecksOfAReceivedOne)
{
    const TPackageKit &kit = *m_kit;
    // Parked for a cause the clerk can mend: a limit on a package's size set too low.
    Deliver(kit.Package(u"later.cry"_s, u"good-later.xml"_s, "<doc>later</doc>"));
    SettingsStore()->SetStr(u"RECEIVE_MAX_PACKAGE_BYTES"_s,
                            QString::number(QFileInfo(kit.Path(u"later.cry"_s)).size() - 1));
    Receive();
    SettingsStore()->SetStr(u"RECEIVE_MAX_PACKAGE_BYTES"_s, QString());
    {
        const QString file = kit.Write(u"tampered/good-tampered.xml"_s, "<doc>signed</doc>");
        const QString sign = kit.Sign(file, u"depo"_s);
        kit.Write(u"tampered/good-tampered.xml"_s, "<doc>changed</doc>");
        Deliver(kit.Encrypt(kit.Zip(u"tampered.zip"_s, {file, sign}), u"tampered.cry"_s));
    }
    {
        // The clerk's warning does not call a changed signature a missing one.
        ScopedScriptedMessages messages;
        TClosingBoxes closing;
        m_receiver.ShowResults = true;
        Receive();
        m_receiver.ShowResults = false;
        ASSERT_FALSE(messages->Shown().isEmpty());
        EXPECT_TRUE(messages->Shown().constFirst().contains(
            u"содержащих файл (файлы) без ЭЦП ЖВТ или с неверной ЭЦП ЖВТ."_s))
            << messages->Shown().constFirst().toStdString();
    }
    ASSERT_EQ(m_importer->Seen.size(), 0u) << Log().toStdString();
    EXPECT_EQ(m_last.BadMessages, 1);
    EXPECT_EQ(Folder(u"Bad"_s), (QStringList{u"later.cry"_s, u"tampered.cry"_s}))
        << "parked as they came, nothing decrypted beside them\n" << Log().toStdString();

    const qint64 storedBefore = Count(u"files where file_type in ('IMP_PKG', 'IMP_DOC')"_s);
    EXPECT_EQ(storedBefore, 0) << "a refused package stores nothing";
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const TReceiveResult tampered = LoadByHand(File(u"Bad/tampered.cry"_s));
        EXPECT_EQ(tampered.ImportedPackages, 0);
        EXPECT_EQ(tampered.BadMessages, 1);
        EXPECT_TRUE(tampered.LogLines.join(u'\n').contains(u"ЭЦП ЖВТ не верна."_s))
            << tampered.LogLines.join(u'\n').toStdString();
        EXPECT_EQ(ActionsOf(u"tampered.cry"_s),
                  (QStringList{u"P DECRYPT Y"_s, u"P UNPACK Y"_s, u"F SIGN N"_s}));
        EXPECT_EQ(m_importer->Seen.size(), 0u);
        EXPECT_EQ(Folder(u"Bad"_s), (QStringList{u"later.cry"_s, u"tampered.cry"_s}))
            << "one copy of the refused package";
        EXPECT_EQ(Count(u"files where file_type in ('IMP_PKG', 'IMP_DOC')"_s), storedBefore);
        EXPECT_EQ(Count(u"imp_files_signs"_s), 0);
    }

    const QString unsignedZip =
        kit.Zip(u"plain.zip"_s, {kit.Write(u"plain/good-plain.xml"_s, "<doc>plain</doc>")});
    EXPECT_EQ(LoadByHand(unsignedZip).ImportedPackages, 0);
    EXPECT_EQ(m_importer->Seen.size(), 0u) << "no signature, no import";
    EXPECT_EQ(Folder(u"Bad"_s), (QStringList{u"later.cry"_s, u"plain.zip"_s, u"tampered.cry"_s}))
        << "a refused package picked elsewhere is parked too";

    // A copy the clerk keeps elsewhere, to try it once more.
    const QString kept = File(u"kept-later.cry"_s);
    ASSERT_TRUE(QFile::copy(File(u"Bad/later.cry"_s), kept));
    const TReceiveResult mended = LoadByHand(File(u"Bad/later.cry"_s));
    EXPECT_EQ(mended.ImportedPackages, 1) << mended.LogLines.join(u'\n').toStdString();
    ASSERT_EQ(m_importer->Seen.size(), 1u);
    EXPECT_EQ(m_importer->Seen[0].Name, u"good-later.xml"_s);
    EXPECT_EQ(Folder(u"Bad"_s), (QStringList{u"plain.zip"_s, u"tampered.cry"_s}))
        << "the imported one has left";
    EXPECT_EQ(Count(u"files where file_type = 'IMP_PKG' and file_name = 'later.cry'"_s), 1);
    SettingsStore()->SetStr(u"PROCCES_FILES_ONLY_ONCE"_s, u"yes"_s);
    EXPECT_EQ(LoadByHand(kept).ImportedPackages, 0);
    EXPECT_EQ(m_importer->Seen.size(), 1u) << "imported once";
    EXPECT_EQ(Folder(u"Bad"_s), (QStringList{u"plain.zip"_s, u"tampered.cry"_s}));
}

// A good package the workstation cannot decrypt, its profile's personal store lacking the key
// the package was encrypted for, is refused for its decryption and parked as it came, nothing
// decrypted beside it and nothing imported. Once the key is back in the profile and the session
// reopened, the parked package loaded by hand is decrypted, checked and imported, and only once.
TEST_P(ReceiveRunTest, APackageParkedForAMissingKeyImportsOnceTheKeyIsBack)
{
    const TPackageKit &kit = *m_kit;
    const QString personalStore = File(u"profile/local.pse"_s);
    const auto usePersonalStore = [&](const QString &store) {
        ASSERT_TRUE(QFile::remove(personalStore));
        ASSERT_TRUE(QFile::copy(m_env->Pki().File(store), personalStore));
        m_env->Manager().Wrapper().Uninitialize(-1);
        m_env->Initialize();
        ASSERT_TRUE(m_env->Manager().IsInitialized());
    };
    // The workstation opens its session with another participant's key: the own key, the one
    // the package is encrypted for, is missing.
    usePersonalStore(u"peer.pse"_s);
    Deliver(kit.Package(u"keyless.cry"_s, u"good-keyless.xml"_s, "<doc>keyless</doc>"));

    Receive();
    const QString log = Log();
    EXPECT_EQ(m_importer->Seen.size(), 0u) << log.toStdString();
    EXPECT_EQ(m_last.ImportedPackages, 0);
    EXPECT_EQ(m_last.FailedPackages, 1);
    EXPECT_TRUE(ActionsOf(u"keyless.cry"_s).contains(u"P DECRYPT N"_s))
        << ActionsOf(u"keyless.cry"_s).join(u", "_s).toStdString();
    EXPECT_EQ(PackageActionText(u"keyless.cry"_s, u"DECRYPT"_s),
              VcertErrorText(VCERT_E_NO_RECIPIENT));
    EXPECT_TRUE(log.contains(u"Не удалось расшифровать пакет"_s)) << log.toStdString();
    EXPECT_EQ(Folder(u"Bad"_s), QStringList{u"keyless.cry"_s})
        << "parked alone, nothing decrypted beside it";
    EXPECT_EQ(TCryptoTestEnv::ReadFile(File(u"Bad/keyless.cry"_s)),
              TCryptoTestEnv::ReadFile(kit.Path(u"keyless.cry"_s)))
        << "kept as it came";
    EXPECT_EQ(Folder(u"in"_s), QStringList());
    EXPECT_EQ(Folder(u"Unknown"_s), QStringList());

    // The key mended: the profile holds the own key again and the session is reopened.
    usePersonalStore(u"own.pse"_s);
    const TReceiveResult mended = LoadByHand(File(u"Bad/keyless.cry"_s));
    EXPECT_EQ(mended.ImportedPackages, 1) << mended.LogLines.join(u'\n').toStdString();
    EXPECT_EQ(mended.BadMessages, 0);
    ASSERT_EQ(m_importer->Seen.size(), 1u);
    EXPECT_EQ(m_importer->Seen[0].Name, u"good-keyless.xml"_s);
    EXPECT_EQ(Folder(u"Bad"_s), QStringList())
        << "the imported package has left, nothing decrypted is left behind";
    SettingsStore()->SetStr(u"PROCCES_FILES_ONLY_ONCE"_s, u"yes"_s);
    EXPECT_EQ(LoadByHand(kit.Path(u"keyless.cry"_s)).ImportedPackages, 0);
    EXPECT_EQ(m_importer->Seen.size(), 1u) << "imported once";
}

// The active receiver is the one whose transport name is ExchangeMethod, case ignored.
TEST_P(ReceiveRunTest, ActiveReceiverFollowsTheExchangeMethod)
{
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

// A receive run killed with its process while it files a depository letter with the
// program's importers, in a child process on the same database and program folder, and the
// workstation started again afterwards.
class ReceiveKillTest : public ConformanceTest
{
protected:
    // The information letter as the depository writes it, in its signed and encrypted package.
    void DeliverLetter()
    {
        Deliver(Package(u"K0001.CRY"_s, {{u"i0001.rtf"_s, Fixture(u"report/i0001.rtf"_s)}}));
    }
    // Runs the child, which receives the folder and dies at stage.
    void RunChild(const QString &stage)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        PassDatabaseToChild(m_db->db(), environment);
        environment.insert(QString::fromLatin1(kTestPkiDirVariable), m_env->Pki().Dir());
        environment.insert(u"TARN_RECV_CHILD_FOLDER"_s, m_env->Dir());
        environment.insert(u"TARN_RECV_CHILD_STAGE"_s, stage);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=ReceiveRunChild.KilledInTheRun"_s});
        ASSERT_TRUE(child.waitForFinished(180000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
    }
    // What the program does at its start before the main window opens.
    static void StartWorkstation() { RemoveStaleReceiveFolders(); }
    // The run after the start; a package is taken once only by the journal's marks.
    void ReceiveAgain()
    {
        SettingsStore()->SetStr(u"PROCCES_FILES_ONLY_ONCE"_s, u"no"_s);
        Receive();
    }

    QStringList Letters() const { return Folder(u"Import/Информационные письма"_s); }
    QStringList RunFolders() const
    {
        return QDir(File(u"Tmp"_s)).entryList({u"recv-*"_s}, QDir::Dirs);
    }
    qint64 LetterDocuments() const { return Count(u"documents where doc_type = 'INFOLET'"_s); }
    // The letter filed once, as a document and as a file with its signature; nothing left of
    // a run, nothing at the source.
    void ExpectOneLetterAndNoRunFolder()
    {
        EXPECT_EQ(LetterDocuments(), 1) << Log().toStdString();
        EXPECT_EQ(Letters(), (QStringList{u"i0001.SGN"_s, u"i0001.rtf"_s}));
        EXPECT_EQ(RunFolders(), QStringList());
        EXPECT_EQ(Folder(u"in"_s), QStringList());
    }
};

// Killed after the letter was filed, before the commit, twice over: nothing of those runs
// stays in the database, the start puts the letter back and removes the run's folder, and the
// next run files the letter once.
TEST_P(ReceiveKillTest, KilledBeforeTheCommitImportsOnceNextRun)
{
    DeliverLetter();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        RunChild(u"import"_s);
        EXPECT_EQ(Count(u"imports"_s), 0);
        EXPECT_EQ(LetterDocuments(), 0);
        EXPECT_EQ(Letters(), (QStringList{u"i0001.SGN"_s, u"i0001.rtf"_s}))
            << "filed before the kill";
        EXPECT_EQ(RunFolders().size(), 1) << RunFolders().join(u", "_s).toStdString();
    }

    StartWorkstation();
    EXPECT_EQ(Letters(), QStringList());
    EXPECT_EQ(RunFolders(), QStringList());
    EXPECT_EQ(Folder(u"in"_s), QStringList{u"K0001.CRY"_s});

    ReceiveAgain();
    ExpectOneLetterAndNoRunFolder();
}

// Killed after the commit, before the marks: the letter was filed; the start keeps it and
// removes the run's folder, and the next run meets the package again at its source, skips it
// even though packages may be taken twice, and removes it.
TEST_P(ReceiveKillTest, KilledAfterTheCommitIsNotImportedAgain)
{
    DeliverLetter();
    RunChild(u"commit"_s);
    EXPECT_EQ(Count(u"imports where marks_final is null"_s), 1);
    EXPECT_EQ(LetterDocuments(), 1);
    EXPECT_EQ(Folder(u"in"_s), QStringList{u"K0001.CRY"_s});
    EXPECT_EQ(RunFolders().size(), 1) << RunFolders().join(u", "_s).toStdString();

    StartWorkstation();
    EXPECT_EQ(Letters(), (QStringList{u"i0001.SGN"_s, u"i0001.rtf"_s}));
    EXPECT_EQ(RunFolders(), QStringList());

    ReceiveAgain();
    EXPECT_EQ(m_last.ImportedPackages, 0) << Log().toStdString();
    ExpectOneLetterAndNoRunFolder();
}

// Hands each package to the importer of the program's registry that takes it, then kills its
// process: the run dies with the package imported and not committed.
class TKillAfterImport final : public TDocImporter
{
public:
    explicit TKillAfterImport(TDocImporters &program)
        : m_program(program)
    {}

    bool CanImport(const TFileList &files) override
    {
        m_taker = &m_program.FindImporter(files, Context);
        return true;
    }
    void Import(TFileList &files) override
    {
        m_taker->Context = Context;
        m_taker->Import(files);
        ::raise(SIGKILL);
    }
    QString GetCaption() override { return m_taker ? m_taker->GetCaption() : QString(); }

private:
    TDocImporters &m_program;         // not owned
    TDocImporter *m_taker = nullptr; // owned by m_program
};

// The child of the kill tests: receives the parent's folder into the parent's database with
// the program's importers and kills itself after the importer ("import") or after the commit
// ("commit"). It has a program folder of its own; the folders of the run are the parent's.
TEST(ReceiveRunChild, KilledInTheRun)
{
    if (!HasParentDatabase())
        GTEST_SKIP() << "started only by the kill tests of ReceiveKillTest";
    const QString stage = qEnvironmentVariable("TARN_RECV_CHILD_STAGE");
    const QString folder = qEnvironmentVariable("TARN_RECV_CHILD_FOLDER");
    ScopedScriptedMessages messages;
    ASSERT_TRUE(OpenParentDatabase(u"receive-child"_s));
    InitThreadDU(u"receive-child"_s);
    // The environment enters the depository's certificate and key again.
    ExecSQL(u"delete from certificates"_s);
    ExecSQL(u"delete from sig_keys"_s);
    TCryptoTestEnv env;
    ASSERT_EQ(env.Error(), QString());
    SetWorkstationSettings(folder);
    TParamStore &settings = *SettingsStore();
    settings.SetStr(u"BadDocumentsDir"_s, folder + u"/Bad"_s);
    settings.SetStr(u"UnknownFilesDir"_s, folder + u"/Unknown"_s);
    settings.SetStr(u"COMMFOLDERS_IMPORTDIR"_s, folder + u"/in"_s);
    settings.SetStr(u"InfoLettersDir"_s, folder + u"/Import/Информационные письма"_s);
    settings.SetStr(u"RPOrdersReestrDir"_s, {});
    env.Initialize();
    TDocImporters program;
    RegisterDocImporters(program);
    TDocImporters killing;
    killing.AddImporter(std::make_unique<TKillAfterImport>(program));
    if (stage == u"commit"_s)
        SetReceiveRunCommittedHook([] { ::raise(SIGKILL); });
    TDirOrderReceiver receiver;
    receiver.SetCryptoManager(&env.Manager());
    receiver.SetImporters(stage == u"import"_s ? &killing : &program);
    receiver.ShowResults = false;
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
