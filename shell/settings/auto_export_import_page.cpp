#include "auto_export_import_page.h"

#include "ui_auto_export_import_page.h"

#include <foundation/core/program_dir.h>
#include <foundation/dm/system_settings.h>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The page's system parameters of group "SYS". A missing row is made with the default and the
// read description; a save writes the write description.
enum TAutoIEParam {
    apRoot,
    apPeriod,
    apLockSemaphore,
    apSemaphoreFile,
    apAutoSendQvt,
    apStopOnError,
    apNotifyExtSys,
    apPluginName,
    apCount
};

struct TAutoIEParamInfo
{
    const char16_t *Name;
    const char16_t *ReadDescription;
    const char16_t *WriteDescription;
    const char16_t *Default;
    bool InProgramDir; // Default is a path under the program folder
};

constexpr char16_t kAutoIESendQvtCaption[] =
    u"Отправка пакетов с автоматическим формированием winf.xml получателю QVT000MOS000";

constexpr std::array<TAutoIEParamInfo, apCount> kAutoIEParams{{
    {u"AUTOIEROOT", u"Корневая папка для авто импорта/экспорта",
     u"Корневая папка для авто импорта/экспорта", u"AutoImportExport", true},
    {u"AUTOIEPERIOD", u"Период опроса для авто импорта/экспорта",
     u"Период опроса для авто импорта/экспорта", u"60", false},
    {u"AUTOIELOCKSEMAPHORE", u"Блокировать файл-семафор при авто импорте/экспорте",
     u"Блокировать файл-семафор при авто импорте/экспорте", u"YES", false},
    {u"AUTOIESEMAPHOREFILE", u"Файл - семафор авто импорта/экспорта",
     u"Файл - семафор для авто импорта/экспорта", u"AutoImportExport/Semaphore.lck", true},
    {u"AUTOIEAUTOSENDQVT", kAutoIESendQvtCaption, kAutoIESendQvtCaption, u"NO", false},
    {u"AUTOIMPORTSTOPONERROR", u"Прерывать автоимпорт при ошибках во входящих документах",
     u"Прерывать автоимпорт при ошибках во входящих документах", u"YES", false},
    {u"AUTOEXPORTNOTIFYEXTSYS", u"Вызывать внешнюю функцию для автоэкспортированного документа",
     u"Вызывать внешнюю функцию для автоэкспортированного документа", u"YES", false},
    {u"AUTOEXPORTPLUGINNAME", u"Внешняя библиотека для автоэкспорта",
     u"Вызывать внешняя библиотека для автоэкспорта", u"", false},
}};

// A period that is not a number polls every minute.
constexpr int kAutoIEDefaultPeriod = 60;

} // namespace

static QString readAutoIEParam(TAutoIEParam param)
{
    const TAutoIEParamInfo &info = kAutoIEParams[param];
    QString fallback = QString::fromUtf16(info.Default);
    if (info.InProgramDir)
        fallback = ProgramDir() + u'/' + fallback;
    return GetControlVar(u"SYS"_s, QString::fromUtf16(info.Name),
                         QString::fromUtf16(info.ReadDescription), fallback, true);
}

static void writeAutoIEParam(TAutoIEParam param, const QString &value)
{
    const TAutoIEParamInfo &info = kAutoIEParams[param];
    SetControlVar(u"SYS"_s, QString::fromUtf16(info.Name), value,
                  QString::fromUtf16(info.WriteDescription));
}

static bool readAutoIEFlag(TAutoIEParam param)
{
    return readAutoIEParam(param) == u"YES"_s;
}

static void writeAutoIEFlag(TAutoIEParam param, bool value)
{
    writeAutoIEParam(param, value ? u"YES"_s : u"NO"_s);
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
    ui->edAutoExportImportRootPath->setText(readAutoIEParam(apRoot));
    bool isNumber = false;
    int period = readAutoIEParam(apPeriod).toInt(&isNumber);
    if (!isNumber)
        period = kAutoIEDefaultPeriod;
    ui->udIntervalMinutes->setValue(period / 60);
    ui->udIntervalSeconds->setValue(period % 60);
    ui->cbLockSemaphoreFile->setChecked(readAutoIEFlag(apLockSemaphore));
    ui->edSemaphoreFileName->setText(readAutoIEParam(apSemaphoreFile));
    ui->cbAutoSendToQVT->setChecked(readAutoIEFlag(apAutoSendQvt));
    ui->cbImportStopOnErrorDocuments->setChecked(readAutoIEFlag(apStopOnError));
    ui->cbNotifyExternalSystem->setChecked(readAutoIEFlag(apNotifyExtSys));
    ui->edPluginModuleName->setText(readAutoIEParam(apPluginName));
    updateEnabled();
}

void TAutoExportImportSettingsPage::SavePage(bool connected)
{
    if (!connected)
        return;
    writeAutoIEParam(apRoot, ui->edAutoExportImportRootPath->text());
    writeAutoIEParam(apPeriod, QString::number(ui->udIntervalMinutes->value() * 60 +
                                               ui->udIntervalSeconds->value()));
    writeAutoIEFlag(apLockSemaphore, ui->cbLockSemaphoreFile->isChecked());
    writeAutoIEParam(apSemaphoreFile, ui->edSemaphoreFileName->text());
    writeAutoIEFlag(apAutoSendQvt, ui->cbAutoSendToQVT->isChecked());
    writeAutoIEFlag(apStopOnError, ui->cbImportStopOnErrorDocuments->isChecked());
    writeAutoIEFlag(apNotifyExtSys, ui->cbNotifyExternalSystem->isChecked());
    writeAutoIEParam(apPluginName, ui->edPluginModuleName->text());
}

void TAutoExportImportSettingsPage::updateEnabled()
{
    ui->edSemaphoreFileName->setEnabled(ui->cbLockSemaphoreFile->isChecked());
    ui->edPluginModuleName->setEnabled(ui->cbNotifyExternalSystem->isChecked());
}

void TAutoExportImportSettingsPage::udIntervalSecondsChange(int seconds)
{
    if (seconds < 60)
        return;
    ui->udIntervalMinutes->setValue(ui->udIntervalMinutes->value() + 1);
    ui->udIntervalSeconds->setValue(0);
}

} // namespace tarn
