#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

namespace Ui {
class TfrmPropertyCryptoServDialog;
}

namespace tarn {

// The connection to the depository's crypto server: the subjects of the own and the additional
// certificate, the depository's key usages, the server's address, the network directory and
// the two session passwords. OK writes them to the settings store at once (the passwords
// scrambled), whatever becomes of the settings dialog that opened the window. Owned by its
// caller; GUI thread.
class TfrmPropertyCryptoServDialog final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPropertyCryptoServDialog)

public:
    explicit TfrmPropertyCryptoServDialog(QWidget *parent = nullptr);
    ~TfrmPropertyCryptoServDialog() override;

protected:
    void InitData() override;
    void SaveData() override;

private:
    std::unique_ptr<Ui::TfrmPropertyCryptoServDialog> ui;
};

// The crypto-server window, modal; true when closed with OK.
bool ShowCryptoServerSettings(QWidget *parent = nullptr);

} // namespace tarn
