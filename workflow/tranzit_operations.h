#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarn {

class TDocManager;
class TDocWorkflow;
class TLock;

// The user's answers to received transit documents: accepting an offer or taking it back to
// editing, settling an agreement, accepting or cancelling a depository order received in
// transit, accepting an untyped document for sending on, and forwarding a registrar's document
// to a depositor served. Each status move is a row of the transition table run under the
// document lock; refusals answer false and leave their text as the manager's last error;
// database failures roll back and are thrown.
//
// Made by the composition root (SetTranzitOperations); GUI thread only.
class TTranzitOperations final
{
public:
    // Asks the user to pick one of variants (hints shown beside); the index, or -1 when
    // cancelled.
    using TChooseOne =
        std::function<int(const QStringList &variants, const QString &caption,
                          const QString &prompt, int defaultIndex, const QStringList &hints)>;

    // manager and workflow outlive the operations.
    TTranzitOperations(TDocManager &manager, TDocWorkflow &workflow, TChooseOne chooseOne);
    Q_DISABLE_COPY_MOVE(TTranzitOperations)

    // A received offer accepted: a new current version with the parties exchanged, agreed, with
    // a copy of the offer's file; "SIGN" and the change-log row "AGREED". An open editor is
    // ended with Yes first.
    bool AgreeAgreement(int docId);
    // A received offer taken back to editing: a new current version with the parties
    // exchanged, "EDIT". An open editor is closed and the document queued to open again.
    bool EditAgreement(int docId);
    // Asks, then "TFINISHED"; the answer is the user's.
    bool AgreementSettled(int docId);
    // A depository order received in transit (descriptor 303, addressed to the own code):
    // asked, then a new current version addressed from the own participant to the depository,
    // "SIGN", and signed. No answers true and changes nothing.
    bool AcceptDepo(int docId);
    // The same order asked and cancelled ("CANCELED"); true also when the user says No.
    bool CancelDepo(int docId);
    // A received untyped document copied with its files for sending back and prepared to send:
    // its one answer. Refused, in words, for a document that is not one received (an own
    // outgoing one, an answer) or not at work (deleted, archived), and while an answer of it
    // stands (not deleted) or is being prepared by another clerk; a preparation that does not
    // end signed (refused, or cancelled at the key store's password) moves the copy to the
    // recycle bin, and so does the next press for one a killed run left half prepared. An
    // answer is judged by its state: one signed (sent, delivered) is the answer whatever link
    // it carries, and only an unfinished draft under no lock is taken back. False in every
    // case: the list is refreshed and the last error shown when there is one.
    bool AgreeTrzt(int docId);
    // Moves to the recycle bin every unfinished draft answer a run that ended abnormally left
    // (none of a preparation under way, which holds its answer's lock); each is logged. A
    // draft found signed (brought back and finished by hand) becomes the answer. Run after
    // the login.
    void TakeBackUnfinishedAnswers();
    // A registrar's document copied with its files for a depositor of system parameter
    // SYS/RECIPIENTS_CODES (asked for when there are several) and prepared to send. A failure
    // while copying the files leaves the copy deleted ("DEL"). False in every case.
    bool SendAdviceRegister(int docId);

private:
    // The copy of AgreeTrzt and SendAdviceRegister: the document's rows, then (in the
    // callback, inside one transaction) its files; a failed file copy moves the new document
    // to the recycle bin and is thrown. 0 when the rows were not copied.
    int copyForSending(int docId, const std::function<void(int newDocId)> &copyFiles);
    // Its two steps: the document's rows copied (0 when they were not, the reason the last
    // error), then the files in one transaction, a failure moving the copy to the recycle bin
    // and thrown.
    int copyRows(int docId);
    void copyFilesOrDiscard(int newDocId, const std::function<void(int newDocId)> &copyFiles);
    // The first steps of AgreeTrzt under the document's lock: the checks, then the copy with
    // its link to the source marking it a draft, and the copy's lock into preparing. 0 when
    // refused (the reason the last error), or with draft the answer a run left half prepared.
    int startAnswer(int docId, std::unique_ptr<TLock> &preparing, int &draft);
    // Moves the half-prepared answer to the recycle bin unless another program's lock holds
    // it or it is finished (then the answer); why not, in words.
    std::optional<QString> takeBackUnfinishedAnswer(int answerDocId);
    // The current version of a depository order received in transit, addressed to the own
    // participant; 0 when the document is none.
    int receivedDepoVersion(int docId);

    TDocManager &m_manager;
    TDocWorkflow &m_workflow;
    TChooseOne m_chooseOne;
};

// The program's operations; throws Exception "Операции транзитных документов не подключены"
// when none are installed.
TTranzitOperations &TranzitOperations();
bool HasTranzitOperations();
// Installs operations (null removes them) and hands back the previous ones.
std::unique_ptr<TTranzitOperations> SetTranzitOperations(
    std::unique_ptr<TTranzitOperations> operations);

} // namespace tarn
