// A print job's road: its pages drawn into a spool in the session's folder, handed to the
// printing system, and nothing of it left behind, printed, cancelled or killed.

#include <shell/viewers/file_viewer.h>
#include <shell/viewers/pdf_page_view.h>
#include <shell/viewers/pdf_pages.h>
#include <shell/viewers/print_spool.h>
#include <shell/viewers/report_preview.h>
#include <shell/viewers/word_documents.h>

#include <foundation/core/program_temp_dir.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/loop_stall.h>
#include <tests/support/pdf_fixtures.h>
#include <tests/support/pdf_pictures.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/process_watch.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/widget_shot.h>
#include <ui/progress/gauge_form.h>
#include <ui/progress/progress.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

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
        QFile::Permissions permissions;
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
        m_received.push_back({job, spool.readAll(), IsInProgramTemp(job.spoolFile),
                              QFile::permissions(job.spoolFile)});
    }
    const std::vector<TReceived> &Received() const { return m_received; }
    void Clear() { m_received.clear(); }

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
        pages.PaintPages(spool.Device(), {}, {}, {});
        spool.Submit();
    }
    ASSERT_EQ(m_system->Received().size(), 1u);
    const TRecordingPrintSystem::TReceived &received = m_system->Received().front();
    EXPECT_EQ(received.job.printer, u"Office-Laser"_s);
    EXPECT_EQ(received.job.title, u"letter.pdf"_s);
    EXPECT_TRUE(received.inSessionFolder);
    EXPECT_EQ(received.permissions & 0x7077, QFile::ReadOwner | QFile::WriteOwner)
        << "a received document's pages readable by others";
    const QString copy = m_dir.writeFile(u"printed.pdf"_s, received.spool);
    EXPECT_TRUE(RunPdfTool(u"pdfinfo"_s, {copy}).contains(QRegularExpression(u"Pages:\\s+3\\n"_s)));
    EXPECT_EQ(printSpoolFilesUnder(m_temp), QStringList());

    EXPECT_THROW(TPrintSpool(u"Floor 2"_s, u"letter.pdf"_s), ERefusal);
    EXPECT_EQ(printSpoolFilesUnder(m_temp), QStringList());
}

// The test's printer, as the print dialog names one.
static std::optional<TPrintTarget> printSpoolTestPrinter()
{
    return TPrintTarget{u"Office-Laser"_s};
}

// The files under the system's temporary folder but outside the folder given (the test's
// program folder, the session's among it).
static QStringList printSpoolFilesOutside(const QString &kept)
{
    QStringList files;
    for (const QString &file : printSpoolFilesUnder(QDir::tempPath()))
        if (!file.startsWith(kept + u'/'))
            files << file;
    return files;
}

// What the killed program runs: a long letter printed from its preview's "Печать", in a
// session folder of its own. Skipped unless the test below started it.
TEST(PrintSpoolChild, PrintsALongLetterFromItsPreview)
{
    const QString pdf = qEnvironmentVariable("TARN_SPOOL_TEST_PDF");
    if (pdf.isEmpty())
        GTEST_SKIP() << "run by PrintSpoolTest.AKilledSessionsSpoolGoesAtTheNextStart";
    CreateSettingsStore()->SetStr(u"TempDir"_s, qEnvironmentVariable("TARN_SPOOL_TEST_TEMP"));
    CreateProgramTempDir(qEnvironmentVariable("TARN_SPOOL_TEST_TEMP"));
    SetPrintSystem(std::make_shared<TRecordingPrintSystem>());
    SetReportPrinterFactory([] { return printSpoolTestPrinter(); });
    std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(pdf, u"Письмо"_s);
    preview->show();
    preview->PrintReport();
}

