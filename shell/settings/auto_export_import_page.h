#pragma once

#include "props_page.h"

#include <memory>

namespace Ui {
class TAutoExportImportSettingsPage;
}

namespace tarn {

// The settings dialog's page "Авто экспорт/импорт": the system parameters the automatic
// export/import reads when it starts (root folder, polling period, the semaphore file, the
// covering letters, stopping at bad documents, the back-office plug-in). Needs the database;
// always usable.
class TAutoExportImportSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAutoExportImportSettingsPage)

public:
    explicit TAutoExportImportSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TAutoExportImportSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;

private:
    void updateEnabled();
    // The seconds carry into the minutes when they reach a full minute.
    void udIntervalSecondsChange(int seconds);

    std::unique_ptr<Ui::TAutoExportImportSettingsPage> ui;
};

} // namespace tarn
