// The user list and the user editor on both databases: the rows, passwords and memberships they
// write, their refusals, and a save that fails midway or meets another administrator's.

#include "admin_fixture.h"

#include <shell/admin/edit_user_form.h>
#include <shell/admin/user_list_form.h>
#include <shell/admin/user_store.h>

#include <documents/store/user_permissions.h>
#include <documents/tests/other_session.h>
#include <foundation/connection/owner_record.h>
#include <foundation/connection/password.h>
#include <foundation/data/qvt_query.h>
#include <foundation/db/server_wait_bound.h>
#include <foundation/dm/connection_registry.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/wait_bound.h>
#include <tests/support/widget_shot.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QUuid>

#include <barrier>
#include <thread>
#include <tuple>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

class AdminUsers : public test::AdminTest
{
protected:
    bool Pg() const { return m_db->isPostgres(); }
    int UserIdOf(const QString &code) const
    {
        return Value(u"select user_id from s_users where user_code = :c"_s, {{u"c"_s, code}})
            .toInt();
    }
    // Replaces the edit's text as the user does (select all, erase, type), with the edit
    // signals of typing; QTest's key clicks know no Cyrillic.
    static void Type(QWidget &window, const QString &name, const QString &text)
    {
        auto &edit = Child<QLineEdit>(window, name);
        edit.selectAll();
        edit.del();
        edit.insert(text);
    }
    static void TypePasswords(QWidget &window, const QString &password, const QString &confirm)
    {
        Type(window, u"edNewPassword"_s, password);
        Type(window, u"edConfirmPassword"_s, confirm);
    }
    static void Move(QWidget &editor, const QString &from, const QString &entry,
                     const QString &button)
    {
        SelectEntry(Child<QListWidget>(editor, from), entry);
        Child<QPushButton>(editor, button).click();
    }
    QString LastShown() const
    {
        return (*m_messages)->Shown().isEmpty() ? QString() : (*m_messages)->Shown().last();
    }
};

