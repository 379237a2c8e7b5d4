#pragma once

#include "props_page.h"

namespace tarn {

// The settings dialog's page "Ввод - вывод".
class TExchangeSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExchangeSettingsPage)

public:
    explicit TExchangeSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TExchangeSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
};

} // namespace tarn
