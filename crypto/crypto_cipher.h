#pragma once

#include <QString>

#include <cstdint>

namespace tarn {

class TCryptoParams;
class TVcertWrapper;

// Envelopes through the open session: encrypting for the depository or for chosen
// recipients (a container in the GOST 2001 period), decrypting, hashing, and the library's
// text for its result codes. No dialogs and no session opening: the crypto manager does both
// first. Part of the crypto manager, under its lock.
class TCryptoCipher final
{
public:
    TCryptoCipher(const TCryptoParams &params, TVcertWrapper &wrapper);
    Q_DISABLE_COPY_MOVE(TCryptoCipher)

    // Output fileName with ".CRY", for the depository's keys (joined as the mode joins them).
    void EncryptForDepository(const QString &fileName, const QString &depositoryKeys);
    // Only certificates with the depository's key usage; failures as EInfoException.
    void EncryptForRecipients(const QString &recipients, const QString &fileName, bool useLdap,
                              const QString &outFile);
    // The menu form's encryption for recipients the user chose, any key usage: the output
    // file the second library wrote, else empty (the certificate library names its own).
    QString EncryptForChosen(const QString &fileName, const QString &recipients);
    void DecryptTo(const QString &inFile, const QString &outFile);
    // Upper-case hexadecimal, two digits per byte.
    QString HashFile(const QString &fileName);
    // The library's own text for one of its result codes (EVCertError::Code()).
    QString ResultCodeText(uint32_t code) const;

private:
    void encryptFor(const QString &recipients, const QString &fileName, bool useLdap,
                    const QString &outFile);

    const TCryptoParams &m_params;
    TVcertWrapper &m_wrapper;
};

} // namespace tarn