TEST_P(AdminUsers, UserIsAddedChangedAndDeletedThroughTheList)
{
    const int clerks = AddGroup(u"Операционисты"_s);
    const test::TShotFolder shots;
    TfrmUserList list(false);
    EXPECT_EQ(list.windowTitle(), u"Пользователи"_s);

    OnNextModal([&](QDialog &editor) {
        EXPECT_EQ(editor.windowTitle(), u"Новый пользователь"_s);
        EXPECT_EQ(Child<QWidget>(editor, u"pnPassword"_s).isHidden(), Pg());
        EXPECT_EQ(Child<QLabel>(editor, u"lbServerRole"_s).isHidden(), !Pg());
        EXPECT_EQ(Child<QLabel>(editor, u"lbUserCode"_s).text(),
                  Pg() ? u"Пользователь PostgreSQL /\nПользователь ОС"_s
                       : u"Код пользователя"_s);
        Type(editor, u"edUserCode"_s, u"ivanov"_s);
        Type(editor, u"edUserName"_s, u"Иван 'Ваня' Иванов"_s);
        if (!Pg())
            TypePasswords(editor, u"Пар0ль'1"_s, u"Пар0ль'1"_s);
        Move(editor, u"lstOut"_s, u"Операционисты"_s, u"btnInclude"_s);
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(editor, u"edit_user_new"_s)));
    });
    Child<QPushButton>(list, u"btnAdd"_s).click();
    const int ivanov = UserIdOf(u"ivanov"_s);
    ASSERT_GT(ivanov, 1);
    EXPECT_EQ(list.FocusedId(), std::optional(ivanov)) << "the new user is the current row";
    EXPECT_EQ(UserValue(ivanov, u"user_name"_s), u"Иван 'Ваня' Иванов"_s);
    EXPECT_EQ(UserValue(ivanov, u"user_status"_s), u"A"_s);
    EXPECT_EQ(GroupsOf(ivanov), QList<int>{clerks});
    const QString firstHash = UserValue(ivanov, u"user_password"_s);
    EXPECT_EQ(VerifyUserPassword(u"Пар0ль'1"_s, firstHash), !Pg()) << firstHash.toStdString();
    EXPECT_FALSE(firstHash.contains(u"Пар0ль"_s));

    OnNextModal([&](QDialog &editor) {
        EXPECT_EQ(editor.windowTitle(), u"Пользователь Иван 'Ваня' Иванов"_s);
        EXPECT_EQ(Child<QLineEdit>(editor, u"edUserCode"_s).text(), u"ivanov"_s);
        EXPECT_TRUE(Child<QLineEdit>(editor, u"edNewPassword"_s).text().isEmpty());
        Type(editor, u"edUserName"_s, u"O'Brien \"Bob\""_s);
        if (!Pg())
            TypePasswords(editor, u"new'pass"_s, u"new'pass"_s);
        Move(editor, u"lstIn"_s, u"Операционисты"_s, u"btnExclude"_s);
        Move(editor, u"lstOut"_s, u"Администраторы"_s, u"btnInclude"_s);
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(editor, u"edit_user"_s)));
    });
    Child<QPushButton>(list, u"btnEdit"_s).click();
    EXPECT_EQ(UserValue(ivanov, u"user_name"_s), u"O'Brien \"Bob\""_s);
    EXPECT_EQ(GroupsOf(ivanov), QList<int>{1});
    if (!Pg()) {
        EXPECT_TRUE(VerifyUserPassword(u"new'pass"_s, UserValue(ivanov, u"user_password"_s)));
        EXPECT_FALSE(VerifyUserPassword(u"Пар0ль'1"_s, UserValue(ivanov, u"user_password"_s)));
    }
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(list, u"user_list"_s)));

    (*m_messages)->QueueAnswer(IDYES);
    Child<QPushButton>(list, u"btnDelete"_s).click();
    EXPECT_EQ(LastShown(), u"Удалить пользователя «O'Brien \"Bob\"»?"_s);
    EXPECT_EQ(UserValue(ivanov, u"user_status"_s), u"D"_s);
    EXPECT_EQ(GroupsOf(ivanov), QList<int>{1}) << "a deleted user keeps his memberships";
    EXPECT_FALSE(list.List().Locate(u"user_id"_s, ivanov)) << "deleted users are not listed";

    // The logged-in user cannot delete himself.
    SettingsStore()->SetInt(u"UserID"_s, 1);
    ASSERT_TRUE(list.List().Locate(u"user_id"_s, 1));
    Child<QPushButton>(list, u"btnDelete"_s).click();
    EXPECT_EQ(LastShown(), u"Невозможно удалить \"собственного\" пользователя"_s);
    EXPECT_EQ(UserValue(1, u"user_status"_s), u"A"_s);
}

TEST_P(AdminUsers, ReadOnlyListOffersNoChanges)
{
    const TfrmUserList list(true);
    EXPECT_EQ(list.windowTitle(), u"Пользователи (только чтение)"_s);
    for (const QString &button : {u"btnAdd"_s, u"btnEdit"_s, u"btnDelete"_s})
        EXPECT_FALSE(Child<QPushButton>(list, button).isEnabled()) << button.toStdString();
    EXPECT_TRUE(Child<QPushButton>(list, u"btnClose"_s).isEnabled());
}

