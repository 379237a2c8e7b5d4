#pragma once

#include "admin_list_form.h"

namespace tarn {

// The list of active users: their codes and names, ordered as they were added. Deleting marks
// the user deleted after a question; the logged-in user (setting UserID) cannot delete
// himself. Owned by its caller; GUI thread, calling thread's data module.
class TfrmUserList final : public TAdminListForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmUserList)

public:
    // Reads the list; throws the database errors.
    explicit TfrmUserList(bool readOnly, QWidget *parent = nullptr);
    ~TfrmUserList() override;

protected:
    std::optional<int> EditItem(int id) override;
    void DeleteItem(int id) override;
};

// The user list, modal; readOnly when the user may not change users.
void ShowUserList(bool readOnly, QWidget *parent = nullptr);

} // namespace tarn
