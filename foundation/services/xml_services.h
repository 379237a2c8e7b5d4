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
    // The document manager gets its writer as a part (TDocFileFormats).
    std::function<void(int docId, const QString &fileName, bool showMessage)> DocToXMLFile;
    // Copies the body rows of a transit document kind from one transit version to another
    // through the unloader registered for the descriptor; false when it has none.
    // Stays: the document store's copy (documents, below xml) reaches the unloaders with it.
    std::function<bool(int orderDescId, int sourceTranzitDocId, int targetTranzitDocId)>
        CopyUnloaderData;
};

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TXmlServices &XmlServices();

} // namespace tarn
