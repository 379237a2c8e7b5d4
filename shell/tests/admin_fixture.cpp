/*
 * Seeds users, groups, memberships and grants with the test's own SQL and reads the tables back
 * the same way, so that what a window wrote is checked without that window's code. Dialogs are
 * driven through child widgets found by name. A modal one needs its script registered before the
 * click that opens it, since that click returns only once the dialog is closed.
 */
#include "admin_fixture.h"

#include <QPushButton>
#include <QSqlQuery>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void AdminTest::SetUp()
{
    DocStoreTest::SetUp();
    // When m_ready is false m_messages stays null, and nothing may dereference it.
    if (m_ready)
        m_messages = std::make_unique<ScopedScriptedMessages>();
}

void AdminTest::TearDown()
{
    m_messages.reset();
    DocStoreTest::TearDown();
}

int AdminTest::AddUser(const QString &code, const QString &name, const QString &status)
{
    return Value(u"insert into s_users (user_code, user_name, user_status) "
                 "values (:c, :n, :s) returning user_id"_s,
                 {{u"c"_s, code}, {u"n"_s, name}, {u"s"_s, status}})
        .toInt();
}

int AdminTest::AddGroup(const QString &name)
{
    return Value(u"insert into s_groups (group_name) values (:n) returning group_id"_s,
                 {{u"n"_s, name}})
        .toInt();
}

void AdminTest::AddMember(int userId, int groupId)
{
    Exec(u"insert into s_group_members (user_id, group_id) values (:u, :g)"_s,
         {{u"u"_s, userId}, {u"g"_s, groupId}});
}

void AdminTest::Grant(int objectId, const QString &permissionId)
{
    // A user's grant is stored under his own id, a group's under the negated id: for group 5 the
    // tests pass -5.
    Exec(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
         "values (:o, :p, 1)"_s,
         {{u"o"_s, objectId}, {u"p"_s, permissionId}});
}

QString AdminTest::UserValue(int userId, const QString &column) const
{
    // The column is a constant of the test.
    return Value(u"select "_s + column + u" from s_users where user_id = :u"_s, {{u"u"_s, userId}})
        .toString();
}

// Needs a statement with :id and an integer first column. One that fails gives an empty list, just
// like one that finds no rows.
static QList<int> adminFixtureIds(const QSqlDatabase &db, const QString &sql, int id)
{
    QSqlQuery query(db);
    query.prepare(sql);
    query.bindValue(u":id"_s, id);
    QList<int> ids;
    if (query.exec())
        while (query.next())
            ids.append(query.value(0).toInt());
    return ids;
}

QList<int> AdminTest::GroupsOf(int userId) const
{
    return adminFixtureIds(m_db->db(),
                           u"select group_id from s_group_members where user_id = :id order by 1"_s,
                           userId);
}

QList<int> AdminTest::MembersOf(int groupId) const
{
    return adminFixtureIds(m_db->db(),
                           u"select user_id from s_group_members where group_id = :id order by 1"_s,
                           groupId);
}

int AdminTest::Count(const QString &sql, const QVariantMap &binds) const
{
    return Value(sql, binds).toInt();
}

void AdminTest::SelectEntry(QListWidget &list, const QString &text)
{
    const QList<QListWidgetItem *> found = list.findItems(text, Qt::MatchExactly);
    // ASSERT leaves only this helper: the calling test goes on, with the list's selection
    // unchanged.
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list.setCurrentItem(found.front());
}

void AdminTest::OnNextModal(std::function<void(QDialog &)> act, const QString &buttonName)
{
    WhenModalShown([act = std::move(act), buttonName](QDialog *dialog) {
        act(*dialog);
        // act may have closed the dialog itself; the button is then left alone.
        if (!buttonName.isEmpty() && dialog->isVisible())
            Child<QPushButton>(*dialog, buttonName).click();
    });
}

} // namespace tarn::test
