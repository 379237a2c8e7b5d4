/*
 * Edits one group's name and member list and writes both through the group store. The constructor
 * loads the stored values, and from then on typing in the name or moving a user marks the form as
 * modified. SaveData saves nothing until checkName has passed, and then keeps the id that
 * SaveGroup returns, so that the caller can find a newly added group.
 */
#include "edit_group_form.h"

#include "ui_edit_group_form.h"

#include "group_store.h"

#include <foundation/services/message_service.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmEditGroup::TfrmEditGroup(int groupId, QWidget *parent)
    : TAdminEditorBase(parent)
    , ui(std::make_unique<Ui::TfrmEditGroup>())
    , m_groupId(groupId)
{
    ui->setupUi(this);
    ui->frmUsers->SetCaptions(u"Входят в группу"_s, u"Не входят в группу"_s);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->frmUsers, &TMemberListsFrame::Moved, this, &TfrmEditGroup::SetModified);
    connect(ui->edGroupName, &QLineEdit::textEdited, this, &TfrmEditGroup::SetModified);
    FormCreate();
}

TfrmEditGroup::~TfrmEditGroup() = default;

void TfrmEditGroup::FormCreate()
{
    setWindowTitle(u"Новая группа"_s);
    if (m_groupId >= 0) {
        if (const std::optional<QString> name = ReadGroupName(m_groupId)) {
            setWindowTitle(u"Группа "_s + *name);
            ui->edGroupName->setText(*name);
        }
    }
    ui->frmUsers->SetLists(GroupUserLists(m_groupId));
}

bool TfrmEditGroup::checkName()
{
    // Trimming serves only the test for a blank name; the name is compared and saved as typed.
    const QString name = ui->edGroupName->text();
    if (name.trimmed().isEmpty()) {
        ShowWarning(u"Не указано название группы"_s, ui->edGroupName);
        return false;
    }
    if (!FitsColumn(ui->edGroupName, u"Название группы"_s, kGroupNameLength))
        return false;
    // The group's own id is left out of the search, so saving it under an unchanged name passes.
    if (GroupNameTaken(name, m_groupId)) {
        ShowWarning(u"Группа с указанным названием\rуже заведена в системе"_s, ui->edGroupName);
        return false;
    }
    return true;
}

bool TfrmEditGroup::SaveData()
{
    if (!checkName())
        return false;
    // Once a new group is saved its id replaces -1, and a further save would update that row.
    m_groupId = SaveGroup({m_groupId, ui->edGroupName->text(), IdsOf(ui->frmUsers->Members())});
    return true;
}

bool EditGroup(int groupId, QWidget *parent)
{
    TfrmEditGroup editor(groupId, parent);
    return editor.exec() == QDialog::Accepted;
}

} // namespace tarn
