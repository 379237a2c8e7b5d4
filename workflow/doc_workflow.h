#pragma once

#include "workflow_parts.h"

#include <documents/manager/doc_transitions.h>
#include <documents/manager/document_manager.h>

#include <QString>

#include <memory>

namespace tarn {

class TDocTransitionRun;

// The workflow of a document: the user's transitions (input and checking done, signing,
// preparing to send, the confirmations, rollback), the syntax check, the batch runs over a
// selection, resending, and the order's sign text. It reaches crypto, XML and the exchange only
// through the parts it is made with, and reports refusals through the document manager's last
// error (TDocManager::GetLastError). Operations that refuse answer false; failures are thrown
// after locks and temporary files are released.
//
// Made by the composition root (SetDocWorkflow); tests make their own. Batch runs and asking
// belong to the GUI thread; the single transitions also run on the exchange thread.
class TDocWorkflow final
{
public:
    // manager outlives the workflow; every part is set.
    TDocWorkflow(TDocManager &manager, TDocWorkflowParts parts);
    ~TDocWorkflow();
    Q_DISABLE_COPY_MOVE(TDocWorkflow)

    bool DoneEdit(int docId);
    bool DoneChecking(int docId);
    bool SignDocument(int docId);
    // Signs a received transit document the workstation accepted: its DOC.XML goes on as
    // received, with the signatures it came with and this workstation's added.
    bool SignAcceptedDocument(int docId);
    // Input done, checking done and signing under one lock, from where the document stands.
    // The signing's checks that change nothing and the key store's password come before the
    // first move: a refusal or "Отмена" there leaves the document where it stood.
    bool PrepareToSend(int docId);
    bool ConfirmDelivery(int docId);
    bool ConfirmAccept(int docId);
    bool ConfirmNotAccept(int docId);
    bool ConfirmExec(int docId);
    bool ConfirmNotExec(int docId);
    bool Rollback(int docId);
    // The order editor's check of the document; true without order editing.
    bool SyntaxCheck(int docId, bool reportSuccess);
    // Signs every order waiting for its signature, each whatever became of the one before.
    // False when some are left unsigned, with a last error naming each under its refusal; a
    // failure that ends the run (a lost connection: in its words) names them in its message.
    bool SignAllReadyOrders();
    // The batches over a selection, in its order, stopping at the first document that fails its
    // check, is refused or fails. A stop in a selection of several leaves a last error (false)
    // or a message of the thrown failure that names where it stopped and every document it left
    // unsigned.
    bool SignDocs(const TDocIdList &ids);
    bool PrepareDocsToSend(const TDocIdList &ids);
    // Whether the user may send now: not from an archive copy of the database (told in a box)
    // and only with the right (the refusal left as the last error).
    bool SendingMayStart();
    // Sends again the stored packages of orders whose delivery is not confirmed yet.
    bool RepeatSending();
    // Saves the order's sign text into a file the user chooses.
    void DownloadOrderSign(int docId);
    bool CheckInnerSign(int docId);

private:
    // One transition: the run's checks, the operation's own steps (none when empty; false
    // refuses through the run) and the status move; keeps the refusal as the last error.
    bool runTransition(TDocTransitionRun &run, const std::function<bool()> &steps = {});
    // The signing of SignDocument by the document's type, after its checks.
    bool signByType(TDocTransitionRun &run, ICryptoManager &crypto);
    bool cryptoReady(TDocTransitionRun &run);
    // What PrepareToSend asks before its first status move: the signing's own checks and the
    // key store's password.
    bool signingMayFollow(int docId);
    bool signOrderXml(TDocTransitionRun &run, ICryptoManager &crypto);
    bool signOrderText(TDocTransitionRun &run, ICryptoManager &crypto);
    bool signTranzit(TDocTransitionRun &run, ICryptoManager &crypto);
    bool resendUnconfirmedPackages();
    // The batch runner of SignDocs and PrepareDocsToSend; from: the statuses the operation
    // starts from, so that a document another clerk moved on is named with what became of it.
    bool processDocs(const TDocIdList &ids, const QString &verb, const QString &noun,
                     TDocStatusSet from, bool (TDocWorkflow::*operation)(int));

    TDocManager &m_manager;
    TDocWorkflowParts m_parts;
    // Set only while SignAcceptedDocument signs.
    bool m_signingAccepted = false;
};

// The program's workflow, made by the composition root; throws "Документооборот не подключен"
// when none is installed.
TDocWorkflow &DocWorkflow();
// Installs workflow (null removes it) and hands back the previous one.
std::unique_ptr<TDocWorkflow> SetDocWorkflow(std::unique_ptr<TDocWorkflow> workflow);

} // namespace tarn
