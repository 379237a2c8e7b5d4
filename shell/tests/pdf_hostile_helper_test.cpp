// What a PDF helper taken over by a hostile file may answer (the tests' own helper,
// tarn-pdf-hostile, answers so): nothing it says costs the program more than its bounds, an
// answer to a question not asked ends it as the file's failure, in words, a trickle or silence
// never holds the clerk past "Отмена" or the helper's time, and the window answers while it
// opens; a page that met the memory beside other pages is drawn alone, in the view and in a
// print of a helper of its own; a page that failed is tried again.

#include <shell/viewers/file_viewer.h>
#include <shell/viewers/no_viewer_dialog.h>
#include <shell/viewers/pdf_page_view.h>
#include <shell/viewers/pdf_pages.h>
#include <shell/viewers/pdf_process.h>
#include <shell/viewers/print_run.h>
#include <shell/viewers/print_spool.h>
#include <shell/viewers/report_preview.h>

#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/loop_stall.h>
#include <tests/support/pdf_pictures.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/process_watch.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/widget_shot.h>
#include <ui/progress/gauge_form.h>
#include <ui/progress/progress.h>
#include <ui/tests/modal_dialog.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The helpers (and the sandboxes they run in) this process started.
static QList<qint64> hostileHelpers()
{
    return test::ChildProcesses(u"self"_s, {"tarn-pdf-hostil", "tarn-pdf-pages", "bwrap"});
}

// The tests' own helper in place of the program's, a document that tells it how to answer,
// and the limits as a test sets them.
class PdfHostileHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousHelper = TPdfProcess::SetHelperProgram(QCoreApplication::applicationDirPath() +
                                                         u"/tarn-pdf-hostile"_s);
        CreateSettingsStore()->SetStr(u"TempDir"_s, m_dir.filePath(u"Tmp"_s));
    }
    void TearDown() override
    {
        SetPdfLimits(m_previousLimits);
        TPdfProcess::SetHelperProgram(m_previousHelper);
        FreeSettingsStore();
    }
    // A "document" whose first line is the helper's way of answering; a PDF by its content.
    QString Document(const QByteArray &mode)
    {
        return m_dir.writeFile(u"hostile-%1.pdf"_s.arg(++m_documents), mode + "\n%PDF-1.4\n");
    }
    // The process's peak resident memory grew by at most this over what was resident before.
    static constexpr double kBoundMegabytes = 48;

    test::TempProgramDir m_dir;
    test::TShotFolder m_shots;
    QString m_previousHelper;
    TPdfLimits m_previousLimits = PdfLimits();
    int m_documents = 0;
};

// Each answer to a question not asked, or longer than its question allows, or of a kind the
// protocol does not have, ends the helper at once as the file's failure, before anything of it
// is read: the process's peak memory stays within a few megabytes of where it was, though the
// helper announces gigabytes and sends them as fast as they are taken.
TEST_F(PdfHostileHelperTest, AnAnswerNotAskedForEndsTheHelperAsTheFilesFailureWithinTheBound)
{
    enum class TAsked { Opening, Size, Text, Drawing };
    struct Case
    {
        QByteArray mode;
        TAsked asked;
    };
    const Case cases[] = {
        {"opening-piece", TAsked::Opening}, {"malformed", TAsked::Opening},
        {"short-opened", TAsked::Opening},  {"size-piece", TAsked::Size},
        {"huge-text", TAsked::Text},        {"render-piece", TAsked::Drawing},
    };
    const QString unreadable =
        u"Программа просмотра PDF не смогла прочитать документ: файл поврежден или записан в "
        u"формате, который она не читает."_s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.constData());
        const QString document = Document(c.mode);
        const double resident = test::ProcessMemoryMegabytes("VmRSS:");
        ASSERT_TRUE(test::ResetPeakMemory());
        QElapsedTimer clock;
        clock.start();
        if (c.asked == TAsked::Opening) {
            try {
                TPdfProcess process(document, u"письмо.pdf"_s);
                ADD_FAILURE() << "opened";
            } catch (const EPdfReadError &error) {
                EXPECT_EQ(error.Reason(), unreadable);
            }
        } else {
            TPdfProcess process(document, u"письмо.pdf"_s);
            const QList<qint64> helpers = hostileHelpers();
            TPdfPageFailure failure = TPdfPageFailure::None;
            if (c.asked == TAsked::Size) {
                // The first page's size is asked with the opening.
                EXPECT_TRUE(process.FirstPageSize(&failure).isEmpty());
            } else if (c.asked == TAsked::Text) {
                EXPECT_EQ(process.PageText(0), QString());
                failure = TPdfPageFailure::CannotDraw;
            } else {
                failure = process.Render(0, QSize(595, 842), QRect(0, 0, 595, 842), QSize(512, 512),
                                         [](const QRect &, const QImage &) {});
            }
            EXPECT_EQ(PdfPageFailureReason(failure),
                      u"программа просмотра PDF не может ее нарисовать"_s);
            EXPECT_EQ(process.HelperPid(), 0) << "the helper goes on";
            EXPECT_TRUE(QTest::qWaitFor([&] { return test::ProcessesGone(helpers); }, 1000))
                << "the helper is still there";
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return hostileHelpers().isEmpty(); }, 1000))
            << "a helper is left";
        const double grown = test::ProcessMemoryMegabytes("VmHWM:") - resident;
        std::printf("%s: ended after %lld ms, the peak %.1f MB over the resident memory\n",
                    c.mode.constData(), static_cast<long long>(clock.elapsed()), grown);
        EXPECT_LT(clock.elapsed(), 3000) << "ended late";
        EXPECT_LT(grown, kBoundMegabytes) << "the answer cost the program its memory";
    }
}

