/*
 * Supplies the shared list window with the query, the column and the row actions for groups of
 * users. Editing only reports the saved group's id, or nothing after a cancel, and leaves reading
 * the list anew to the base, while deleting calls Requery itself.
 */
#include "group_list_form.h"

#include "edit_group_form.h"
#include "group_store.h"

#include <foundation/data/qvt_query.h>
#include <foundation/services/message_service.h>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr std::array<TGridListColumn, 1> kGroupListColumns{{
    {u"group_name", u"Название", 400},
}};

TGroupListForm::TGroupListForm(bool readOnly, QWidget *parent)
    : TAdminListForm(readOnly, parent)
{
    setObjectName(u"GroupListForm"_s);
    setWindowTitle(readOnly ? u"Группы пользователей [Только чтение]"_s
                            : u"Группы пользователей"_s);
    // group_id has no grid column but must be selected, because it is the key field.
    OpenList(u"select group_id, group_name from s_groups order by group_id"_s, u"group_id"_s,
             kGroupListColumns);
}

TGroupListForm::~TGroupListForm() = default;

std::optional<int> TGroupListForm::EditItem(int id)
{
    TfrmEditGroup editor(id, this);
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    return editor.GroupId();
}

void TGroupListForm::DeleteItem(int id)
{
    // The name in the question comes from the current row, so id has to be that row's id.
    if (!AskYesFmt(u"Удалить группу «%1»?"_s, nullptr, MB_YESNO | MB_ICONQUESTION,
                   List().GetStr(u"group_name"_s)))
        return;
    DeleteGroup(id);
    Requery();
}

int ShowGroupList(bool readOnly, QWidget *parent)
{
    TGroupListForm list(readOnly, parent);
    return list.exec();
}

} // namespace tarn
