#pragma once

#include <tests/support/peer_tools.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstring>

namespace tarn::test {

// An OLE2 compound file as the format lays one out, written by hand: a header, one sector of
// the allocation table, one directory sector (the root and up to three streams at its root,
// named by streams, each linked as the right sibling of the one before) and one data sector
// holding content, which every stream points at (kept out of the mini stream where small
// streams belong: readers of the kind look at the directory alone). "WordDocument" makes a
// Word 97 document, "Workbook" a spreadsheet.
inline QByteArray CompoundFile(const QStringList &streams, const QByteArray &content)
{
    constexpr int kSector = 512;
    const auto put32 = [](QByteArray &bytes, int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    const auto put16 = [](QByteArray &bytes, int at, quint16 value) {
        bytes[at] = char(value & 0xFF);
        bytes[at + 1] = char(value >> 8);
    };
    QByteArray header(kSector, '\0');
    std::memcpy(header.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put16(header, 24, 0x3E);
    put16(header, 26, 3);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, 1);          // one sector of the allocation table
    put32(header, 48, 1);          // the directory's first sector
    put32(header, 56, 4096);       // the mini stream's cut-off
    put32(header, 60, 0xFFFFFFFE); // no mini table
    put32(header, 68, 0xFFFFFFFE); // no more allocation sectors
    put32(header, 76, 0);          // the allocation table in sector 0
    for (int i = 1; i < 109; ++i)
        put32(header, 76 + 4 * i, 0xFFFFFFFF);
    QByteArray fat(kSector, '\xFF');
    put32(fat, 0, 0xFFFFFFFD);
    put32(fat, 4, 0xFFFFFFFE);
    put32(fat, 8, 0xFFFFFFFE);
    QByteArray directory(kSector, '\0');
    const auto entry = [&](int index, const QString &name, int type, quint32 right, quint32 child,
                           quint32 start, quint32 size) {
        const int at = index * 128;
        for (int i = 0; i < name.size(); ++i)
            put16(directory, at + 2 * i, name[i].unicode());
        put16(directory, at + 64, quint16((name.size() + 1) * 2));
        directory[at + 66] = char(type);
        directory[at + 67] = 1;
        put32(directory, at + 68, 0xFFFFFFFF);
        put32(directory, at + 72, right);
        put32(directory, at + 76, child);
        put32(directory, at + 116, start);
        put32(directory, at + 120, size);
    };
    for (int i = 0; i < 4; ++i)
        for (const int field : {68, 72, 76})
            put32(directory, i * 128 + field, 0xFFFFFFFF);
    entry(0, QStringLiteral("Root Entry"), 5, 0xFFFFFFFF, streams.isEmpty() ? 0xFFFFFFFF : 1,
          0xFFFFFFFE, 0);
    for (int i = 0; i < streams.size() && i < 3; ++i)
        entry(i + 1, streams[i], 2, i + 1 < streams.size() ? quint32(i + 2) : 0xFFFFFFFF,
              0xFFFFFFFF, 2, quint32(content.size()));
    QByteArray data = content.left(kSector);
    data.resize(kSector, '\0');
    return header + fat + directory + data;
}

// A Word 97 document holding text (as its text stream's bytes, which is all a check reads).
inline QByteArray WordBinary(const QByteArray &text = "agreement text")
{
    return CompoundFile({QStringLiteral("WordDocument"), QStringLiteral("1Table")}, text);
}

// A Word 2007 package written to zipPath: its content types, its relations naming
// word/document.xml as the main part, and that part. Its bytes.
inline QByteArray WordOpenXml(const QString &zipPath, const QByteArray &document = "<w:document/>")
{
    return WriteTestZip(
        zipPath,
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
          "content-types\"><Override PartName=\"/word/document.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
         {"_rels/.rels",
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
          "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
          "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
          "Target=\"word/document.xml\"/></Relationships>"},
         {"word/document.xml", document}});
}

// A Word 2007 document as a 3 KB package whose text part expands to about 108 MB.
inline void WriteWordBomb(const QString &fileName)
{
    RunPeer(u"/usr/bin/python3"_s,
            {u"-c"_s,
             u"import sys, zipfile\n"
             "w = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'\n"
             "ct = ('<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org"
             "/package/2006/content-types\"><Default Extension=\"rels\" ContentType=\""
             "application/vnd.openxmlformats-package.relationships+xml\"/><Override "
             "PartName=\"/word/document.xml\" ContentType=\"application/vnd."
             "openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
             "</Types>')\n"
             "rels = ('<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas."
             "openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
             "officeDocument\" Target=\"word/document.xml\"/></Relationships>')\n"
             "para = '<w:p><w:r><w:t>' + 'A' * 46 + '</w:t></w:r></w:p>'\n"
             "body = ('<?xml version=\"1.0\"?><w:document xmlns:w=\"' + w + '\"><w:body>' "
             "+ para * (108 * 1024 * 1024 // len(para)) + '</w:body></w:document>')\n"
             "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, "
             "compresslevel=9) as z:\n"
             "    z.writestr('[Content_Types].xml', ct)\n"
             "    z.writestr('_rels/.rels', rels)\n"
             "    z.writestr('word/document.xml', body)\n"_s,
             fileName});
}

} // namespace tarn::test
