#pragma once

#include "props_page.h"

#include <foundation/services/oper_mode.h>

#include <memory>

namespace Ui {
class TOperModesSettingsPage;
}

namespace tarn {

class IBackgroundModes;

// The settings dialog's page "Режимы обмена": the exchange mode (system parameter OPERMODE),
// the background mode's automatic start (TOnlineParams) and the buttons that start the
// background mode or the automatic export/import window, or stop the background mode, after
// saving the dialog. Without background modes those buttons stay disabled. Needs the
// database; always usable.
class TOperModesSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOperModesSettingsPage)

public:
    // backgroundModes: not owned, may be null; outlives the page.
    explicit TOperModesSettingsPage(ISettingsHost &host,
                                    IBackgroundModes *backgroundModes = nullptr,
                                    QWidget *parent = nullptr);
    ~TOperModesSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
    // With the background mode starting automatically, its computer and user must be filled.
    bool CanClose() override;

private:
    TOperMode checkedMode() const;
    void checkMode(TOperMode mode);
    bool autoStartRequired() const;
    // The mode buttons' and the autostart box's handler: enables the chosen mode's panel and
    // marks (and fills) the autostart fields while they are required.
    void cbxOperModeClick();
    void edOnlineUserExit();
    void btnOnlineStartClick();
    void btnOnlineStopClick();
    void btnAutoIEStartClick();

    std::unique_ptr<Ui::TOperModesSettingsPage> ui;
    IBackgroundModes *m_backgroundModes = nullptr; // not owned
    bool m_connected = false;
};

} // namespace tarn
