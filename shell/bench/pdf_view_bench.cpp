// A received PDF in the file viewer as the clerk opens it (PrepareFilePreview, the window at
// 1,280 by 800, the first page drawn, then a walk over the first pages): the program's peak
// resident memory and the time to the first page drawn, for PDFs of 10, 1,000 and 100,000
// pages, each opened in a process of its own (a peak is a process's). The pages of the long
// ones share one content stream, as a small hostile package's do. Then hostile pages of a few
// hundred bytes each: one page of 40 by 14,400 points at the page's width, at 100 % and at
// 400 %, one of 14,400 by 14,400 points at 100 % and at 400 %, the time to the first paint of
// their top (every tile in view drawn) and the peak. Not a comparison with a raw library: the
// limit is that memory grows neither with the pages nor with a page's size, every peak at most
// 1.2 times the peak at 10 pages plus 100 MB; the ratio printed is the largest peak over that
// bound (limit 1).

#include <shell/viewers/file_viewer.h>
#include <shell/viewers/pdf_page_view.h>
#include <shell/viewers/report_preview.h>
#include <tests/support/pdf_fixtures.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPageCounts[] = {10, 1000, 100000};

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

// The process's peak resident memory in MB (VmHWM).
double peakMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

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

// One opening, in this process: "<first paint ms> <peak MB>" on standard output. zoom: the
// zoom list's item chosen, empty for the page's width; walk: the clerk then reads on.
int openOnce(const QString &pdfFile, const QString &zoom, bool walk)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<tarn::TfrmCRPEPreview> preview = tarn::PrepareFilePreview(pdfFile);
    preview->resize(1280, 800);
    preview->show();
    if (!zoom.isEmpty()) {
        auto *list = preview->findChild<QComboBox *>(u"ZoomComboBox"_s);
        list->setCurrentIndex(list->findText(zoom));
    }
    QWidget &viewport = *preview->PageView()->viewport();
    while (!preview->PdfView()->AllShown() || !hasInk(viewport.grab().toImage())) {
        if (clock.elapsed() > 600000)
            return 1;
        QTest::qWait(5);
    }
    const qint64 firstPage = clock.elapsed();
    // The clerk reads on: a page at a time over the first fifty pages.
    QScrollBar &scroll = *preview->PageView()->verticalScrollBar();
    for (int step = 0; walk && step < 50; ++step) {
        scroll.setValue(scroll.value() + viewport.height());
        QTest::qWait(20);
    }
    std::printf("%lld %.1f\n", static_cast<long long>(firstPage), peakMegabytes());
    return 0;
}

// Opens the file in a process of its own; its first paint in ms and its peak in MB, or
// nothing when the viewer did not open it.
std::optional<std::pair<QByteArray, double>> openApart(const QString &file, const QString &zoom,
                                                       bool walk)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QCoreApplication::applicationFilePath(),
              {file, zoom.isEmpty() ? u"width"_s : zoom, walk ? u"walk"_s : u"stay"_s});
    if (!run.waitForFinished(900000) || run.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> figures = run.readAllStandardOutput().simplified().split(' ');
    return std::pair{figures.value(0), figures.value(1).toDouble()};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 3) {
        const QString zoom = QString::fromLocal8Bit(argv[2]);
        return openOnce(QString::fromLocal8Bit(argv[1]), zoom == u"width"_s ? QString() : zoom,
                        qstrcmp(argv[3], "walk") == 0);
    }
    QTemporaryDir dir;
    double peakFew = -1;
    double peakMost = -1;
    for (const int pages : kPageCounts) {
        const QString file = dir.filePath(u"pages-%1.pdf"_s.arg(pages));
        tarn::test::WriteSharedPagesPdf(file, pages);
        const auto figures = openApart(file, {}, true);
        if (!figures) {
            std::printf("pages %d: the viewer did not open the file\n", pages);
            return 1;
        }
        std::printf("pages %d: first page %s ms, peak %.1f MB\n", pages, figures->first.constData(),
                    figures->second);
        if (pages == kPageCounts[0])
            peakFew = figures->second;
        peakMost = std::max(peakMost, figures->second);
    }
    for (const THostilePage &page : kHostilePages) {
        const QString file = dir.filePath(u"hostile.pdf"_s);
        const QByteArray pdf = tarn::test::HeavyPagePdf(page.points);
        tarn::test::WriteHandPdf(file, pdf);
        const auto figures = openApart(file, QString::fromLatin1(page.zoom), false);
        if (!figures) {
            std::printf("%s: the viewer did not open the file\n", page.what);
            return 1;
        }
        std::printf("%s (%lld bytes): first paint %s ms, peak %.1f MB\n", page.what,
                    static_cast<long long>(pdf.size()), figures->first.constData(),
                    figures->second);
        peakMost = std::max(peakMost, figures->second);
    }
    const double bound = 1.2 * peakFew + 100;
    const double ratio = peakMost / bound;
    std::printf("largest peak: %.1f MB, bound 1.2 x %.1f MB + 100 MB: %.1f MB, "
                "ratio %.2f (limit %.2f)\n",
                peakMost, peakFew, bound, ratio, 1.0);
    return ratio <= 1.0 ? 0 : 1;
}
