#include "general_page.h"

#include "ui_general_page.h"

#include <shell/mail_item.h>
#include <shell/main_window.h>
#include <shell/settings/depository_addresses.h>
#include <shell/shell_viewers.h>

#include <ui/code_edit/code_edit_presets.h>
#include <ui/dialogs/file_dialogs.h>

#include <documents/lookups/system_params.h>

#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <foundation/zip/zip_archive.h>
#include <shell/settings/settings_hooks.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kImportStateDescription[] = u"Состояние документов после импорта";

TGeneralSettingsPage::TGeneralSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Общие"_s, parent)
    , ui(std::make_unique<Ui::TGeneralSettingsPage>())
{
    ui->setupUi(this);
    setObjectName(u"tsConst"_s);
    SetupCodeNameLookup(*ui->OwnDepCode, u"person_code"_s, u"short_name"_s, u"Депоненты"_s,
                        ui->edOwnDepName);

    connect(ui->cbLog, &QCheckBox::clicked, this, &TGeneralSettingsPage::cbLogClick);
    connect(ui->cbLogExt, &QCheckBox::clicked, this, &TGeneralSettingsPage::cbLogClick);
    connect(ui->btnAnketa, &QPushButton::clicked, this, &TGeneralSettingsPage::btnAnketaClick);
    connect(ui->btnShowLog, &QPushButton::clicked, this, &TGeneralSettingsPage::btnShowLogClick);
    connect(ui->btnClearLog, &QPushButton::clicked, this, &TGeneralSettingsPage::btnClearLogClick);
    connect(ui->btnSendLog, &QPushButton::clicked, this, &TGeneralSettingsPage::btnSendLogClick);
}

TGeneralSettingsPage::~TGeneralSettingsPage() = default;

void TGeneralSettingsPage::LoadPage(bool connected)
{
    if (!connected) {
        ShowNeedsConnection();
        return;
    }
    TParamStore &settings = *SettingsStore();
    ui->edtSigner->setText(settings.GetStr(u"SIGNER_FIO"_s));
    ui->edtSignerPos->setText(settings.GetStr(u"SIGNER_POS"_s));
    ui->cbSimpleProcess->setChecked(settings.GetBool(u"SIMPLE_PROCESS"_s));
    ui->cbCrediDealAutoProcess->setChecked(settings.GetBool(u"CRDDL_AUTO_PROCESS"_s));
    // The lookup runs only once its query is set: the code shows its name at once.
    ui->OwnDepCode->SetSQLText(u"select person_code, short_name from q_deponents"_s);
    ui->OwnDepCode->SetCode(GetOwnCode());
    Host().ShowImportState(GetControlVar(u"SYS"_s, u"IMPORT_STATE"_s,
                                         QString::fromUtf16(kImportStateDescription), u"IMPORT"_s,
                                         true));
    showLogLevel();
    m_loaded = true;
}

void TGeneralSettingsPage::SavePage(bool connected)
{
    // Without the database the page read nothing: writing its empty controls back would wipe
    // the signer and reset the switches.
    if (!connected || !m_loaded)
        return;
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, OwnCode(), u"Собственный депозитарный код"_s);
    SetControlVar(u"SYS"_s, u"IMPORT_STATE"_s, Host().ImportState(),
                  QString::fromUtf16(kImportStateDescription));
    TParamStore &settings = *SettingsStore();
    settings.SetStr(u"SIGNER_FIO"_s, ui->edtSigner->text());
    settings.SetStr(u"SIGNER_POS"_s, ui->edtSignerPos->text());
    settings.SetBool(u"SIMPLE_PROCESS"_s, ui->cbSimpleProcess->isChecked());
    settings.SetBool(u"CRDDL_AUTO_PROCESS"_s, ui->cbCrediDealAutoProcess->isChecked());
}

void TGeneralSettingsPage::ApplySaved()
{
    if (!m_loaded)
        return;
    if (TfrmMain *main = MainForm())
        main->ApplySimpleProcess(ui->cbSimpleProcess->isChecked());
}

QString TGeneralSettingsPage::OwnCode() const
{
    return ui->OwnDepCode->text();
}

void TGeneralSettingsPage::SetPageUsable(bool usable)
{
    if (!m_loaded)
        return;
    TPropsPage::SetPageUsable(usable);
    if (usable)
        ui->gbLog->setEnabled(ui->cbLog->isChecked());
}

void TGeneralSettingsPage::showLogLevel()
{
    const int level = GetTarnLogFile().LogLevel();
    ui->cbLog->setChecked(level >= 1);
    ui->cbLogExt->setChecked(level >= 2);
    ui->edLogFileName->setText(GetTarnLogFile().FileName());
    ui->gbLog->setEnabled(level >= 1);
}

