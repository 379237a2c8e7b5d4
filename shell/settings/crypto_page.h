#pragma once

#include "props_page.h"

namespace tarn {

// The settings dialog's page "Криптозащита".
class TCryptoSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCryptoSettingsPage)

public:
    explicit TCryptoSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TCryptoSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
    // A change that needs the crypto sessions reopened was made since loading.
    bool CryptoChanged() const { return m_cryptoChanged; }

private:
    bool m_cryptoChanged = false;
};

} // namespace tarn
