#pragma once

#include <QString>

namespace tarn {

class TCryptoParams;
class TDepositoryKeys;
class TVcertWrapper;

// The sessions of the user's crypto profile: loading the library and deciding its modes,
// opening a local or crypto-server session (the profile, the depository usage of the own
// certificate, the network directory, revocation lists), keeping one owner and the right
// context of two, and closing them. An opening reads the depository's keys and, for a local
// session, puts the depository's certificates and the stored revocation list into the library.
// Part of the crypto manager, under its lock.
class TCryptoSession final
{
public:
    TCryptoSession(TCryptoParams &params, TVcertWrapper &wrapper, TDepositoryKeys &keys);
    Q_DISABLE_COPY_MOVE(TCryptoSession)

    // Opens the sessions unless one is open and force is not set. A cancel or refusal throws
    // EAbort (after its message); failures of the library throw their own exceptions.
    void Open(bool interactive, bool force);
    bool IsOpen() const;
    void Close();
    // The subject of the current session's certificate (the second library: its loaded key).
    QString CurrentKeyName() const;
    // With showError a failure is shown and answered false; without it, thrown.
    bool UpdateCRLs(bool showError);
    // The library in use can put signatures inside files and the date for that has come.
    bool CanAttachSigns() const;

private:
    void checkGost2001Mode(bool interactive);
    void openSessions(bool interactive, bool force);
    void openLocal(bool interactive);
    void openOnServer();
    void keepOneOwner();
    void chooseCurrentContext();
    bool checkCurrentCertEKU(bool show);
    bool checkLdapAvailable();
    // The network directory of a local session: setting ldap_path, else the first directory
    // registered with the certificate library, else none.
    QString networkDirectory() const;
    void checkAttachDetachVersion(bool interactive);

    TCryptoParams &m_params;
    TVcertWrapper &m_wrapper;
    TDepositoryKeys &m_keys;
};

} // namespace tarn
