#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QSizeF>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tarn::test {

// A PDF written by hand as the format lays one out: numbered objects (object 1 the catalog), a
// cross-reference table of their offsets and a trailer (with trailerEntries besides its size
// and root). A hostile file is a few hundred bytes of this.
inline QByteArray HandPdf(const QList<QByteArray> &objects, const QByteArray &trailerEntries = {})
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
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R " +
           trailerEntries + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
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
    // Written out in full: a PDF number has no exponent.
    const QByteArray width = QByteArray::number(mediaBox.width(), 'f', 2);
    const QByteArray height = QByteArray::number(mediaBox.height(), 'f', 2);
    const double unit = std::min({mediaBox.width(), mediaBox.height(), 400.0}) / 10;
    // Objects: 1 catalog, 2 pages, 3 font, 4 page, 5 content, 6.. the forms.
    QByteArray forms;
    for (int level = 0; level < depth; ++level)
        forms += " /X" + QByteArray::number(level) + " " + QByteArray::number(6 + level) + " 0 R";
    QByteArray content = "0 0 0 rg BT /F1 " + QByteArray::number(unit) + " Tf " +
                         QByteArray::number(unit / 5) + " " +
                         QByteArray::number(mediaBox.height() - unit * 1.2, 'f', 2) +
                         " Td (Registry of holders) Tj ET 0 " +
                         QByteArray::number(mediaBox.height() - unit * 3.5, 'f', 2) + " " + width +
                         " " + QByteArray::number(unit * 2) + " re f";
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

// RC4, the cipher of the PDF format's standard security handler, revision 2.
inline QByteArray PdfRc4(const QByteArray &key, const QByteArray &data)
{
    unsigned char state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(state[i], state[j]);
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        out[n] = char(data[n] ^ char(state[(state[i] + state[j]) & 0xFF]));
    }
    return out;
}

// A one-page A4 PDF that opens only with its password, as a writer protects one with the
// standard security handler (revision 2, RC4 of 40 bits): the owner and user passwords' entries
// computed as the format describes them, the page's content encrypted with its object's key.
inline QByteArray PasswordProtectedPdf(const QByteArray &userPassword,
                                       const QByteArray &ownerPassword)
{
    const QByteArray padding = QByteArray::fromHex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D068"
                                                   "3E802F0CA9FE6453697A");
    const auto padded = [&padding](const QByteArray &password) {
        return QByteArray(password + padding).left(32);
    };
    const auto md5 = [](const QByteArray &bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    };
    const QByteArray owner = PdfRc4(md5(padded(ownerPassword)).left(5), padded(userPassword));
    const qint32 permissions = -4;
    const QByteArray id = QByteArray::fromHex("0123456789ABCDEF0123456789ABCDEF");
    QByteArray p(4, '\0');
    for (int i = 0; i < 4; ++i)
        p[i] = char((quint32(permissions) >> (8 * i)) & 0xFF);
    const QByteArray key = md5(padded(userPassword) + owner + p + id).left(5);
    const QByteArray user = PdfRc4(key, padding);
    // Object 4 is the content: its key adds its number and generation.
    const QByteArray objectKey = md5(key + QByteArray("\x04\x00\x00\x00\x00", 5)).left(10);
    const QByteArray content = PdfRc4(objectKey, "0 0 0 rg 72 700 450 40 re f");
    return HandPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
                    HandPdfStream(content),
                    "<< /Filter /Standard /V 1 /R 2 /O <" + owner.toHex() + "> /U <" +
                        user.toHex() + "> /P " + QByteArray::number(permissions) + " >>"},
                   "/Encrypt 5 0 R /ID [<" + id.toHex() + "> <" + id.toHex() + ">]");
}

inline bool WriteHandPdf(const QString &fileName, const QByteArray &pdf)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

