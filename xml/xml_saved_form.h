#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

#include <optional>

namespace tarn {

// The encoding named in the XML declaration at the start of a text, empty when none.
QByteArray XmlDeclaredEncoding(const QString &text);

// Whether libxml2's name of an encoding is Windows-1251 (any case).
bool XmlIsWin1251(const char *encoding);

// UTF-8 as libxml2's output buffer converts it to Windows-1251: a character the code page lacks
// is written as a decimal character reference.
QByteArray XmlUtf8ToWin1251(const char *data, qsizetype size);
// The Windows-1251 byte of a code point from 0x80 as that conversion writes it; 0 when the code
// page lacks it (the character is then written as a reference).
char XmlWin1251Byte(char32_t code);

// The declaration libxml2's saving writes: version, encoding, standalone when declared.
QByteArray XmlSavedDeclaration(const char *version, const char *encoding, int standalone);

// A rendered document (UTF-8, declared Windows-1251) in the bytes TXMLDocHelper writes after
// loading it, pruning empty elements and saving it, written in one streaming pass without the
// tree. Nothing when the text is not well-formed or holds what only the tree path handles (a
// DOCTYPE, CDATA, character or entity references, namespaces, blank text kept between elements,
// an element below the root without data): the caller then takes that path, which also reports
// the error.
std::optional<QByteArray> XmlStreamSavedForm(const QByteArray &utf8);

// Writes bytes as the file's new content whole or not at all. Throws EFileError "Не удалось
// создать файл «name»" with the reason.
void XmlWriteFile(const QString &fileName, const QByteArray &bytes);
// Ends a save file opened for writing that got the start of its content: writes rest and
// commits, or throws as XmlWriteFile does (also for an earlier write that failed).
void XmlCommitFile(QSaveFile &file, const QByteArray &rest);

} // namespace tarn
