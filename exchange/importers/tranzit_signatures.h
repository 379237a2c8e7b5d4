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
// of the recipient's checking. crypto is asked for only when there are signatures to verify.
void CheckTranzitSenderSign(const std::function<TCryptoManager &()> &crypto, const QString &code,
                            const QString &fileName, TRegistrarDocErrors &errors);
// Whether the file's signatures agree the document: more than two, with valid ones of the
// originator, of this organisation and of the depository's key with its usage.
bool IsAgreedByDepository(TCryptoManager &crypto, const QString &originator,
                          const QString &fileName);

} // namespace tarn