// A program killed while it prints a letter from the preview leaves its spool in its session's
// folder, and the next start takes it away; the PDF helper it drew with ends with it.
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
    EXPECT_EQ(QFile::permissions(spool) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    const QList<qint64> helpers =
        test::ChildProcesses(QString::number(program.processId()), {"tarn-pdf-pages", "bwrap"});
    EXPECT_FALSE(helpers.isEmpty()) << "the child draws with no PDF helper";
    ::kill(pid_t(program.processId()), SIGKILL);
    program.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(spool)) << "the kill left nothing to sweep";
    for (const qint64 helper : helpers)
        EXPECT_TRUE(QTest::qWaitFor(
            [helper] { return !QFileInfo::exists(u"/proc/%1"_s.arg(helper)); }, 2000))
            << "the PDF helper outlived the killed program";

    RemoveStaleProgramTempDirs();
    EXPECT_FALSE(QFileInfo::exists(spool));
    EXPECT_EQ(printSpoolFilesUnder(m_temp), QStringList());
}

// The preview's "Печать" goes the letter's road: a letter of 20 pages reaches the printer whole
// from a spool in the session's folder, and "Отмена" while a letter of 653 pages is drawn ends
// that print within two seconds, nothing of it reaching the printer. Meanwhile the window
// answers, nothing is written into the system's temporary folder, and no spool is left.
TEST_F(PrintSpoolTest, ThePreviewsPrintGoesThroughTheSessionFolderAndIsCancelledWithinTwoSeconds)
{
    SetReportPrinterFactory([] { return printSpoolTestPrinter(); });
    const auto restoreFactory = qScopeGuard([] { SetReportPrinterFactory({}); });
    const QStringList before = printSpoolFilesOutside(m_dir.path());
    QStringList strays;
    QTimer watchTemp;
    QObject::connect(&watchTemp, &QTimer::timeout, &watchTemp, [&] {
        for (const QString &file : printSpoolFilesOutside(m_dir.path()))
            if (!before.contains(file) && !strays.contains(file))
                strays << file;
    });
    watchTemp.start(20);

    const QString shortLetter = m_dir.filePath(u"short.pdf"_s);
    test::WriteTextPdf(shortLetter, printSpoolPages(20));
    {
        std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(shortLetter, u"Письмо"_s);
        preview->show();
        EXPECT_TRUE(preview->PrintReport());
    }
    ASSERT_EQ(m_system->Received().size(), 1u);
    EXPECT_TRUE(m_system->Received().front().inSessionFolder);
    const QString copy = m_dir.writeFile(u"printed.pdf"_s, m_system->Received().front().spool);
    EXPECT_TRUE(
        RunPdfTool(u"pdfinfo"_s, {copy}).contains(QRegularExpression(u"Pages:\\s+20\\n"_s)));

    const QString longLetter = m_dir.filePath(u"long.pdf"_s);
    test::WriteTextPdf(longLetter, printSpoolPages(653));
    std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(longLetter, u"Письмо"_s);
    preview->resize(1280, 800);
    preview->show();
    QString spool;
    QString shown;
    QElapsedTimer cancelled;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        for (const QString &file : printSpoolFilesUnder(m_temp))
            if (file.endsWith(u"/job.pdf"_s) && QFileInfo(file).size() > 100000)
                spool = file;
        TfrmGauge *window = ProgressWindow();
        // Some pages drawn, as the box says.
        if (spool.isEmpty() || !window || window->Text().endsWith(u": 0 из 653"_s))
            return;
        watch.stop();
        shown = window->Text();
        cancelled.start();
        window->findChild<QPushButton *>(u"btCancel"_s)->click();
    });
    watch.start(20);
    test::TLoopStall stall;
    EXPECT_FALSE(preview->PrintReport());
    stall.Stop();
    const qint64 ended = cancelled.isValid() ? cancelled.elapsed() : -1;
    ASSERT_FALSE(spool.isEmpty()) << "the pages were never drawn";
    // The box says how far the print is: the pages drawn of the whole.
    const QRegularExpressionMatch drawn =
        QRegularExpression(u"^Печать документа\nРисование страниц: (\\d+) из 653$"_s).match(shown);
    EXPECT_TRUE(drawn.hasMatch()) << shown.toStdString();
    EXPECT_GT(drawn.captured(1).toInt(), 0) << shown.toStdString();
    EXPECT_GE(ended, 0);
    EXPECT_LT(ended, 2000);
    EXPECT_LT(stall.Longest(), 400) << "the window did not answer while it printed";
    EXPECT_EQ(m_system->Received().size(), 1u) << "the printer got the cancelled job";
    EXPECT_EQ(printSpoolFilesUnder(m_temp), QStringList());
    watchTemp.stop();
    EXPECT_EQ(strays, QStringList()) << "written into the system's temporary folder";
}

