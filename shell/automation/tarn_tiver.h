#pragma once

#include <QString>

namespace tarn {

// The automation object: what other programs (the depositor's back office) ask of the
// workstation through the session bus. Document ids are documents.doc_id values. Every
// operation logs in first (EnsureLogin) and throws Exception with the text the caller gets as
// its error. Has no state; GUI thread, one call at a time.
class TTARNTiver final
{
public:
    // Logs in as the automation user when setting UserID is empty; throws when refused.
    void EnsureLogin();

    // Opens the document in the window of its kind.
    void ShowDoc(int docId);
    // Loads the XML document file (an absolute path), fills an order's summary columns and
    // answers the new document's id.
    int ImportDoc(const QString &fileName);
    // Loads the file, opens the new document, then moves it to the deleted documents when
    // moveOrderToDeleted.
    void ImportAndShowDoc(const QString &fileName, bool moveOrderToDeleted);
    // Previews the document's print form, archiving it afterwards when the settings ask so.
    void ShowOrderPrintForm(int docId);
    // Loads the file, previews the new document's print form, then moves it to the deleted
    // documents when moveOrderToDeleted.
    void ImportAndShowOrderPrintForm(const QString &fileName, bool moveOrderToDeleted);

private:
    int loadFile(const QString &fileName);
    void moveToDeleted(int docId);
};

} // namespace tarn
