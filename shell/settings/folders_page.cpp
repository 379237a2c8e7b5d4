/*
 * Shows the working folders of the settings store as a list and writes the edited paths back.
 * LoadPage builds one row per entry of a fixed table and hides the settings key in the row;
 * changeFolder alters only the row, and SavePage goes through the rows and stores each path under
 * its key. The list itself thus holds the unsaved state, and the connected flag plays no part.
 */
#include "folders_page.h"

#include "ui_folders_page.h"

#include <ui/dialogs/file_dialogs.h>

#include <foundation/settings/param_store.h>

#include <QHeaderView>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

struct TFolderLine
{
    // Both pointers refer to string literals, so the table owns nothing and can be constexpr.
    const char16_t *caption;
    const char16_t *key;
};

// In the order the list shows them; the registers of orders only with store RP.
constexpr std::array<TFolderLine, 12> kFolderLines{{
    {u"Временная папка", u"TempDir"},
    {u"Нераспознанные документы", u"UnknownFilesDir"},
    {u"Ошибочные документы", u"BadDocumentsDir"},
    {u"Уведомления из реестров", u"NoticesDir"},
    {u"Запросы по спискам владельцев", u"OwnersDir"},
    {u"Информационные письма", u"InfoLettersDir"},
    {u"Шаблоны отчетов", u"report_templates"},
    {u"Уведомления о доставке", u"ConfirmationDir"},
    {u"Увед. о регистрации", u"OrdersImportDir"},
    {u"Архивные документы", u"ArchiveDocumentsDir"},
    {u"Платежные поручения по расчетному РЕПО", u"CrediDealPmnOrderDir"},
    {u"Реестры поручений", u"RPOrdersReestrDir"},
}};

constexpr int kFolderCaptionColumn = 0;
constexpr int kFolderPathColumn = 1;
// The key is kept under this role in the caption column; LoadPage and SavePage have to use the
// same column and role, or paths would be stored under an empty key.
constexpr int kFolderKeyRole = Qt::UserRole;

} // namespace

TFoldersSettingsPage::TFoldersSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Папки"_s, parent)
    , ui(std::make_unique<Ui::TFoldersSettingsPage>())
{
    ui->setupUi(this);
    setObjectName(u"tsFolders"_s);
    ui->lvFolders->header()->setStretchLastSection(true);
    // The signal's column is ignored: a double click on the caption works like one on the path.
    connect(ui->lvFolders, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { changeFolder(item); });
    connect(ui->btnChangeFolder, &QPushButton::clicked, this,
            [this] { changeFolder(ui->lvFolders->currentItem()); });
}

TFoldersSettingsPage::~TFoldersSettingsPage() = default;

void TFoldersSettingsPage::LoadPage(bool)
{
    const TParamStore &settings = *SettingsStore();
    const bool withRegisters = settings.GetBool(u"RP"_s);
    // Emptied first, so that a repeated load does not add the rows twice.
    ui->lvFolders->clear();
    for (const TFolderLine &line : kFolderLines) {
        const QString key = QString::fromUtf16(line.key);
        // Without RP the list has 11 rows instead of 12. The skipped folder has no row, so
        // SavePage leaves its stored value as it was.
        if (key == u"RPOrdersReestrDir" && !withRegisters)
            continue;
        auto *item = new QTreeWidgetItem(ui->lvFolders);
        item->setText(kFolderCaptionColumn, QString::fromUtf16(line.caption));
        setFolderPath(*item, settings.GetStr(key));
        item->setData(kFolderCaptionColumn, kFolderKeyRole, key);
    }
    ui->lvFolders->resizeColumnToContents(kFolderCaptionColumn);
    // A row is selected from the start, so the change button has one to act on.
    ui->lvFolders->setCurrentItem(ui->lvFolders->topLevelItem(0));
}

void TFoldersSettingsPage::SavePage(bool)
{
    TParamStore &settings = *SettingsStore();
    for (int i = 0; i < ui->lvFolders->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ui->lvFolders->topLevelItem(i);
        // The key comes from the row and not from its position in the table, so a skipped line
        // cannot shift paths to the wrong settings.
        settings.SetStr(item->data(kFolderCaptionColumn, kFolderKeyRole).toString(),
                        item->text(kFolderPathColumn));
    }
}

// A long path is cut by the column: the hint shows it whole.
void TFoldersSettingsPage::setFolderPath(QTreeWidgetItem &item, const QString &path)
{
    // SavePage reads this cell back, so the text has to be the full path and not a shortened form.
    item.setText(kFolderPathColumn, path);
    item.setToolTip(kFolderPathColumn, path);
}

void TFoldersSettingsPage::changeFolder(QTreeWidgetItem *item)
{
    // The button passes the current item, which is null when no row is current.
    if (!item)
        return;
    const QString chosen = BrowseForFolder(this, item->text(kFolderCaptionColumn),
                                           item->text(kFolderPathColumn));
    // An empty answer leaves the row, and so the setting, unchanged.
    if (!chosen.isEmpty())
        setFolderPath(*item, chosen);
}

} // namespace tarn