TEST_P(AdminUsers, EditorRefusesWhatCannotBeSaved)
{
    AddUser(u"petrov"_s, u"Петров"_s);
    AddUser(u"sidorov"_s, u"Сидоров (уволен)"_s, u"D"_s);
    struct Case
    {
        const char *what;
        QString code, name, password, confirm;
        QString warning; // empty: saved
        int newRows = 1; // when saved
    };
    const Case cases[] = {
        {"blank code", u"  "_s, u"Икс"_s, {}, {}, u"Не указан код пользователя"_s},
        {"blank name", u"x1"_s, u"   "_s, {}, {}, u"Не указано имя пользователя"_s},
        {"code of an active user in other letters",
         u"PETROV"_s,
         u"Икс"_s,
         {},
         {},
         u"Пользователь с указанным кодом\rуже заведен в системе"_s},
        {"passwords differ", u"x2"_s, u"Икс"_s, u"a"_s, u"b"_s,
         u"Проверьте правильность ввода пароля"_s},
        // His row comes back: one code, one user.
        {"code of a deleted user", u"sidorov"_s, u"Сидоров"_s, {}, {}, {}, 0},
        // A pasted text longer than its column is refused whole, never cut.
        {"a name of 300 characters", u"x3"_s, QString(300, u'Я'), {}, {},
         u"Имя пользователя не может быть длиннее 120 символов (введено 300)"_s},
        {"a code of 17 characters", u"abcdefghijklmnopq"_s, u"Икс"_s, {}, {},
         u"Код пользователя не может быть длиннее 16 символов (введено 17)"_s},
        {"a name as long as its column", u"x4"_s, QString(120, u'Я'), {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (Pg() && !c.password.isEmpty())
            continue; // no password panel on the server database
        const int before = Count(u"select count(*) from s_users"_s);
        TfrmEditUser editor(-1);
        editor.show();
        Type(editor, u"edUserCode"_s, c.code);
        Type(editor, u"edUserName"_s, c.name);
        if (!c.password.isEmpty())
            TypePasswords(editor, c.password, c.confirm);
        editor.accept();
        if (c.warning.isEmpty()) {
            EXPECT_FALSE(editor.isVisible());
            EXPECT_EQ(Count(u"select count(*) from s_users"_s), before + c.newRows);
            EXPECT_EQ(Value(u"select user_name from s_users where user_code = :c and "
                            "user_status = 'A'"_s,
                            {{u"c"_s, c.code}})
                          .toString(),
                      c.name)
                << "stored whole";
        } else {
            EXPECT_EQ(LastShown(), c.warning);
            EXPECT_TRUE(editor.isVisible()) << "the editor stays open";
            EXPECT_EQ(Count(u"select count(*) from s_users"_s), before);
        }
    }
}

// A deleted user added again with "Добавить" gets his own row back, whatever the letters of the
// code: active, with the name, password (none when none is typed, as a new user) and groups of
// the editor, and without the lock rows his programs left, which would stand in the others' way
// once he is active. Another user is not given his code.
TEST_P(AdminUsers, ADeletedUserAddedAgainGetsHisOwnRowBack)
{
    const int clerks = AddGroup(u"Операционисты"_s);
    const int guards = AddGroup(u"Контролеры"_s);
    const int sidorov = AddUser(u"sidorov"_s, u"Сидоров (уволен)"_s, u"D"_s);
    AddMember(sidorov, clerks);
    Exec(u"update s_users set user_password = :h where user_id = :u"_s,
         {{u"h"_s, HashUserPassword(u"old"_s)}, {u"u"_s, sidorov}});
    const int petrov = AddUser(u"petrov"_s, u"Петров"_s);
    std::vector<std::unique_ptr<TLock>> leftBehind;
    for (const auto &[kind, param] :
         {std::pair{TLockType::DOC_EDIT, u"43"_s}, std::pair{TLockType::CONNECT, QString()}})
        leftBehind.push_back(
            std::make_unique<TLock>(kind, param, TLockIdentity{sidorov, u"WS-S"_s}));
    const TLock others(TLockType::DOC_EDIT, u"44"_s, TLockIdentity{petrov, u"WS-P"_s});
    const int users = Count(u"select count(*) from s_users"_s);

    TfrmEditUser renamed(petrov);
    renamed.show();
    Type(renamed, u"edUserCode"_s, u"Sidorov"_s);
    renamed.accept();
    EXPECT_EQ(LastShown(), u"Код «sidorov» принадлежит удаленному пользователю «Сидоров "
                           "(уволен)». Чтобы вернуть его, добавьте пользователя с этим кодом "
                           "кнопкой «Добавить»."_s);
    EXPECT_TRUE(renamed.isVisible());
    EXPECT_EQ(UserValue(petrov, u"user_code"_s), u"petrov"_s);

    TfrmUserList list(false);
    OnNextModal([&](QDialog &editor) {
        Type(editor, u"edUserCode"_s, u"SIDOROV"_s);
        Type(editor, u"edUserName"_s, u"Сидоров С."_s);
        Move(editor, u"lstOut"_s, u"Контролеры"_s, u"btnInclude"_s);
    });
    Child<QPushButton>(list, u"btnAdd"_s).click();

    EXPECT_EQ(Count(u"select count(*) from s_users"_s), users) << "no second row for one code";
    EXPECT_EQ(list.FocusedId(), std::optional(sidorov));
    EXPECT_EQ(UserValue(sidorov, u"user_status"_s), u"A"_s);
    EXPECT_EQ(UserValue(sidorov, u"user_code"_s), u"SIDOROV"_s);
    EXPECT_EQ(UserValue(sidorov, u"user_name"_s), u"Сидоров С."_s);
    EXPECT_EQ(GroupsOf(sidorov), QList<int>{guards});
    EXPECT_TRUE(HasEmptyPassword(sidorov)) << "the old password does not come back";
    EXPECT_EQ(Count(u"select count(*) from locks where user_id = :u"_s, {{u"u"_s, sidorov}}), 0);
    EXPECT_EQ(Count(u"select count(*) from locks where user_id = :u"_s, {{u"u"_s, petrov}}), 1);
}

TEST_P(AdminUsers, UntouchedPasswordStaysAndAnErasedOneIsCleared)
{
    if (Pg())
        GTEST_SKIP() << "the server checks passwords; the editor has no password panel there";
    const int kozlov = AddUser(u"kozlov"_s, u"Козлов"_s);
    Exec(u"update s_users set user_password = :h where user_id = :u"_s,
         {{u"h"_s, HashUserPassword(u"old"_s)}, {u"u"_s, kozlov}});

    TfrmEditUser renamed(kozlov);
    Type(renamed, u"edUserName"_s, u"Козлов К."_s);
    renamed.accept();
    EXPECT_TRUE(VerifyUserPassword(u"old"_s, UserValue(kozlov, u"user_password"_s)));

    TfrmEditUser erased(kozlov);
    Type(erased, u"edNewPassword"_s, u"x"_s);
    Type(erased, u"edNewPassword"_s, QString());
    erased.accept();
    EXPECT_EQ(Value(u"select count(*) from s_users where user_id = :u and user_password is null"_s,
                    {{u"u"_s, kozlov}})
                  .toInt(),
              1);
}

// What a user without a password sees at login: his code and name, the password panel only;
// an empty password does not get him past it.
TEST_P(AdminUsers, OwnPasswordPanelRefusesAnEmptyPasswordAndStoresTheHash)
{
    EXPECT_TRUE(HasEmptyPassword(1));
    TfrmEditUser editor(1, nullptr, TEditUserMode::OwnPassword);
    editor.show();
    EXPECT_TRUE(Child<QWidget>(editor, u"gbGroups"_s).isHidden());
    EXPECT_TRUE(Child<QLineEdit>(editor, u"edUserCode"_s).isReadOnly());
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(editor, u"own_password"_s)));
    editor.accept();
    EXPECT_EQ(LastShown(), u"Не указан пароль"_s);
    EXPECT_TRUE(editor.isVisible());
    TypePasswords(editor, u"Тайна"_s, u"Тайна"_s);
    editor.accept();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(Child<QLineEdit>(editor, u"edNewPassword"_s).text().isEmpty())
        << "the typed password is not kept";
    EXPECT_FALSE(HasEmptyPassword(1));
    EXPECT_TRUE(VerifyUserPassword(u"Тайна"_s, UserValue(1, u"user_password"_s)));
}

