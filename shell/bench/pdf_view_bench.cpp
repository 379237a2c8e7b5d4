// A received PDF in the file viewer as the clerk opens it (PrepareFilePreview, the window at
// 1,280 by 800, the first page drawn, then a walk over the first pages): the program's peak
// resident memory, the PDF helper's (the process that reads and draws the document), and the
// time to the first page drawn, for PDFs of 10, 1,000 and 100,000 pages, each opened in a
// process of its own (a peak is a process's). The pages of the long ones share one content
// stream, as a small hostile package's do. Then hostile pages of a few hundred bytes each: one
// page of 40 by 14,400 points at the page's width, at 100 % and at 400 %, one of 14,400 by
// 14,400 points at 100 % and at 400 %, the time to the first paint of their top (every tile in
// view drawn) and the peaks. Then a page of 10 million drawing operations (about 24 MB, made
// here): the time to its first paint or to the words that it cannot be drawn, the peaks, and
// how much of the program's resident memory is still held once the window is closed (after a
// smaller PDF opened and closed first, so that what any first window loads is not counted);
// and the same page printed from its window (on a printer that takes the job and prints
// nothing), the time to its end and the peaks. Then a file that takes the PDF module long to
// open: a million small objects and no cross-reference table (the module finds every object by
// reading the whole file), opened as the clerk opens it: the time to the first page's words and
// the longest the window's thread went without turning its event loop (a timer of 10 ms).
// Then a letter's print against the raw library: the letter's 20 pages of text printed by the
// program's road (PrintPages: the print's own helper, the pages at 300 dpi handed over in bands
// and encoded into the spool, a page drawn ahead while the last is encoded) against the PDF
// module drawing the same pages at the same size in this process, the fastest of three runs of
// each, taken in turns, by the wall clock (the helper is another process); and the spool's size
// a page. Limits: the program's memory grows neither with the pages nor with what a page holds,
// every program's peak at most 1.2 times its peak at 10 pages plus 100 MB, and every helper's
// peak within its address space (PdfLimits()); the slow file's first words within 20 s and the
// window never still for more than 250 ms; the print at most twice the raw drawing and its
// spool at most 1.5 MB a page. The ratio printed is the largest figure over its limit (limit 1).

#include <shell/viewers/file_viewer.h>
#include <shell/viewers/pdf_page_view.h>
#include <shell/viewers/pdf_pages.h>
#include <shell/viewers/pdf_process.h>
#include <shell/viewers/print_run.h>
#include <shell/viewers/print_spool.h>
#include <shell/viewers/report_preview.h>
#include <tests/support/loop_stall.h>
#include <tests/support/pdf_fixtures.h>
#include <tests/support/process_watch.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPageCounts[] = {10, 1000, 100000};
// The file the PDF module takes long to open, and what its opening may cost the clerk.
constexpr int kSlowObjects = 1000000;
constexpr double kSlowFirstWordsMs = 20000;
constexpr double kSlowStallMs = 250;
// The letter printed against the raw library, and the limits of its print.
constexpr int kLetterPages = 20;
constexpr double kPrintRatioLimit = 2.0;
constexpr double kSpoolMegabytesAPage = 1.5;

// The hostile pages: the page's size in points and the zoom list's item ("" the page's width).
struct THostilePage
{
    const char *what;
    QSizeF points;
    const char *zoom;
};
constexpr THostilePage kHostilePages[] = {
    {"40 x 14400 pt at the page's width", QSizeF(40, 14400), ""},
    {"40 x 14400 pt at 100 %", QSizeF(40, 14400), "100%"},
    {"40 x 14400 pt at 400 %", QSizeF(40, 14400), "400%"},
    {"14400 x 14400 pt at 100 %", QSizeF(14400, 14400), "100%"},
    {"14400 x 14400 pt at 400 %", QSizeF(14400, 14400), "400%"},
};

double peakMegabytes()
{
    return tarn::test::ProcessMemoryMegabytes("VmHWM:");
}

// The largest peak of the PDF helpers this process started (the view's and a print's own),
// looked at while they run.
class THelperPeak final
{
public:
    THelperPeak()
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Look(); });
        m_timer.start(5);
    }
    // A helper runs in a sandbox where one can be made: its processes are all looked at.
    void Look()
    {
        QList<qint64> tree = tarn::test::ChildProcesses(u"self"_s, {"tarn-pdf-pages", "bwrap"});
        for (qsizetype i = 0; i < tree.size(); ++i) {
            m_peak = std::max(
                m_peak, tarn::test::ProcessMemoryMegabytes("VmHWM:", QString::number(tree[i])));
            QFile children(u"/proc/%1/task/%1/children"_s.arg(tree[i]));
            if (children.open(QIODevice::ReadOnly))
                for (const QByteArray &child : children.readAll().simplified().split(' '))
                    if (!child.isEmpty())
                        tree << child.toLongLong();
        }
    }
    double Peak() const { return m_peak; }