// A PDF of that many A4 pages, each showing the same text of one shared content stream, as a
// small hostile package's long document does: a few hundred bytes a page.
inline bool WriteSharedPagesPdf(const QString &fileName, int pages)
{
    QByteArray kids;
    for (int page = 0; page < pages; ++page)
        kids += QByteArray::number(5 + page) + " 0 R ";
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>",
        HandPdfStream("BT /F1 28 Tf 72 760 Td (Registry of holders) Tj 0 -40 Td "
                      "(page after page of the same lines) Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    for (int page = 0; page < pages; ++page)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 3 0 R "
                   "/Resources << /Font << /F1 4 0 R >> >> >>";
    return WriteHandPdf(fileName, HandPdf(objects));
}

// A PDF of 2^levels A4 pages in a few hundred bytes, as a hostile file may be: one page with a
// line of text, and a page tree each of whose nodes holds the node below it twice.
inline QByteArray SharedTreePdf(int levels)
{
    const QByteArray text = "BT /F1 24 Tf 72 760 Td (Registry of holders) Tj ET";
    // Objects: 1 catalog, 2 the page, 3 its content, 4 the font, 5.. the tree's nodes.
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages " + QByteArray::number(4 + levels) + " 0 R >>",
        "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 595 842] /Contents 3 0 R /Resources << "
        "/Font << /F1 4 0 R >> >> >>",
        HandPdfStream(text),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    for (int level = 0; level < levels; ++level) {
        const QByteArray below = QByteArray::number(level == 0 ? 2 : 4 + level) + " 0 R";
        objects << "<< /Type /Pages /Count " + QByteArray::number(qint64(2) << level) + " /Kids [" +
                       below + " " + below + "] >>";
    }
    return HandPdf(objects);
}

// Ends a PDF written as it is made, object by object into file: the cross-reference table of
// the objects' offsets (object 1 the catalog) and the trailer. Whether all of it was written.
inline bool WriteHandPdfTail(QFile &file, const QList<qint64> &offsets)
{
    const qint64 xref = file.pos();
    file.write("xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (const qint64 offset : offsets)
        file.write(QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n");
    file.write("trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
               " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
    return file.error() == QFileDevice::NoError;
}

// A PDF whose first page, A4, draws count tiny filled squares, one drawing operation each, in
// content streams of 100,000 squares compressed as a writer compresses them (Flate): some 2.5
// bytes a square, 10 million in about 24 MB, written as they are made. With secondPageText, a
// second A4 page shows that line. What such a page costs is its drawing, not its bytes: the
// PDF module keeps every operation of a page it reads.
inline bool WriteManyRectanglesPdf(const QString &fileName, qint64 count,
                                   const QByteArray &secondPageText = {})
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QList<qint64> offsets(4, 0); // objects 1 catalog, 2 pages, 3 font, 4 the second page
    const auto object = [&](int number, const QByteArray &body) {
        if (number > offsets.size())
            offsets.resize(number);
        offsets[number - 1] = file.pos();
        file.write(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
    };
    file.write("%PDF-1.4\n");
    constexpr qint64 kPerStream = 100000;
    QByteArray contents;
    int number = 5;
    for (qint64 first = 0; first < count; first += kPerStream, ++number) {
        QByteArray ops;
        ops.reserve(kPerStream * 24);
        char line[48];
        for (qint64 i = first; i < std::min(count, first + kPerStream); ++i) {
            const int length =
                std::snprintf(line, sizeof line, "%.2f %.2f 0.2 0.2 re f\n",
                              20 + double(i % 2220) * 0.25, 20 + double((i / 2220) % 3200) * 0.25);
            ops.append(line, length);
        }
        // qCompress puts the length in front of the zlib stream.
        const QByteArray deflated = qCompress(ops, 9).mid(4);
        object(number, "<< /Length " + QByteArray::number(deflated.size()) +
                           " /Filter /FlateDecode >>\nstream\n" + deflated + "\nendstream");
        contents += QByteArray::number(number) + " 0 R ";
    }
    const int page = number;
    const bool two = !secondPageText.isEmpty();
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Count " + QByteArray(two ? "2" : "1") + " /Kids [" +
                  QByteArray::number(page) + " 0 R" + QByteArray(two ? " 4 0 R" : "") + "] >>");
    object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const QByteArray text = "BT /F1 24 Tf 72 760 Td (" + secondPageText + ") Tj ET";
    object(4, two ? "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                        QByteArray::number(page + 1) +
                        " 0 R /Resources << /Font << /F1 3 0 R >> >> >>"
                  : QByteArray("null"));
    object(page,
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents [" + contents + "] >>");
    object(page + 1, HandPdfStream(text));
    return WriteHandPdfTail(file, offsets);
}

} // namespace tarn::test
