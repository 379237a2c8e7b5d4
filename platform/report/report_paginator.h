#pragma once

#include "page_range.h"

#include <QDate>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QTextDocument;

namespace tarn {

// How a report is put on pages: the orientation, the margins in millimetres and the page
// header and footer texts with their codes:
//   &p the page's number, &P the number of pages, &d the date printed (dd.MM.yyyy),
//   &b divides the text into its left, centre and right parts, && is one "&".
struct TReportPageSetup
{
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{15, 15, 15, 15};
    QString header;
    QString footer = QStringLiteral("Стр. &p из &P");
};

// The header or footer code text of a page: its left, centre and right parts.
struct TPageCodeParts
{
    QString left, centre, right;
};
TPageCodeParts ExpandPageCodes(const QString &codes, int page, int pageCount, const QDate &date);

// Lays the document out on the device's pages (A4 unless the device says otherwise) with the
// setup's orientation and margins and paints the pages of range, one sheet each, header and
// footer on every page (numbered as in the whole document); a document wider than the page is
// shrunk to the page's width. The document's layout is moved onto the device (its fonts
// measured at the device's resolution). Returns the number of pages of the document. Throws
// Exception when the margins, header and footer leave the text no room or the device cannot be
// painted on (a printer that does not start), ERefusal when range takes none of its pages
// (either before anything reaches the device); EAbort when cancelled, asked before each page,
// answers true.
int PrintTextDocument(QTextDocument &document, QPagedPaintDevice &device,
                      const TReportPageSetup &setup, const std::function<bool()> &cancelled = {},
                      const TPageRange &range = {});

} // namespace tarn