private:
    QTimer m_timer;
    double m_peak = 0;
};

bool hasInk(const QImage &picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (line[x] < 128)
                return true;
    }
    return false;
}

// Waits until every tile in view is drawn and shows ink; false past ten minutes on clock.
bool waitForFirstPaint(const tarn::TfrmCRPEPreview &preview, const QElapsedTimer &clock)
{
    QWidget &viewport = *preview.PageView()->viewport();
    while (!preview.PdfView()->AllShown() || !hasInk(viewport.grab().toImage())) {
        if (clock.elapsed() > 600000)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// One opening, in this process: "<first paint ms> <peak MB> <the helper's peak MB>" on
// standard output. zoom: the zoom list's item chosen, empty for the page's width; walk: the
// clerk then reads on.
int openOnce(const QString &pdfFile, const QString &zoom, bool walk)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<tarn::TfrmCRPEPreview> preview = tarn::PrepareFilePreview(pdfFile);
    THelperPeak helper;
    preview->resize(1280, 800);
    preview->show();
    if (!zoom.isEmpty()) {
        auto *list = preview->findChild<QComboBox *>(u"ZoomComboBox"_s);
        list->setCurrentIndex(list->findText(zoom));
    }
    if (!waitForFirstPaint(*preview, clock))
        return 1;
    QWidget &viewport = *preview->PageView()->viewport();
    const qint64 firstPage = clock.elapsed();
    // The clerk reads on: a page at a time over the first fifty pages.
    QScrollBar &scroll = *preview->PageView()->verticalScrollBar();
    for (int step = 0; walk && step < 50; ++step) {
        scroll.setValue(scroll.value() + viewport.height());
        QTest::qWait(20);
    }
    helper.Look();
    std::printf("%lld %.1f %.1f\n", static_cast<long long>(firstPage), peakMegabytes(),
                helper.Peak());
    return 0;
}

// The page of millions of drawing operations, in this process: opened after a small PDF was
// opened and closed, until its first paint or its words that it cannot be drawn, then closed;
// "<ms> <peak MB> <the helper's peak MB> <resident MB held after the close> <failure>".
int openHeavyOnce(const QString &pdfFile, const QString &smallFile)
{
    tarn::PrepareFilePreview(smallFile)->show();
    QTest::qWait(300);
    const double before = tarn::test::ProcessMemoryMegabytes("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<tarn::TfrmCRPEPreview> preview = tarn::PrepareFilePreview(pdfFile);
    THelperPeak helper;
    preview->resize(1280, 800);
    preview->show();
    tarn::TPdfPageView &view = *preview->PdfView();
    while (!view.AllShown() || (view.PageFailure(0) == tarn::TPdfPageFailure::None &&
                                !hasInk(view.viewport()->grab().toImage()))) {
        if (clock.elapsed() > 600000)
            return 1;
        QTest::qWait(5);
    }
    const qint64 shown = clock.elapsed();
    helper.Look();
    const double helperPeak = helper.Peak();
    const int failure = int(view.PageFailure(0));
    preview.reset();
    QTest::qWait(300);
    std::printf("%lld %.1f %.1f %.1f %d\n", static_cast<long long>(shown), peakMegabytes(),
                helperPeak, tarn::test::ProcessMemoryMegabytes("VmRSS:") - before, failure);
    return 0;
}

// A printer that takes every job and prints nothing: the spool is drawn all the same. It
// notes the size of the last spool.
class TBenchPrintSystem final : public tarn::IPrintSystem
{
public:
    void RequirePrinter(const QString &) const override {}
    void Submit(const tarn::TPrintJob &job, const tarn::TPrintCancelled &) const override
    {
        m_spoolBytes = QFileInfo(job.spoolFile).size();
    }
    qint64 SpoolBytes() const { return m_spoolBytes; }

private:
    mutable qint64 m_spoolBytes = 0;
};

// A file the PDF module takes long to open: one A4 page of words, then count small objects
// nobody refers to, and no cross-reference table (where the file says its table is, there is
// its header): the module reads the whole file to find the objects. Some 40 bytes an object.
bool writeSlowOpeningPdf(const QString &fileName, int count)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = "BT /F1 24 Tf 72 760 Td (Registry of holders) Tj ET";
    file.write("%PDF-1.4\n"
               "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
               "2 0 obj\n<< /Type /Pages /Count 1 /Kids [3 0 R] >>\nendobj\n"
               "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
               "/Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n"
               "4 0 obj\n<< /Length " +
               QByteArray::number(text.size()) + " >>\nstream\n" + text +
               "\nendstream\nendobj\n"
               "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n");
    QByteArray objects;
    for (int number = 6; number < 6 + count; ++number) {
        objects += QByteArray::number(number) + " 0 obj\n<< /N " + QByteArray::number(number) +
                   " /S (o) >>\nendobj\n";
        if (objects.size() > (1 << 20)) {
            file.write(objects);
            objects.clear();
        }
    }
    file.write(objects);
    file.write("trailer\n<< /Size " + QByteArray::number(6 + count) +
               " /Root 1 0 R >>\nstartxref\n0\n%%EOF\n");
    return file.error() == QFileDevice::NoError;
}

// The slow file opened as the clerk opens it, in this process: "<first words ms> <the longest
// stall of the window's thread ms> <peak MB>".
int openSlowOnce(const QString &pdfFile)
{
    QElapsedTimer clock;
    clock.start();
    tarn::test::TLoopStall stall;
    std::unique_ptr<tarn::TfrmCRPEPreview> preview = tarn::PrepareFilePreview(pdfFile);
    if (!preview)
        return 1;
    preview->resize(1280, 800);
    preview->show();
    if (!waitForFirstPaint(*preview, clock))
        return 1;
    const qint64 words = clock.elapsed();
    stall.Stop();
    std::printf("%lld %lld %.1f\n", static_cast<long long>(words),
                static_cast<long long>(stall.Longest()), peakMegabytes());
    return 0;
}

// A letter of that many A4 pages of text, 45 lines a page.
void writeLetter(const QString &fileName, int pages)
{
    QPdfWriter writer(fileName);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    QFont font(u"DejaVu Sans"_s);
    font.setPointSize(10);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        for (int line = 0; line < 45; ++line)
            painter.drawText(QPointF(250, 300 + line * 70),
                             u"Страница %1, строка %2: по счету депо 40701810%3 зачислено "
                             u"%4 шт. ценных бумаг выпуска 1-02-00%5-A."_s.arg(page + 1)
                                 .arg(line + 1)
                                 .arg(page * 100 + line, 6, 10, QChar(u'0'))
                                 .arg(1000 + line * 7)
                                 .arg(line % 9));
    }
}

