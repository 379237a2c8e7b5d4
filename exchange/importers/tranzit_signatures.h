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
    // More than two valid signatures, one of them the depository's (valid, by a key of its
    // list, with its key usage): the version is agreed.
    bool Agreed = false;
    // What the workstation refused on the file or could not match (a signature that fails, a
    // depository certificate without its usage, a certificate the participants' directory
    // does not list for the originator, a count that falls short), as warnings for the
    // document's checks and the run's log.
    QStringList Findings;
};
// Verifies the file's detached signatures; originator: the letter's originator code.
TAgreementVerdict JudgeAgreement(TCryptoManager &crypto, const QString &originator,
                                 const QString &fileName);

} // namespace tarn
