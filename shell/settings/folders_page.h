#pragma once

#include "props_page.h"

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TFoldersSettingsPage;
}

namespace tarn {

// The settings dialog's page "Папки": the working folders of the settings store, one line
// each (what the folder is for, where it is); a double click or "Изменить..." picks another
// folder for the selected line. Owned by the dialog; GUI thread.
class TFoldersSettingsPage final : public TPropsPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFoldersSettingsPage)

public:
    explicit TFoldersSettingsPage(ISettingsHost &host, QWidget *parent = nullptr);
    ~TFoldersSettingsPage() override;

    void LoadPage(bool connected) override;
    void SavePage(bool connected) override;

private:
    static void setFolderPath(QTreeWidgetItem &item, const QString &path);
    void changeFolder(QTreeWidgetItem *item);

    std::unique_ptr<Ui::TFoldersSettingsPage> ui;
};

} // namespace tarn