// The letter's print against the PDF module drawing its pages alone: the fastest of each side's
// runs, taken in turns; "<raw ms> <print ms> <spool bytes>".
struct TPrintFigures
{
    double rawMs = 0;
    double printMs = 0;
    qint64 spoolBytes = 0;
};

std::optional<TPrintFigures> measurePrint(const QString &letter, int runs)
{
    const auto system = std::make_shared<TBenchPrintSystem>();
    tarn::SetPrintSystem(system);
    const tarn::TPdfPages pages(letter, u"letter.pdf"_s, {});
    TPrintFigures fastest{1e18, 1e18, 0};
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        {
            QPdfDocument document;
            if (document.load(letter) != QPdfDocument::Error::None)
                return std::nullopt;
            for (int page = 0; page < document.pageCount(); ++page) {
                // The print's picture of an A4 page at 300 dpi.
                const QSizeF pixels = document.pagePointSize(page) * 300 / 72;
                if (document.render(page, QSize(int(pixels.width()), int(pixels.height())))
                        .isNull())
                    return std::nullopt;
            }
        }
        const double raw = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        try {
            tarn::PrintPages(pages, tarn::TPrintTarget{u"Bench"_s}, {});
        } catch (const tarn::Exception &error) {
            std::printf("the letter's print failed: %s\n", qPrintable(error.Message()));
            return std::nullopt;
        }
        const double print = double(clock.nsecsElapsed()) / 1e6;
        std::printf("letter run %d: the PDF module %.0f ms, the print %.0f ms\n", run, raw, print);
        // The first run of each is not counted: the page cache, the fonts first read.
        if (run > 0) {
            fastest.rawMs = std::min(fastest.rawMs, raw);
            fastest.printMs = std::min(fastest.printMs, print);
        }
    }
    fastest.spoolBytes = system->SpoolBytes();
    tarn::SetPrintSystem(nullptr);
    return fastest;
}