TEST_P(AdminUsers, UnsavedChangesAreAskedAboutOnClosing)
{
    TfrmEditUser editor(-1);
    editor.show();
    Type(editor, u"edUserCode"_s, u"orlov"_s);
    Type(editor, u"edUserName"_s, u"Орлов"_s);
    (*m_messages)->QueueAnswer(IDCANCEL);
    editor.reject();
    EXPECT_EQ(LastShown(),
              u"Внесенные изменения не были сохранены.\rСохранить изменения сейчас?"_s);
    EXPECT_TRUE(editor.isVisible()) << "Cancel keeps the editor open";
    (*m_messages)->QueueAnswer(IDYES);
    editor.reject();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Accepted) << "Yes saves";
    EXPECT_GT(UserIdOf(u"orlov"_s), 1);

    TfrmEditUser discarded(-1);
    discarded.show();
    Type(discarded, u"edUserCode"_s, u"lebedev"_s);
    (*m_messages)->QueueAnswer(IDNO);
    discarded.reject();
    EXPECT_FALSE(discarded.isVisible());
    EXPECT_EQ(Count(u"select count(*) from s_users where user_code = 'lebedev'"_s), 0);
}

// A membership insert that fails after the old memberships were deleted (the same group twice
// breaks the key) takes the whole save back.
TEST_P(AdminUsers, FailureInTheMiddleOfASaveLeavesTheUserAsHeWas)
{
    const int clerks = AddGroup(u"Операционисты"_s);
    const int guards = AddGroup(u"Контролеры"_s);
    const int volkov = AddUser(u"volkov"_s, u"Волков"_s);
    AddMember(volkov, clerks);

    TUserChanges changes{volkov, u"volkov"_s,     u"Волков В."_s, TPasswordChange::Keep,
                         {},     {guards, guards}};
    EXPECT_THROW(SaveUser(changes), EDatabaseError);
    EXPECT_EQ(GroupsOf(volkov), QList<int>{clerks});
    EXPECT_EQ(UserValue(volkov, u"user_name"_s), u"Волков"_s);

    changes.UserId = -1;
    changes.Code = u"zaitsev"_s;
    EXPECT_THROW(SaveUser(changes), EDatabaseError);
    EXPECT_EQ(Count(u"select count(*) from s_users where user_code = 'zaitsev'"_s), 0);
}

