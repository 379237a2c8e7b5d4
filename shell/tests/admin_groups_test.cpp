// The group list, the group editor and the permission window on both databases: the rows they
// write and what UserHasPermission then answers.

#include "admin_fixture.h"

#include <shell/admin/edit_group_form.h>
#include <shell/admin/group_list_form.h>
#include <shell/admin/group_store.h>
#include <shell/admin/permissions_form.h>

#include <documents/store/user_permissions.h>
#include <platform/core/exceptions.h>
#include <tests/support/widget_shot.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

class AdminGroups : public test::AdminTest
{
protected:
    // Edits the field in steps because QLineEdit::setText does not emit textEdited, while del and
    // insert do, as typing does.
    static void Type(QWidget &window, const QString &text)
    {
        auto &edit = Child<QLineEdit>(window, u"edGroupName"_s);
        edit.selectAll();
        edit.del();
        edit.insert(text);
    }
    // Keeps the order of the rows, so comparing the result with a literal list checks the sorting
    // as well as the content.
    static QStringList Entries(QWidget &editor, const QString &list)
    {
        QStringList texts;
        const auto &widget = Child<QListWidget>(editor, list);
        for (int row = 0; row < widget.count(); ++row)
            texts.append(widget.item(row)->text());
        return texts;
    }
    // The name is bound, so quotes in it need no escaping. A null or invalid value becomes 0,
    // which is no group's id here.
    int GroupIdOf(const QString &name) const
    {
        return Value(u"select group_id from s_groups where group_name = :n"_s, {{u"n"_s, name}})
            .toInt();
    }
    // Takes the id as the table stores it: negative for a group, positive for a user.
    int Grants(int objectId, const QString &permissionId) const
    {
        return Count(u"select count(*) from s_perm_items where object_id = :o "
                     "and permission_id = :p"_s,
                     {{u"o"_s, objectId}, {u"p"_s, permissionId}});
    }
};

// Walks one group through add, edit and delete in a single list window. The steps build on each
// other: the edit and the delete act on the row the add left current, and the later checks reuse
// its id.
TEST_P(AdminGroups, GroupWithAQuoteIsSavedRenamedAndDeletedWithItsMembersAndGrants)
{
    const int ivanov = AddUser(u"ivanov"_s, u"Иванов"_s);
    const int petrov = AddUser(u"petrov"_s, u"Петров"_s);
    const int sidorov = AddUser(u"sidorov"_s, u"Сидоров"_s, u"D"_s);
    const test::TShotFolder shots;
    TGroupListForm list(false);
    EXPECT_EQ(list.windowTitle(), u"Группы пользователей"_s);

    // Registered before btnAdd is clicked. When the lambda returns, OnNextModal clicks btnOk, and
    // that is what saves the group.
    OnNextModal([&](QDialog &editor) {
        EXPECT_EQ(editor.windowTitle(), u"Новая группа"_s);
        // Sidorov has status D and must be missing; the others appear as "name ( code )", sorted
        // by name.
        EXPECT_EQ(Entries(editor, u"lstOut"_s),
                  (QStringList{u"Администратор ( admin )"_s, u"Иванов ( ivanov )"_s,
                               u"Петров ( petrov )"_s}))
            << "active users only";
        // Both kinds of quotes: an apostrophe would end a literal if the name were pasted into a
        // statement instead of bound.
        Type(editor, u"Группа 'О\"К'"_s);
        SelectEntry(Child<QListWidget>(editor, u"lstOut"_s), u"Иванов ( ivanov )"_s);
        Child<QPushButton>(editor, u"btnInclude"_s).click();
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(editor, u"edit_group"_s)));
    });
    Child<QPushButton>(list, u"btnAdd"_s).click();
    const int group = GroupIdOf(u"Группа 'О\"К'"_s);
    // Id 1 belongs to the group the database starts with, and 0 means the lookup found nothing, so
    // a new group must be above 1.
    ASSERT_GT(group, 1);
    EXPECT_EQ(list.FocusedId(), std::optional(group));
    EXPECT_EQ(MembersOf(group), QList<int>{ivanov});

    // A deleted user's membership is not shown and goes with the next save.
    AddMember(sidorov, group);
    OnNextModal([&](QDialog &editor) {
        // The title is the word "Группа" followed by the name, which starts with the same word
        // here, hence the repetition.
        EXPECT_EQ(editor.windowTitle(), u"Группа Группа 'О\"К'"_s);
        EXPECT_EQ(Entries(editor, u"lstIn"_s), QStringList{u"Иванов ( ivanov )"_s});
        Type(editor, u"Кассиры 'Б'"_s);
        SelectEntry(Child<QListWidget>(editor, u"lstOut"_s), u"Петров ( petrov )"_s);
        Child<QPushButton>(editor, u"btnInclude"_s).click();
    });
    Child<QPushButton>(list, u"btnEdit"_s).click();
    EXPECT_EQ(Value(u"select group_name from s_groups where group_id = :g"_s, {{u"g"_s, group}}),
              QVariant(u"Кассиры 'Б'"_s));
    // Three rows were possible: Ivanov, the hidden Sidorov and the newly included Petrov. The save
    // writes the members the editor showed, so Sidorov's row is gone.
    EXPECT_EQ(MembersOf(group), (QList<int>{ivanov, petrov}));
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(list, u"group_list"_s)));

    // Two grants of the same permission, one under the group's negated id and one under a member's
    // own id, show that the deletion removes the first and spares the second.
    Grant(-group, u"SIGNING"_s);
    Grant(ivanov, u"SIGNING"_s);
    (*m_messages)->QueueAnswer(IDYES);
    Child<QPushButton>(list, u"btnDelete"_s).click();
    EXPECT_EQ((*m_messages)->Shown().last(), u"Удалить группу «Кассиры 'Б'»?"_s);
    EXPECT_EQ(Count(u"select count(*) from s_groups where group_id = :g"_s, {{u"g"_s, group}}), 0);
    EXPECT_TRUE(MembersOf(group).isEmpty());
    EXPECT_EQ(Grants(-group, u"SIGNING"_s), 0);
    EXPECT_EQ(Grants(ivanov, u"SIGNING"_s), 1) << "a member's own grant stays";
    EXPECT_EQ(MembersOf(1), QList<int>{1}) << "other groups keep their members";
}