// A helper that trickles its answer a byte at a time, or says nothing, is heard to be
// cancelled within a second of "Отмена", and ended by its time, which is said in words: it did
// not answer; neither costs the program memory.
TEST_F(PdfHostileHelperTest, ATrickleOrSilenceEndsWithinASecondOfTheCancelAndAtItsTime)
{
    const double resident = test::ProcessMemoryMegabytes("VmRSS:");
    ASSERT_TRUE(test::ResetPeakMemory());
    for (const char *mode : {"trickle", "silence"}) {
        SCOPED_TRACE(mode);
        QElapsedTimer clock;
        clock.start();
        qint64 cancelledAt = -1;
        const auto cancelled = [&] {
            if (cancelledAt < 0 && clock.elapsed() >= 1000)
                cancelledAt = clock.elapsed();
            return cancelledAt >= 0;
        };
        if (qstrcmp(mode, "trickle") == 0) {
            TPdfProcess process(Document(mode), u"письмо.pdf"_s);
            clock.restart();
            EXPECT_THROW(process.PageText(0, cancelled), EAbort);
        } else {
            EXPECT_THROW({ const TPdfProcess opening(Document(mode), u"письмо.pdf"_s, cancelled); },
                         EAbort);
        }
        EXPECT_GE(cancelledAt, 0);
        EXPECT_LT(clock.elapsed() - cancelledAt, 1000) << "the cancel was heard late";
        EXPECT_TRUE(QTest::qWaitFor([] { return hostileHelpers().isEmpty(); }, 1000))
            << "the helper outlived the cancel";
    }

    SetPdfLimits({m_previousLimits.memoryBytes, m_previousLimits.cpuSeconds, 2});
    QElapsedTimer clock;
    clock.start();
    try {
        TPdfProcess process(Document("silence"), u"письмо.pdf"_s);
        ADD_FAILURE() << "opened";
    } catch (const EPdfReadError &error) {
        EXPECT_EQ(error.Failure(), TPdfPageFailure::NoAnswer);
        EXPECT_EQ(error.Reason(), u"Программа просмотра PDF не ответила за 2 с: документ "
                                  u"слишком велик или сложен."_s);
    }
    EXPECT_LT(clock.elapsed(), 3000);
    TPdfProcess trickling(Document("trickle"), u"письмо.pdf"_s);
    clock.restart();
    EXPECT_EQ(trickling.PageText(0), QString());
    EXPECT_LT(clock.elapsed(), 3000) << "a trickle held the question past its time";
    EXPECT_EQ(PdfPageFailureReason(TPdfPageFailure::NoAnswer),
              u"программа просмотра PDF не ответила за 2 с"_s);
    EXPECT_LT(test::ProcessMemoryMegabytes("VmHWM:") - resident, kBoundMegabytes);
}

