#pragma once

#include "props_page.h"

namespace tarn {

// The settings dialog's page "Режимы обмена".
class TOperModesSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOperModesSettingsPage)

public:
    explicit TOperModesSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TOperModesSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
};

} // namespace tarn
