// What a PDF page costs, in the view and on the printer: what the window shows or the printer
// gets, whatever the page's size in points; what its drawing costs stays in the PDF helper,
// within its limits, and a page beyond them says so; and the window answers while a page is
// drawn.

#include <shell/viewers/file_viewer.h>

#include "counting_print_system.h"
#include <shell/viewers/no_viewer_dialog.h>
#include <shell/viewers/office_sandbox.h>
#include <shell/viewers/pdf_helper_process.h>
#include <shell/viewers/pdf_page_view.h>
#include <shell/viewers/pdf_pages.h>
#include <shell/viewers/pdf_process.h>
#include <shell/viewers/pdf_process_protocol.h>
#include <shell/viewers/print_run.h>
#include <shell/viewers/print_spool.h>
#include <shell/viewers/report_preview.h>

#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/loop_stall.h>
#include <tests/support/pdf_fixtures.h>
#include <tests/support/pdf_pictures.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/process_watch.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A part drawn by the helper is exactly that part of the whole page drawn at the same scale,
// whether it comes whole or in pieces (the page read once for all of them): parts meet without
// a seam or a shift, wherever on the page they lie. A part or a piece beyond its bound is not
// drawn.
TEST(PdfProcess, APartIsThatPartOfTheWholePageInWhateverPieces)
{
    test::TempProgramDir dir;
    const QString file = dir.filePath(u"grid.pdf"_s);
    ASSERT_TRUE(test::WriteHandPdf(file, test::HeavyPagePdf(QSizeF(595, 842), 4, 8)));
    QPdfDocument document;
    ASSERT_EQ(document.load(file), QPdfDocument::Error::None);
    const QSize scaled(1190, 1684);
    const QImage whole = document.render(0, scaled);
    ASSERT_FALSE(whole.isNull());
    TPdfProcess process(file, u"grid.pdf"_s);
    ASSERT_EQ(process.PageCount(), 1);
    struct Case
    {
        QRect part;
        QSize piece;
    };
    const Case cases[] = {
        {{0, 0, 512, 512}, {512, 512}},       {{600, 700, 512, 512}, {512, 512}},
        {{1024, 1536, 166, 148}, {512, 512}}, {{0, 1000, 1190, 300}, {1190, 100}},
        {{0, 0, 1190, 1684}, {512, 512}},
    };
    double ink = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4")
                         .arg(c.part.x())
                         .arg(c.part.y())
                         .arg(c.part.width())
                         .arg(c.part.height())
                         .toStdString());
        QImage drawn(c.part.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        int pieces = 0;
        const TPdfPageFailure failure = process.Render(
            0, scaled, c.part, c.piece, [&](const QRect &piece, const QImage &picture) {
                ++pieces;
                EXPECT_LE(piece.width(), c.piece.width());
                EXPECT_LE(piece.height(), c.piece.height());
                EXPECT_EQ(picture.size(), piece.size());
                QPainter painter(&drawn);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(piece.topLeft() - c.part.topLeft(), picture);
            });
        ASSERT_EQ(failure, TPdfPageFailure::None);
        EXPECT_EQ(pieces, ((c.part.width() + c.piece.width() - 1) / c.piece.width()) *
                              ((c.part.height() + c.piece.height() - 1) / c.piece.height()));
        const QImage expected = whole.copy(c.part);
        qint64 differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                differing +=
                    std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(expected.pixel(x, y))) > 64 ? 1 : 0;
        EXPECT_LT(differing, drawn.width() * drawn.height() / 200)
            << "the part is not the page's part";
        ink += test::InkShare(drawn);
    }
    EXPECT_GT(ink, 0.05) << "empty parts show nothing";
    const auto never = [](const QRect &, const QImage &) { ADD_FAILURE() << "drawn"; };
    EXPECT_EQ(process.Render(0, QSize(4000, 4000), QRect(0, 0, 3000, 3000), QSize(512, 512), never),
              TPdfPageFailure::CannotDraw)
        << "a part beyond the bound was drawn";
    EXPECT_EQ(process.Render(0, scaled, QRect(0, 0, 1190, 1684), QSize(1190, 1684), never),
              TPdfPageFailure::CannotDraw)
        << "a piece beyond the bound was handed over";
}