// Two administrators, each on a connection of his own, add a user with a group at the same
// moment: each new user is his own row with his own membership.
TEST_P(AdminUsers, TwoAdministratorsAddUsersAtTheSameMoment)
{
    const int groups[] = {AddGroup(u"Первая"_s), AddGroup(u"Вторая"_s)};
    std::barrier start(2);
    int savedIds[2] = {0, 0};
    QString failures[2];
    std::vector<std::thread> administrators;
    for (int i = 0; i < 2; ++i)
        administrators.emplace_back([&, i] {
            const QString connection = u"admin-"_s + QString::number(i);
            try {
                ConnectionRegistry().OpenClone(m_db->connectionName(), connection,
                                               TConnectionPurpose::Test);
                InitThreadDU(connection);
            } catch (const Exception &e) {
                failures[i] = e.Message();
            }
            start.arrive_and_wait();
            try {
                if (failures[i].isEmpty())
                    savedIds[i] = SaveUser({-1,
                                            u"user"_s + QString::number(i),
                                            u"Пользователь"_s,
                                            TPasswordChange::Keep,
                                            {},
                                            {groups[i]}});
            } catch (const Exception &e) {
                failures[i] = e.Message();
            }
            if (DU())
                FreeThreadDU();
            ConnectionRegistry().Remove(connection);
        });
    for (std::thread &administrator : administrators)
        administrator.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(failures[i], QString());
        EXPECT_EQ(UserIdOf(u"user"_s + QString::number(i)), savedIds[i]);
        EXPECT_EQ(GroupsOf(savedIds[i]), QList<int>{groups[i]});
    }
    EXPECT_NE(savedIds[0], savedIds[1]);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, AdminUsers,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn

namespace tarn {

// A user deleted while his program runs: his next permission check, on his own session, is
// refused, whatever he was granted.
TEST_P(AdminUsers, DeletedUsersNextPermissionCheckIsRefusedOnHisRunningSession)
{
    // A code no server role has: the deletion changes no role of the shared server.
    const int clerk = AddUser(
        u"tnb_"_s + QUuid::createUuid().toString(QUuid::Id128).left(8), u"Кассир"_s);
    Grant(clerk, u"CREATE"_s);
    test::TOtherSession hisSession(m_db->connectionName(), {clerk, u"WS-B"_s});
    const auto mayCreate = [&] {
        bool granted = false;
        EXPECT_EQ(
            hisSession.Run([&granted, clerk] { granted = UserHasPermission(u"CREATE"_s, clerk); }),
            QString());
        return granted;
    };
    ASSERT_TRUE(mayCreate());

    EXPECT_EQ(MarkUserDeleted(clerk).LeftUndoneText(), QString());

    EXPECT_FALSE(mayCreate());
    EXPECT_EQ(UserValue(clerk, u"user_status"_s), u"D"_s);
}

// The deletion takes away, in its transaction, what the deleted user's program held that would
// stop the others' exchange: its exchange lock, its background mode's and its send's claims;
// his edit and session locks stay (they stop nobody) and the other users' locks are untouched.
TEST_P(AdminUsers, DeletingAUserRemovesHisProgramsExchangeLocksAndSaysSo)
{
    const int clerk = AddUser(
        u"tnl_"_s + QUuid::createUuid().toString(QUuid::Id128).left(8), u"Кассир"_s);
    const TLockIdentity his{clerk, u"WS-B"_s};
    const TLockIdentity other{1, u"WS-A"_s};
    std::vector<std::unique_ptr<TLock>> rows;
    for (const auto &[kind, param, identity] :
         {std::tuple{TLockType::RECEIVE_SEND, QString(), his},
          std::tuple{TLockType::ONLINE, QString(), his},
          std::tuple{TLockType::DOC_SEND, u"41"_s, his},
          std::tuple{TLockType::DOC_SEND, u"42"_s, his},
          std::tuple{TLockType::DOC_EDIT, u"43"_s, his},
          std::tuple{TLockType::CONNECT, QString(), his},
          std::tuple{TLockType::DOC_SEND, u"44"_s, other}})
        rows.push_back(std::make_unique<TLock>(kind, param, identity));
    const auto held = [](int userId) {
        return GetSQLValueFmt(u"select count(*) from locks where user_id = :u"_s,
                              {{u"u"_s, userId}})
            .toInt();
    };
    ASSERT_EQ(held(clerk), 6);

    const TUserDeletion deletion = MarkUserDeleted(clerk);

    EXPECT_TRUE(deletion.ExchangeLockRemoved);
    EXPECT_TRUE(deletion.BackgroundLockRemoved);
    EXPECT_EQ(deletion.ClaimsRemoved, 2);
    EXPECT_EQ(deletion.LocksRemovedText(),
              u"Сняты блокировки программы удаленного пользователя: блокировка отправки и "
              "получения документов, блокировка фонового режима обмена, блокировки отправки "
              "документов (2). Другие рабочие места отправляют и получают документы без них."_s);
    EXPECT_EQ(held(clerk), 2) << "his edit and session locks stay";
    EXPECT_EQ(held(1), 1);
    // A user whose program held nothing of the kind: nothing to say.
    const int idle = AddUser(
        u"tnm_"_s + QUuid::createUuid().toString(QUuid::Id128).left(8), u"Кладовщик"_s);
    EXPECT_EQ(MarkUserDeleted(idle).LocksRemovedText(), QString());
}

// The administrator deletes a clerk whose send is inside its transaction, holding its claims'
// rows: the deletion waits for them no longer than the bound on row waits and says what it waits
// for; nothing of it is done. Once the send has ended, the deletion goes through.
TEST_P(AdminUsers, ADeletionThatWaitsOnARunningSendsRowsSaysWhatItWaitsFor)
{
    if (!Pg())
        GTEST_SKIP() << "the file database has no row locks";
    const test::TWaitBound bound(std::chrono::seconds(2));
    const int clerk =
        AddUser(u"tnr_"_s + QUuid::createUuid().toString(QUuid::Id128).left(8), u"Кассир"_s);
    const TLock claim(TLockType::DOC_SEND, u"41"_s, TLockIdentity{clerk, u"WS-B"_s});
    const QString send = u"running-send"_s;
    {
        QSqlDatabase session = QSqlDatabase::cloneDatabase(m_db->connectionName(), send);
        ASSERT_TRUE(session.open());
        ASSERT_EQ(test::ExecSql(session, u"begin"_s), QString());
        ASSERT_EQ(test::ExecSql(
                      session,
                      u"select * from locks where lock_id = '%1' for share"_s.arg(claim.LockId())),
                  QString());
    }
    const auto endSend = qScopeGuard([&] {
        QSqlDatabase::database(send, false).close();
        QSqlDatabase::removeDatabase(send);
    });

    QElapsedTimer waited;
    waited.start();
    try {
        MarkUserDeleted(clerk);
        ADD_FAILURE() << "deleted past the send's rows";
    } catch (const EDatabaseError &e) {
        EXPECT_FALSE(e.ConnectionLost());
        EXPECT_EQ(e.Message(), u"Пользователь не удален: его программа сейчас отправляет или "
                               "получает документы, и эта работа держит свои блокировки дольше "
                               "1 с. Повторите удаление, когда она закончится."_s);
    }
    EXPECT_LT(waited.elapsed(), 2000);
    EXPECT_EQ(UserValue(clerk, u"user_status"_s), u"A"_s);

    ASSERT_EQ(test::ExecSql(QSqlDatabase::database(send, false), u"commit"_s), QString());
    EXPECT_EQ(MarkUserDeleted(clerk).ClaimsRemoved, 1);
    EXPECT_EQ(UserValue(clerk, u"user_status"_s), u"D"_s);
}

// On the server the deleted user's role loses its login: the password that opened a session a
// moment before opens none now.
class AdminUsersOnServer : public AdminUsers
{
protected:
    void TearDown() override
    {
        if (!m_role.isEmpty())
            test::ExecSql(m_db->db(), u"drop role if exists "_s + m_role);
        if (!m_ownerRole.isEmpty()) {
            test::ExecSql(m_db->db(), u"alter table s_users owner to current_user"_s);
            test::ExecSql(m_db->db(), u"drop role if exists "_s + m_ownerRole);
        }
        AdminUsers::TearDown();
    }