// Three A4 pages, each with a black bar across its own third: the top, the middle, the bottom.
static QByteArray printSpoolThreeBars()
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Count 3 /Kids [3 0 R 4 0 R 5 0 R] >>"};
    for (int page = 0; page < 3; ++page)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                       QByteArray::number(6 + page) + " 0 R >>";
    for (int page = 0; page < 3; ++page)
        objects << test::HandPdfStream("0 0 0 rg 50 " + QByteArray::number(842 - 140 - page * 280) +
                                       " 495 40 re f");
    return test::HandPdf(objects);
}

// The third of the first sheet of a PDF its ink lies in: 0 the top, 1 the middle, 2 the
// bottom; -1 for a blank sheet.
static int printSpoolInkThird(const QString &pdf)
{
    QPdfDocument document;
    if (document.load(pdf) != QPdfDocument::Error::None || document.pageCount() < 1)
        return -2;
    const QImage sheet =
        document.render(0, QSize(60, 85)).convertToFormat(QImage::Format_Grayscale8);
    qint64 rows = 0;
    qint64 sum = 0;
    for (int y = 0; y < sheet.height(); ++y) {
        const uchar *line = sheet.constScanLine(y);
        if (std::any_of(line, line + sheet.width(), [](uchar grey) { return grey < 128; })) {
            ++rows;
            sum += y;
        }
    }
    return rows == 0 ? -1 : int(sum / rows * 3 / sheet.height());
}

// The PDF helpers this process runs now (killed ones that wait to be reaped are not counted).
static int printSpoolHelpersRunning()
{
    int running = 0;
    for (const qint64 pid : test::ChildProcesses(
             QString::number(QCoreApplication::applicationPid()), {"tarn-pdf-pages", "bwrap"})) {
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (stat.open(QIODevice::ReadOnly) && stat.readAll().split(')').value(1).trimmed() != "Z")
            ++running;
    }
    return running;
}

