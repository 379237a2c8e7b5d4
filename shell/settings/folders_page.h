#pragma once

#include "props_page.h"

namespace tarn {

// The settings dialog's page "Папки".
class TFoldersSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFoldersSettingsPage)

public:
    explicit TFoldersSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TFoldersSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
};

} // namespace tarn
