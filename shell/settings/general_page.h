#pragma once

#include "props_page.h"

#include <memory>

namespace Ui {
class TGeneralSettingsPage;
}

namespace tarn {

// The settings dialog's page "Общие": the participant's own code (system parameter OWN_CODE),
// the authorised signer, the processing switches, and the program log (its level acts at once,
// its file can be opened, emptied or packed for the depository's support). Owned by the
// dialog; GUI thread, calling thread's data module.
class TGeneralSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGeneralSettingsPage)

public:
    explicit TGeneralSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TGeneralSettingsPage() override;

    // With the own code also the import state the page "Документы" shows.
    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
    // The main window follows the simple-processing box.
    void ApplySaved() override;
    // The participant's own code as the page holds it now.
    QString OwnCode() const;
    // Keeps the page disabled when it could not be loaded, and the log group while the log is
    // off.
    void SetPageUsable(bool usable) override;

private:
    void showLogLevel();
    void cbLogClick();
    void btnAnketaClick();
    void btnShowLogClick();
    void btnClearLogClick();
    void btnSendLogClick();

    std::unique_ptr<Ui::TGeneralSettingsPage> ui;
    bool m_loaded = false; // what a save writes back was read from the database
};

} // namespace tarn