// The second of three pages printed from the preview: the spool holds that page alone, the
// printer is given it with no range to apply, and the box counts the pages of the range
// ("Рисование страниц: 1 из 1"). So for a received PDF, whose view's helper gives way to the
// print's own (one helper at a time) and draws again afterwards, and for a report, whose page
// keeps its number in the whole ("Стр. 2 из 3"). A range past the end is refused in words and
// nothing is printed.
TEST_F(PrintSpoolTest, APageRangeIsDrawnAndSentAloneAndCountedAgainstItself)
{
    const QString letter = m_dir.filePath(u"letter.pdf"_s);
    ASSERT_TRUE(test::WriteHandPdf(letter, printSpoolThreeBars()));
    TReport report;
    report.title = u"Отчет"_s;
    report.html = u"<p>Первая страница</p><p style=\"page-break-before: always\">Вторая страница"
                  u"</p><p style=\"page-break-before: always\">Третья страница</p>"_s;
    struct Case
    {
        const char *what;
        std::function<std::unique_ptr<TfrmCRPEPreview>()> open;
    };
    const Case cases[] = {
        {"a received PDF", [&] { return PrepareFilePreview(letter, u"Письмо"_s); }},
        {"a report", [&] { return std::make_unique<TfrmCRPEPreview>(report); }},
    };
    TPrintTarget target{u"Office-Laser"_s};
    SetReportPrinterFactory([&target] { return std::optional<TPrintTarget>(target); });
    const auto restoreFactory = qScopeGuard([] { SetReportPrinterFactory({}); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_system->Clear();
        std::unique_ptr<TfrmCRPEPreview> preview = c.open();
        ASSERT_NE(preview, nullptr);
        preview->resize(1280, 800);
        preview->show();
        const bool pdf = preview->PdfView() != nullptr;
        if (pdf) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return preview->PdfView()->AllShown(); }, 10000));
        }
        target.pages = {2, 2};
        QStringList stages;
        int helpers = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            if (TfrmGauge *window = ProgressWindow(); window && !stages.contains(window->Text()))
                stages << window->Text();
            for (const QString &file : printSpoolFilesUnder(m_temp))
                if (file.endsWith(u"/job.pdf"_s))
                    helpers = std::max(helpers, printSpoolHelpersRunning());
        });
        watch.start(0);
        EXPECT_TRUE(preview->PrintReport());
        watch.stop();
        ASSERT_EQ(m_system->Received().size(), 1u);
        const QString printed = m_dir.writeFile(u"printed.pdf"_s, m_system->Received()[0].spool);
        EXPECT_TRUE(
            RunPdfTool(u"pdfinfo"_s, {printed}).contains(QRegularExpression(u"Pages:\\s+1\\n"_s)));
        if (pdf) {
            EXPECT_EQ(printSpoolInkThird(printed), 1) << "not the second page";
            EXPECT_TRUE(stages.contains(u"Печать документа\nРисование страниц: 0 из 1"_s) ||
                        stages.contains(u"Печать документа\nРисование страниц: 1 из 1"_s))
                << stages.join(u" | "_s).toStdString();
            for (const QString &stage : std::as_const(stages))
                EXPECT_FALSE(stage.contains(u" из 3"_s)) << stage.toStdString();
            EXPECT_EQ(helpers, 1) << "the view's helper ran beside the print's";
            // The view draws again, with a helper of its own.
            preview->findChild<QToolButton *>(u"LastPageButton"_s)->click();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return preview->PdfView()->AllShown() &&
                           test::InkShare(preview->PdfView()->viewport()->grab().toImage()) > 0.001;
                },
                10000));
        } else {
            const QString text = PdfText(printed);
            EXPECT_TRUE(text.contains(u"Вторая страница"_s)) << text.toStdString();
            EXPECT_TRUE(text.contains(u"Стр. 2 из 3"_s)) << text.toStdString();
            EXPECT_FALSE(text.contains(u"Первая"_s) || text.contains(u"Третья"_s));
        }

        test::ScopedScriptedMessages messages;
        target.pages = {5, 9};
        EXPECT_FALSE(preview->PrintReport());
        EXPECT_EQ(messages->Shown(),
                  QStringList(u"Документ «%1» не напечатан.\rСтраниц с 5 по 9 в документе нет: в "
                              u"нем 3 стр."_s.arg(preview->windowTitle())));
        EXPECT_EQ(m_system->Received().size(), 1u) << "a range past the end was printed";
        EXPECT_EQ(printSpoolFilesUnder(m_temp), QStringList());
    }
}

// The room a small disk has: its size less what the spool's folder holds.
static TFreeSpaceQuery printSpoolSmallDisk(qint64 bytes)
{
    return [bytes](const QString &folder) {
        qint64 used = 0;
        for (const QString &file : printSpoolFilesUnder(folder))
            used += QFileInfo(file).size();
        return bytes - used;
    };
}

