#pragma once

#include "props_page.h"

namespace tarn {

// The settings dialog's page "Вид".
class TViewSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TViewSettingsPage)

public:
    explicit TViewSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TViewSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
};

} // namespace tarn
