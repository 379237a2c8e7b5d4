// A print job's road: its pages drawn into a spool in the session's folder, handed to the
// printing system, and nothing of it left behind, printed, cancelled or killed.

#include <shell/viewers/file_viewer.h>
#include <shell/viewers/pdf_pages.h>
#include <shell/viewers/print_spool.h>
#include <shell/viewers/word_documents.h>

#include <foundation/core/program_temp_dir.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/pdf_pictures.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/temp_program_dir.h>
#include <ui/progress/gauge_form.h>
#include <ui/progress/progress.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A printing system that keeps what it is handed: the job, its spool's bytes and whether the
// spool lay in the session's folder. It knows one printer.
class TRecordingPrintSystem final : public IPrintSystem
{
public:
    struct TReceived
    {
        TPrintJob job;
        QByteArray spool;
        bool inSessionFolder = false;
    };

    void RequirePrinter(const QString &printer) const override
    {
        if (printer != u"Office-Laser"_s)
            throw ERefusal(u"Принтер «%1» не найден в системе."_s.arg(printer));
    }
    void Submit(const TPrintJob &job, const TPrintCancelled &) const override
    {
        QFile spool(job.spoolFile);
        EXPECT_TRUE(spool.open(QIODevice::ReadOnly));
        m_received.push_back({job, spool.readAll(), IsInProgramTemp(job.spoolFile)});
    }
    const std::vector<TReceived> &Received() const { return m_received; }

private:
    mutable std::vector<TReceived> m_received;
};

// The texts of a letter of that many pages.
static QStringList printSpoolPages(int count)
{
    QStringList pages;
    for (int page = 1; page <= count; ++page)
        pages << u"Письмо, страница %1"_s.arg(page);
    return pages;
}

// Every file under the folder.
static QStringList printSpoolFilesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// The session's temporary folder inside the test's program folder, and a printing system of
// the test's own.
class PrintSpoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_temp = m_dir.filePath(u"Tmp"_s);
        ASSERT_TRUE(QDir().mkpath(m_temp));
        CreateSettingsStore()->SetStr(u"TempDir"_s, m_temp);
        m_previousSystem = SetPrintSystem(m_system);
        m_previousPrinter = TOfficeSuite::SetDefaultPrinterSource([] { return u"Office-Laser"_s; });
    }
    void TearDown() override
    {
        TOfficeSuite::SetDefaultPrinterSource(m_previousPrinter);
        SetPrintSystem(m_previousSystem);
        FreeSettingsStore();
    }

    test::TempProgramDir m_dir;
    QString m_temp;
    std::shared_ptr<TRecordingPrintSystem> m_system = std::make_shared<TRecordingPrintSystem>();
    std::shared_ptr<IPrintSystem> m_previousSystem;
    TOfficeSuite::TDefaultPrinterSource m_previousPrinter;
};

// The pages go to the printer from a spool in the session's folder, every page on its sheet,
// and the spool goes with the job; a printer the system does not know is refused before a
// page is drawn.
TEST_F(PrintSpoolTest, TheSpoolIsHandedOverFromTheSessionFolderAndGoesWithTheJob)
{
    const QString pdf = m_dir.filePath(u"letter.pdf"_s);
    test::WriteTextPdf(pdf, printSpoolPages(3));
    const TPdfPages pages(pdf, u"letter.pdf"_s, {});
    {
        TPrintSpool spool(u"Office-Laser"_s, u"letter.pdf"_s);
        EXPECT_TRUE(spool.FileName().startsWith(m_temp + u"/spool-"_s))
            << spool.FileName().toStdString();
        pages.PaintPages(spool.Device(), {});
        spool.Submit();
    }
    ASSERT_EQ(m_system->Received().size(), 1u);
    const TRecordingPrintSystem::TReceived &received = m_system->Received().front();
    EXPECT_EQ(received.job.printer, u"Office-Laser"_s);
    EXPECT_EQ(received.job.title, u"letter.pdf"_s);
    EXPECT_TRUE(received.inSessionFolder);
    const QString copy = m_dir.writeFile(u"printed.pdf"_s, received.spool);
    EXPECT_TRUE(RunPdfTool(u"pdfinfo"_s, {copy}).contains(QRegularExpression(u"Pages:\\s+3\\n"_s)));
    EXPECT_EQ(printSpoolFilesUnder(m_temp), QStringList());

    EXPECT_THROW(TPrintSpool(u"Floor 2"_s, u"letter.pdf"_s), ERefusal);
    EXPECT_EQ(printSpoolFilesUnder(m_temp), QStringList());
}

