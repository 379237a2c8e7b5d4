#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarn {

// Operations on whole XML files, each with a document of its own. Any thread.

// The qualified name of the file's root element; empty when the file is missing or does not
// parse.
QString GetXMLRootName(const QString &fileName);

// The root's name and the text of its child element "version". Both are left as they are when
// the file does not exist; a file without root throws Exception "Не удалось определить корневой
// элемент xml-файла", a root without that child "Не удалось определить версию xml-файла".
void GetXMLRootAndVersion(const QString &fileName, QString &root, QString &version);

// Transforms the XML file by the XSL file into outFile, written in Windows-1251 and declared
// so (characters that code page lacks become character references). Throws Exception
// "Ошибка открытия файла <file>." when the XML file does not load, Exception "Не удалось создать
// файл «<file>»\r<reason>" when outFile cannot be written, and what TransformNode throws.
void TransformXMLFile(const QString &xmlFile, const QString &xslFile, const QString &outFile);

// The XML file transformed by the style sheet (a file, or a style sheet's text) in the encoding
// and form its xsl:output asks for: the bytes xsltproc writes. With readFolder, document()
// reads only files inside that folder (links resolved); a read elsewhere fails the
// transformation. Imports and includes of the style sheet keep the default rules. Throws what
// TransformXMLFile throws for the XML file and the transformation.
QByteArray TransformXMLFileToBytes(const QString &xmlFile, const QString &styleSheet,
                                   const QString &readFolder);

// Loads inFile, writes the quantity in words of every element at each path (see
// TXMLDocHelper::AddAmountInWords for the walk) and the settlement amount of the depository
// instructions, and saves the result to outFile (which may be inFile). A file that does not load
// throws Exception "Ошибка открытия файла <file>." and is left alone.
void AddAmountsInWords(const QString &inFile, const QString &outFile, const QStringList &paths);

// Blanks out, in place, every element of an XML text that holds no character data: an element
// without text, or with attributes only, or whose children were all blanked, is overwritten with
// blanks from its "<" to its closing ">". The document element is always kept. Comments,
// processing instructions, the declaration and the DOCTYPE are passed over; a CDATA section
// counts as character data when it holds any. Works on the bytes of any ASCII-compatible
// encoding (Windows-1251, UTF-8). Throws Exception "Число закрытий элементов более чем
// открытий" when the text closes more elements than it opens.
void RemoveEmptyElementsInText(QByteArray &text);
// The same over the bytes of inFile, written to outFile (which may be inFile); throws EFileError.
void RemoveEmptyElementsInFile(const QString &inFile, const QString &outFile);

} // namespace tarn
