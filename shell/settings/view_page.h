#pragma once

#include "props_page.h"

#include <memory>

namespace Ui {
class TViewSettingsPage;
}

namespace tarn {

// The settings dialog's page "Вид": how the document list looks (status colours, hints) and
// how often it reloads itself; "Настроить цвета..." edits the status colours, which that
// window stores at once. Owned by the dialog; GUI thread.
class TViewSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TViewSettingsPage)

public:
    explicit TViewSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TViewSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
    // Keeps the minutes disabled while the box is clear.
    void SetPageUsable(bool usable) override;

private:
    void cbRefreshListClick();

    std::unique_ptr<Ui::TViewSettingsPage> ui;
};

} // namespace tarn
