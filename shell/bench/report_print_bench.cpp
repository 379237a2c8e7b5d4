// Printing a received report of 3,000 table rows to a PDF printer: the report module's road
// (PrepareReport reading the package's tables and laying them out, then PrintReportAndFree on
// the printer the factory gives) against Qt printing the same report's HTML, built beforehand,
// with QTextDocument::print into a QPdfWriter. Prints both figures; fails when the module takes
// more than one and a half times as long.

#include <shell/viewers/report_preview.h>

#include <platform/dbf/dbf_writer.h>
#include <platform/report/report.h>

#include <tests/bench/bench_ratio.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 3000;

struct TBenchReport
{
    QTemporaryDir dir;
    QString reportFile;
    QString html;
};

// A received package: one table of kRows rows beside a report file of a closed format, which
// the module shows as its tables.
TBenchReport &benchReport()
{
    static const std::unique_ptr<TBenchReport> report = [] {
        auto r = std::make_unique<TBenchReport>();
        tarn::TDbfWriter writer(r->dir.filePath(u"sttds.dbf"_s),
                                {{u"DEPO_ACC_C"_s, 'C', 12, 0},
                                 {u"SECTION_CO"_s, 'C', 17, 0},
                                 {u"SECURITY_C"_s, 'C', 12, 0},
                                 {u"SECURITY_S"_s, 'C', 40, 0},
                                 {u"STATE_REGI"_s, 'C', 20, 0},
                                 {u"SEQ_AMO"_s, 'N', 18, 2}});
        for (int i = 0; i < kRows; ++i) {
            writer.Append();
            writer.SetValue(0, u"ДЕП-%1"_s.arg(i % 40, 4, 10, QChar(u'0')));
            writer.SetValue(1, u"%1"_s.arg(i % 7, 2, 10, QChar(u'0')));
            writer.SetValue(2, u"RU%1"_s.arg(i, 8, 10, QChar(u'0')));
            writer.SetValue(3, u"Акции обыкновенные выпуска %1"_s.arg(i));
            writer.SetValue(4, u"1-01-%1-A"_s.arg(i, 5, 10, QChar(u'0')));
            writer.SetValue(5, u"%1.%2"_s.arg(i * 37).arg(i % 100, 2, 10, QChar(u'0')));
            writer.Post();
        }
        writer.Close();
        r->reportFile = r->dir.filePath(u"sttds.rpt"_s);
        QFile rpt(r->reportFile);
        if (rpt.open(QIODevice::WriteOnly))
            rpt.write("\x01\x02closed report format");
        rpt.close();
        r->html = tarn::LoadReport(r->reportFile, u"Отчет"_s).html;
        return r;
    }();
    return *report;
}

void QtPrintsPrebuiltHtml(benchmark::State &state)
{
    TBenchReport &report = benchReport();
    const QString pdf = report.dir.filePath(u"qt.pdf"_s);
    for (auto _ : state) {
        QTextDocument document;
        document.setHtml(report.html);
        QPdfWriter writer(pdf);
        document.print(&writer);
    }
}

void ModulePrintsReport(benchmark::State &state)
{
    TBenchReport &report = benchReport();
    const QString pdf = report.dir.filePath(u"module.pdf"_s);
    const auto previous = tarn::SetDefaultReportPrinterFactory([&pdf] {
        return std::optional<tarn::TPrintTarget>(tarn::TPrintTarget{{}, pdf});
    });
    for (auto _ : state)
        tarn::PrintReportAndFree(tarn::PrepareReport(report.reportFile, u"Отчет"_s, {}));
    tarn::SetDefaultReportPrinterFactory(previous);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchReport();
    tarn::bench::RegisterFastestOf("QtPrintsPrebuiltHtml", QtPrintsPrebuiltHtml, 3, 0.5, 1);
    tarn::bench::RegisterFastestOf("ModulePrintsReport", ModulePrintsReport, 3, 0.5, 1);
    return tarn::bench::RunRatio(argc, argv,
                                 {"QtPrintsPrebuiltHtml", "ModulePrintsReport",
                                  "QTextDocument::print of the prebuilt HTML to QPdfWriter",
                                  "PrepareReport and PrintReportAndFree to a PDF printer", 1.5});
}
