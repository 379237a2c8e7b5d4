#pragma once

#include <documents/codes/doc_codes.h>
#include <documents/codes/doc_types_ext.h>
#include <documents/manager/doc_manager.h>
#include <documents/manager/doc_manager_parts.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QHash>
#include <QMutex>

#include <functional>

class QWidget;

namespace tarn {

class INewDocDialog;
class TMultiLock;

// Documents of a list operation, in the order of the main view's selection.
using TDocIdList = QList<int>;

// The one object through which windows act on documents: opening by type under the document
// lock, creating, copying, cancelling and discarding documents, and their keep status. The
// workflow transitions (signing, preparing, sending) are TDocWorkflow's, a library above.
// Operations that refuse answer false and leave the reason for GetLastError; refusals the manager
// shows itself (a lock held elsewhere) still answer true. Database and viewer failures are thrown
// after locks and temporary files are released.
//
// It reaches the windows, formats and owner lists above it only through the parts it is made
// with (doc_manager_parts.h). Owned by the program (RegisterDocumentManager). Opening, creating and
// the list operations belong to the GUI thread; the transitions also run on the exchange thread, on
// that thread's data module, and each thread reads its own last error.
class TDocManager final : public IDocManager
{
public:
    explicit TDocManager(TDocManagerParts parts = {});
    ~TDocManager() override;
    Q_DISABLE_COPY_MOVE(TDocManager)

    // What the manager reaches above it. Set before any window or thread uses the manager;
    // tests put their fakes here.
    TDocManagerParts &Parts() { return m_parts; }
    const TDocManagerParts &Parts() const { return m_parts; }

    // The reason of the calling thread's last refused or failed operation; cleared when an
    // operation starts.
    QString GetLastError() const override;

    // ---- Opening

    // Opens the document in the window of its type under its lock (taken actively in "EDIT"),
    // marks it read and then opens what the window queued. A lock held elsewhere is shown by the
    // lock and the document stays unread; a user who may no longer act (UserMay) is told so and
    // nothing opens. Always true; failures are thrown.
    bool OpenDocument(int docId) override;
    // The order editor, modally; true when saved or not cancelled. Serves the editor's pending
    // document afterwards, or, while this thread holds a document lock, after it is released.
    bool OpenInEditor(int docId, bool isNew);
    // Saves the open editor (closing it when asked); false when saving failed.
    bool SaveOpenEditor(bool close);
    bool IsEditorOpen() const override;
    // Empties box (a scroll area) and fills it with the read-only quick view of CurrentDocID().
    void ShowCurrentDocPreview(QWidget &box) override;
    // Makes the document current in the main view and queues it to be opened once the running
    // OpenDocument has finished; closes the editor (or, for a dealer report, the view holding
    // the dealer toolbar). Without the main view's hook refuses (EInfoException) first.
    void ShowCreatedDocument(int docId, int categoryNode);
    // The viewer of file-like documents: control not null embeds the view into it (not owned).
    void OpenFileDocument(int docId, bool preview, QWidget *control);
    // The body in the program's file viewer (ShowFile), or printed when printOnly; false when
    // nothing was shown (cancelled, or no body).
    bool ShowWordDocument(int docId, bool printOnly);
    // The body's name in control (not owned), with a button showing it as ShowWordDocument.
    void ShowOleDocument(int docId, QWidget *control);
    // The notice's picture in the picture window (ShowGraphicDocument, fetched behind the file
    // viewer's box); marked processed only when shown.
    void ShowNoticeImage(int docId);
    void ShowRegisterReport(int docId);
    // The file of a "FILES" document in the program's file viewer, to be printed from there.
    void OpenFileWithShell(int docId);
    // Writes the document's file of the relation (and its signature beside it) into TempDir,
    // readable by the user alone; the path, or '' when the document has none. The caller
    // deletes both files.
    QString ExtractRelatedFile(int docId, TDocFileRelation relation);
    // The same into folder, on the calling thread's data module, for a viewer's worker;
    // cancelled is asked between the chunks of the body (EAbort).
    static QString ExtractRelatedFileInto(int docId, TDocFileRelation relation,
                                          const QString &folder,
                                          const std::function<bool()> &cancelled = {});
    // History lines of status and keep-status changes, newest first.
    QStringList GetDocHistory(int docId);
    // Of the "CREATEDOC" row; none throws "Нет записи о создании документа (DocID=<id>)".
    QDateTime GetDocCreationTime(int docId);
    QString GetDocCreatorName(int docId);
    // The marks of a selection (asked first when it holds more than one): read and unread, and
    // "PRCSD" and back (rows of the transition table; a processed report is archived when
    // setting AutoMoveProcessedToArchive asks so). True, except for a user who may no longer
    // act (UserMay), who changes nothing.
    bool MarkDocsRead(const TDocIdList &ids);
    bool MarkAsProcessed(const TDocIdList &ids);
    bool MarkAsNotProcessed(const TDocIdList &ids);
    bool MarkDocsUnread(const TDocIdList &ids);
    // One document: true without asking; otherwise asks verb + " выделенные документы?".
    bool ConfirmForSelection(const TDocIdList &ids, const QString &verb);

