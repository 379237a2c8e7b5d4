#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSizeF>
#include <QString>

#include <algorithm>

namespace tarn::test {

// A PDF written by hand as the format lays one out: numbered objects (object 1 the catalog), a
// cross-reference table of their offsets and a trailer. A hostile file is a few hundred bytes
// of this.
inline QByteArray HandPdf(const QList<QByteArray> &objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qint64> offsets;
    for (const QByteArray &body : objects) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qint64 xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

inline QByteArray HandPdfStream(const QByteArray &data, const QByteArray &dictionary = {})
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" +
           data + "\nendstream";
}

// One page of mediaBox points whose content draws, at the top of the page, a line of text
// (font /F1, Helvetica) and below it a black bar across the page, sized to the page's shorter
// side; and, when depth > 0, a pattern that costs the renderer: forms nested depth deep, each
// drawing the next fanOut times over the page, the last a filled disc. The file is a few
// kilobytes at most; what it costs is the drawing.
inline QByteArray HeavyPagePdf(QSizeF mediaBox, int depth = 0, int fanOut = 8)
{
    const QByteArray width = QByteArray::number(mediaBox.width());
    const QByteArray height = QByteArray::number(mediaBox.height());
    const double unit = std::min({mediaBox.width(), mediaBox.height(), 400.0}) / 10;
    // Objects: 1 catalog, 2 pages, 3 font, 4 page, 5 content, 6.. the forms.
    QByteArray forms;
    for (int level = 0; level < depth; ++level)
        forms += " /X" + QByteArray::number(level) + " " + QByteArray::number(6 + level) + " 0 R";
    QByteArray content =
        "0 0 0 rg BT /F1 " + QByteArray::number(unit) + " Tf " + QByteArray::number(unit / 5) +
        " " + QByteArray::number(mediaBox.height() - unit * 1.2) +
        " Td (Registry of holders) Tj ET 0 " + QByteArray::number(mediaBox.height() - unit * 3.5) +
        " " + width + " " + QByteArray::number(unit * 2) + " re f";
    if (depth > 0)
        content += " q " + width + " 0 0 " + height + " 0 0 cm /X0 Do Q";
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [4 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height +
            "] /Contents 5 0 R /Resources << /Font << /F1 3 0 R >> /XObject <<" + forms +
            " >> >> >>",
        HandPdfStream(content),
    };
    // Each form works in a unit square; it draws the next one fanOut times on a diagonal grid.
    for (int level = 0; level < depth; ++level) {
        QByteArray body;
        if (level + 1 < depth) {
            for (int i = 0; i < fanOut; ++i)
                body += "q 0.5 0 0 0.5 " + QByteArray::number(double(i % 2) / 2) + " " +
                        QByteArray::number(double(i) / fanOut) + " cm /X" +
                        QByteArray::number(level + 1) + " Do Q ";
        } else {
            body = "0.2 0.3 0.8 rg 0.5 0.1 m 0.9 0.1 0.9 0.9 0.5 0.9 c 0.1 0.9 0.1 0.1 0.5 0.1 c f";
        }
        QByteArray next;
        if (level + 1 < depth)
            next = " /Resources << /XObject << /X" + QByteArray::number(level + 1) + " " +
                   QByteArray::number(7 + level) + " 0 R >> >>";
        objects << HandPdfStream(body, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]" + next);
    }
    return HandPdf(objects);
}

// Two A4 pages, the second of which is no page at all: its place in the page tree holds a
// number. The PDF module counts it and cannot draw it.
inline QByteArray BrokenSecondPagePdf()
{
    return HandPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R >>", "42",
                    HandPdfStream("0 0 0 rg 72 700 450 40 re f")});
}

inline bool WriteHandPdf(const QString &fileName, const QByteArray &pdf)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

} // namespace tarn::test
