#pragma once

#include <QString>

namespace tarn {

// The automation object: what other programs (the depositor's back office) ask of the
// workstation through the session bus. Document ids are documents.doc_id values. The server
// logs in first for every call (EnsureLogin); every operation throws Exception with the text
// the caller gets as its error. A call that imports a file loads it on a worker (LoadFile) between its GUI-thread
// steps; the server puts them together. Has no state.
class TTARNTiver final
{
public:
    // Logs in as the automation user when setting UserID is empty; throws when refused.
    void EnsureLogin();

    // Opens the document in the window of its kind.
    void ShowDoc(int docId);
    // Previews the document's print form, archiving it afterwards when the settings ask so.
    void ShowOrderPrintForm(int docId);

    // The file a caller asks to import: refused unless an absolute path.
    static void CheckFileName(const QString &fileName);
    // Worker: loads the XML document file with an order's summary columns, both or neither, and
    // answers the new document's id.
    static int LoadFile(const QString &fileName);

    // After the load: opens the new document, then moves it to the deleted documents when
    // moveOrderToDeleted.
    void ShowLoadedDoc(int docId, bool moveOrderToDeleted);
    // After the load: previews the new document's print form, then moves it to the deleted
    // documents when moveOrderToDeleted.
    void ShowLoadedOrderPrintForm(int docId, bool moveOrderToDeleted);

private:
    void moveToDeleted(int docId);
};

} // namespace tarn
