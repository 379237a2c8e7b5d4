/*
 * Loads a report as HTML with a page setup and puts it on a paged device. LoadReport fills a
 * TReport from a template or, without one, from the folder's tables alone. MakeReportDocument
 * turns that into a text document, which PrintReport hands to PrintTextDocument. PDF export takes
 * the same path with a QPdfWriter as the device.
 */
#include "report.h"

#include "report_template.h"

#include <platform/core/exceptions.h>

#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTextOption>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static void readReportSetup(const QString &markLine, TReportPageSetup &setup)
{
    // An unquoted value ends at a space, quote or hyphen; only a quoted one, which also fills
    // group 3, may hold them.
    static const QRegularExpression option(u"([a-z]+)=(\"([^\"]*)\"|[^\\s\"-]+)"_s);
    for (auto it = option.globalMatch(markLine); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString key = match.captured(1);
        // The test is for null, not empty: header="" captures an empty group 3, and group 2 would
        // give the two quote marks as the header.
        const QString value =
            match.captured(3).isNull() ? match.captured(2) : match.captured(3);
        if (key == u"orientation") {
            setup.orientation =
                value == u"landscape" ? QPageLayout::Landscape : QPageLayout::Portrait;
        } else if (key == u"margins") {
            const QStringList parts = value.split(u',');
            // Any other number of parts leaves the margins as they were; a part that is no number
            // counts as 0.
            if (parts.size() == 4)
                setup.marginsMm = QMarginsF(parts[0].toDouble(), parts[1].toDouble(),
                                            parts[2].toDouble(), parts[3].toDouble());
        } else if (key == u"header") {
            setup.header = value;
        } else if (key == u"footer") {
            setup.footer = value;
        }
    }
}

TReport LoadReport(const QString &reportFile, const QString &title, const QString &exportWarning)
{
    QFile file(reportFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось открыть отчет «%1»: %2"_s.arg(reportFile, file.errorString()));
    const QByteArray bytes = file.readAll();
    TReport report;
    report.title = title;
    report.exportWarning = exportWarning;
    const TReportTables tables = ReadReportTables(QFileInfo(reportFile).absolutePath());
    const QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QStringView(kReportTemplateMark))) {
        // The first "-->" ends the mark, so header and footer texts cannot contain one.
        const qsizetype end = text.indexOf(u"-->"_s);
        if (end < 0)
            throw Exception(u"Шаблон печатной формы «%1» поврежден."_s.arg(
                QFileInfo(reportFile).fileName()));
        readReportSetup(text.left(end), report.setup);
        report.html = RenderReportTemplate(text.mid(end + 3), tables, title);
    } else {
        report.html = RenderReportTablesHtml(tables, title);
        if (ReportTablesAreWide(tables))
            report.setup.orientation = QPageLayout::Landscape;
    }
    return report;
}

std::unique_ptr<QTextDocument> MakeReportDocument(const TReport &report)
{
    auto document = std::make_unique<QTextDocument>();
    // Lines break between words only: a code or a number is never cut inside a table cell (a
    // table too wide for the page is shrunk to it when printed).
    QTextOption wrapping = document->defaultTextOption();
    wrapping.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(wrapping);
    document->setHtml(report.html);
    document->setMetaInformation(QTextDocument::DocumentTitle, report.title);
    return document;
}

int PrintReport(const TReport &report, QPagedPaintDevice &device,
                const std::function<bool()> &cancelled, const TPageRange &range)
{
    // PrintTextDocument changes the document's page size and paint device, so each print gets its
    // own document.
    const std::unique_ptr<QTextDocument> document = MakeReportDocument(report);
    return PrintTextDocument(*document, device, report.setup, cancelled, range);
}

int ExportReportToPdf(const TReport &report, const QString &pdfFile)
{
    // Its user's alone from the start, as every file the program writes of a document.
    QFile file(pdfFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFile::ReadOwner | QFile::WriteOwner))
        throw EFileError(u"Не удалось записать файл «%1»."_s.arg(pdfFile));
    // The permissions given to open apply only to a file it creates; this narrows one that already
    // existed.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // A report that cannot be laid out leaves no file.
    auto removeUnwritten = qScopeGuard([&file] {
        file.close();
        file.remove();
    });
    int pages = 0;
    {
        // The writer points at the file, so its block ends before the close; if printing throws,
        // it is destroyed before the guard runs.
        QPdfWriter writer(&file);
        writer.setTitle(report.title);
        writer.setCreator(u"tarn"_s);
        writer.setResolution(300);
        pages = PrintReport(report, writer);
    }
    file.close();
    // Buffered bytes may reach the disk only at close, so a full disk can show up here, while the
    // guard still removes the file.
    if (file.error() != QFileDevice::NoError)
        throw EFileError(u"Не удалось записать файл «%1»."_s.arg(pdfFile));
    removeUnwritten.dismiss();
    return pages;
}

} // namespace tarn
