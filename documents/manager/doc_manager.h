#pragma once

#include <QString>

#include <memory>

class QWidget;


namespace tarn {

// What the workstation shell asks of the document manager: open, print and delete a document
// by its documents.doc_id. Operations answer whether they succeeded and leave the text of a
// refusal or failure for GetLastError; refusals the manager shows itself (a document locked by
// another user, a type that cannot be shown) still answer true. The implementation belongs to
// a higher subsystem, which installs it at start-up; tests install fakes. GUI thread only.
class IDocManager
{
public:
    virtual ~IDocManager() = default;

    // Opens the document in the window of its kind, under its lock, and marks it read.
    // Returns when that window's modal run has ended.
    virtual bool OpenDocument(int docId) = 0;
    // Moves the document to keep status "DEL"; checkPermission: only when the user holds the
    // right DELETE. Confirms nothing.
    virtual bool DeleteDocument(int docId, bool checkPermission) = 0;
    // Prints or previews the print form of its kind; mayArchive: archive it afterwards when
    // setting AutoMoveProcessedToArchive asks so.
    virtual bool PrintDocument(int docId, bool preview, bool mayArchive) = 0;
    // The text of the last refused or failed operation; empty when none.
    virtual QString GetLastError() const = 0;
    // Whether an order editor is open.
    virtual bool IsEditorOpen() const = 0;
    // Shows the quick view of the current document (CurrentDocID) in box (a scroll area).
    virtual void ShowCurrentDocPreview(QWidget &box) = 0;
};

// The installed document manager, or null when none is installed.
IDocManager *DocManager();
// Installs manager and hands back the previous one, so a test can put it back.
std::unique_ptr<IDocManager> SetDocManager(std::unique_ptr<IDocManager> manager);
// DocManager(), or the exception "Диспетчер документов недоступен" when none is installed.
IDocManager &RequireDocManager();

// The id of the document the user works on, shared by the document manager and the shell;
// 0 when none.
int CurrentDocID();
void SetCurrentDocID(int docId);
// The document an action of the main window works on: the open order editor's own while one is
// open (what the editor's buttons stand for, whatever became current meanwhile), else
// CurrentDocID().
int ActionDocID();

} // namespace tarn
