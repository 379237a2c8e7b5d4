#pragma once

#include "auto_ie_docs.h"
#include "exchanger.h"

#include <functional>

namespace tarn {

class TAutoIEEngine;

// What the import needs of the workflow above the exchange: the status moves of a loaded
// document, each false with the document manager's last error when it refuses.
struct TAutoImportParts
{
    std::function<bool(int docId)> DoneEdit;
    std::function<bool(int docId)> DoneChecking;
    std::function<bool(int docId)> SignDocument;
};

// The automatic import: each turn sends what waits in SEND, then, holding the semaphore, loads
// every sub-folder of the outbox as a document, brings it to SEND and sends it; the folders
// sent go to SENT, the refused ones to ERRORS with error.xml. A bad folder never stops the run.
// Runs on the background thread's data module.
class TAutoImport final : public TOnlineSender
{
public:
    TAutoImport(TExchangerEventsWaiter *window, TAutoImportParts parts,
                TAutoIEEngine &engine);
    QString Name() const override;

    // Kept with a trailing "/"; a change deactivates the exchanger.
    const QString &OutboxFolder() const { return m_outbox; }
    void SetOutboxFolder(const QString &folder);

    // The outbox's folders read into the run's items; the refused ones are rejected.
    void GetFileList();
    const TDocList &Items() const { return m_items; }
    // Loads the item as a new document (its DocId set).
    void InsertIntoDatabase(TDocItem &item);
    // Brings an item with a recipient through CHECK, SIGN and SEND; without one it stays in EDIT.
    void ShiftToDesiredState(TDocItem &item);
    // Copies the files of every item in SEND into a folder of its own below SENT, records it in
    // pg_imports and removes the source folder once all its files arrived.
    void MoveProcessedDocsToSentFolder();
    // Moves the folder's files into a new folder below ERRORS with error.xml, removes the
    // folder, and reports the text as an error.
    void ReportFolderError(const QString &folder, const QString &text);

protected:
    void ExecuteEx() override;
    // The crypto keys, the sent and errors folders, then the outbox.
    void Activate() override;

private:
    // Loads the item and brings it to its status in one transaction; throws what failed.
    void loadItem(TDocItem &item);
    // Sends an item in SEND; true when its document was handed over.
    bool sendItem(const TDocItem &item);
    void readFolder(const QString &folder, bool autoSendQvt);

    TAutoImportParts m_parts;
    TAutoIEEngine &m_engine;
    QString m_outbox;
    TDocList m_items;
};

// Writes error.xml (Windows-1251) into folder: the root "error" with the local time of the
// rejection and the text.
void WriteErrorXml(const QString &folder, const QString &text);

} // namespace tarn
