// The main window's administration actions: the administration windows, the settings and the
// move of the file database to a server.

#include "main_window.h"

#include "ui_main_window.h"

#include "admin/crypto_sessions_form.h"
#include "admin/group_list_form.h"
#include "admin/lock_list_form.h"
#include "admin/permissions_form.h"
#include "admin/user_list_form.h"
#include "doc_list/unread/update_doc_read.h"
#include "migration_start.h"
#include "settings_gate.h"

#include <documents/store/user_permissions.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kProgramName = u"ПО \"Тивер\""_s;

void TfrmMain::connectAdministrationActions()
{
    // Without the right to change, the windows open read-only.
    connectAction(
        ui->acGroupList,
        [this] {
            ShowGroupList(!UserHasPermission(u"CHANGEUSERS"_s), this);
            Refresh();
        },
        TActionCursor::Arrow);
    connectAction(
        ui->acUserList,
        [this] {
            ShowUserList(!UserHasPermission(u"CHANGEUSERS"_s), this);
            Refresh();
        },
        TActionCursor::Arrow);
    connectAction(
        ui->acPermissions,
        [this] {
            ShowPermissions(!UserHasPermission(u"SETPERMISSIONS"_s), this);
            Refresh();
        },
        TActionCursor::Arrow);
    connectAction(
        ui->acShowLockList,
        [this] {
            if (const std::optional<QString> refusal = UserPermissionRefusal(u"SHOWLOCKS"_s))
                LogWarningMsg(*refusal);
            else
                ShowLockList(this);
        },
        TActionCursor::Arrow);
    connectAction(
        ui->acShowCryptoSessions, [this] { ShowCryptoSessions(this); }, TActionCursor::Arrow);
    connectAction(
        ui->acCompactDatabase, [this] { acCompactDatabaseExecute(); }, TActionCursor::Arrow);
    // Both settings actions pass the same gate (permission, background mode, lock).
    connectAction(
        ui->acQVTDelivery,
        [this] {
            if (EditSettingsPages({spExchange}, spExchange))
                ShowSavedSettings();
            Refresh();
        },
        TActionCursor::Arrow);
    connectAction(
        ui->acProgramProps,
        [this] {
            StopUpdateDocReadThread();
            if (EditGlobalProps())
                ShowSavedSettings();
        },
        TActionCursor::Arrow);
    connectAction(
        ui->acMigrateToSQL, [this] { acMigrateToSQLExecute(); }, TActionCursor::Arrow);
}

// The wizard replaces the database and rewrites the settings file, so it is the settings'
// permission that allows it. The program ends once the wizard runs.
void TfrmMain::acMigrateToSQLExecute()
{
    if (const std::optional<QString> refusal = UserPermissionRefusal(u"SETSETTINGS"_s)) {
        LogWarningMsg(*refusal);
        return;
    }
    if (!LogYesNoMsg(u"Вы выбрали режим переноса данных из файловой базы данных в базу данных "
                     u"PostgreSQL. \r%1 будет закрыта, после чего будет запущен Мастер "
                     u"миграции.\rПродолжить ?"_s.arg(kProgramName)))
        return;
    if (!QFileInfo(MigrationWizardPath()).isFile()) {
        LogWarningMsg(u"\"Мастер миграции данных %1\" не найден. Скачайте с сайта ЖВТ и "
                      u"установите обновление %1."_s.arg(kProgramName));
        return;
    }
    if (!StartMigrationWizard())
        throw Exception(
            u"Не удалось запустить мастер миграции данных «%1»"_s.arg(MigrationWizardPath()));
    CloseMainWindow();
}

} // namespace tarn
