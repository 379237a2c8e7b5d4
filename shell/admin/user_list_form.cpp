/*
 * Supplies the list of active users with its query and columns, opens the editor for one of them
 * and carries out a deletion. After a deletion the list is read again before any message appears,
 * so the user is already gone from it when the box tells what the server kept or which locks went.
 */
#include "user_list_form.h"

#include "edit_user_form.h"
#include "user_store.h"

#include <foundation/data/qvt_query.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The first entry of each column is a field that the constructor's select must return; user_id and
// user_status are selected too but have no column.
static constexpr std::array<TGridListColumn, 2> kUserListColumns{{
    {u"user_code", u"Код пользователя", 160},
    {u"user_name", u"Имя пользователя", 300},
}};

TfrmUserList::TfrmUserList(bool readOnly, QWidget *parent)
    : TAdminListForm(readOnly, parent)
{
    setObjectName(u"frmUserList"_s);
    setWindowTitle(readOnly ? u"Пользователи (только чтение)"_s : u"Пользователи"_s);
    OpenList(u"select user_id, user_code, user_name, user_status from s_users "
             u"where user_status = 'A' order by user_id"_s,
             u"user_id"_s, kUserListColumns);
}

TfrmUserList::~TfrmUserList() = default;

std::optional<int> TfrmUserList::EditItem(int id)
{
    TfrmEditUser editor(id, this);
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    // The id comes from the editor, not from the parameter: a new user gets his number only on
    // saving.
    return editor.UserId();
}

void TfrmUserList::DeleteItem(int id)
{
    if (id == SettingsStore()->GetInt(u"UserID"_s)) {
        ShowWarning(u"Невозможно удалить \"собственного\" пользователя"_s);
        return;
    }
    // The name is read from the list's current row while the deletion goes by id, so id must be
    // that row's, or the question would name somebody else.
    if (!AskYesFmt(u"Удалить пользователя «%1»?"_s, nullptr, MB_YESNO | MB_ICONQUESTION,
                   List().GetStr(u"user_name"_s)))
        return;
    const TUserDeletion deletion = MarkUserDeleted(id);
    Requery();
    const QString undone = deletion.LeftUndoneText();
    const QString locks = deletion.LocksRemovedText();
    // Stays empty without removed locks, so the warning below does not end in a blank line.
    const QString removedLine = locks.isEmpty() ? QString() : u"\r"_s + locks;
    // A role that kept some right calls for a warning, with the removed locks added at its end.
    // Removed locks alone are only information, and with neither no message appears.
    if (!undone.isEmpty())
        ShowWarning(u"Пользователь удален.\r"_s + undone +
                    u"\rОстальное может сделать администратор сервера (REVOKE ... FROM ..., "
                    "ALTER ROLE ... NOLOGIN)."_s +
                    removedLine);
    else if (!locks.isEmpty())
        LogInfoMsg(u"Пользователь удален."_s + removedLine);
}

void ShowUserList(bool readOnly, QWidget *parent)
{
    TfrmUserList list(readOnly, parent);
    list.exec();
}

} // namespace tarn
