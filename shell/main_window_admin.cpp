// The main window's actions that open the administration windows.

#include "main_window.h"

#include "ui_main_window.h"

#include "admin/crypto_sessions_form.h"
#include "admin/group_list_form.h"
#include "admin/lock_list_form.h"
#include "admin/permissions_form.h"
#include "admin/user_list_form.h"

#include <documents/store/user_permissions.h>
#include <foundation/services/message_service.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void TfrmMain::connectAdministrationActions()
{
    // Without the right to change, the windows open read-only. No hourglass here: the windows
    // are modal.
    connect(ui->acGroupList, &QAction::triggered, this, [this] {
        ShowGroupList(!UserHasPermission(u"CHANGEUSERS"_s), this);
        RefreshAfterAction(true, true);
    });
    connect(ui->acUserList, &QAction::triggered, this, [this] {
        ShowUserList(!UserHasPermission(u"CHANGEUSERS"_s), this);
        RefreshAfterAction(true, true);
    });
    connect(ui->acPermissions, &QAction::triggered, this, [this] {
        ShowPermissions(!UserHasPermission(u"SETPERMISSIONS"_s), this);
        RefreshAfterAction(true, true);
    });
    connect(ui->acShowLockList, &QAction::triggered, this, [this] {
        if (UserHasPermission(u"SHOWLOCKS"_s))
            ShowLockList(this);
        else
            ShowWarning(u"У Вас нет прав для совершения этой операции"_s);
    });
    connect(ui->acShowCryptoSessions, &QAction::triggered, this,
            [this] { ShowCryptoSessions(this); });
}

} // namespace tarn
