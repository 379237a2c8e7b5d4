/*
 * Decides after login whether the user must first set a password; under automation or on a
 * database other than SQLite it returns before looking up the user's id or stored password.
 */
#include "first_password.h"

#include "edit_user_form.h"
#include "user_store.h"

#include <foundation/data/db_kind.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool AskPasswordIfEmpty(QWidget *parent)
{
    if (StartedForAutomation() || CurrentDBKind() != TDBKind::SQLite)
        return true;
    const int userId = SettingsStore()->GetInt(u"UserID"_s);
    if (!HasEmptyPassword(userId))
        return true;
    TfrmEditUser editor(userId, parent, TEditUserMode::OwnPassword);
    return editor.exec() == QDialog::Accepted;
}

} // namespace tarn
