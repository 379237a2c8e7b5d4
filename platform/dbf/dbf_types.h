#pragma once

#include <platform/core/exceptions.h>

#include <QByteArray>
#include <QString>

namespace tarn {

// A DBF file that cannot be read or written: a corrupt header, a record past the end of the
// file, a value the field cannot hold, a missing memo file. The message names the file.
class EDbfError : public EFileError
{
public:
    using EFileError::EFileError;
    QString ClassName() const override;
};

// The code pages of the tables the workstation exchanges. Russian Windows tables are the rule;
// DOS tables come from older back-office software.
enum class TDbfCodePage {
    Windows1251,
    Cp866,
};

// The language-driver byte (offset 29 of the header) written for a code page.
quint8 DbfLanguageDriver(TDbfCodePage codePage);
// The code page a language-driver byte names: 0xC9 is Windows-1251, 0x26 and 0x65 are CP866;
// any other byte (0 included, as many writers leave it) gives fallback.
TDbfCodePage DbfCodePageFromLanguageDriver(quint8 languageDriver, TDbfCodePage fallback);

// Text of a table in its code page. Every byte 0x00-0xFF maps to one character; characters the
// code page lacks are written as '?'.
QString DbfDecodeText(const char *data, qsizetype size, TDbfCodePage codePage);
QByteArray DbfEncodeText(const QString &text, TDbfCodePage codePage);

// One column of a table. Width and decimals are in bytes as stored; L, D and M have fixed
// widths (1, 8, 10) which the writer applies whatever the definition says.
struct TDbfFieldDef
{
    QString Name;    // up to 10 ASCII characters; compared without regard to case
    char Type = 'C'; // 'C', 'N', 'F', 'L', 'D' or 'M'; a reader also keeps other letters
    int Width = 0;
    int Decimals = 0;

    bool operator==(const TDbfFieldDef &) const = default;

    // The column line "name;type;width;decimals" ("SNAME;C;35;0"), as table structures are
    // written in lists. Throws EArgumentError when the line does not have four parts, a single
    // type letter and numbers in the last two (lines are made by the program, not typed).
    static TDbfFieldDef FromColumnLine(const QString &line);
    QString ToColumnLine() const;
};

} // namespace tarn
