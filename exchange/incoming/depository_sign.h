#pragma once

#include <crypto/sign_check.h>

namespace tarn {

class TCryptoManager;

// One imp_files_signs row per check of the stored file (sign_no its index, key_id the signer's
// owner identifier, sign_result its status), then, tolerated under a savepoint, person_code
// "QVT000000000" on the first depository signature that passed and the certificate's surname
// and organisation on the others. Runs right after the verification whose checks these are:
// the certificates are read from the crypto manager's kept result.
void RecordFileSigns(TCryptoManager &crypto, const TSignCheckArray &checks, qint64 fileId,
                     int depositoryIndex);

// The depository's detached signature of fileName, stored as fileId: valid, by a key of the
// depository's list and with the depository's key usage. errorText says why not; signedByOwn
// tells a file signed by the own key (a returned package). The checks are recorded
// (RecordFileSigns).
bool CheckDepositorySign(TCryptoManager &crypto, const QString &fileName, qint64 fileId,
                         QString &errorText, bool &signedByOwn);

} // namespace tarn
