#pragma once

#include "admin_list_form.h"

namespace tarn {

// The list of groups of users by name, ordered as they were added. Deleting a group, after a
// question, removes it with its memberships and grants. Owned by its caller; GUI thread,
// calling thread's data module.
class TGroupListForm final : public TAdminListForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGroupListForm)

public:
    // Reads the list; throws the database errors.
    explicit TGroupListForm(bool readOnly, QWidget *parent = nullptr);
    ~TGroupListForm() override;

protected:
    std::optional<int> EditItem(int id) override;
    void DeleteItem(int id) override;
};

// The group list, modal; readOnly when the user may not change groups. The modal result.
int ShowGroupList(bool readOnly, QWidget *parent = nullptr);

} // namespace tarn