    // Whether the role opens a session of its own with the password.
    bool LogsIn(const QString &password) const
    {
        const QString name = u"deleted-user-login"_s;
        bool opened = false;
        {
            QSqlDatabase session = QSqlDatabase::cloneDatabase(m_db->db(), name);
            session.setUserName(m_role);
            session.setPassword(password);
            opened = session.open();
            session.close();
        }
        QSqlDatabase::removeDatabase(name);
        return opened;
    }

    QString m_role;
    QString m_ownerRole;
};

TEST_P(AdminUsersOnServer, DeletedUsersRoleCannotLogIn)
{
    m_role = u"tarn_u_"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
    ASSERT_EQ(test::ExecSql(m_db->db(), u"do $$ begin create role tarn_password_roles nologin; "
                                        "exception when duplicate_object then null; end $$"_s),
              QString());
    ASSERT_EQ(test::ExecSql(m_db->db(), u"create role "_s + m_role +
                                            u" login password 'Clerk-pass1' in role "
                                            "tarn_password_roles"_s),
              QString());
    // The code as the administrator typed it; the role is its lower case.
    const int clerk = AddUser(m_role.toUpper(), u"Кассир"_s);
    ASSERT_TRUE(LogsIn(u"Clerk-pass1"_s));

    EXPECT_EQ(MarkUserDeleted(clerk).LeftUndoneText(), QString());

    EXPECT_FALSE(LogsIn(u"Clerk-pass1"_s));
    EXPECT_EQ(test::QueryValue(m_db->db(), u"select rolcanlogin from pg_roles where rolname = :r"_s,
                               {{u"r"_s, m_role}}),
              QVariant(false));
    EXPECT_EQ(UserValue(clerk, u"user_status"_s), u"D"_s);
}

// On the server a deleted user's role is his login, and the program's administrator may not
// change roles: added again, he is refused while the catalog shows his role without its login
// or without the database's tables, in words naming what the server's administrator does (what
// a move gave the role: the owner role's membership, when a move recorded the role as this
// database's user). Once the server's administrator has given it back, he gets his row back.
TEST_P(AdminUsersOnServer, ADeletedUsersRoleWithoutAccessIsGivenBackByTheServersAdministrator)
{
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(8);
    m_role = u"tnu_"_s + id;
    m_ownerRole = u"tno_"_s + id;
    // The database as a move leaves it: its tables owned by the owner role, the user's role a
    // member of it, and the move's record of its users on the owner role.
    for (const QString &statement : {u"create role %1 nologin"_s.arg(m_ownerRole),
                                     u"alter table s_users owner to %1"_s.arg(m_ownerRole),
                                     u"create role %1 login in role %2"_s.arg(m_role, m_ownerRole)})
        ASSERT_EQ(test::ExecSql(m_db->db(), statement), QString());
    const int clerk = AddUser(m_role, u"Кассир"_s);
    EXPECT_EQ(MarkUserDeleted(clerk).LeftUndoneText(), QString());
    const QString head = u"Пользователь «Кассир» с кодом «%1» был удален, и его роль «%1» на "
                         "сервере базы данных лишена "_s.arg(m_role);
    const QString tail = u"Затем добавьте пользователя снова: вернется прежний пользователь с "
                         "этим кодом."_s;
    const QString middle = u". Программа роли на сервере не меняет: вернуть это может только "
                           "администратор сервера, например так:\r"_s;
    const QString login = u"ALTER ROLE \"%1\" LOGIN;"_s.arg(m_role);
    const QString grant = u"GRANT \"%1\" TO \"%2\";"_s.arg(m_ownerRole, m_role);
    // The move's record of the role as a user of this database, on the owner role: by its oid,
    // or by its name alone in a record an earlier move wrote.
    TOwnerRecord record;
    record.databaseOid = quint32(Count(u"select cast(oid as integer) from pg_database "
                                       "where datname = current_database()"_s));
    record.users = {{quint32(Count(u"select cast(oid as integer) from pg_roles where rolname = "
                                   "'%1'"_s.arg(m_role))),
                     m_role}};
    const QString recorded = u"comment on role %1 is '%2'"_s.arg(m_ownerRole, record.ToComment());
    const QString recordedEarlier =
        u"comment on role %1 is 'tarn users: [\"%2\"]'"_s.arg(m_ownerRole, m_role);
    struct Case
    {
        const char *what;
        QString server; // the server's administrator, or the deletion
        QString refusal;
    };
    const Case cases[] = {
        // A database no routine of the wizard's serves: the deletion ended the login only.
        {"login ended", {}, head + u"права входа на сервер"_s + middle + login + u"\r"_s + tail},
        {"access and login ended", u"revoke %1 from %2; "_s.arg(m_ownerRole, m_role) + recorded,
         head + u"доступа к этой базе данных и права входа на сервер"_s + middle + grant + u"\r"_s +
             login + u"\r"_s + tail},
        {"access ended, the role an earlier move's",
         u"alter role %1 login; "_s.arg(m_role) + recordedEarlier,
         head + u"доступа к этой базе данных"_s + middle + grant + u"\r"_s + tail},
        {"access ended, the role no move's",
         u"alter role %1 login; comment on role %2 is null"_s.arg(m_role, m_ownerRole),
         head + u"доступа к этой базе данных"_s + middle +
             u"(права на таблицы этой базы данных, как у других ее пользователей)\r"_s + tail},
    };
    const int users = Count(u"select count(*) from s_users"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.server.isEmpty()) {
            ASSERT_EQ(test::ExecSql(m_db->db(), c.server), QString());
        }
        TfrmEditUser editor(-1);
        editor.show();
        Type(editor, u"edUserCode"_s, m_role);
        Type(editor, u"edUserName"_s, u"Кассир"_s);
        editor.accept();
        EXPECT_EQ(LastShown(), c.refusal);
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(UserValue(clerk, u"user_status"_s), u"D"_s);
        // The store refuses alike, whoever calls it.
        EXPECT_THROW(SaveUser({-1, m_role, u"Кассир"_s, TPasswordChange::Keep, {}, {}}),
                     EInfoException);
    }
    EXPECT_EQ(Count(u"select count(*) from s_users"_s), users);

    ASSERT_EQ(test::ExecSql(m_db->db(), u"grant %1 to %2"_s.arg(m_ownerRole, m_role)), QString());
    TfrmEditUser editor(-1);
    editor.show();
    Type(editor, u"edUserCode"_s, m_role);
    Type(editor, u"edUserName"_s, u"Кассир"_s);
    editor.accept();
    EXPECT_FALSE(editor.isVisible()) << LastShown().toStdString();
    EXPECT_EQ(editor.UserId(), clerk);
    EXPECT_EQ(UserValue(clerk, u"user_status"_s), u"A"_s);
    EXPECT_EQ(Count(u"select count(*) from s_users"_s), users);
}

INSTANTIATE_TEST_SUITE_P(Server, AdminUsersOnServer,
                         ::testing::Values(test::TestDbKind::PostgreSQL), test::TestDbKindName);

} // namespace tarn
