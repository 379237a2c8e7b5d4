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
    std::function<void(int docId, const QString &fileName, bool showMessage)> DocToXMLFile;
    // Copies the body rows of a transit document kind from one transit version to another
    // through the unloader registered for the descriptor; false when it has none.
    std::function<bool(int orderDescId, int sourceTranzitDocId, int targetTranzitDocId)>
        CopyUnloaderData;
    // Loads an incoming XML document into new rows, all or nothing; the new doc_id. Throws
    // ELoadOrder or EValidateErorr with a text for the user.
    std::function<int(const QString &fileName, bool checkDuplicates)> LoadDocumentFromXML;
    // Checks a written file against the XSD of the document's descriptor; throws
    // EValidateErorr.
    std::function<void(const QString &fileName, int docId)> ValidateXMLFileForDoc;
};

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TXmlServices &XmlServices();

} // namespace tarn