// Runs the editor without exec(): show() makes it visible, and accept() either saves and hides it
// or warns and leaves it open. Visibility alone therefore tells a refusal from a save.
TEST_P(AdminGroups, EditorRefusesBlankAndTakenNames)
{
    struct Case
    {
        const char *what;
        // -1 opens the editor for a new group; any other value here is the id of an existing one.
        int groupId;
        QString name;
        QString warning; // empty: saved
    };
    // The second and third cases belong together: the name check ignores letter case, in Cyrillic
    // too, yet must not count the edited group as its own rival. The last name is one character
    // over the limit of 120.
    const Case cases[] = {
        {"blanks only", -1, u"  "_s, u"Не указано название группы"_s},
        {"another group's name in other letters", -1, u"администраторы"_s,
         u"Группа с указанным названием\rуже заведена в системе"_s},
        {"the group's own name", 1, u"Администраторы"_s, {}},
        // A pasted name longer than its column is refused whole, never cut.
        {"a name of 121 characters", -1, QString(121, u'Г'),
         u"Название группы не может быть длиннее 120 символов (введено 121)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Index of the first message this case can add: with two shown so far it is 2, the third
        // message. value() gives an empty string when none was added, so the comparison fails
        // without reading past the end.
        const int shownBefore = int((*m_messages)->Shown().size());
        TfrmEditGroup editor(c.groupId);
        editor.show();
        Type(editor, c.name);
        editor.accept();
        EXPECT_EQ(editor.isVisible(), !c.warning.isEmpty());
        if (!c.warning.isEmpty()) {
            EXPECT_EQ((*m_messages)->Shown().value(shownBefore), c.warning);
        }
    }
    // The one case that saves rewrites group 1 under its own name, so the count stays at 1 and its
    // member stays too.
    EXPECT_EQ(Count(u"select count(*) from s_groups"_s), 1);
    EXPECT_EQ(MembersOf(1), QList<int>{1});
}

TEST_P(AdminGroups, FailureInTheMiddleOfASaveLeavesTheGroupAsItWas)
{
    const int ivanov = AddUser(u"ivanov"_s, u"Иванов"_s);
    // The repeated member makes the save fail on the second identical membership. Neither the new
    // name nor Ivanov's first membership may remain, so the save has to be one transaction.
    EXPECT_THROW(SaveGroup({1, u"Другие"_s, {ivanov, ivanov}}), EDatabaseError);
    EXPECT_EQ(MembersOf(1), QList<int>{1});
    EXPECT_EQ(Value(u"select group_name from s_groups where group_id = 1"_s),
              QVariant(u"Администраторы"_s));
}

// Drives the window's two trees. The check boxes in the lower one belong to the permission current
// in the upper one, so ChoosePermission has to come before Grantee is read or toggled.
class AdminPermissions : public test::AdminTest
{
protected:
    // Makes the permission current in the upper list.
    static void ChoosePermission(QDialog &window, const QString &code)
    {
        auto &permissions = Child<QTreeWidget>(window, u"tlPermissions"_s);
        // Column 2 holds the permission's code. Without Qt::MatchRecursive only top-level items
        // are searched.
        const QList<QTreeWidgetItem *> found = permissions.findItems(code, Qt::MatchExactly, 2);
        ASSERT_EQ(found.size(), 1) << code.toStdString();
        permissions.setCurrentItem(found.front());
    }
    // The row of a group or user in the lower list, by name.
    static QTreeWidgetItem &Grantee(QDialog &window, const QString &name)
    {
        // The match has to be exact: "Администратор" is a user and also the beginning of the group
        // name "Администраторы". The name must be in the list, as the result is returned by
        // reference.
        const QList<QTreeWidgetItem *> found =
            Child<QTreeWidget>(window, u"tlUsers"_s).findItems(name, Qt::MatchExactly, 2);
        EXPECT_EQ(found.size(), 1) << name.toStdString();
        return *found.front();
    }
    static QStringList GranteeNames(QDialog &window)
    {
        QStringList names;
        const auto &users = Child<QTreeWidget>(window, u"tlUsers"_s);
        for (int row = 0; row < users.topLevelItemCount(); ++row)
            names.append(users.topLevelItem(row)->text(2));
        return names;
    }
};

// Opens three windows in turn, each in its own scope, so that each one starts from what the
// previous one saved. UserHasPermission is asked in between, which checks the stored grants and
// not the boxes.
TEST_P(AdminPermissions, TreeGrantsAndRevokesForAGroupAndAUser)
{
    const int cashiers = AddGroup(u"Кассиры"_s);
    const int ivanov = AddUser(u"ivanov"_s, u"Иванов"_s);
    const int petrov = AddUser(u"petrov"_s, u"Петров"_s);
    AddUser(u"sidorov"_s, u"Сидоров"_s, u"D"_s);
    AddMember(ivanov, cashiers);
    EXPECT_FALSE(UserHasPermission(u"SIGNING"_s, ivanov));

    {
        TfrmPermissions window(false);
        EXPECT_EQ(window.windowTitle(), u"Разрешения"_s);
        ChoosePermission(window, u"SIGNING"_s);
        EXPECT_EQ(GranteeNames(window), (QStringList{u"Администраторы"_s, u"Кассиры"_s,
                                                     u"Администратор"_s, u"Иванов"_s, u"Петров"_s}))
            << "groups by name, then active users by name";
        EXPECT_EQ(Grantee(window, u"Администраторы"_s).checkState(0), Qt::Checked);
        Grantee(window, u"Кассиры"_s).setCheckState(0, Qt::Checked);
        // Switching to DELETE and back to SIGNING before saving shows that marks are kept per
        // permission; the single btnOk below then writes both.
        ChoosePermission(window, u"DELETE"_s);
        Grantee(window, u"Петров"_s).setCheckState(0, Qt::Checked);
        ChoosePermission(window, u"SIGNING"_s);
        EXPECT_EQ(Grantee(window, u"Кассиры"_s).checkState(0), Qt::Checked)
            << "a mark survives moving between permissions";
        const test::TShotFolder shots;
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(window, u"permissions"_s)));
        Child<QPushButton>(window, u"btnOk"_s).click();
    }
    EXPECT_TRUE(UserHasPermission(u"SIGNING"_s, ivanov)) << "through his group";
    EXPECT_FALSE(UserHasPermission(u"SIGNING"_s, petrov));
    EXPECT_TRUE(UserHasPermission(u"DELETE"_s, petrov));
    EXPECT_FALSE(UserHasPermission(u"DELETE"_s, ivanov));
    // The window must store a group's grant as the fixture's Grant does: under the negated id and
    // with relation_kind 1.
    EXPECT_EQ(Value(u"select relation_kind from s_perm_items where object_id = :o "
                    "and permission_id = 'SIGNING'"_s,
                    {{u"o"_s, -cashiers}})
                  .toInt(),
              1);

    {
        TfrmPermissions window(false);
        ChoosePermission(window, u"SIGNING"_s);
        // Ivanov held SIGNING only through this group, so clearing the one box takes it from him,
        // while Petrov gets a grant of his own.
        Grantee(window, u"Кассиры"_s).setCheckState(0, Qt::Unchecked);
        Grantee(window, u"Петров"_s).setCheckState(0, Qt::Checked);
        Child<QPushButton>(window, u"btnOk"_s).click();
    }
    EXPECT_FALSE(UserHasPermission(u"SIGNING"_s, ivanov));
    EXPECT_TRUE(UserHasPermission(u"SIGNING"_s, petrov));
    EXPECT_TRUE(UserHasPermission(u"SIGNING"_s, 1)) << "the administrators' grant is untouched";

    // Read-only: the boxes toggle, nothing can be saved.
    {
        TfrmPermissions window(true);
        EXPECT_EQ(window.windowTitle(), u"Разрешения (только чтение)"_s);
        EXPECT_FALSE(Child<QPushButton>(window, u"btnOk"_s).isEnabled());
        ChoosePermission(window, u"SIGNING"_s);
        Grantee(window, u"Петров"_s).setCheckState(0, Qt::Unchecked);
        // Petrov's box was ticked by the previous window, so clearing it is exactly one difference
        // from the stored grants. It stays in the matrix, and the check after this block finds his
        // permission still there.
        EXPECT_EQ(window.Matrix().Changes().size(), 1);
        Child<QPushButton>(window, u"btnCancel"_s).click();
    }
    EXPECT_TRUE(UserHasPermission(u"SIGNING"_s, petrov));
}

// Runs each TEST_P of the class twice, once per database kind. The instantiation is tied to one
// fixture class, so AdminPermissions needs its own below.
INSTANTIATE_TEST_SUITE_P(BothKinds, AdminGroups,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);
INSTANTIATE_TEST_SUITE_P(BothKinds, AdminPermissions,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
