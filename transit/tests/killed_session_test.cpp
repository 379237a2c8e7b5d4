// Sessions of the program killed with their process (kill -9) while a clerk had a transit
// document's letters page open and one of its covering letters shown: the next start removes
// every temporary folder of the killed session, decrypted letters and all, and keeps those of a
// session still running. What a session decrypts and shows is its user's alone meanwhile.

#include <transit/file_tranzit_page.h>
#include <transit/tests/tranzit_page_test.h>

#include <foundation/core/program_temp_dir.h>
#include <foundation/settings/param_store.h>
#include <orders/edit_order.h>
#include <orders/order_view_list.h>
#include <shell/program_entry.h>
#include <shell/viewers/html_preview.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tarn {
namespace {

using namespace Qt::Literals::StringLiterals;

// The program folder's Tmp that the test hands its sessions.
constexpr char kSessionTempDir[] = "TARN_SESSION_TEMP_DIR";

// A session of the program as the test starts it: a child process of this test program that
// prints "READY" once it holds what a clerk left open.
class TSession
{
public:
    TSession(test::TestDbKind kind, const QString &tempDir)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kSessionTempDir), tempDir);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        const QString kind_ = kind == test::TestDbKind::SQLite ? u"SQLite"_s : u"PostgreSQL"_s;
        m_process.start(QCoreApplication::applicationFilePath(),
                        {u"--gtest_filter=Db/KilledSessionChild.*/"_s + kind_});
    }
    ~TSession()
    {
        if (m_process.state() != QProcess::NotRunning)
            Kill();
    }
    Q_DISABLE_COPY_MOVE(TSession)

    // False when the session ended or did not get there in time; its output says why.
    bool WaitReady()
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_output.contains("READY\n") && clock.elapsed() < 120000) {
            if (!m_process.waitForReadyRead(1000) && m_process.state() == QProcess::NotRunning)
                break;
            m_output += m_process.readAll();
        }
        return m_output.contains("READY\n");
    }
    void Kill()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(30000);
    }
    qint64 Pid() const { return m_process.processId(); }
    std::string Output() const { return m_output.toStdString(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// The entries of the folder and below it, relative to it.
QStringList Tree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// The folders of the root named after the process.
QStringList FoldersOf(const QString &root, qint64 pid)
{
    return QDir(root).entryList({u"*-%1-*"_s.arg(pid)}, QDir::Dirs | QDir::NoDotAndDotDot);
}

class KilledSession : public ::testing::TestWithParam<test::TestDbKind>
{
protected:
    void SetUp() override
    {
        if (GetParam() == test::TestDbKind::PostgreSQL &&
            qEnvironmentVariableIsEmpty("TARN_TEST_PG"))
            GTEST_SKIP() << "no PostgreSQL server (TARN_TEST_PG) for the sessions";
        ASSERT_TRUE(m_tmp.isValid());
        CreateSettingsStore()->SetStr(u"TempDir"_s, m_tmp.path());
    }
    void TearDown() override { FreeSettingsStore(); }

    QTemporaryDir m_tmp;
};

TEST_P(KilledSession, NextStartRemovesItsFoldersAndKeepsThoseOfARunningSession)
{
    TSession killed(GetParam(), m_tmp.path());
    TSession running(GetParam(), m_tmp.path());
    ASSERT_TRUE(killed.WaitReady()) << killed.Output();
    ASSERT_TRUE(running.WaitReady()) << running.Output();

    // The session's one folder holds the letters page's folder (each letter in it is deleted once
    // read) and the letter shown, each folder entered and each file read by its user alone.
    const QStringList folders = FoldersOf(m_tmp.path(), killed.Pid());
    ASSERT_EQ(folders.size(), 1) << QDir(m_tmp.path()).entryList().join(u", "_s).toStdString();
    const QString folder = m_tmp.filePath(folders.first());
    const QStringList held = Tree(folder);
    EXPECT_EQ(held.filter(QRegularExpression(u"^temptrzdoc-\\d+-\\w+$"_s)).size(), 1)
        << held.join(u", "_s).toStdString();
    EXPECT_EQ(held.filter(QRegularExpression(u"^trzletter-\\d+-\\w+/WINF\\.XML$"_s)).size(), 1)
        << held.join(u", "_s).toStdString();
    const QFile::Permissions file =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    const QFile::Permissions dir = file | QFile::ExeOwner | QFile::ExeUser;
    for (const QString &entry : held + QStringList{QString()}) {
        const QFileInfo info(QDir(folder).filePath(entry));
        EXPECT_EQ(info.permissions(), info.isDir() ? dir : file) << entry.toStdString();
    }

    killed.Kill();
    RemoveKilledSessionsFolders();

    EXPECT_EQ(FoldersOf(m_tmp.path(), killed.Pid()), QStringList());
    EXPECT_FALSE(QFileInfo::exists(folder));
    const QStringList kept = FoldersOf(m_tmp.path(), running.Pid());
    ASSERT_EQ(kept.size(), 1) << "the running session's folder stays";
    EXPECT_FALSE(Tree(m_tmp.filePath(kept.first())).isEmpty());

    // Killed in its turn, it goes at the next start too.
    running.Kill();
    RemoveKilledSessionsFolders();
    EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The session the test above starts and kills: the letters page of a transit document open in
// the editor and its covering letter shown in the program's HTML preview, waiting there for the
// clerk. Skipped unless the test started it.
class KilledSessionChild : public test::TranzitPageTest
{
protected:
    KilledSessionChild() { m_catalog = test::TestCatalog::AsShipped; }
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(kSessionTempDir))
            GTEST_SKIP() << "started only by KilledSession";
        TranzitPageTest::SetUp();
    }

    // A transit document of the shipped descriptor 85 that was sent: its version with the
    // letter's id and the covering letter it went with.
    int SentTranzitDocument()
    {
        const int docId =
            AddDoc(TDocType::dtTranzit, TDocStatus::dsSend, TDocKeepStatus::dksWork, u"T-7"_s);
        Exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
             "recipient_code, letter_guid, orig_conf_send_time) values (:d, 85, 'Y', "
             "'DEP000000001', 'DEP000000002', 'G-7', :t)"_s,
             {{u"d"_s, docId}, {u"t"_s, QDateTime::currentDateTime()}});
        Exec(u"insert into files (file_id, file_name, file_type, file_body, compressed) values "
             "(7001, 'WINF.XML', 'CVR_LET', :b, 'N')"_s,
             {{u"b"_s, QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"
                                  "<COVERING_LETTER STATE=\"ORIG_TO_QVT\" TRANSIT=\"YES\">"
                                  "<SERVICE_MARKS><LETTER_ID>G-7</LETTER_ID></SERVICE_MARKS>"
                                  "</COVERING_LETTER>")}});
        Exec(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, 7001, "
             "'CVR_LET')"_s,
             {{u"d"_s, docId}});
        return docId;
    }
};

TEST_P(KilledSessionChild, HoldsTheLettersPageAndALetterShown)
{
    // What the program's start does, and what its composition installs for the preview.
    const QString tempDir = qEnvironmentVariable(kSessionTempDir);
    SettingsStore()->SetStr(u"TempDir"_s, tempDir);
    CreateProgramTempDir(tempDir);
    RegisterHTMLPreview();
    const int docId = SentTranzitDocument();

    TfrmEditOrder editor(test::ProgramOrderPages());
    editor.OpenDocument(docId);
    editor.ShowPage(1);
    auto *page = dynamic_cast<TfrmFileTranzit *>(editor.Views()->GetView(1));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Rows().size(), 1u);
    page->SetCurrentRow(0);
    editor.show();
    QTimer::singleShot(0, [] {
        std::printf("READY\n");
        std::fflush(stdout);
    });
    // Never outlives a test that could not kill it.
    QTimer::singleShot(180000, [] { std::_Exit(3); });
    page->ViewLetter(TfrmFileTranzit::lPackage);
    ADD_FAILURE() << "the letter was closed before the session was killed";
}

INSTANTIATE_TEST_SUITE_P(Db, KilledSession,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);
INSTANTIATE_TEST_SUITE_P(Db, KilledSessionChild,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
