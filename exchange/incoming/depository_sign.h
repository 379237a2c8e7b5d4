#pragma once

#include <crypto/sign_check.h>

#include <QList>
#include <QString>

namespace tarn {

class TCryptoManager;

// What a file's signatures were found to be, for its imp_files_signs rows: the checks, the one
// that is the depository's valid signature (-1 none) and each signer certificate's surname and
// organisation (empty when the library knows no certificate). The names are read right after
// the verification, from the crypto manager's kept result, so the rows can be written later,
// once the file is stored.
struct TFileSigns
{
    struct TSigner
    {
        QString Name;
        QString Organization;
    };
    TSignCheckArray Checks;
    int DepositoryIndex = -1;
    QList<TSigner> Signers; // one per check
};

// The signers of the checks of the verification just made by crypto.
TFileSigns ReadFileSigns(TCryptoManager &crypto, const TSignCheckArray &checks,
                         int depositoryIndex);

// One imp_files_signs row per check of the stored file (sign_no its index, key_id the signer's
// owner identifier, sign_result its status), then, tolerated under a savepoint, person_code
// "QVT000000000" on the depository's signature and the certificate's surname and organisation
// on the others.
void RecordFileSigns(const TFileSigns &signs, qint64 fileId);
// The same, right after the verification whose checks these are.
void RecordFileSigns(TCryptoManager &crypto, const TSignCheckArray &checks, qint64 fileId,
                     int depositoryIndex);

// The verdict on a file's depository signature: valid, by a key of the depository's list and
// with the depository's key usage. ErrorText says why not; SignedByOwn tells a file signed by
// the own key (a returned package).
struct TDepositorySignVerdict
{
    bool Passed = false;
    QString ErrorText;
    bool SignedByOwn = false;
    TFileSigns Signs;
};

// Checks the detached signature of fileName. Nothing is written: a file is stored, and its
// signatures recorded (RecordFileSigns of Signs), only once its package is taken.
TDepositorySignVerdict CheckDepositorySign(TCryptoManager &crypto, const QString &fileName);

} // namespace tarn
