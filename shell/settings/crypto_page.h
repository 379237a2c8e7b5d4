#pragma once

#include "props_page.h"

#include <memory>

class QPlainTextEdit;

namespace Ui {
class TCryptoSettingsPage;
}

namespace tarn {

class TCryptoManager;

// The settings dialog's page "Криптозащита": the depository's and the participant's key lists
// (table sig_keys), the revocation-list update mode and the use of the network directories
// (system parameters CRL_UPDATE_MODE, USE_LDAP_IN_CE, copied into this run's settings), and
// the crypto server (setting UseCryptoServQVT, offered only when setting QVT is on).
//
// The key lists are chosen with the crypto manager's pickers or cleared, never typed: each
// such change asks for the crypto sessions to be reopened. A list is shown with the manager's
// key-list delimiter (CR LF for the certificate library) and saved as the rows the manager
// reads back. The crypto manager is the installed one (CryptoManager()); without one the
// pickers are not offered.
class TCryptoSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCryptoSettingsPage)

public:
    explicit TCryptoSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TCryptoSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
    // Sessions opened over other key folders than the settings name are closed.
    void ApplySaved() override;
    void SetPageUsable(bool usable) override;
    // A change that needs the crypto sessions reopened was made since loading.
    bool CryptoChanged() const { return m_cryptoChanged; }

private:
    void LoadCrlMode();
    void LoadUseLdap();
    void LoadKeyLists();
    void LoadCryptoServer();
    void ApplyKeyDirs();
    void SaveKeyLists();
    // The network-directory box follows the revocation-list mode; the server button its box.
    void UpdateControlStates();

    void cbxCRLUpdateModeChange();
    void cbUseRemoteCertsClick();
    void btnSelectQVTKeysClick();
    void btnSelectOwnKeysClick();
    void ClearKeys(QPlainTextEdit &memo, const QString &question);
    void btnCryptoServSettingsClick();

    // The installed manager with an open session, opened now when none is; null when there
    // is no manager or the session was not opened.
    TCryptoManager *SessionManager();
    void ShowKeys(QPlainTextEdit &memo, const QString &keys);
    // The memo's text with CR LF line breaks, as the manager's lists have them.
    static QString KeysText(const QPlainTextEdit &memo);

    std::unique_ptr<Ui::TCryptoSettingsPage> ui;
    bool m_cryptoChanged = false;
    bool m_connected = false;
    bool m_usable = true;
};

} // namespace tarn