// A hostile page: 40 by 14,400 points at the page's width, 14,400 by 14,400 at its actual size
// and at 400 %, 3 by 14,400 at 400 %. Each shows its top, drawn while the window keeps
// answering (a timer of the window's thread never waits long), keeping tiles within their
// bound and costing the program no more memory than a screen's worth of pictures: drawn whole,
// the tall page alone took 2 GB and 45 s, the square one could not be held at all and stayed
// empty.
struct PdfViewHugePage
{
    const char *what;
    QSizeF points;
    // The zoom list's item chosen ("" keeps the page's width).
    QString zoom;
};

class PdfViewHugePageTest : public ::testing::TestWithParam<PdfViewHugePage>
{
protected:
    test::TempProgramDir m_dir;
    test::TShotFolder m_shots;
};

TEST_P(PdfViewHugePageTest, ShowsItsTopWithinItsBoundWhileTheWindowAnswers)
{
    const PdfViewHugePage c = GetParam();
    const QString file = m_dir.filePath(u"page.pdf"_s);
    // Forms nested five deep: a tile takes the PDF module some 100 ms.
    ASSERT_TRUE(test::WriteHandPdf(file, test::HeavyPagePdf(c.points, 5, 8)));
    ASSERT_LT(QFileInfo(file).size(), 4096);
    const double before = test::ProcessMemoryMegabytes("VmRSS:");

    std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(file, u"Письмо"_s);
    ASSERT_NE(preview, nullptr);
    TPdfPageView *view = preview->PdfView();
    ASSERT_NE(view, nullptr);
    preview->resize(1280, 800);
    preview->show();
    if (!c.zoom.isEmpty()) {
        auto *zoom = preview->findChild<QComboBox *>(u"ZoomComboBox"_s);
        ASSERT_NE(zoom, nullptr);
        zoom->setCurrentIndex(zoom->findText(c.zoom));
    }
    QElapsedTimer clock;
    clock.start();
    test::TLoopStall stall;
    QWidget &viewport = *view->viewport();
    const QRect inside = viewport.rect().adjusted(8, 8, -8, -8);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->AllShown() && test::InkShare(viewport.grab(inside).toImage()) > 0.002; },
        60000))
        << "the top of the page was not drawn";
    const qint64 drawn = clock.elapsed();
    stall.Stop();
    std::printf("%s: drawn in %lld ms, the longest wait of the window %lld ms, kept %lld KB, "
                "resident %.0f MB more\n",
                c.what, static_cast<long long>(drawn), static_cast<long long>(stall.Longest()),
                static_cast<long long>(view->KeptBytes() / 1024),
                test::ProcessMemoryMegabytes("VmRSS:") - before);
    m_shots.Save(*preview, u"huge_page_%1"_s.arg(GetParam().points.width()) +
                               (c.zoom.isEmpty() ? u"_width"_s : u"_"_s + c.zoom.chopped(1)));
    EXPECT_LT(stall.Longest(), 400) << "the window did not answer while the page was drawn";
    EXPECT_LE(view->KeptBytes(), view->KeptBytesBound());
    EXPECT_LE(view->KeptBytesBound(), qint64(64) * 1024 * 1024);
    EXPECT_LT(test::ProcessMemoryMegabytes("VmRSS:") - before, 250.0)
        << "the page cost more than a screen";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PdfViewHugePageTest,
    ::testing::Values(PdfViewHugePage{"tall at the page's width", QSizeF(40, 14400), {}},
                      PdfViewHugePage{"square at 100 %", QSizeF(14400, 14400), u"100%"_s},
                      PdfViewHugePage{"square at 400 %", QSizeF(14400, 14400), u"400%"_s},
                      PdfViewHugePage{"thin at 400 %", QSizeF(3, 14400), u"400%"_s}));

// A page the PDF module cannot draw says so on its place, the page before it drawn as usual.
// The processes this process started that a sandbox left behind: bubblewrap's of the file,
// given to the system's init once their parent was gone.
static QList<qint64> pdfViewOrphanSandboxes(const QString &file)
{
    QList<qint64> orphans;
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        QFile command(u"/proc/%1/cmdline"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).simplified().split(' ');
        if (fields.value(1) == "1" && command.readAll().contains(QFile::encodeName(file)))
            orphans << pid.toLongLong();
    }
    return orphans;
}

