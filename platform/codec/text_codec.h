#pragma once

#include <QByteArray>
#include <QString>

namespace tarn {

// The code pages of the files the workstation shares with its peers. Everything inside the
// program is QString; these convert at the boundary (INI, layout file, logs, DBF, zip entry
// names, packages, mail are Windows-1251; connection files are UTF-16LE).

// Every byte 0x00-0xFF maps to one character and back, 0x98 (unassigned) included.
QString FromWin1251(const QByteArray &bytes);
// Characters outside the code page become '?', as Windows' own conversion does.
QByteArray ToWin1251(const QString &text);
// True when every character of text has a byte in Windows-1251.
bool FitsWin1251(const QString &text);

// A text file's bytes read by their code page: UTF-8 after a byte-order mark (dropped) or when
// the bytes are UTF-8 throughout; Windows-1251 otherwise, unless more of them are UTF-8
// sequences than not (UTF-8 with damage). UnreadableAt is the offset of the first byte the code
// page found gives no character (a NUL, a broken UTF-8 sequence, Windows-1251's unassigned
// 0x98), -1 when every byte was read.
struct TDecodedText
{
    QString Text;
    bool Utf8 = false;
    qsizetype UnreadableAt = -1;
};
TDecodedText DecodeUtf8OrWin1251(const QByteArray &bytes);

// UTF-16 little endian; a leading byte-order mark is dropped, an odd last byte is ignored.
QString FromUtf16Le(const QByteArray &bytes);
// Writes the byte-order mark first when withBom is true.
QByteArray ToUtf16Le(const QString &text, bool withBom);

} // namespace tarn
