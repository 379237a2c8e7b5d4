#pragma once

#include <QString>
#include <QStringList>

namespace tarn {

// The print view of transit documents shown as XML (registrar, RDC and RZQ bank documents and
// the other types IsXMLViewOrderType names): the document is written as XML into a fresh print
// folder with the companion files its stored XSL print template reads beside it, and shown
// through the shell's HTML preview, which transforms it under the XSLT security preferences and
// can print it. Calling thread's data module; lookups bound; database failures pass as
// EDatabaseError, file failures as EFileError.

// The files of one print folder, by the names the templates read.
struct TXmlPrintFolder
{
    QString Folder;    // ends with "/"
    QString Document;  // "~file.xml"
    QString Template;  // "template.xsl"
    QString Footer;    // the preview's footer (GetXMLPrintTitle)
};

// A new folder "PRINT" (or "PRINT-1", "PRINT-2" ...) inside ProgramTempDir(), created.
QString MakeXmlPrintFolder();

// Fills a new print folder for the document: "~file.xml", "template.xsl" and "style_def.css";
// for registrar, RDC and RZQ documents also "tarn_dicts.xml", "winf.xml" and "error.xml", the
// amounts in words and the XSD check. A document that fails its XSD check asks whether to print
// it anyway; false, with nothing more written, when the user says No.
bool PrepareXmlPrintFolder(int docId, TXmlPrintFolder &print);
// PrepareXmlPrintFolder, then HTMLPreviewServices().ShowHTMLPreview; unset, throws EInfoException.
void ShowXMLDocument(int docId, bool preview);

// "<name> №<number> от <date>&bСтр. &p из &P": the order type's name, the document's number
// and date; '' when the document has no current version.
QString GetXMLPrintTitle(int docId);
// The code dictionaries (PARTAD codes in use, countries, the depository's code tables): root
// "tarn_dicts", a "dict" per dictionary (attribute name in upper case) holding an "item" per code
// (attribute name the code, text its display value). A table this database lacks gives none.
void WriteDictionariesXML(const QString &fileName);
// The paths whose quantities and amounts get their words, by order type; none for other types.
QStringList AmountWordsPaths(const QString &orderTypeId);
void AddAmountWordsForType(const QString &fileName, const QString &orderTypeId);
// The names a repo deal's print shows beside its codes, written into the file in place: for
// "2200" the debtor's name and the letter code's meaning, for "2201" both parties' names, the
// spread of the two legs ("pmn" on first_part) and the second leg's date, the day after the
// document's; other types untouched. A file that is no XML throws Exception.
void EnrichRepoDocument(const QString &fileName, const QString &orderTypeId);
// The document's latest covering letter written to fileName with the party names and the
// signers of its current version's files that belong to no known participant; false (nothing
// written) when it has no covering letter.
bool WriteCoverLetterInfo(int docId, const QString &fileName);
// The stored check results of the document's current version and extraError (an error when not
// empty) as the errors file: root "error" with "time" and a "description" per result. With no
// result and not always nothing is written.
void SaveRegistrarDocErrors(int docId, const QString &fileName, const QString &extraError,
                            bool always);

} // namespace tarn