// A helper ended while it starts, as a preview closed at once or an opening cancelled at once
// ends it, leaves nothing of its sandbox running: no init of the sandbox given to the system.
// Ended at every point of its first 25 ms, a tenth of those ended bubblewrap alone before.
TEST(PdfProcess, AHelperEndedWhileItStartsLeavesNothingBehind)
{
    if (!TOfficeSandbox::Available())
        GTEST_SKIP() << "no sandbox here: " << TOfficeSandbox::UnavailableReason().toStdString();
    test::TempProgramDir dir;
    const QString file = dir.filePath(u"letter.pdf"_s);
    test::WriteTextPdf(file, {u"Письмо"_s});
    for (int attempt = 0; attempt < 100; ++attempt) {
        const TPdfHelperProcess helper(TPdfProcess::HelperProgram(), file, PdfLimits());
        QThread::usleep(250 * attempt);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return pdfViewOrphanSandboxes(file).isEmpty(); }, 3000))
        << "left behind: " << pdfViewOrphanSandboxes(file).size();
    for (const qint64 orphan : pdfViewOrphanSandboxes(file))
        ::kill(pid_t(orphan), SIGKILL);
}

TEST(PdfPageView, APageThatCannotBeDrawnSaysSoOnThePage)
{
    test::TempProgramDir dir;
    const QString file = dir.filePath(u"broken.pdf"_s);
    ASSERT_TRUE(test::WriteHandPdf(file, test::BrokenSecondPagePdf()));
    std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(file);
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->PageCount(), 2);
    preview->resize(1280, 800);
    preview->show();
    TPdfPageView &view = *preview->PdfView();
    preview->findChild<QToolButton *>(u"NextPageButton"_s)->click();
    ASSERT_EQ(preview->CurrentPage(), 2);
    QWidget &viewport = *view.viewport();
    // Inside the second page's place: white but for the words, the first page out of view.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.AllShown(); }, 20000));
    QTest::qWait(50);
    const QImage shown = viewport.grab(viewport.rect().adjusted(20, 20, -20, -20)).toImage();
    test::TShotFolder().Save(*preview, u"page_cannot_be_drawn"_s);
    const double ink = test::InkShare(shown);
    EXPECT_GT(ink, 0.0003) << "the page says nothing";
    EXPECT_LT(ink, 0.05) << "the page is not white around its words";
}

// A letter of 150,000 pages, and a file of a few hundred bytes that says it has 1,048,576 (a
// page tree whose nodes each hold the one below twice): the page counter shows both numbers
// whole, and the last page is reached and shown. Asked to be narrower than the toolbar, the
// window stops there, the zoom list giving up its room first (its text cut short) and the
// counter keeping its own.
TEST(PdfPageView, TheCounterOfAnyPageCountIsWhole)
{
    struct Case
    {
        int pages;
        std::function<bool(const QString &)> write;
    };
    const Case cases[] = {
        {150000, [](const QString &file) { return test::WriteSharedPagesPdf(file, 150000); }},
        {1048576,
         [](const QString &file) { return test::WriteHandPdf(file, test::SharedTreePdf(20)); }},
    };
    test::TempProgramDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pages);
        const QString file = dir.filePath(u"long-%1.pdf"_s.arg(c.pages));
        ASSERT_TRUE(c.write(file));
        std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(file);
        ASSERT_NE(preview, nullptr);
        preview->resize(1280, 800);
        preview->show();
        auto *panel = preview->findChild<QLabel *>(u"PagePanel"_s);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->text(), u"1 из %1"_s.arg(c.pages));
        preview->findChild<QToolButton *>(u"LastPageButton"_s)->click();
        EXPECT_EQ(preview->CurrentPage(), c.pages);
        EXPECT_EQ(panel->text(), u"%1 из %1"_s.arg(c.pages));
        TPdfPageView &view = *preview->PdfView();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return view.AllShown() &&
                       test::InkShare(view.viewport()->grab().toImage()) > 0.0005;
            },
            20000))
            << "the last page is not shown";
        EXPECT_LE(preview->minimumSizeHint().width(), 1280)
            << "the toolbar is wider than the screen";
        for (const int width : {1280, 1024}) {
            SCOPED_TRACE(width);
            preview->resize(width, 800);
            QTest::qWait(50);
            test::TShotFolder().Save(*preview, u"pdf_%1_pages_last_%2"_s.arg(c.pages).arg(width));
            EXPECT_GE(panel->contentsRect().width(),
                      panel->fontMetrics().horizontalAdvance(panel->text()))
                << "the counter is cut";
        }
    }
}