// The page printed from its window on a printer, in this process: "<ms> <peak MB> <the
// helper's peak MB> <printed 1/0>", the reason when it was not printed on the next line.
int printOnce(const QString &pdfFile)
{
    tarn::SetPrintSystem(std::make_shared<TBenchPrintSystem>());
    std::unique_ptr<tarn::TfrmCRPEPreview> preview = tarn::PrepareFilePreview(pdfFile);
    THelperPeak helper;
    QElapsedTimer clock;
    clock.start();
    QString reason;
    try {
        preview->PrintReportOn(tarn::TPrintTarget{u"Bench"_s});
    } catch (const tarn::EPdfPageNotPrinted &error) {
        reason = error.Reason();
    }
    helper.Look();
    std::printf("%lld %.1f %.1f %d\n%s\n", static_cast<long long>(clock.elapsed()), peakMegabytes(),
                helper.Peak(), reason.isEmpty() ? 1 : 0, qPrintable(reason));
    return 0;
}

// Runs this program with the arguments in a process of its own; its standard output, or
// nothing when it failed.
std::optional<QByteArray> runApart(const QStringList &arguments)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QCoreApplication::applicationFilePath(), arguments);
    if (!run.waitForFinished(900000) || run.exitCode() != 0)
        return std::nullopt;
    return run.readAllStandardOutput();
}

// Opens the file in a process of its own; its first paint in ms, its peak and the helper's in
// MB, or nothing when the viewer did not open it.
struct TOpening
{
    QByteArray firstPaint;
    double peak = 0;
    double helperPeak = 0;
};

