#pragma once

#include "props_page.h"

namespace tarn {

// The settings dialog's page "Авто экспорт/импорт".
class TAutoExportImportSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAutoExportImportSettingsPage)

public:
    explicit TAutoExportImportSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TAutoExportImportSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;
};

} // namespace tarn