// Printed, a page of 14,400 by 14,400 points is drawn within the pixel bound: no picture in the
// printed file is larger than a band, and the page's pictures together hold no more pixels
// than an A4 sheet at 300 dpi; the page's top is on the sheet.
TEST(PdfPagesPrint, AHugePageIsPrintedWithinThePixelBound)
{
    test::TempProgramDir dir;
    const QString file = dir.filePath(u"square.pdf"_s);
    ASSERT_TRUE(test::WriteHandPdf(file, test::HeavyPagePdf(QSizeF(14400, 14400))));
    const TPdfPages pages(file, u"square.pdf"_s, file);
    const QString printed = dir.filePath(u"printed.pdf"_s);
    {
        QPdfWriter writer(printed);
        writer.setResolution(600);
        std::atomic<int> asked = 0;
        pages.PaintPages(writer, {},
                         [&asked] {
                             ++asked;
                             return false;
                         },
                         {});
        EXPECT_GT(asked, 1) << "the cancel was not asked between the bands";
    }
    const QString list = RunPdfTool(u"pdfimages"_s, {u"-list"_s, printed});
    qint64 pixels = 0;
    int images = 0;
    for (const QString &line : list.split(u'\n')) {
        const QStringList fields = line.simplified().split(u' ');
        if (fields.size() < 5 || fields[2] != u"image"_s)
            continue;
        const qint64 area = fields[3].toLongLong() * fields[4].toLongLong();
        EXPECT_LE(area, pdfproc::kMaxPiecePixels) << line.toStdString();
        pixels += area;
        ++images;
    }
    EXPECT_GT(images, 1) << list.toStdString();
    EXPECT_LE(double(pixels), 2480.0 * 3508 * 1.001) << list.toStdString();
    QPdfDocument result;
    ASSERT_EQ(result.load(printed), QPdfDocument::Error::None);
    const QImage top = result.render(0, QSize(600, 600)).copy(0, 0, 600, 60);
    EXPECT_GT(test::InkShare(top), 0.01) << "the page's top is not on the sheet";

    // Asked to stop, the drawing ends within a band: at once.
    QPdfWriter stopped(dir.filePath(u"stopped.pdf"_s));
    std::atomic<int> bands = 0;
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> stopAsked = -1;
    EXPECT_THROW(pages.PaintPages(stopped, {},
                                  [&] {
                                      qint64 none = -1;
                                      if (++bands > 2)
                                          stopAsked.compare_exchange_strong(none, clock.elapsed());
                                      return bands > 2;
                                  },
                                  {}),
                 EAbort);
    EXPECT_LT(clock.elapsed() - stopAsked, 500);
}

} // namespace tarn

namespace tarn {

// The session's folder in a program folder of the test's own, a printing system of its own,
// and smaller limits for the PDF helper.
class PdfPageLimitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateSettingsStore()->SetStr(u"TempDir"_s, m_dir.filePath(u"Tmp"_s));
        m_previousSystem = SetPrintSystem(m_system);
        m_previousPrinter = SetReportPrinterFactory(
            [] { return std::optional<TPrintTarget>(TPrintTarget{u"Office-Laser"_s}); });
    }
    void TearDown() override
    {
        SetPdfLimits(m_previousLimits);
        SetReportPrinterFactory(m_previousPrinter);
        SetPrintSystem(m_previousSystem);
        FreeSettingsStore();
    }
    void Limit(qint64 addressSpaceMegabytes, int cpuSeconds)
    {
        SetPdfLimits({addressSpaceMegabytes * 1024 * 1024, cpuSeconds});
    }
    // Whether the words on the view are all it shows inside the page: ink, but little.
    static bool ShowsWordsOnly(QWidget &viewport)
    {
        const double ink =
            test::InkShare(viewport.grab(viewport.rect().adjusted(20, 20, -20, -20)).toImage());
        return ink > 0.0003 && ink < 0.05;
    }

    test::TempProgramDir m_dir;
    test::TShotFolder m_shots;
    std::shared_ptr<test::TCountingPrintSystem> m_system =
        std::make_shared<test::TCountingPrintSystem>();
    std::shared_ptr<IPrintSystem> m_previousSystem;
    TReportPrinterFactory m_previousPrinter;
    TPdfLimits m_previousLimits = PdfLimits();
};

