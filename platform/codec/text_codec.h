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

// UTF-16 little endian; a leading byte-order mark is dropped, an odd last byte is ignored.
QString FromUtf16Le(const QByteArray &bytes);
// Writes the byte-order mark first when withBom is true.
QByteArray ToUtf16Le(const QString &text, bool withBom);

} // namespace tarn
