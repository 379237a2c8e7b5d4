#pragma once

#include <QString>

#include <functional>

namespace tarn {

// What the document store needs of the XML formats, which install the hooks at start-up.
// An unset hook means the XML formats are not there.
struct TXmlServices
{
    // Writes the document as XML (attached transit file, SQL template, XML template or its
    // registered unloader); showMessage tells the user where it went. Throws on failure.
    // Stays only for the exchange's transit processor, whose tests put a writer of their own
    // in; no lower layer calls it (the processor taking its writer at construction removes it).
    std::function<void(int docId, const QString &fileName, bool showMessage)> DocToXMLFile;
    // Copies the body rows of a transit document kind from one transit version to another
    // through the unloader registered for the descriptor; false when it has none.
    // Stays: the document store's copy (documents, below xml) reaches the unloaders with it.
    std::function<bool(int orderDescId, int sourceTranzitDocId, int targetTranzitDocId)>
        CopyUnloaderData;
    // Transforms the XML file by the XSL file into outFile, written in Windows-1251 (the xml
    // library's TransformXMLFile); the document store saves transit documents through it.
    std::function<void(const QString &xmlFile, const QString &xslFile, const QString &outFile)>
        TransformXMLFile;
    // Shows the transit document of an XML-viewed type (IsXMLViewOrderType) through the HTML
    // preview, which can print it; preview false goes to the printer. Throws on failure.
    std::function<void(int docId, bool preview)> ShowXMLDocument;
    // Loads an XML document file into the database (the xml library's LoadDocumentFromXML):
    // the new doc id. The document store makes the dealer's report through it.
    std::function<int(const QString &fileName, bool checkDuplicates)> LoadDocumentFromXML;
};

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TXmlServices &XmlServices();

} // namespace tarn
