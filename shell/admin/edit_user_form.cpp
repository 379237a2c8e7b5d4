/*
 * Edits a user's code, name, password and groups, or in the own-password mode the password alone.
 * FormCreate loads the user and arranges the window for the mode and the kind of database.
 * SaveData runs the checks in order, each showing its own warning, and writes only when all of
 * them pass: through SetUserPassword in the own-password mode, otherwise through SaveUser. Whether
 * the password is touched at all depends on m_passwordEdited and on the password panel not being
 * hidden.
 */
#include "edit_user_form.h"

#include "ui_edit_user_form.h"

#include "group_list_form.h"
#include "user_store.h"

#include <foundation/data/db_kind.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/services/message_service.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmEditUser::TfrmEditUser(int userId, QWidget *parent, TEditUserMode mode)
    : TAdminEditorBase(parent)
    , ui(std::make_unique<Ui::TfrmEditUser>())
    , m_userId(userId)
    , m_mode(mode)
{
    ui->setupUi(this);
    ui->frmGroups->SetCaptions(u"Входит в группы:"_s, u"Не входит в группы:"_s);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnGroups, &QPushButton::clicked, this, &TfrmEditUser::btnGroupsClick);
    connect(ui->frmGroups, &TMemberListsFrame::Moved, this, &TfrmEditUser::SetModified);
    // textEdited comes from the user's typing and not from setText, so filling the fields in
    // FormCreate does not mark the form as modified.
    for (QLineEdit *edit : {ui->edUserCode, ui->edUserName})
        connect(edit, &QLineEdit::textEdited, this, &TfrmEditUser::SetModified);
    for (QLineEdit *edit : {ui->edNewPassword, ui->edConfirmPassword})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            // Tells a password field the user emptied from one he never touched; the text is empty
            // in both cases.
            m_passwordEdited = true;
            SetModified();
        });
    FormCreate();
}

TfrmEditUser::~TfrmEditUser() = default;

void TfrmEditUser::FormCreate()
{
    if (m_userId < 0) {
        setWindowTitle(u"Новый пользователь"_s);
    } else if (const std::optional<TUserRow> user = ReadUser(m_userId)) {
        setWindowTitle(u"Пользователь "_s + user->Name);
        ui->edUserCode->setText(user->Code);
        ui->edUserName->setText(user->Name);
    }
    // This mode returns before the group lists are read and before the server login is considered,
    // so neither plays a part in it. The code and the name stay visible but cannot be changed.
    if (m_mode == TEditUserMode::OwnPassword) {
        ui->edUserCode->setReadOnly(true);
        ui->edUserName->setReadOnly(true);
        ui->lbPasswordPrompt->show();
        ui->gbGroups->hide();
        ui->edNewPassword->setFocus();
        adjustSize();
        resize(qMax(width(), 400), height());
        return;
    }
    ui->frmGroups->SetLists(UserGroupLists(m_userId));
    if (CurrentDBKind() == TDBKind::PostgreSQL)
        showServerLogin();
}

// The server checks logins and passwords itself: the code names its login.
void TfrmEditUser::showServerLogin()
{
    // Hiding the panel also settles the save: passwordChange then answers Keep.
    ui->pnPassword->hide();
    ui->lbServerRole->show();
    ui->lbUserCode->setText(u"Пользователь PostgreSQL /\nПользователь ОС"_s);
}

bool TfrmEditUser::checkUserFields()
{
    if (ui->edUserCode->text().trimmed().isEmpty()) {
        ShowWarning(u"Не указан код пользователя"_s, ui->edUserCode);
        return false;
    }
    if (ui->edUserName->text().trimmed().isEmpty()) {
        ShowWarning(u"Не указано имя пользователя"_s, ui->edUserName);
        return false;
    }
    // The second check runs only when the first passes, so one warning is shown at a time.
    if (!FitsColumn(ui->edUserCode, u"Код пользователя"_s, kUserCodeLength) ||
        !FitsColumn(ui->edUserName, u"Имя пользователя"_s, kUserNameLength))
        return false;
    if (UserCodeTaken(ui->edUserCode->text(), m_userId)) {
        ShowWarning(u"Пользователь с указанным кодом\rуже заведен в системе"_s, ui->edUserCode);
        return false;
    }
    return checkDeletedUsersCode();
}

