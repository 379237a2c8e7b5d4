/*
 * Edits the stored parameters of automatic export and import on one settings page. LoadPage fills
 * the controls and SavePage writes them back through the same parameter keys, both doing nothing
 * to the values without a connection. The period is stored as one number of seconds but edited as
 * minutes and seconds, and two check boxes switch the edits that depend on them.
 */
#include "auto_export_import_page.h"

#include "ui_auto_export_import_page.h"

#include <exchange/online/auto_ie_params.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A period that is not a number polls every minute.
constexpr int kAutoIEDefaultPeriod = 60;

// All reads of this page go through this helper and the flag one below, so they share the PageRead
// use.
static QString readAutoIEParam(TAutoIEParam param)
{
    return ReadAutoIEParam(param, TAutoIEParamUse::PageRead);
}

static bool readAutoIEFlag(TAutoIEParam param)
{
    return ReadAutoIEFlag(param, TAutoIEParamUse::PageRead);
}

TAutoExportImportSettingsPage::TAutoExportImportSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Авто экспорт/импорт"_s, parent)
    , ui(std::make_unique<Ui::TAutoExportImportSettingsPage>())
{
    ui->setupUi(this);
    ui->edSemaphoreFileName->SetFileMode(u"Файлы - семафоры (*.lck);;Все файлы (*)"_s, u"lck"_s);
    ui->edPluginModuleName->SetFileMode(u"Библиотечные файлы (*.so);;Все файлы (*)"_s, u"so"_s);
    connect(ui->cbLockSemaphoreFile, &QCheckBox::toggled, this,
            &TAutoExportImportSettingsPage::updateEnabled);
    // These two boxes decide whether the file edit belonging to each can be used; updateEnabled
    // reads both states afresh on every toggle.
    connect(ui->cbNotifyExternalSystem, &QCheckBox::toggled, this,
            &TAutoExportImportSettingsPage::updateEnabled);
    connect(ui->udIntervalSeconds, &QSpinBox::valueChanged, this,
            &TAutoExportImportSettingsPage::udIntervalSecondsChange);
}

TAutoExportImportSettingsPage::~TAutoExportImportSettingsPage() = default;

void TAutoExportImportSettingsPage::LoadPage(bool connected)
{
    if (!connected) {
        ShowNeedsConnection();
        return;
    }
    ui->edAutoExportImportRootPath->setText(readAutoIEParam(TAutoIEParam::Root));
    bool isNumber = false;
    int period = readAutoIEParam(TAutoIEParam::Period).toInt(&isNumber);
    // Text that is empty or not a number falls back to 60, shown as 1 minute 0 seconds.
    if (!isNumber)
        period = kAutoIEDefaultPeriod;
    // A stored 150 becomes 2 minutes and 30 seconds. The remainder is below 60, so setting it does
    // not trigger the carry.
    ui->udIntervalMinutes->setValue(period / 60);
    ui->udIntervalSeconds->setValue(period % 60);
    ui->cbLockSemaphoreFile->setChecked(readAutoIEFlag(TAutoIEParam::LockSemaphore));
    ui->edSemaphoreFileName->setText(readAutoIEParam(TAutoIEParam::SemaphoreFile));
    ui->cbAutoSendToQVT->setChecked(readAutoIEFlag(TAutoIEParam::AutoSendQvt));
    ui->cbImportStopOnErrorDocuments->setChecked(readAutoIEFlag(TAutoIEParam::StopOnError));
    ui->cbNotifyExternalSystem->setChecked(readAutoIEFlag(TAutoIEParam::NotifyExtSys));
    ui->edPluginModuleName->setText(readAutoIEParam(TAutoIEParam::PluginName));
    // Called directly because toggled fires only on a change: loading "off" into an unchecked box
    // emits nothing.
    updateEnabled();
}

void TAutoExportImportSettingsPage::SavePage(bool connected)
{
    // Without a connection LoadPage has filled nothing, and saving would replace the stored
    // parameters with blank controls.
    if (!connected)
        return;
    WriteAutoIEParam(TAutoIEParam::Root, ui->edAutoExportImportRootPath->text());
    // The reverse of the split in LoadPage: 2 minutes and 30 seconds are written as "150".
    WriteAutoIEParam(TAutoIEParam::Period, QString::number(ui->udIntervalMinutes->value() * 60 +
                                               ui->udIntervalSeconds->value()));
    WriteAutoIEFlag(TAutoIEParam::LockSemaphore, ui->cbLockSemaphoreFile->isChecked());
    WriteAutoIEParam(TAutoIEParam::SemaphoreFile, ui->edSemaphoreFileName->text());
    WriteAutoIEFlag(TAutoIEParam::AutoSendQvt, ui->cbAutoSendToQVT->isChecked());
    WriteAutoIEFlag(TAutoIEParam::StopOnError, ui->cbImportStopOnErrorDocuments->isChecked());
    WriteAutoIEFlag(TAutoIEParam::NotifyExtSys, ui->cbNotifyExternalSystem->isChecked());
    WriteAutoIEParam(TAutoIEParam::PluginName, ui->edPluginModuleName->text());
}

void TAutoExportImportSettingsPage::updateEnabled()
{
    // Disabling an edit keeps its text, and SavePage still writes it, so the file name survives
    // switching the box off.
    ui->edSemaphoreFileName->setEnabled(ui->cbLockSemaphoreFile->isChecked());
    ui->edPluginModuleName->setEnabled(ui->cbNotifyExternalSystem->isChecked());
}

void TAutoExportImportSettingsPage::udIntervalSecondsChange(int seconds)
{
    if (seconds < 60)
        return;
    ui->udIntervalMinutes->setValue(ui->udIntervalMinutes->value() + 1);
    // This raises the signal again with 0, and the check above ends that second call. At 4
    // minutes, stepping the seconds to 60 gives 5 minutes 0 seconds.
    ui->udIntervalSeconds->setValue(0);
}

} // namespace tarn
