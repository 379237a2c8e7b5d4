#pragma once

#include "admin_editor_base.h"

#include <memory>

namespace Ui {
class TfrmEditUser;
}

namespace tarn {

enum class TPasswordChange;

// What the user editor is opened for.
enum class TEditUserMode {
    Edit,        // code, name, password and groups of a user, or a new user
    OwnPassword, // only the password panel: a user without a password sets one at login
};

// The user editor: code, name, new password with its confirmation, and the groups the user
// belongs to. On the server database the code is the server's login (a role made on the
// server) and the password panel is hidden: the server checks passwords. A typed password is
// stored only as its hash and the fields are emptied once saved. Owned by its caller; GUI
// thread, calling thread's data module.
class TfrmEditUser final : public TAdminEditorBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmEditUser)

public:
    // userId -1 for a new user. Reads the user's data; throws the database errors.
    explicit TfrmEditUser(int userId, QWidget *parent = nullptr,
                          TEditUserMode mode = TEditUserMode::Edit);
    ~TfrmEditUser() override;

    // The user's id; a new user's once saved.
    int UserId() const { return m_userId; }

protected:
    bool SaveData() override;

private:
    void FormCreate();
    void showServerLogin();
    bool checkUserFields();
    bool checkDeletedUsersCode();
    bool checkPasswords();
    TPasswordChange passwordChange() const;
    void clearPasswords();
    void btnGroupsClick();

    std::unique_ptr<Ui::TfrmEditUser> ui;
    int m_userId;
    TEditUserMode m_mode;
    bool m_passwordEdited = false;
};

// The user editor for userId (-1: a new user), modal; true when it was saved.
bool EditUser(int userId, QWidget *parent = nullptr);

} // namespace tarn