// The level is the running log's, so it changes with the click, not with OK.
void TGeneralSettingsPage::cbLogClick()
{
    const bool logging = ui->cbLog->isChecked();
    if (!logging)
        ui->cbLogExt->setChecked(false);
    ui->gbLog->setEnabled(logging);
    GetTarnLogFile().SetLogLevel(ui->cbLogExt->isChecked() ? 2 : logging ? 1 : 0);
}

// The own depositor's row in the depositors' editor of the directories; without its row in
// the directory only the warning.
void TGeneralSettingsPage::btnAnketaClick()
{
    TQuerySlot deponent;
    deponent.Open(u"select * from q_deponents where person_code = :code"_s,
                  {{u"code"_s, OwnCode()}});
    if (IsEmptyDS(deponent.Query())) {
        ShowWarning(u"Код не найден в справочнике \"Депоненты\".\rДля продолжения добавьте свой "
                    u"код в справочник."_s,
                    ui->OwnDepCode);
        return;
    }
    const auto &edit = SettingsHooks().EditOwnDepositor;
    if (!edit) {
        ShowWarning(u"Редактор справочника \"Клиенты ЖВТ\" недоступен в этой программе."_s,
                    ui->btnAnketa);
        return;
    }
    deponent->Close();
    edit(OwnCode());
}

void TGeneralSettingsPage::btnShowLogClick()
{
    const QString fileName = GetTarnLogFile().FileName();
    if (!OpenFileOnDesktop(fileName, false))
        ShowWarningFmt(u"Файл %1 невозможно открыть."_s, nullptr, fileName);
}

void TGeneralSettingsPage::btnClearLogClick()
{
    TTarnLogFile &log = GetTarnLogFile();
    const QString fileName = log.FileName();
    if (fileName.isEmpty())
        return;
    // The log goes on whether the file could be deleted or not, and one that stopped for a
    // failure starts over.
    if (!log.Clear())
        throw EFileError(u"Не удалось удалить файл "_s + fileName);
}

// The packed log saved where the user says, for him to send; parent may be gone (null).
static void glSaveLogArchive(QWidget *parent, const QString &zipName)
{
    TabSaveDialog dialog(parent);
    dialog.setObjectName(u"dlgSaveLog"_s);
    dialog.setNameFilter(u"Архив (*.zip *.ZIP)"_s);
    dialog.setDefaultSuffix(u"zip"_s);
    dialog.SetFolderKind(TUserFolder::LogArchives);
    dialog.selectFile(QFileInfo(zipName).fileName());
    if (!dialog.Execute())
        return;
    const QString target = dialog.FileName();
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(zipName).absoluteFilePath())
        return;
    if (!DeleteFileIfExists(target) || !QFile::copy(zipName, target))
        throw EFileError(u"Не удалось записать файл "_s + target);
    // The log is its owner's alone, and so is its archive.
    NarrowToOwnerOnly(target);
}

// The archive goes to the support as a draft in the desktop's mail client; without one the
// user saves it and sends it himself. The desktop tells only a moment later that no mail
// program took the draft: the save dialog then comes.
void TGeneralSettingsPage::btnSendLogClick()
{
    TTarnLogFile &log = GetTarnLogFile();
    const QString fileName = log.FileName();
    if (fileName.isEmpty())
        return;
    log.Flush();
    const QString zipName =
        QDir(ProgramTempDir()).filePath(QFileInfo(fileName).fileName() + u".zip"_s);
    QDir().mkpath(QFileInfo(zipName).absolutePath());
    ZipFile(fileName, zipName);
    NarrowToOwnerOnly(zipName);
    const QPointer<QWidget> page(this);
    const auto notTaken = [page, zipName](const QString &reason) {
        WriteLog(u"Лог не передан почтовой программе: %1"_s.arg(reason));
        // Out of the button's handler: its failure is said here.
        try {
            glSaveLogArchive(page, zipName);
        } catch (const Exception &error) {
            ShowWarning(error.Message());
        }
    };
    try {
        ShowOutlookMailItem(zipName, QString::fromUtf16(kDepositorySupportMailAddress),
                            u"Лог-файл ПО \"Тивер\""_s, notTaken);
        return;
    } catch (const Exception &error) {
        WriteLog(u"Лог не передан почтовой программе: %1"_s.arg(error.Message()));
    }
    glSaveLogArchive(this, zipName);
}

} // namespace tarn