    // True when the document may go on in its current or upgraded format (asks the user).
    bool UpgradeDocFormat(int docId, bool mustConvert);

    // ---- Creating, copying, cancelling, discarding; keep status

    // tranzitKind: the transit group of a "TRANZIT" document; kind: the extended kind of an
    // "ORDER" (order, direction, advice) or of the transit document.
    bool CreateDocument(TDocType docType, int tranzitKind, TDocTypeExt kind);
    bool CopyToNewDoc(int docId);
    // The rows of a copy of the order, pattern or transit document in one transaction: a new
    // document numbered from its kind's counter (number) in "EDIT", with its body (a transit
    // document's through CopyTranzitBody). False with the reason as the last error.
    bool CopyDocumentRows(int docId, TDocType docType, QString &number, int &newDocId);
    // A cancel order (order type "70") of a registered order.
    bool CancelOrder(int docId);
    // Opens a new document for its first editing under its lock and removes it with its body
    // rows, giving number back to its counter, when that editing is cancelled and the lock
    // still stands (EditNewUnderLock).
    void EditNewOrDiscard(int newDocId, int sourceDocId, const QString &number);
    // The order 16/2 or 16/3 that settles the transit agreement (CreateOrderFromTranzitAgreement):
    // its doc id, 0 when the agreement's security has no face value or the user may no longer
    // act (UserMay) (the user was told).
    int CreateAgrRelatedOrder(int docId);
    // Orders of a trading day's exchange agreements: the presenter's import dialog; without it
    // refuses with EInfoException; a user who may no longer act is told so. True.
    bool LoadFromRTS();
    // Documents of a corporate action (corp_action_docs.cpp), each with its body row in one
    // transaction that reads the action first: orders 62 ("NEWM") and 63 numbered from
    // "DIRECTION_NUM", the notice of consent from "ASADVICE_NUM", all expiring today at 23:59.
    // Without the right CREATE -1 and nothing written; an unknown action throws
    // "Недействительный corp_action_id (<id>)", nothing written.
    int CreateOrder62FromCorpAction(int corpActionId);
    int CreateOrder63FromCorpAction(int corpActionId);
    int CreateAsAdvice(int corpActionId);
    // An order 62 "AMND" carrying the clients of the source list whose codes are given
    // (separated by ";") through the owner-list part's CopyShareholdersToAmendedList, all in one
    // transaction.
    int CreateAmendedOrder62(int corpActionId, int sourceDocId, const QString &shareholderCodes);
    bool DeleteDocument(int docId, bool checkPermission) override;
    bool UndeleteDocument(int docId, bool checkPermission);
    bool ArchiveDocument(int docId, bool checkPermission);
    bool UnarchiveDocument(int docId, bool checkPermission);
    // True also when the document's lock was refused (nothing changes then).
    bool ChangeKeepStatus(int docId, TDocKeepStatus newKeepStatus, const QString &permissionCode,
                          bool checkPermission);
    bool MoveToArchive(const TDocIdList &ids);
    bool UndoArchive(const TDocIdList &ids);
    bool DeleteDocs(const TDocIdList &ids);
    bool UndoDeletion(const TDocIdList &ids);
    bool ArchiveAllProcessedDocs();

    // ---- Printing

    bool PrintDocument(int docId, bool preview, bool mayArchive) override;
    // Prints each document (asks first; offers to go on after a failed one but the last).
    void PrintDocs(const TDocIdList &ids);
    // The order's print form, made in a private folder inside the setting report_templates
    // (made and stored when empty): previewed, or printed through the print dialog.
    void PrintOrderForm(int docId, bool preview);
    QString GetOrderFormTitle(int docId);
    // The tables the order's "RPT" statements give, as DBF files in folder.
    void WriteOrderFormTables(int docId, const QString &folder);
    // A received report package, unpacked (capped) into a private folder: with byForm the
    // forms "IS401", "IS411", "MS140" and "IS4A1" open their report views; otherwise its first
    // ".rpt" is previewed (embedded into control when given) or printed.
    void OpenReport(int docId, bool preview, bool byForm, QWidget *control);

    // ---- Saving to files (doc_saving.cpp): each true when something was written. SaveToFile
    // writes nothing for a user who may no longer act (told so); printing tells him the same.

    bool SaveToFile(int docId);
    // Bit 1: the order is written as XML; bit 2: as DBF.
    int GetOrderExportKinds(int docId);
    bool SaveOrderToFile(int docId);
    // The report's package unpacked into the folder the user chooses and kept there with its
    // signature, all behind the viewer's box.
    bool SaveReportFiles(int docId);
    // Through the stored transform the user chooses ("dos" ones rewritten in IBM866), or as
    // plain XML.
    bool SaveTranzitToFile(int docId);
    // The document's XML, made in a private folder, transformed by xslFile into outFile.
    void TransformDocToFile(int docId, const QString &xslFile, const QString &outFile);
    // Unpacks the stored transform (its zip, capped) into folder; the path of its style sheet.
    // dos, when given, tells whether the result is meant for the DOS code page.
    QString UnpackTransform(int transformId, const QString &folder, bool *dos = nullptr);
    // The dealer's report on unpaid amounts made from a redemption document by transform 100
    // (dealer_report.cpp): loaded when it has payments (asked first when the document was
    // processed before), set to "EDIT" dated today and offered for editing; the source is
    // marked "PRCSD" in every case. Status moves write their change-log rows. A user who may no
    // longer act is told so and nothing is made.
    void CreateDealerReport(int docId);
    bool SaveBinaryToFile(int docId);
    bool SaveNoticeImage(int docId);
    bool SaveFileDocToFile(int docId);

