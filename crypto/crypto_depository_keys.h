#pragma once

#include "sign_check.h"

#include <QString>

namespace tarn {

class TCryptoParams;
class TVcertWrapper;

// The keys against the database: the depository's keys (sig_keys of the depository), the keys
// the participant may sign with, the depository's certificates put into the library's local
// store with sig_keys kept in step, and the revocation list of table crl. Part of the crypto
// manager, under its lock.
class TDepositoryKeys final
{
public:
    TDepositoryKeys(const TCryptoParams &params, TVcertWrapper &wrapper);
    Q_DISABLE_COPY_MOVE(TDepositoryKeys)

    // Reads the depository's keys again, joined by the mode's delimiter.
    void Read();
    const QString &Keys() const { return m_keys; }
    bool IsDepositoryKey(const QString &keyName) const;
    // Valid (status 0, which only the library gives after the chain to a trust anchor and the
    // revocation check) and by a key of Keys(). A name alone never makes it the depository's.
    bool IsDepositorySignature(const TSignCheck &check) const;
    // Whether signerName is the subject of the current session's certificate.
    bool IsOwnKey(const QString &signerName) const;

    // The second library's mode: whether every depository key is in its public key folder;
    // MissingKeys() then lists those that are not.
    bool CheckDepositoryKeys();
    const QString &MissingKeys() const { return m_missingKeys; }
    // Whether currentKey may sign for this participant (sig_keys of the own code; none
    // listed: any key); AllowedKeys() then lists them for the message.
    bool CheckLoadedKey(const QString &currentKey);
    const QString &AllowedKeys() const { return m_allowedKeys; }

    void LoadCertificates();
    void LoadCRLsFromTable();

private:
    const TCryptoParams &m_params;
    TVcertWrapper &m_wrapper;
    QString m_keys;
    QString m_missingKeys;
    QString m_allowedKeys;
};

} // namespace tarn
