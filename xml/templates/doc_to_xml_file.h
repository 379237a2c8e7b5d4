#pragma once

#include <documents/manager/doc_manager_parts.h>

#include <QString>

namespace tarn {

// Writing one document of the database as an XML file: the transit parameter file attached to
// the current version copied as it is, else the document's template rendered against its
// statement (inside the batch envelope for orders), else its typed kind from DocUnloaders().
// Everything runs on the calling thread's data module; errors pass to the caller, and an error
// before the file is saved leaves fileName as it was.

// How a document is written: 0 an order (data table orders, batch envelope, empty fields
// omitted), 1 any other document (tranzit_docs), 2 the owner-list order "62" (orders).
int GetUnloadKind(int docId);

// Writes the document to fileName; with showMessage the user is told where (message service).
// Throws Exception "DocToXMLFile: Не определён тип выгрузки документа" when the descriptor has
// neither an XML statement nor a typed kind, "DocToXMLFile: Не найден экспортер документа."
// when no kind is registered for its root and version, EXMLParse naming the template when the
// rendered text is no well-formed XML, ELoadOrder for missing templates and statements.
void DocToXMLFile(int docId, const QString &fileName, bool showMessage);

// Renders the template (in the envelope when one is named) against the statement sqlId with
// the document id, drops the elements without data and saves the result over fileName.
void RenderTemplateToFile(int docId, const QString &sqlId, const QString &templateName,
                          const QString &envelopeName, bool omitEmpty, const QString &fileName,
                          const QString &version);

// The XML formats the document manager is made with: DocToXMLFile, TransformXMLFile and
// LoadDocumentFromXML; the DBF export is the exchange's and stays unset.
TDocFileFormats XmlDocFileFormats();

} // namespace tarn
