#pragma once

#include "props_page.h"

namespace tarn {

// The settings dialog's page "База данных".
class TDatabaseSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDatabaseSettingsPage)

public:
    explicit TDatabaseSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TDatabaseSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
};

} // namespace tarn
