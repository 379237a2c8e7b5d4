#include "office_file_kind.h"

#include <foundation/zip/zip_memory.h>
#include <platform/core/exceptions.h>

#include <QFile>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <iterator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// An archive bigger than this is not looked into: no word-processor document we keep is.
static constexpr qint64 kOfficeKindMaxZipBytes = qint64(256) * 1024 * 1024;

// What of an archive's small parts is read to tell its kind.
static constexpr qint64 kOfficeKindMaxPartBytes = 1024 * 1024;
// The word processor's main parts: a document or a template, with or without macros.
static const char16_t *const kOfficeWordMainTypes[] = {
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    u"application/vnd.ms-word.document.macroEnabled.main+xml",
    u"application/vnd.ms-word.template.macroEnabledTemplate.main+xml"};

static quint32 officeLe32(const QByteArray &bytes, qint64 at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0xFFFFFFFF;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The names of the streams and storages at the root of an OLE2 compound file, read from its
// directory as the format lays it out; empty when the file is damaged. Every index comes from
// the file, so each is checked and every chain is bounded.
static QStringList officeCompoundRootNames(QFile &file)
{
    const qint64 size = file.size();
    file.seek(0);
    const QByteArray header = file.read(512);
    if (header.size() < 512)
        return {};
    const int shift = uchar(header[30]) | uchar(header[31]) << 8;
    if (shift != 9 && shift != 12)
        return {};
    const qint64 sector = qint64(1) << shift;
    const auto readSector = [&](quint32 index) {
        const qint64 offset = (qint64(index) + 1) * sector;
        if (index >= 0xFFFFFFFA || offset + sector > size)
            return QByteArray();
        file.seek(offset);
        const QByteArray bytes = file.read(sector);
        return bytes.size() == sector ? bytes : QByteArray();
    };
    // The sectors of the allocation table: 109 in the header, the rest in a chain of its own.
    QList<quint32> fatSectors;
    const qint64 maxSectors = size / sector + 1;
    for (int i = 0; i < 109; ++i)
        fatSectors << officeLe32(header, 76 + 4 * i);
    quint32 difat = officeLe32(header, 68);
    for (qint64 guard = 0; difat < 0xFFFFFFFA && guard < maxSectors; ++guard) {
        const QByteArray block = readSector(difat);
        if (block.isEmpty())
            return {};
        for (qint64 i = 0; i + 1 < sector / 4; ++i)
            fatSectors << officeLe32(block, 4 * i);
        difat = officeLe32(block, sector - 4);
    }
    const auto next = [&](quint32 index) -> quint32 {
        const qint64 perSector = sector / 4;
        const qint64 which = index / perSector;
        if (which >= fatSectors.size())
            return 0xFFFFFFFE;
        const QByteArray block = readSector(fatSectors[which]);
        return block.isEmpty() ? 0xFFFFFFFE : officeLe32(block, 4 * (index % perSector));
    };
    QByteArray directory;
    quint32 at = officeLe32(header, 48);
    for (qint64 guard = 0; at < 0xFFFFFFFA && guard < maxSectors; ++guard) {
        const QByteArray block = readSector(at);
        if (block.isEmpty())
            return {};
        directory += block;
        at = next(at);
    }
    const qint64 entries = directory.size() / 128;
    if (entries < 1)
        return {};
    const auto nameOf = [&](qint64 entry) {
        const qint64 length = std::min<qint64>(uchar(directory[entry * 128 + 64]) |
                                                   uchar(directory[entry * 128 + 65]) << 8,
                                               64);
        return QString::fromUtf16(
                   reinterpret_cast<const char16_t *>(directory.constData() + entry * 128),
                   std::max<qint64>(0, length / 2 - 1));
    };
    // The root's children are a tree through their left and right siblings.
    QStringList names;
    QList<quint32> pending{officeLe32(directory, 76)};
    QSet<quint32> seen;
    while (!pending.isEmpty()) {
        const quint32 entry = pending.takeLast();
        if (entry >= quint32(entries) || seen.contains(entry))
            continue;
        seen.insert(entry);
        names << nameOf(entry);
        pending << officeLe32(directory, entry * 128 + 68)
                << officeLe32(directory, entry * 128 + 72);
    }
    return names;
}

// A Word 97-2003 document: its text stream at the root, and no other program's main stream
// there (a workbook or a presentation goes to the suite's other filters).
static bool officeIsWordBinary(QFile &file)
{
    const QStringList names = officeCompoundRootNames(file);
    const auto has = [&names](const QString &name) {
        return names.contains(name, Qt::CaseInsensitive);
    };
    return has(u"WordDocument"_s) && !has(u"Workbook"_s) && !has(u"Book"_s) &&
           !has(u"PowerPoint Document"_s);
}

static QByteArray officeZipPart(const QByteArray &archive, const QString &name)
{
    const int count = GetZipEntryCount(archive);
    for (int i = 0; i < count; ++i)
        if (GetZipEntryName(archive, i) == name)
            return UnzipEntryToBytes(archive, i, kOfficeKindMaxPartBytes);
    return {};
}

// A Word 2007 document: the package's main part, as its relations name it, is of a word
// processor's type, as the package's content types say (a workbook with a "word/" folder is
// not).
static bool officeIsWordOpenXml(const QByteArray &archive)
{
    QString main;
    QXmlStreamReader relations(officeZipPart(archive, u"_rels/.rels"_s));
    while (!relations.atEnd() && main.isEmpty()) {
        relations.readNext();
        if (relations.isStartElement() && relations.name() == u"Relationship"_s &&
            relations.attributes().value(u"Type"_s).endsWith(u"/officeDocument"_s))
            main = relations.attributes().value(u"Target"_s).toString();
    }
    if (main.isEmpty())
        return false;
    if (!main.startsWith(u'/'))
        main.prepend(u'/');
    QXmlStreamReader types(officeZipPart(archive, u"[Content_Types].xml"_s));
    while (!types.atEnd()) {
        types.readNext();
        if (types.isStartElement() && types.name() == u"Override"_s &&
            types.attributes().value(u"PartName"_s).compare(main, Qt::CaseInsensitive) == 0) {
            const QStringView type = types.attributes().value(u"ContentType"_s);
            return std::any_of(std::begin(kOfficeWordMainTypes), std::end(kOfficeWordMainTypes),
                               [type](const char16_t *word) {
                                   return type.compare(QStringView(word),
                                                       Qt::CaseInsensitive) == 0;
                               });
        }
    }
    return false;
}

TOfficeFileKind OfficeFileKindOf(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return TOfficeFileKind::None;
    const QByteArray head = file.peek(8);
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return officeIsWordBinary(file) ? TOfficeFileKind::WordBinary : TOfficeFileKind::None;
    if (head.startsWith("{\\rtf"))
        return TOfficeFileKind::Rtf;
    if (!head.startsWith("PK\x03\x04") || file.size() > kOfficeKindMaxZipBytes)
        return TOfficeFileKind::None;
    const QByteArray archive = file.readAll();
    try {
        if (officeIsWordOpenXml(archive))
            return TOfficeFileKind::WordOpenXml;
        if (officeZipPart(archive, u"mimetype"_s).trimmed() ==
            "application/vnd.oasis.opendocument.text")
            return TOfficeFileKind::OpenDocumentText;
    } catch (const Exception &) {
        // A damaged archive is no document of ours.
    }
    return TOfficeFileKind::None;
}

bool OfficeFileIsDamaged(const QString &fileName)
{
    if (OfficeFileKindOf(fileName) != TOfficeFileKind::None)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.peek(8);
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return officeCompoundRootNames(file).isEmpty();
    if (!head.startsWith("PK\x03\x04") || file.size() > kOfficeKindMaxZipBytes)
        return false;
    const QByteArray archive = file.readAll();
    try {
        // A package says what its main part is by its relations and their content types.
        bool wordPart = false;
        bool relations = false;
        bool types = false;
        const int count = GetZipEntryCount(archive);
        for (int i = 0; i < count; ++i) {
            const QString name = GetZipEntryName(archive, i);
            wordPart = wordPart || name.startsWith(u"word/"_s, Qt::CaseInsensitive);
            relations = relations || name == u"_rels/.rels"_s;
            types = types || name == u"[Content_Types].xml"_s;
        }
        return wordPart && !(relations && types);
    } catch (const Exception &) {
        return true;
    }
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