// What the killed program runs: the pages of a long PDF drawn into a spool for the printer,
// in a session folder of its own. Skipped unless the test below started it.
TEST(PrintSpoolChild, DrawsALongPrintJob)
{
    const QString pdf = qEnvironmentVariable("TARN_SPOOL_TEST_PDF");
    if (pdf.isEmpty())
        GTEST_SKIP() << "run by PrintSpoolTest.AKilledSessionsSpoolGoesAtTheNextStart";
    CreateSettingsStore()->SetStr(u"TempDir"_s, qEnvironmentVariable("TARN_SPOOL_TEST_TEMP"));
    CreateProgramTempDir(qEnvironmentVariable("TARN_SPOOL_TEST_TEMP"));
    SetPrintSystem(std::make_shared<TRecordingPrintSystem>());
    const TPdfPages pages(pdf, u"long.pdf"_s, {});
    TPrintSpool spool(u"Office-Laser"_s, u"long.pdf"_s);
    pages.PaintPages(spool.Device(), {});
}

// A program killed while it draws a print job leaves its spool in its session's folder, and
// the next start takes it away.
TEST_F(PrintSpoolTest, AKilledSessionsSpoolGoesAtTheNextStart)
{
    const QString pdf = m_dir.filePath(u"long.pdf"_s);
    test::WriteTextPdf(pdf, printSpoolPages(400));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TARN_SPOOL_TEST_PDF"_s, pdf);
    environment.insert(u"TARN_SPOOL_TEST_TEMP"_s, m_temp);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=PrintSpoolChild.*"_s});
    ASSERT_TRUE(program.waitForStarted());
    const QString session = u"tarn-%1-"_s.arg(program.processId());
    QString spool;
    QDeadlineTimer deadline(60000);
    while (spool.isEmpty() && !deadline.hasExpired() && program.state() == QProcess::Running) {
        for (const QString &file : printSpoolFilesUnder(m_temp))
            if (file.contains(session) && file.endsWith(u"/job.pdf"_s) &&
                QFileInfo(file).size() > 0)
                spool = file;
        QThread::msleep(20);
    }
    ASSERT_FALSE(spool.isEmpty()) << "the child never spooled";
    ::kill(pid_t(program.processId()), SIGKILL);
    program.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(spool)) << "the kill left nothing to sweep";

    RemoveStaleProgramTempDirs();
    EXPECT_FALSE(QFileInfo::exists(spool));
    EXPECT_EQ(printSpoolFilesUnder(m_temp), QStringList());
}

// Cases that run the office suite: a letter printed as the list's "Печать" prints it.
class PrintSpoolOfficeRun : public PrintSpoolTest
{
protected:
    void SetUp() override
    {
        if (TOfficeSuite::Program().isEmpty())
            GTEST_SKIP() << "soffice is not on PATH: scripts/setup installs it "
                            "(libreoffice-writer-nogui)";
        PrintSpoolTest::SetUp();
    }
};

// A letter of 300 pages as the depository writes one: RTF, a page break after each page.
static QByteArray printSpoolLongLetter(int pages)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int page = 1; page <= pages; ++page) {
        rtf += "Information letter, page " + QByteArray::number(page) + "\\par ";
        for (int line = 0; line < 20; ++line)
            rtf += "The order of accepting orders of depositors is changed.\\par ";
        if (page < pages)
            rtf += "\\page ";
    }
    return rtf + "}";
}

// "Отмена" in the progress window while the pages of a long letter are drawn for the printer
// ("Печать" in the list): the print ends within two seconds, nothing reaches the printer and no
// spool is left.
TEST_F(PrintSpoolOfficeRun, ACancelWhileALongLetterIsDrawnEndsItWithinTwoSecondsLeavingNoSpool)
{
    const QString letter = m_dir.writeFile(u"in/letter.rtf"_s, printSpoolLongLetter(300));
    QString spool;
    QElapsedTimer cancelled;
    // The drawing has begun once the spool has pages in it; then the clerk clicks "Отмена".
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        for (const QString &file : printSpoolFilesUnder(m_temp))
            if (file.endsWith(u"/job.pdf"_s) && QFileInfo(file).size() > 100000)
                spool = file;
        TfrmGauge *window = ProgressWindow();
        if (spool.isEmpty() || !window)
            return;
        watch.stop();
        cancelled.start();
        window->findChild<QPushButton *>(u"btCancel"_s)->click();
    });
    watch.start(20);
    PrintFileInProgram(letter);
    const qint64 ended = cancelled.isValid() ? cancelled.elapsed() : -1;
    ASSERT_FALSE(spool.isEmpty()) << "the pages were never drawn";
    EXPECT_GE(ended, 0);
    EXPECT_LT(ended, 2000);
    EXPECT_TRUE(m_system->Received().empty()) << "the printer got the cancelled job";
    EXPECT_EQ(printSpoolFilesUnder(m_temp), QStringList());
}

} // namespace tarn
