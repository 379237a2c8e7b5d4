#pragma once

#include <QString>

namespace tarn {

struct TDocDescriptorRef;

// Stored print templates, XSD schemas and help pages written out to files, and the schema
// facts of transit document versions. Calling thread's data module, bound values; database
// failures pass as EDatabaseError, file failures as EFileError.

// Writes the active print template of the document's descriptor to templateFile and, when
// cssFile is given and the template has a style sheet, that style sheet to cssFile. Throws
// Exception "Отсутствует шаблон печатной формы для документа." when the descriptor has no
// active template, and EFileError (its text led by the advice to close an open print form)
// when the template file cannot be written.
void SaveDocPrintTemplate(int docId, const QString &templateFile, const QString &cssFile);
// Writes the template of the print form (rpt_templates) to templateFile. Throws Exception
// "Отсутствует шаблон печатной формы для документа." when there is none.
void SavePrintFormTemplate(int printFormId, const QString &templateFile);
// Writes the XSD schema of the descriptor to the file. Throws Exception "Не определена
// xsd-схема." when the descriptor has none.
void SaveXsdSchemaToFile(const TDocDescriptorRef &ref, const QString &fileName);
// Whether the database holds a body of the XSD schema the descriptor (or version) names: a new
// installation has the schemas' rows without their bodies. name gets the schema's description
// when there is a row, else it is emptied.
bool HasXsdSchemaBody(const TDocDescriptorRef &ref, QString &name);

// version and schema_type of the schema of a transit document's version; empty when the
// document has no version or schema. Each runs in a query slot of its own.
QString GetTranzitDocSchemaVersion(int docId);
QString GetTranzitDocSchemaType(int docId);

// Writes the help page to a new file "help.htm" (made unique with "-1", "-2" ... when taken)
// in the temporary folder of setting TempDir (created when missing) and answers its full name;
// empty when there is no such page. The file is created exclusively, never over another one.
QString SaveHelpFileToTemp(const QString &helpId);
// SaveHelpFileToTemp, then opens the page with the desktop's associated application. A
// missing page does nothing. GUI thread.
void ShowHelpFile(const QString &helpId);

} // namespace tarn