std::optional<TOpening> openApart(const QString &file, const QString &zoom, bool walk)
{
    const std::optional<QByteArray> output = runApart(
        {u"open"_s, file, zoom.isEmpty() ? u"width"_s : zoom, walk ? u"walk"_s : u"stay"_s});
    if (!output)
        return std::nullopt;
    const QList<QByteArray> figures = output->simplified().split(' ');
    return TOpening{figures.value(0), figures.value(1).toDouble(), figures.value(2).toDouble()};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == u"open"_s && arguments.size() == 4) {
        const QString zoom = arguments[2];
        return openOnce(arguments[1], zoom == u"width"_s ? QString() : zoom,
                        arguments[3] == u"walk"_s);
    }
    if (arguments.value(0) == u"heavy"_s && arguments.size() == 3)
        return openHeavyOnce(arguments[1], arguments[2]);
    if (arguments.value(0) == u"print"_s && arguments.size() == 2)
        return printOnce(arguments[1]);
    if (arguments.value(0) == u"slow"_s && arguments.size() == 2)
        return openSlowOnce(arguments[1]);
    QTemporaryDir dir;
    const double helperBound = double(tarn::PdfLimits().memoryBytes) / (1024 * 1024);
    double peakFew = -1;
    double peakMost = -1;
    double helperMost = 0;
    for (const int pages : kPageCounts) {
        const QString file = dir.filePath(u"pages-%1.pdf"_s.arg(pages));
        tarn::test::WriteSharedPagesPdf(file, pages);
        const std::optional<TOpening> figures = openApart(file, {}, true);
        if (!figures) {
            std::printf("pages %d: the viewer did not open the file\n", pages);
            return 1;
        }
        std::printf("pages %d: first page %s ms, peak %.1f MB, the helper's %.1f MB\n", pages,
                    figures->firstPaint.constData(), figures->peak, figures->helperPeak);
        if (pages == kPageCounts[0])
            peakFew = figures->peak;
        peakMost = std::max(peakMost, figures->peak);
        helperMost = std::max(helperMost, figures->helperPeak);
    }
    for (const THostilePage &page : kHostilePages) {
        const QString file = dir.filePath(u"hostile.pdf"_s);
        const QByteArray pdf = tarn::test::HeavyPagePdf(page.points);
        tarn::test::WriteHandPdf(file, pdf);
        const std::optional<TOpening> figures =
            openApart(file, QString::fromLatin1(page.zoom), false);
        if (!figures) {
            std::printf("%s: the viewer did not open the file\n", page.what);
            return 1;
        }
        std::printf("%s (%lld bytes): first paint %s ms, peak %.1f MB, the helper's %.1f MB\n",
                    page.what, static_cast<long long>(pdf.size()), figures->firstPaint.constData(),
                    figures->peak, figures->helperPeak);
        peakMost = std::max(peakMost, figures->peak);
        helperMost = std::max(helperMost, figures->helperPeak);
    }

    const QString heavy = dir.filePath(u"rectangles.pdf"_s);
    if (!tarn::test::WriteManyRectanglesPdf(heavy, 10000000)) {
        std::printf("the page of 10 million rectangles could not be written\n");
        return 1;
    }
    const qint64 heavyBytes = QFileInfo(heavy).size();
    const std::optional<QByteArray> opened =
        runApart({u"heavy"_s, heavy, dir.filePath(u"pages-10.pdf"_s)});
    if (!opened) {
        std::printf("10 million rectangles: the viewer did not open the file\n");
        return 1;
    }
    const QList<QByteArray> shown = opened->simplified().split(' ');
    const bool said = shown.value(4).toInt() != 0;
    std::printf("10 million rectangles (%.1f MB): %s after %s ms, peak %.1f MB, the helper's "
                "%.1f MB, held after the close %.1f MB\n",
                double(heavyBytes) / (1024 * 1024), said ? "its words" : "first paint",
                shown.value(0).constData(), shown.value(1).toDouble(), shown.value(2).toDouble(),
                shown.value(3).toDouble());
    peakMost = std::max(peakMost, shown.value(1).toDouble());
    helperMost = std::max(helperMost, shown.value(2).toDouble());
    const std::optional<QByteArray> printed = runApart({u"print"_s, heavy});
    if (!printed) {
        std::printf("10 million rectangles printed: the print did not end\n");
        return 1;
    }
    const QList<QByteArray> printLines = printed->split('\n');
    const QList<QByteArray> print = printLines.value(0).simplified().split(' ');
    std::printf("10 million rectangles printed: %s after %s ms, peak %.1f MB, the helper's "
                "%.1f MB%s%s\n",
                print.value(3).toInt() != 0 ? "printed" : "refused", print.value(0).constData(),
                print.value(1).toDouble(), print.value(2).toDouble(),
                printLines.value(1).isEmpty() ? "" : ": ", printLines.value(1).constData());
    peakMost = std::max(peakMost, print.value(1).toDouble());
    helperMost = std::max(helperMost, print.value(2).toDouble());

    const QString slow = dir.filePath(u"slow.pdf"_s);
    if (!writeSlowOpeningPdf(slow, kSlowObjects)) {
        std::printf("the slow file could not be written\n");
        return 1;
    }
    const std::optional<QByteArray> slowOpened = runApart({u"slow"_s, slow});
    if (!slowOpened) {
        std::printf("the slow file: the viewer did not open it\n");
        return 1;
    }
    const QList<QByteArray> slowFigures = slowOpened->simplified().split(' ');
    const double firstWords = slowFigures.value(0).toDouble();
    const double stall = slowFigures.value(1).toDouble();
    std::printf("a million objects without a cross-reference table (%.1f MB): the first words "
                "after %.0f ms (limit %.0f), the window's longest stall %.0f ms (limit %.0f), "
                "peak %.1f MB\n",
                double(QFileInfo(slow).size()) / (1024 * 1024), firstWords, kSlowFirstWordsMs,
                stall, kSlowStallMs, slowFigures.value(2).toDouble());
    peakMost = std::max(peakMost, slowFigures.value(2).toDouble());

    const QString letter = dir.filePath(u"letter.pdf"_s);
    writeLetter(letter, kLetterPages);
    const std::optional<TPrintFigures> letterPrint = measurePrint(letter, 3);
    if (!letterPrint)
        return 1;
    const double spoolPerPage = double(letterPrint->spoolBytes) / kLetterPages / (1024 * 1024);
    std::printf("the letter's %d pages at 300 dpi: the PDF module alone %.0f ms, printed %.0f ms, "
                "%.2f (limit %.2f); the spool %.1f MB, %.2f MB a page (limit %.2f)\n",
                kLetterPages, letterPrint->rawMs, letterPrint->printMs,
                letterPrint->printMs / letterPrint->rawMs, kPrintRatioLimit,
                double(letterPrint->spoolBytes) / (1024 * 1024), spoolPerPage,
                kSpoolMegabytesAPage);

    const double bound = 1.2 * peakFew + 100;
    const double ratio = std::max({peakMost / bound, helperMost / helperBound,
                                   firstWords / kSlowFirstWordsMs, stall / kSlowStallMs,
                                   letterPrint->printMs / letterPrint->rawMs / kPrintRatioLimit,
                                   spoolPerPage / kSpoolMegabytesAPage});
    std::printf("largest peak: %.1f MB, bound 1.2 x %.1f MB + 100 MB: %.1f MB; the helper's "
                "largest %.1f MB, bound %.0f MB; each figure over its limit: ratio %.2f "
                "(limit %.2f)\n",
                peakMost, peakFew, bound, helperMost, helperBound, ratio, 1.0);
    return ratio <= 1.0 ? 0 : 1;
}