// One code is one user: a new user of a deleted user's code brings his row back (SaveUser),
// unless his server role has lost what only the server's administrator gives back; another
// user does not take the code over.
bool TfrmEditUser::checkDeletedUsersCode()
{
    const QString code = ui->edUserCode->text();
    // A user who keeps his code is not checked against deleted users. Case and outer spaces do not
    // count as a change: a stored "ADMIN " and a typed "admin" are the same code here.
    if (m_userId >= 0) {
        const std::optional<TUserRow> stored = ReadUser(m_userId);
        if (stored && stored->Code.trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    }
    const std::optional<TDeletedUserReturn> deleted = DeletedUserWithCode(code);
    if (!deleted)
        return true;
    if (m_userId >= 0) {
        ShowWarning(u"Код «%1» принадлежит удаленному пользователю «%2». Чтобы вернуть его, "
                    "добавьте пользователя с этим кодом кнопкой «Добавить»."_s.arg(
                        deleted->Code.trimmed(), deleted->Name.trimmed()),
                    ui->edUserCode);
        return false;
    }
    // An empty Refusal lets the new user through, and SaveUser then brings the deleted row back.
    if (!deleted->Refusal.isEmpty()) {
        ShowWarning(deleted->Refusal, ui->edUserCode);
        return false;
    }
    return true;
}

// Two empty fields are equal, so outside the own-password mode an untouched panel passes.
bool TfrmEditUser::checkPasswords()
{
    if (ui->edNewPassword->text() != ui->edConfirmPassword->text()) {
        ShowWarning(u"Проверьте правильность ввода пароля"_s, ui->edNewPassword);
        return false;
    }
    // A user who has to set his password at login does not get past it with an empty one.
    if (m_mode == TEditUserMode::OwnPassword && ui->edNewPassword->text().isEmpty()) {
        ShowWarning(u"Не указан пароль"_s, ui->edNewPassword);
        return false;
    }
    return true;
}

TPasswordChange TfrmEditUser::passwordChange() const
{
    // isHidden tells whether the panel itself was hidden, whereas isVisible would also depend on
    // its window being on screen.
    if (!m_passwordEdited || ui->pnPassword->isHidden())
        return TPasswordChange::Keep;
    // Typing "abc" gives Set; typing it and erasing it again gives Clear, since the edit flag
    // stays on.
    return ui->edNewPassword->text().isEmpty() ? TPasswordChange::Clear : TPasswordChange::Set;
}

void TfrmEditUser::clearPasswords()
{
    // clear() does not emit textEdited, so the flag reset below is not raised again by emptying
    // the fields.
    ui->edNewPassword->clear();
    ui->edConfirmPassword->clear();
    m_passwordEdited = false;
}

bool TfrmEditUser::SaveData()
{
    if (m_mode == TEditUserMode::OwnPassword) {
        if (!checkPasswords())
            return false;
        SetUserPassword(m_userId, ui->edNewPassword->text());
        clearPasswords();
        return true;
    }
    if (!checkUserFields() || !checkPasswords())
        return false;
    TUserChanges changes;
    changes.UserId = m_userId;
    changes.Code = ui->edUserCode->text();
    changes.Name = ui->edUserName->text();
    changes.Password = passwordChange();
    // The typed text is handed over only for Set; for Keep and Clear NewPassword stays as
    // TUserChanges creates it.
    if (changes.Password == TPasswordChange::Set)
        changes.NewPassword = ui->edNewPassword->text();
    changes.GroupIds = IdsOf(ui->frmGroups->Members());
    // The id is taken from SaveUser, because a new user starts with -1.
    m_userId = SaveUser(changes);
    clearPasswords();
    return true;
}

void TfrmEditUser::btnGroupsClick()
{
    ShowGroupList(false, this);
}

bool EditUser(int userId, QWidget *parent)
{
    TfrmEditUser editor(userId, parent);
    return editor.exec() == QDialog::Accepted;
}

} // namespace tarn