// Opening a PDF whose helper takes long: the progress window with "Отмена" comes up at once,
// the window's event loop keeps turning (a timer of its thread fires on time), and "Отмена"
// ends the opening and the helper within a second; nothing opens. Closing a preview whose
// helper hangs in a drawing does not wait for it. A helper that answers what the protocol does
// not have is said in the box under the file's name.
TEST_F(PdfHostileHelperTest, ASlowOpeningLeavesTheWindowAnsweringAndOtmenaEndsIt)
{
    const QString document = Document("silence");
    QElapsedTimer clock;
    clock.start();
    test::TLoopStall stall;
    qint64 clicked = -1;
    QList<qint64> helpers;
    QString shown;
    const QObject context; // the click goes with the test
    QTimer::singleShot(1000, &context, [&] {
        TfrmGauge *window = ProgressWindow();
        ASSERT_NE(window, nullptr) << "no progress window";
        EXPECT_TRUE(window->isVisible());
        shown = window->Text();
        helpers = hostileHelpers();
        auto *cancel = window->findChild<QPushButton *>(u"btCancel"_s);
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(cancel->isVisible());
        m_shots.Save(*window, u"pdf_opening_progress"_s);
        clicked = clock.elapsed();
        cancel->click();
    });
    const std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(document, u"Письмо"_s);
    const qint64 returned = clock.elapsed();
    stall.Stop();
    std::printf("cancelled %lld ms after the click, the longest wait of the window %lld ms\n",
                static_cast<long long>(returned - clicked),
                static_cast<long long>(stall.Longest()));
    EXPECT_EQ(preview, nullptr);
    EXPECT_EQ(shown, u"Подготовка документа к просмотру"_s);
    ASSERT_GE(clicked, 0);
    EXPECT_LT(returned - clicked, 1000) << "\"Отмена\" was heard late";
    EXPECT_LT(stall.Longest(), 250) << "the window did not answer while the file opened";
    EXPECT_FALSE(helpers.isEmpty()) << "no helper was reading the file";
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::ProcessesGone(helpers); }, 1000))
        << "the helper outlived \"Отмена\"";

    // A preview whose helper draws nothing closes at once, the helper killed, not waited for.
    std::unique_ptr<TfrmCRPEPreview> drawing =
        PrepareFilePreview(Document("silent-drawing"), u"Письмо"_s);
    ASSERT_NE(drawing, nullptr);
    drawing->resize(1280, 800);
    drawing->show();
    QTest::qWait(500);
    const QList<qint64> drawers = hostileHelpers();
    EXPECT_FALSE(drawers.isEmpty());
    clock.restart();
    drawing.reset();
    std::printf("the preview closed in %lld ms\n", static_cast<long long>(clock.elapsed()));
    EXPECT_LT(clock.elapsed(), 300) << "the preview waited for its helper";
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::ProcessesGone(drawers); }, 1000))
        << "the helper outlived its window";

    QString text;
    test::WhenModalOfTypeShown<TfrmNoViewer>([&](TfrmNoViewer *box) {
        text = box->findChild<QLabel *>(u"lbMessage"_s)->text();
        box->reject();
    });
    ShowFileInProgram(Document("malformed"), u"Письмо 5"_s);
    EXPECT_EQ(text, u"Программа не может показать файл «Письмо 5».\nПрограмма просмотра PDF не "
                    u"смогла прочитать документ: файл поврежден или записан в формате, который "
                    u"она не читает.\nФайл можно сохранить на диске или открыть в приложении "
                    u"рабочего стола."_s);
}

// A printing system that keeps the spools it is handed.
class THostilePrintSystem final : public IPrintSystem
{
public:
    void RequirePrinter(const QString &) const override {}
    void Submit(const TPrintJob &job, const TPrintCancelled &) const override
    {
        QFile spool(job.spoolFile);
        EXPECT_TRUE(spool.open(QIODevice::ReadOnly));
        m_spools << spool.readAll();
    }
    QList<QByteArray> &Spools() const { return m_spools; }

private:
    mutable QList<QByteArray> m_spools;
};

