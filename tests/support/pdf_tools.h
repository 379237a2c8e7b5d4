#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tarn {

// poppler-utils over a PDF a test printed: its text (pdftotext -layout, pages divided by form
// feeds) and its facts (pdfinfo: "Pages", "Page size" ...). Empty when the tool fails.
inline QString RunPdfTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString PdfText(const QString &pdfFile)
{
    return RunPdfTool(QStringLiteral("pdftotext"),
                      {QStringLiteral("-layout"), pdfFile, QStringLiteral("-")});
}

// The pages' texts, in order.
inline QStringList PdfPages(const QString &pdfFile)
{
    QStringList pages = PdfText(pdfFile).split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// True when the first page is wider than high.
inline bool PdfIsLandscape(const QString &pdfFile)
{
    const QString info = RunPdfTool(QStringLiteral("pdfinfo"), {pdfFile});
    for (const QString &line : info.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("Page size:")))
            continue;
        const QStringList words = line.simplified().split(u' ');
        // "Page size: 841.89 x 595.276 pts (A4)"
        return words.size() > 4 && words[2].toDouble() > words[4].toDouble();
    }
    return false;
}

} // namespace tarn
