#pragma once

#include "report_paginator.h"

#include <QString>

#include <functional>
#include <memory>

class QTextDocument;

namespace tarn {

// A report ready to be shown, printed or exported: its HTML, title, page setup and the
// warning shown before it is exported.
struct TReport
{
    QString title;
    QString html;
    TReportPageSetup setup;
    QString exportWarning;
};

// The first line that makes a file one of our report templates:
//   <!--tarn-report orientation=landscape margins=10,15,10,15 header="&d" footer="Стр. &p из &P"-->
// orientation portrait (default) or landscape; margins left,top,right,bottom in millimetres;
// header and footer code texts (see TReportPageSetup). The rest of the file is the template.
inline constexpr char16_t kReportTemplateMark[] = u"<!--tarn-report";

// Reads a report file. Our template (UTF-8, starting with kReportTemplateMark) is rendered
// over the DBF tables of the file's folder. Any other file (a received report in a format we
// do not read) is shown as the folder's tables, one titled table each. Throws EFileError when
// the file does not read, Exception for a broken template.
TReport LoadReport(const QString &reportFile, const QString &title,
                   const QString &exportWarning = {});

// The report laid out as a text document, A4 at the screen's resolution until printed.
std::unique_ptr<QTextDocument> MakeReportDocument(const TReport &report);

// Prints the pages of range of the report onto the device's pages (PrintTextDocument); returns
// the number of pages of the report. cancelled is asked before each page: true ends the
// printing (EAbort).
int PrintReport(const TReport &report, QPagedPaintDevice &device,
                const std::function<bool()> &cancelled = {}, const TPageRange &range = {});

// Writes the report as a PDF file. Throws EFileError when the file cannot be written.
int ExportReportToPdf(const TReport &report, const QString &pdfFile);

} // namespace tarn
