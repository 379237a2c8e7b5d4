/*
 * Converts a table file in one pass. Both public functions build a converter, whose convert()
 * takes the header length from the file, writes the header with one byte changed and then maps the
 * remaining bytes block by block through a 256-entry table. Failures inside convert() come back as
 * a code, and ConvertDbfCodePage stores that code, or Unexpected for an exception, before it
 * answers true or false. Both files are closed before the rename, because the source may be the
 * very file that is replaced.
 */
#include "dbf_code_page.h"

#include <foundation/system/file_utils.h>
#include <platform/codec/text_codec.h>
#include <platform/dbf/dbf_types.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

constexpr qint64 kBlockSize = 4096;
constexpr int kLanguageDriverOffset = 29;
// The fixed part of a header: a shorter "header length" cannot be a table's.
constexpr int kMinHeaderLength = 32;

using TByteTable = std::array<char, 256>;

// Byte for byte through the characters of the two code pages.
TByteTable makeCodePageTable(TDbfCodePage from, TDbfCodePage to)
{
    TByteTable table{};
    for (int byte = 0; byte < 128; ++byte)
        table[size_t(byte)] = char(byte); // both code pages are ASCII below 0x80
    for (int byte = 128; byte < 256; ++byte) {
        // Each byte is converted by itself and yields exactly one byte, so record lengths and
        // field offsets named in the header stay valid. Text that does not encode to one byte
        // becomes '?'.
        const char in = char(byte);
        const QString text = DbfDecodeText(&in, 1, from);
        const QByteArray out = DbfEncodeText(text, to);
        table[size_t(byte)] = out.size() == 1 ? out.at(0) : '?';
    }
    return table;
}

const TByteTable &conversionTable(bool oemToAnsi)
{
    static const TByteTable oemAnsi = makeCodePageTable(TDbfCodePage::Cp866, TDbfCodePage::Windows1251);
    static const TByteTable ansiOem = makeCodePageTable(TDbfCodePage::Windows1251, TDbfCodePage::Cp866);
    return oemToAnsi ? oemAnsi : ansiOem;
}

} // namespace

bool TDbfCodePageConverter::ConvertDbfCodePage(const QString &source, const QString &destination,
                                               bool oemToAnsi)
{
    try {
        m_lastError = convert(source, destination, oemToAnsi);
    } catch (...) {
        // An exception thrown by OnProgress during the run ends here too; the last progress(100)
        // stands outside the try and would reach the caller.
        m_lastError = Unexpected;
    }
    if (m_lastError == NoError)
        progress(100);
    return m_lastError == NoError;
}

int TDbfCodePageConverter::convert(const QString &source, const QString &destination,
                                   bool oemToAnsi)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return SourceNotOpened;
    // Beside the destination, so that the final rename stays on one file system; removed
    // with the object unless it was renamed over the destination.
    QTemporaryFile out(QFileInfo(destination).absoluteFilePath() + u".XXXXXX"_s);
    if (!out.open())
        return OutputNotCreated;

    if (!in.seek(8))
        return HeaderNotRead;
    const QByteArray lengthBytes = in.read(2);
    if (lengthBytes.size() != 2)
        return HeaderNotRead;
    // The length is a little-endian 16-bit number at offset 8: bytes 0x61 0x01 give 0x0161, a
    // header of 353 bytes.
    const int headerLength = quint8(lengthBytes.at(0)) | (quint8(lengthBytes.at(1)) << 8);
    if (headerLength < kMinHeaderLength || !in.seek(0))
        return HeaderNotRead;
    QByteArray header = in.read(headerLength);
    if (header.size() != headerLength)
        return HeaderNotRead;
    header[kLanguageDriverOffset] = 0;
    if (out.write(header) != header.size())
        return OutputNotWritten;

    const TByteTable &table = conversionTable(oemToAnsi);
    const qint64 size = in.size();
    for (;;) {
        QByteArray block = in.read(kBlockSize);
        for (char &byte : block)
            byte = table[quint8(byte)];
        if (out.write(block) != block.size())
            return OutputNotWritten;
        if (size > 0)
            progress(int(std::lround(double(in.pos()) / double(size) * 100.0)));
        // A short block ends the loop. When the data is an exact multiple of 4096 bytes, one more
        // read returns an empty block, which writes nothing and stops it.
        if (block.size() < kBlockSize)
            break;
    }
    if (!out.flush())
        return OutputNotWritten;
    in.close();
    out.close();
    if (!RenameFileReplacing(out.fileName(), destination))
        return OutputNotReplaced;
    out.setAutoRemove(false);
    return NoError;
}

void TDbfCodePageConverter::progress(int percent) const
{
    if (OnProgress)
        OnProgress(percent);
}

bool DbfOemToAnsi(const QString &source, const QString &destination)
{
    return TDbfCodePageConverter().ConvertDbfCodePage(source, destination, true);
}

bool DbfAnsiToOem(const QString &source, const QString &destination)
{
    return TDbfCodePageConverter().ConvertDbfCodePage(source, destination, false);
}

} // namespace tarn