// A page of a million drawing operations (2.5 MB of PDF) costs the PDF module some 330 MB. With
// the helper's memory at 192 MB its place says so in words within seconds while the window
// answers; the next page is drawn by a new helper; the program itself grows by no more than
// the pictures of a screen; its print sends nothing and says why under the file's name; and
// the helper goes with the window.
TEST_F(PdfPageLimitTest, APageBeyondTheMemorySaysSoTheNextIsDrawnAndItsPrintSendsNothing)
{
    Limit(192, 20);
    const QString file = m_dir.filePath(u"heavy.pdf"_s);
    ASSERT_TRUE(test::WriteManyRectanglesPdf(file, 1000000, "The page after the heavy one"));
    const double before = test::ProcessMemoryMegabytes("VmRSS:");
    std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(file, u"Письмо"_s);
    ASSERT_NE(preview, nullptr);
    preview->resize(1280, 800);
    preview->show();
    TPdfPageView &view = *preview->PdfView();
    QElapsedTimer clock;
    clock.start();
    test::TLoopStall stall;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view.PageFailure(0) != TPdfPageFailure::None && view.AllShown(); }, 25000));
    const qint64 said = clock.elapsed();
    stall.Stop();
    std::printf("the page's words after %lld ms, the longest wait of the window %lld ms\n",
                static_cast<long long>(said), static_cast<long long>(stall.Longest()));
    EXPECT_EQ(view.PageFailure(0), TPdfPageFailure::Memory);
    QTest::qWait(50);
    m_shots.Save(*preview, u"page_beyond_memory"_s);
    EXPECT_TRUE(ShowsWordsOnly(*view.viewport())) << "the page does not say it in words";
    EXPECT_LT(stall.Longest(), 400) << "the window did not answer while the page was read";

    preview->findChild<QToolButton *>(u"NextPageButton"_s)->click();
    ASSERT_EQ(preview->CurrentPage(), 2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return view.AllShown() && test::InkShare(view.viewport()->grab().toImage()) > 0.0005;
        },
        20000))
        << "the page after it was not drawn";
    EXPECT_EQ(view.PageFailure(1), TPdfPageFailure::None);
    EXPECT_LT(test::ProcessMemoryMegabytes("VmRSS:") - before, 100.0)
        << "the page cost the program itself";

    // Printed from the window: nothing goes to the printer, and the box under the file's name
    // says which page and why, offering the file.
    QString text;
    test::WhenModalOfTypeShown<TfrmNoViewer>([&](TfrmNoViewer *box) {
        text = box->findChild<QLabel *>(u"lbMessage"_s)->text();
        box->resize(box->sizeHint().expandedTo(box->size()));
        m_shots.SaveWithTitleBar(*box, u"print_page_beyond_memory"_s);
        box->reject();
    });
    EXPECT_FALSE(preview->PrintReport());
    EXPECT_EQ(text,
              u"Программа не может напечатать файл «Письмо».\nСтраницу 1 не удалось нарисовать: "
              u"для ее рисования не хватило 192 МБ памяти, отведенных программе просмотра "
              u"PDF.\nФайл можно сохранить на диске или открыть в приложении рабочего "
              u"стола."_s);
    EXPECT_EQ(m_system->Jobs(), 0) << "a page that could not be drawn went to the printer";

    // Killed as the window goes, without the window waiting for it: gone a moment later.
    const qint64 helper = preview->Pages().PdfProcess()->HelperPid();
    preview.reset();
    EXPECT_TRUE(QTest::qWaitFor(
        [helper] { return helper == 0 || !QFileInfo::exists(u"/proc/%1"_s.arg(helper)); }, 1000))
        << "the helper outlived its window";
}

