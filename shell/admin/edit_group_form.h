#pragma once

#include "admin_editor_base.h"

#include <memory>

namespace Ui {
class TfrmEditGroup;
}

namespace tarn {

// The group editor: the group's name and its active members. Owned by its caller; GUI
// thread, calling thread's data module.
class TfrmEditGroup final : public TAdminEditorBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmEditGroup)

public:
    // groupId -1 for a new group. Reads the group's data; throws the database errors.
    explicit TfrmEditGroup(int groupId, QWidget *parent = nullptr);
    ~TfrmEditGroup() override;

    // The group's id; a new group's once saved.
    int GroupId() const { return m_groupId; }

protected:
    bool SaveData() override;

private:
    void FormCreate();
    bool checkName();

    std::unique_ptr<Ui::TfrmEditGroup> ui;
    int m_groupId;
};

// The group editor for groupId (-1: a new group), modal; true when it was saved.
bool EditGroup(int groupId, QWidget *parent = nullptr);

} // namespace tarn
