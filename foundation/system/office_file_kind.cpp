#include "office_file_kind.h"

#include <foundation/zip/zip_memory.h>
#include <platform/core/exceptions.h>

#include <QFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// An archive bigger than this is not looked into: no word-processor document we keep is.
static constexpr qint64 kOfficeKindMaxZipBytes = qint64(256) * 1024 * 1024;

TOfficeFileKind OfficeFileKindOf(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return TOfficeFileKind::None;
    const QByteArray head = file.peek(8);
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return TOfficeFileKind::WordBinary;
    if (head.startsWith("{\\rtf"))
        return TOfficeFileKind::Rtf;
    if (!head.startsWith("PK\x03\x04") || file.size() > kOfficeKindMaxZipBytes)
        return TOfficeFileKind::None;
    const QByteArray archive = file.readAll();
    try {
        const int count = GetZipEntryCount(archive);
        bool openDocument = false;
        for (int i = 0; i < count; ++i) {
            const QString entry = GetZipEntryName(archive, i);
            // A "word/" part makes it Word's, whatever else the archive holds.
            if (entry.startsWith(u"word/"_s))
                return TOfficeFileKind::WordOpenXml;
            if (entry == u"mimetype"_s)
                openDocument = UnzipEntryToBytes(archive, i, 256).trimmed() ==
                               "application/vnd.oasis.opendocument.text";
        }
        if (openDocument)
            return TOfficeFileKind::OpenDocumentText;
    } catch (const Exception &) {
        // A damaged archive is no document of ours.
    }
    return TOfficeFileKind::None;
}

QString OfficeFileExtension(TOfficeFileKind kind)
{
    switch (kind) {
    case TOfficeFileKind::WordBinary:
        return u".doc"_s;
    case TOfficeFileKind::WordOpenXml:
        return u".docx"_s;
    case TOfficeFileKind::Rtf:
        return u".rtf"_s;
    case TOfficeFileKind::OpenDocumentText:
        return u".odt"_s;
    case TOfficeFileKind::None:
        break;
    }
    return {};
}

QString OfficeFileNameFor(const QString &fileName, TOfficeFileKind kind)
{
    const QString extension = OfficeFileExtension(kind);
    if (extension.isEmpty() || fileName.endsWith(extension, Qt::CaseInsensitive))
        return fileName;
    return fileName + extension;
}

} // namespace tarn
