#pragma once

// What the tests of the administration windows share: a database of either kind with the
// settings and data module of the document store's fixture, rows made with the test's own SQL,
// and the modal windows driven by name.

#include <documents/tests/doc_test_database.h>
#include <tests/support/scripted_messages.h>
#include <ui/tests/modal_dialog.h>

#include <QDialog>
#include <QListWidget>
#include <QString>

#include <functional>
#include <memory>

namespace tarn::test {

class AdminTest : public DocStoreTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Rows of the test's own.
    int AddUser(const QString &code, const QString &name,
                const QString &status = QStringLiteral("A"));
    int AddGroup(const QString &name);
    void AddMember(int userId, int groupId);
    void Grant(int objectId, const QString &permissionId);
    QString UserValue(int userId, const QString &column) const;
    // The ids of the groups the user belongs to, ascending; or of the users in the group.
    QList<int> GroupsOf(int userId) const;
    QList<int> MembersOf(int groupId) const;
    // How many rows a statement counts.
    int Count(const QString &sql, const QVariantMap &binds = {}) const;

    // A child of the window by name; fails the test when there is none.
    template <class T> static T &Child(const QWidget &window, const QString &name)
    {
        T *child = window.findChild<T *>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return *child;
    }
    // Selects the entry with the text in the list, as a click does.
    static void SelectEntry(QListWidget &list, const QString &text);
    // Runs act on the modal dialog the next exec() shows and then clicks its button named
    // buttonName (nothing when empty).
    static void OnNextModal(std::function<void(QDialog &)> act,
                            const QString &buttonName = QStringLiteral("btnOk"));

    std::unique_ptr<ScopedScriptedMessages> m_messages;
};

} // namespace tarn::test