// A page that met the memory in a helper that had drawn another page is drawn by a fresh one:
// the view shows both pages, and the print, in a helper of its own, sends both.
TEST_F(PdfHostileHelperTest, APageThatMetTheMemoryBesideAnotherIsDrawnAloneInViewAndPrint)
{
    const QString document = Document("alone");
    std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(document, u"Письмо"_s);
    ASSERT_NE(preview, nullptr);
    preview->resize(1280, 800);
    preview->show();
    TPdfPageView &view = *preview->PdfView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.AllShown(); }, 10000));
    EXPECT_EQ(view.PageFailure(0), TPdfPageFailure::None);
    preview->findChild<QToolButton *>(u"NextPageButton"_s)->click();
    ASSERT_EQ(preview->CurrentPage(), 2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view.AllShown() && test::InkShare(view.viewport()->grab().toImage()) > 0.3; },
        10000))
        << "the second page was not drawn";
    EXPECT_EQ(view.PageFailure(1), TPdfPageFailure::None);

    const auto system = std::make_shared<THostilePrintSystem>();
    const std::shared_ptr<IPrintSystem> previous = SetPrintSystem(system);
    try {
        PrintPages(preview->Pages(), TPrintTarget{u"Office-Laser"_s}, {});
    } catch (const EPdfPageNotPrinted &error) {
        ADD_FAILURE() << error.Message().toStdString();
    }
    SetPrintSystem(previous);
    ASSERT_EQ(system->Spools().size(), 1);
    const QString printed = m_dir.writeFile(u"printed.pdf"_s, system->Spools().front());
    EXPECT_TRUE(
        RunPdfTool(u"pdfinfo"_s, {printed}).contains(QRegularExpression(u"Pages:\\s+2\\n"_s)));
}

// A page that could not be drawn is tried again when the clerk comes back to it, and when the
// zoom changes, never while it stays in view: the helper here draws nothing before a moment a
// second and a half away.
TEST_F(PdfHostileHelperTest, APageThatFailedIsTriedAgainOnReturnAndAtAnotherZoom)
{
    const auto open = [this](qint64 from) {
        std::unique_ptr<TfrmCRPEPreview> preview =
            PrepareFilePreview(Document("fails-until " + QByteArray::number(from)), u"Письмо"_s);
        preview->resize(1280, 800);
        preview->show();
        return preview;
    };
    const auto failedInView = [](TPdfPageView &view, int page) {
        return QTest::qWaitFor(
            [&] { return view.AllShown() && view.PageFailure(page) != TPdfPageFailure::None; },
            5000);
    };
    const auto drawnInView = [](TPdfPageView &view, int page) {
        return QTest::qWaitFor(
            [&] {
                return view.AllShown() && view.PageFailure(page) == TPdfPageFailure::None &&
                       test::InkShare(view.viewport()->grab().toImage()) > 0.3;
            },
            5000);
    };
    const auto waitUntil = [](qint64 from) {
        ASSERT_LT(QDateTime::currentMSecsSinceEpoch(), from) << "the machine is too slow for this";
        QTest::qWait(int(from - QDateTime::currentMSecsSinceEpoch()) + 200);
    };

    qint64 from = QDateTime::currentMSecsSinceEpoch() + 1500;
    std::unique_ptr<TfrmCRPEPreview> preview = open(from);
    TPdfPageView *view = preview->PdfView();
    ASSERT_TRUE(failedInView(*view, 0));
    EXPECT_EQ(view->PageFailure(0), TPdfPageFailure::CannotDraw);
    preview->findChild<QToolButton *>(u"LastPageButton"_s)->click();
    ASSERT_TRUE(failedInView(*view, 2));
    waitUntil(from);
    EXPECT_EQ(view->PageFailure(2), TPdfPageFailure::CannotDraw) << "tried again while in view";
    preview->findChild<QToolButton *>(u"FirstPageButton"_s)->click();
    EXPECT_TRUE(drawnInView(*view, 0)) << "the page the clerk came back to was not tried again";

    // Closed first: the window active when a preview opens is its parent.
    preview.reset();
    from = QDateTime::currentMSecsSinceEpoch() + 1500;
    preview = open(from);
    view = preview->PdfView();
    ASSERT_TRUE(failedInView(*view, 0));
    waitUntil(from);
    EXPECT_EQ(view->PageFailure(0), TPdfPageFailure::CannotDraw) << "tried again while in view";
    auto *zoom = preview->findChild<QComboBox *>(u"ZoomComboBox"_s);
    zoom->setCurrentIndex(zoom->findText(u"75%"_s));
    EXPECT_TRUE(drawnInView(*view, 0)) << "another zoom did not try the page again";
}

} // namespace tarn