    // The calling thread's last error. The document workflow (workflow/) reports through the
    // same slot, so a window reads one last error whichever of the two acted.
    void SetLastError(const QString &text);
    void ClearLastError() { SetLastError({}); }
    // Whether the user may do what permissionId guards, read as the action runs
    // (UserPermissionRefusal); an empty code asks only that he may act at all (a deleted user
    // may not). When not, the refusal in words is the last error.
    bool UserMay(const QString &permissionId = {});

private:
    // UserMay() for the operations that show their refusals themselves: the refusal is shown.
    bool userMayActOrSay();
    // Step 3 of OpenDocument: the window or viewer of the type.
    void ShowDocumentByType(int docId, TDocType type);
    // Opens the documents the editor queued (TAfterItOpenDoc); while this thread holds a
    // document lock it leaves them for the holder to serve after releasing it.
    void ServeEditorQueue();
    // A received document a viewer has shown counts as processed, with setting
    // AutoMarkReportsAsProcessed.
    void MarkShownProcessed(int docId);
    // An HTML body in the quick view's control, or, past what the pane lays out at once, its
    // name with a button opening it as ShowHtmlDocument; true when it was shown.
    bool EmbedHtmlDocument(int docId, const QString &storedName, QWidget &control);
    // Whether the quick view takes the stored body fileId out in its pane, on this thread: a
    // body no larger than a letter the depository writes. A larger one is offered there and
    // opened behind the viewer's box.
    static bool QuickViewTakesBody(qint64 fileId);
    // The document's file taken out behind the viewer's box (OpenFetched), handed to
    // askTarget, which asks where it goes, and copied there behind the box too. True when it
    // was saved; false when the user cancelled the taking out, the question or the copy.
    bool SaveFetchedBody(
        int docId, TDocFileRelation relation,
        const std::function<std::optional<QString>(const QString &body)> &askTarget);
    // An HTML body in the modal HTML preview (ShowHTMLPreview, fetched behind the file viewer's
    // box; preview false prints it); false when nothing was shown (cancelled, or no body).
    bool ShowHtmlDocument(int docId, bool preview);

    bool CreateOrderByDialog(TDocTypeExt kind);
    bool CreateTranzitByDialog(int tranzitKind, TDocTypeExt kind);
    bool CreateFileDocByDialog();
    bool EditNewOfDialog(INewDocDialog &dialog);
    // The first editing of a new document under its lock, taken actively before the editor
    // opens and kept until it closes. When the editing ends without a save, or throws,
    // removeRows runs in one transaction that first checks that the lock still stands (if not,
    // nothing is removed and the user is told why), and afterRemoval once it has committed. A
    // refused lock opens and removes nothing. Answers whether the document was edited; what the
    // editor queued waits for the caller's ServeEditorQueue.
    bool EditNewUnderLock(int newDocId, bool isNew, const std::function<void()> &removeRows,
                          const std::function<void()> &afterRemoval);
    bool CopyAndOpen(int docId, TDocType docType);
public:
    // What the documents of a corporate action take of its row.
    struct TCorpActionFacts
    {
        QString Reference;
        QString CorpActionCode;
        QVariant FixingDate;
        QString IssuerCode;
        QString IssuerName;
    };

private:
    int createFromCorpAction(const QString &orderTypeId, int corpActionId,
                             const std::function<void(int docId, const TCorpActionFacts &)> &body);

    // One row of the list operations' table.
    struct TKeepStatusRun;
    bool RunKeepStatusList(const TDocIdList &ids, const TKeepStatusRun &run);

    // By thread. Not a QThreadStorage: a manager destroyed while a thread still holds its
    // text leaves that slot to the next storage made, which then frees it as its own type.
    TDocManagerParts m_parts;
    mutable QMutex m_lastErrorLock;
    QHash<Qt::HANDLE, QString> m_lastError;
    int m_pendingOpenDocId = -1;
    // The document whose editor queued the documents of ServeEditorQueue.
    int m_editorQueueSource = 0;
};

// Makes the program's document manager with parts and installs it as DocManager(). Called once
// by the composition root before any window; without parts (tools, tests) every part refuses.
void RegisterDocumentManager(TDocManagerParts parts = {});
// The installed manager; throws "Диспетчер документов недоступен" when none is.
TDocManager &DocumentManager();

// The calling thread's document lock: kind "DOC_EDIT", keyed by the doc id as decimal text,
// one key at a time with nested requests counted. Made on the thread's first use.
TMultiLock &GetDocLocks();

} // namespace tarn
