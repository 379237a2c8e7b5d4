#pragma once

#include "props_page.h"

namespace tarn {

// The settings dialog's page "Общие".
class TGeneralSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGeneralSettingsPage)

public:
    explicit TGeneralSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TGeneralSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
    // The participant's own code as the page holds it now.
    QString OwnCode() const;
};

} // namespace tarn