// A letter whose second page the PDF module cannot draw, printed from its window: nothing goes
// to the printer, and the box under the file's name says which page and why, not an internal
// error of the program.
TEST_F(PdfPageLimitTest, APrintWithAPageThatCannotBeDrawnSendsNothingAndSaysWhy)
{
    const QString file = m_dir.filePath(u"broken.pdf"_s);
    ASSERT_TRUE(test::WriteHandPdf(file, test::BrokenSecondPagePdf()));
    std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(file, u"Письмо 2"_s);
    ASSERT_NE(preview, nullptr);
    QString text;
    test::WhenModalOfTypeShown<TfrmNoViewer>([&](TfrmNoViewer *box) {
        text = box->findChild<QLabel *>(u"lbMessage"_s)->text();
        box->reject();
    });
    EXPECT_FALSE(preview->PrintReport());
    EXPECT_EQ(text, u"Программа не может напечатать файл «Письмо 2».\nСтраницу 2 не удалось "
                    u"нарисовать: программа просмотра PDF не может ее нарисовать.\nФайл можно "
                    u"сохранить на диске или открыть в приложении рабочего стола."_s);
    EXPECT_EQ(m_system->Jobs(), 0) << "a job with a page that could not be drawn was sent";
}

// A page whose drawing takes more processor time than the helper is given says so in words;
// printed, it is refused with the same words.
TEST_F(PdfPageLimitTest, APageBeyondTheProcessorTimeSaysSo)
{
    Limit(512, 1);
    const QString file = m_dir.filePath(u"nested.pdf"_s);
    // Forms nested nine deep, each drawing the next eight times: 16 million discs.
    ASSERT_TRUE(test::WriteHandPdf(file, test::HeavyPagePdf(QSizeF(595, 842), 9, 8)));
    std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(file, u"Письмо"_s);
    ASSERT_NE(preview, nullptr);
    preview->resize(1280, 800);
    preview->show();
    TPdfPageView &view = *preview->PdfView();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.PageFailure(0) != TPdfPageFailure::None; }, 20000));
    EXPECT_EQ(view.PageFailure(0), TPdfPageFailure::Time);
    QTest::qWait(50);
    EXPECT_TRUE(ShowsWordsOnly(*view.viewport()));
    m_shots.Save(*preview, u"page_beyond_time"_s);
    const auto *pages = dynamic_cast<const TPdfPages *>(&preview->Pages());
    ASSERT_NE(pages, nullptr);
    try {
        PrintPages(*pages, TPrintTarget{u"Office-Laser"_s}, {});
        ADD_FAILURE() << "printed";
    } catch (const EPdfPageNotPrinted &error) {
        EXPECT_EQ(error.Reason(),
                  u"Страницу 1 не удалось нарисовать: ее рисование не уложилось "
                  u"в 1 с работы процессора, отведенные программе просмотра PDF."_s);
    }
    EXPECT_EQ(m_system->Jobs(), 0);
}

// A page said to be larger than the format allows is not drawn blank or in part: it says so
// on its place, and its print is refused saying the same.
TEST_F(PdfPageLimitTest, APageLargerThanTheFormatAllowsSaysSo)
{
    struct Case
    {
        const char *what;
        QSizeF points;
        QString words;
    };
    const Case cases[] = {
        {"square", QSizeF(1000000, 1000000), u"1000000 × 1000000 пт"_s},
        {"tall", QSizeF(40, 10000000), u"40 × 10000000 пт"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = m_dir.filePath(u"large.pdf"_s);
        ASSERT_TRUE(test::WriteHandPdf(file, test::HeavyPagePdf(c.points)));
        std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(file, u"Письмо"_s);
        ASSERT_NE(preview, nullptr);
        preview->resize(1280, 800);
        preview->show();
        TPdfPageView &view = *preview->PdfView();
        EXPECT_EQ(view.PageFailure(0), TPdfPageFailure::TooLarge);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.AllShown(); }, 10000));
        QTest::qWait(50);
        EXPECT_TRUE(ShowsWordsOnly(*view.viewport()));
        m_shots.Save(*preview, u"page_too_large_"_s + QString::fromLatin1(c.what));
        const auto *pages = dynamic_cast<const TPdfPages *>(&preview->Pages());
        ASSERT_NE(pages, nullptr);
        try {
            PrintPages(*pages, TPrintTarget{u"Office-Laser"_s}, {});
            ADD_FAILURE() << "printed";
        } catch (const EPdfPageNotPrinted &error) {
            EXPECT_EQ(error.Reason(),
                      u"Страницу 1 не удалось нарисовать: она больше, чем допускает "
                      u"формат PDF (%1, а сторона страницы не больше 14 400 пт)."_s.arg(c.words));
        }
    }
    EXPECT_EQ(m_system->Jobs(), 0);
}

} // namespace tarn
