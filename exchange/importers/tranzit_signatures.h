#pragma once

#include <crypto/sign_check.h>

#include <QString>
#include <QStringList>

#include <functional>

namespace tarn {

class TCryptoManager;
class TRegistrarDocErrors;

// The signatures of a transit package's files: whose they are, and what the sender's say of the
// document. Reads the participants' directory; the receive run's thread.

// Whether the check is by a certificate the participant lists: its name, and its key id when
// the directory records one (a name alone admits a namesake).
bool IsTranzitParticipantCert(const QString &personCode, const QStringList &names,
                              const TSignCheck &check);
// The index of the first valid signature by the depository's key with its usage; -1 none.
int TranzitDepositoryIndex(TCryptoManager &crypto, const TSignCheckArray &checks);
// The checks of the sender's signatures on the file (code: the letter's originator), as errors
// of the recipient's checking. A signature by a key of the depository's list is never taken
// for the sender's, whatever names the participants' directory lists. crypto is asked for only
// when there are signatures to verify.
void CheckTranzitSenderSign(const std::function<TCryptoManager &()> &crypto, const QString &code,
                            const QString &fileName, TRegistrarDocErrors &errors);

// What the signatures of an agreement's parameters file say of the new version.
struct TAgreementVerdict
{
    // Signed as an acceptance: the version changes nothing of the offer, or its file carries a
    // signature of the offer (by one of its signers), or more than two signatures.
    bool Acceptance = false;
    // An acceptance with more than two valid signatures and none failing, among them the
    // depository's (by a key of its list, with its key usage), the acceptor's (neither the
    // depository's nor this side's) and, when the offer's signers are known, the offerer's:
    // the version is agreed.
    bool Agreed = false;
    // What the workstation doubts on the file or could not match (a signature that fails, a
    // depository certificate without its usage, a certificate the participants' directory
    // does not list for the originator), as warnings for the document's checks and the log.
    QStringList Findings;
    // Why an acceptance is not agreed, for the receipt to carry as an error, so that the
    // acceptor learns it; empty when agreed and for anything else than an acceptance.
    QString Refusal;
};
// What the workstation holds of the offer a new version may accept: the conversation's
// previous version, when it went from here to the letter's originator; empty otherwise.
struct TOfferOnRecord
{
    // The key ids of the signatures that version put on its parameters file (not those its
    // file carried from the versions before it).
    QStringList Signers;
    // The new version changes nothing of that version: its parameters file is the text
    // unchanged, and its covering letter brings no other comment (the comment travels there,
    // not in the file). Signed again, it can only be its acceptance, whoever's signatures it
    // carries; one that changes the comment alone is a counter-offer.
    bool Unchanged = false;
    // The code of the participant who made the offer (this workstation's).
    QString Offerer;
};

// Verifies the file's detached signatures; originator: the letter's originator code.
TAgreementVerdict JudgeAgreement(TCryptoManager &crypto, const QString &originator,
                                 const QString &fileName, const TOfferOnRecord &offer);

} // namespace tarn