// A received file of a few hundred bytes whose page tree claims 1,048,576 pages, printed whole
// on a disk with 40 MB above what the program leaves free, is stopped once its first pages show
// that the rest would not fit: said in words with the figures, nothing reaches the printer and
// the spool is gone; on a disk already at that reserve a print is refused before a page is
// drawn. A letter of three pages prints on the same small disk.
TEST_F(PrintSpoolTest, APrintThatWouldNotFitOnTheDiskIsStoppedInWordsAndLeavesNoSpool)
{
    const QString claiming = m_dir.filePath(u"million.pdf"_s);
    ASSERT_TRUE(test::WriteHandPdf(claiming, test::SharedTreePdf(20)));
    const QString letter = m_dir.filePath(u"letter.pdf"_s);
    test::WriteTextPdf(letter, printSpoolPages(3));
    struct Case
    {
        const char *what;
        QString file;
        qint64 disk;
        QString words; // the start of what the box says; empty: printed
    };
    const qint64 small = kPrintSpoolReserveBytes + 40 * 1024 * 1024;
    const Case cases[] = {
        {"a million pages claimed", claiming, small,
         u"Документ «Письмо» не напечатан: задание печати не поместится на диске с папкой "_s},
        {"a disk at its reserve", letter, kPrintSpoolReserveBytes,
         u"Документ «Письмо» не напечатан: задание печати не поместится на диске с папкой "_s},
        {"three pages", letter, small, {}},
    };
    SetReportPrinterFactory([] { return printSpoolTestPrinter(); });
    const auto restoreFactory = qScopeGuard([] { SetReportPrinterFactory({}); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_system->Clear();
        const TFreeSpaceQuery previous = SetPrintSpoolFreeSpace(printSpoolSmallDisk(c.disk));
        const auto restoreDisk = qScopeGuard([&previous] { SetPrintSpoolFreeSpace(previous); });
        std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(c.file, u"Письмо"_s);
        ASSERT_NE(preview, nullptr);
        preview->show();
        qint64 largest = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            for (const QString &file : printSpoolFilesUnder(m_temp))
                largest = std::max(largest, QFileInfo(file).size());
        });
        watch.start(5);
        test::ScopedScriptedMessages messages;
        QElapsedTimer clock;
        clock.start();
        const bool printed = preview->PrintReport();
        watch.stop();
        std::printf("%s: %lld ms, the spool at most %lld KB\n", c.what,
                    static_cast<long long>(clock.elapsed()),
                    static_cast<long long>(largest / 1024));
        EXPECT_EQ(printSpoolFilesUnder(m_temp), QStringList());
        if (c.words.isEmpty()) {
            EXPECT_TRUE(printed);
            EXPECT_EQ(m_system->Received().size(), 1u);
            EXPECT_EQ(messages->Shown(), QStringList());
            continue;
        }
        EXPECT_FALSE(printed);
        EXPECT_TRUE(m_system->Received().empty()) << "the printer got a job that did not fit";
        EXPECT_LT(largest, 40 * 1024 * 1024) << "the spool took the room it was to leave";
        ASSERT_EQ(messages->Shown().size(), 1);
        const QString shown = messages->Shown()[0];
        EXPECT_TRUE(shown.startsWith(c.words + m_temp)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(u"не меньше 1024 МБ программа оставляет свободными). "
                                   u"Напечатайте часть страниц или освободите место на диске."_s))
            << shown.toStdString();
        if (c.file == claiming) {
            EXPECT_TRUE(shown.contains(u"для его 1048576 стр. нужно около "_s))
                << shown.toStdString();
        }
    }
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
    QStringList stages;
    // The drawing has begun once the spool has pages in it; then the clerk clicks "Отмена".
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        for (const QString &file : printSpoolFilesUnder(m_temp))
            if (file.endsWith(u"/job.pdf"_s) && QFileInfo(file).size() > 100000)
                spool = file;
        TfrmGauge *window = ProgressWindow();
        if (window) {
            const QString stage = window->Text().section(u'\n', 1).section(u':', 0, 0);
            if (!stage.isEmpty() && !stages.contains(stage)) {
                stages << stage;
                test::TShotFolder().Save(*window, u"print_progress_%1"_s.arg(stages.size()));
            }
        }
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
    // The box named each stage as it came.
    EXPECT_EQ(stages.value(0), u"Преобразование документа в PDF"_s)
        << stages.join(u", "_s).toStdString();
    EXPECT_TRUE(stages.contains(u"Рисование страниц"_s)) << stages.join(u", "_s).toStdString();
    EXPECT_GE(ended, 0);
    EXPECT_LT(ended, 2000);
    EXPECT_TRUE(m_system->Received().empty()) << "the printer got the cancelled job";
    EXPECT_EQ(printSpoolFilesUnder(m_temp), QStringList());
}

} // namespace tarn
