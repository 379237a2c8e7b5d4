// The lock list on both databases and the crypto sessions window over a scripted session list.

#include "admin_fixture.h"

#include <shell/admin/crypto_sessions.h>
#include <shell/admin/crypto_sessions_form.h>
#include <shell/admin/lock_list_form.h>

#include <foundation/data/qvt_query.h>
#include <foundation/db/server_wait_bound.h>
#include <foundation/dm/connection_registry.h>
#include <foundation/dm/locks.h>
#include <foundation/settings/param_store.h>
#include <tests/support/wait_bound.h>
#include <tests/support/widget_shot.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTreeWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

class AdminLocks : public test::AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        if (!m_ready)
            return;
        SettingsStore()->SetInt(u"UserID"_s, 1);
        SettingsStore()->SetStr(u"ComputerName"_s, u"PC-1"_s);
    }
    QStringList LockIds() const
    {
        QSqlQuery query(m_db->db());
        query.exec(u"select lock_id from locks order by lock_no"_s);
        QStringList ids;
        while (query.next())
            ids.append(query.value(0).toString());
        return ids;
    }
};

// Another workstation's session lock, taken on a connection of its own, keeps this one from
// updating the database until the list removes it; this workstation's own session lock can be
// removed as well.
TEST_P(AdminLocks, ListedLockOfAnotherWorkstationIsRemovedAndTheKindItBlockedTakenHere)
{
    // A server started long ago: a holder without a session is gone at once.
    const std::chrono::seconds grace = LockHolderGrace();
    SetLockHolderGrace(std::chrono::seconds(0));
    const auto restoreGrace = qScopeGuard([grace] { SetLockHolderGrace(grace); });
    const int petrov = AddUser(u"petrov"_s, u"Петров"_s);
    const QString other = u"other-workstation"_s;
    ConnectionRegistry().OpenClone(m_db->connectionName(), other, TConnectionPurpose::Test);
    {
        QSqlQuery insert(QSqlDatabase::database(other));
        insert.prepare(u"insert into locks (lock_id, lock_type, user_id, pc_name, create_date) "
                       "values ('other-session', 'CONNECT', :u, 'PC-2', '2024-03-01 10:00:00')"_s);
        insert.bindValue(u":u"_s, petrov);
        ASSERT_TRUE(insert.exec());
    }
    ConnectionRegistry().Remove(other);
    MarkServerSession(m_db->connectionName());
    std::unique_ptr<TLock> own;
    EXPECT_FALSE(AcquireLock(own, TLockType::TARN_UPDATE));
    EXPECT_EQ((*m_messages)->Shown().last().contains(u"\"Снятие блокировок\""_s),
              m_db->isPostgres());
    const auto session = std::make_unique<TLock>(TLockType::CONNECT, QString());

    TLockListForm window;
    EXPECT_EQ(window.windowTitle(), u" Наложенные блокировки"_s);
    TQVTQuery &locks = window.Locks();
    ASSERT_TRUE(locks.Locate(u"lock_id"_s, u"other-session"_s));
    EXPECT_EQ(locks.GetStr(u"user_name"_s), u"Петров"_s);
    EXPECT_EQ(locks.GetStr(u"lock_name"_s), u"Работа с базой данных"_s);
    EXPECT_EQ(locks.GetStr(u"pc_name"_s), u"PC-2"_s);
    // The server knows no session of that workstation: its program is gone. This one's runs.
    EXPECT_EQ(locks.GetStr(u"holder_state"_s), m_db->isPostgres() ? u"завершен"_s : QString());
    ASSERT_TRUE(locks.Locate(u"lock_id"_s, session->LockId()));
    EXPECT_EQ(locks.GetStr(u"holder_state"_s), m_db->isPostgres() ? u"работает"_s : QString());
    ASSERT_TRUE(locks.Locate(u"lock_id"_s, u"other-session"_s));
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(window, u"lock_list"_s)));

    (*m_messages)->QueueAnswer(IDYES);
    Child<QPushButton>(window, u"btnRemoveLock"_s).click();
    EXPECT_EQ((*m_messages)->Shown().last(), u"Вы уверены, что требуется снять блокировку ?"_s);
    EXPECT_EQ(LockIds(), QStringList{session->LockId()});
    EXPECT_FALSE(locks.Locate(u"lock_id"_s, u"other-session"_s)) << "the list is read anew";
    EXPECT_TRUE(AcquireLock(own, TLockType::TARN_UPDATE));

    // This program's own session lock: on the server, where it is known to work, the question
    // names it and what its removal may break, "no" its default.
    ASSERT_TRUE(locks.Locate(u"lock_id"_s, session->LockId()));
    (*m_messages)->QueueAnswer(IDYES);
    Child<QPushButton>(window, u"btnRemoveLock"_s).click();
    if (m_db->isPostgres()) {
        EXPECT_EQ((*m_messages)->Shown().last(),
                  u"Блокировку «Работа с базой данных» держит программа пользователя "
                  "\"Администратор\" на компьютере \"PC-1\", которая сейчас работает с базой "
                  "данных. Без нее базу данных можно будет обновлять, пока эта программа "
                  "работает, и ее работа может быть нарушена. Снять блокировку?"_s);
        EXPECT_TRUE((*m_messages)->ShownFlags().last() & MB_DEFBUTTON2);
    } else {
        EXPECT_EQ((*m_messages)->Shown().last(), u"Вы уверены, что требуется снять блокировку ?"_s);
    }
    EXPECT_EQ(LockIds(), QStringList{own->LockId()});
    EXPECT_FALSE(locks.Locate(u"lock_id"_s, session->LockId()));

    // Answered "no": nothing goes.
    ASSERT_TRUE(locks.Locate(u"lock_id"_s, own->LockId()));
    (*m_messages)->QueueAnswer(IDNO);
    Child<QPushButton>(window, u"btnRemoveLock"_s).click();
    EXPECT_EQ(LockIds(), QStringList{own->LockId()});
}

// What guards a running send, sending and receiving or the background mode of a program that
// works now stays, and the box says whose it is and why; the same kinds of a program that is
// gone go, and so does a working program's plain edit lock. "Обновить" shows what came since.
TEST_P(AdminLocks, ARunningProgramsRunIsNotTakenApartButAGoneOnesLocksGo)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database knows no sessions: every lock goes there";
    const std::chrono::seconds grace = LockHolderGrace();
    SetLockHolderGrace(std::chrono::seconds(0));
    const auto restoreGrace = qScopeGuard([grace] { SetLockHolderGrace(grace); });
    AddUser(u"petrov"_s, u"Петров"_s);
    MarkServerSession(m_db->connectionName());
    // This program works: its session lock stands and its session carries its mark.
    const TLock session(TLockType::CONNECT, QString());
    auto claim = std::make_unique<TLock>(TLockType::DOC_SEND, u"64"_s);
    auto run = std::make_unique<TLock>(TLockType::RECEIVE_SEND, QString());
    auto edit = std::make_unique<TLock>(TLockType::DOC_EDIT, u"65"_s);

    TLockListForm window;
    TQVTQuery &locks = window.Locks();
    const auto removeListed = [&](const QString &lockId, bool answerYes) {
        EXPECT_TRUE(locks.Locate(u"lock_id"_s, lockId));
        if (answerYes)
            (*m_messages)->QueueAnswer(IDYES);
        Child<QPushButton>(window, u"btnRemoveLock"_s).click();
        return (*m_messages)->Shown().last();
    };
    for (const TLock *guard : {claim.get(), run.get()}) {
        SCOPED_TRACE(LockTypeName(guard->Kind()).toStdString());
        const QString said = removeListed(guard->LockId(), false);
        EXPECT_TRUE(said.startsWith(u"Блокировку «"_s)) << said.toStdString();
        EXPECT_TRUE(said.contains(u"которая сейчас работает"_s)) << said.toStdString();
        EXPECT_TRUE(LockIds().contains(guard->LockId()));
    }
    removeListed(edit->LockId(), true);
    EXPECT_FALSE(LockIds().contains(edit->LockId()));

    // Another workstation, gone: its claim is listed as such after "Обновить" and goes.
    const TLock otherSession(TLockType::CONNECT, QString(), TLockIdentity{2, u"PC-2"_s});
    const TLock otherClaim(TLockType::DOC_SEND, u"66"_s, TLockIdentity{2, u"PC-2"_s});
    EXPECT_FALSE(locks.Locate(u"lock_id"_s, otherClaim.LockId()));
    Child<QPushButton>(window, u"btnRefresh"_s).click();
    ASSERT_TRUE(locks.Locate(u"lock_id"_s, otherClaim.LockId()));
    EXPECT_EQ(locks.GetStr(u"holder_state"_s), u"завершен"_s);
    EXPECT_EQ(locks.GetStr(u"lock_name"_s), u"Отправка документа"_s);
    removeListed(otherClaim.LockId(), true);
    EXPECT_FALSE(LockIds().contains(otherClaim.LockId()));
}

// Workstation B removes an edit lock whose row A's session holds in a transaction that does
// not end (A's program hangs inside its save): the list waits no longer than the bound on row
// waits, says what it met, and keeps the lock; once A's transaction ends the lock goes.
TEST_P(AdminLocks, ALockWhoseRowAHungSessionHoldsIsSaidAndKeptWithinTheBound)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no row locks";
    const test::TWaitBound bound(std::chrono::seconds(2));
    const TLock edit(TLockType::DOC_EDIT, u"65"_s,
                     TLockIdentity{AddUser(u"petrov"_s, u"Петров"_s), u"PC-2"_s});
    const QString hung = u"hung-session"_s;
    {
        QSqlDatabase session = QSqlDatabase::cloneDatabase(m_db->connectionName(), hung);
        ASSERT_TRUE(session.open());
        ASSERT_EQ(test::ExecSql(session, u"begin"_s), QString());
        ASSERT_EQ(test::ExecSql(
                      session,
                      u"select * from locks where lock_id = '%1' for update"_s.arg(edit.LockId())),
                  QString());
    }
    const auto endSession = qScopeGuard([&] {
        QSqlDatabase::database(hung, false).close();
        QSqlDatabase::removeDatabase(hung);
    });

    TLockListForm window;
    ASSERT_TRUE(window.Locks().Locate(u"lock_id"_s, edit.LockId()));
    (*m_messages)->QueueAnswer(IDYES);
    QElapsedTimer waited;
    waited.start();
    Child<QPushButton>(window, u"btnRemoveLock"_s).click();
    EXPECT_LT(waited.elapsed(), 2000);
    EXPECT_EQ((*m_messages)->Shown().last(),
              u"Блокировка не снята: программа, которая ее держит, сейчас работает с ней, и ее "
              "запись занята дольше 1 с. Попробуйте снять блокировку позже."_s);
    EXPECT_TRUE(LockIds().contains(edit.LockId()));

    ASSERT_EQ(test::ExecSql(QSqlDatabase::database(hung, false), u"rollback"_s), QString());
    ASSERT_TRUE(window.Locks().Locate(u"lock_id"_s, edit.LockId()));
    (*m_messages)->QueueAnswer(IDYES);
    Child<QPushButton>(window, u"btnRemoveLock"_s).click();
    EXPECT_FALSE(LockIds().contains(edit.LockId()));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, AdminLocks,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

namespace {

// Sessions the test lists, noting what the window asked of them.
class TScriptedSessions final : public ICryptoSessions
{
public:
    explicit TScriptedSessions(int count) { openSessions(count); }

    QList<TCryptoSessionLine> Sessions() override { return m_lines; }
    void Initialize() override
    {
        ++Initialized;
        openSessions(2);
    }
    void Close(int index) override
    {
        Closed.append(index);
        if (index < 0)
            m_lines.clear();
        else
            m_lines.removeAt(index);
    }

    int Initialized = 0;
    QList<int> Closed;

private:
    void openSessions(int count)
    {
        m_lines.clear();
        for (int i = 1; i <= count; ++i)
            m_lines.append(
                {u"CN=Иванов %1,O=Депонент"_s.arg(i), u"KEY-%1"_s.arg(i), u"ГОСТ Р 34.10-2012"_s});
    }

    QList<TCryptoSessionLine> m_lines;
};

int cryptoSessionLines(const TfrmCryptoSessions &window)
{
    return window.findChild<QTreeWidget *>(u"lvSessions"_s)->topLevelItemCount();
}

} // namespace

TEST(CryptoSessionsWindow, StopClosesTheChosenSessionOrAllAfterAQuestion)
{
    test::ScopedScriptedMessages messages;
    struct Case
    {
        const char *what;
        int sessions;
        int selected; // -1: no line selected
        int answer;   // to the question, when one is asked
        QList<int> closed;
        int questions;
        int linesLeft;
    };
    const Case cases[] = {
        {"one session, none selected: closed without a question", 1, -1, IDNO, {-1}, 0, 0},
        {"two sessions, the second selected", 2, 1, IDNO, {1}, 0, 1},
        {"two sessions, none selected, answered yes", 2, -1, IDYES, {-1}, 1, 0},
        {"two sessions, none selected, answered no", 2, -1, IDNO, {}, 1, 2},
        {"no session", 0, -1, IDYES, {}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int asked = int(messages->Shown().size());
        TScriptedSessions sessions(c.sessions);
        TfrmCryptoSessions window(sessions);
        auto &list = *window.findChild<QTreeWidget *>(u"lvSessions"_s);
        if (c.selected >= 0)
            list.topLevelItem(c.selected)->setSelected(true);
        if (c.questions > 0)
            messages->QueueAnswer(c.answer);
        window.findChild<QPushButton *>(u"btnStop"_s)->click();
        EXPECT_EQ(sessions.Closed, c.closed);
        EXPECT_EQ(int(messages->Shown().size()) - asked, c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(messages->Shown().last(),
                      u"Вы действительно хотите остановить все криптосессии ?"_s);
        }
        EXPECT_EQ(cryptoSessionLines(window), c.linesLeft);
    }
}

TEST(CryptoSessionsWindow, InitialiseOpensSessionsAndListsTheirCertificates)
{
    test::ScopedScriptedMessages messages;
    TScriptedSessions sessions(0);
    TfrmCryptoSessions window(sessions);
    EXPECT_EQ(window.windowTitle(), u" Криптосессии"_s);
    EXPECT_EQ(window.findChild<QPushButton *>(u"btOk"_s)->text(), u"Закрыть"_s);
    EXPECT_TRUE(window.findChild<QPushButton *>(u"btCancel"_s)->isHidden());
    window.findChild<QPushButton *>(u"btnInit"_s)->click();
    EXPECT_EQ(sessions.Initialized, 1);
    auto &list = *window.findChild<QTreeWidget *>(u"lvSessions"_s);
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(list.topLevelItem(1)->text(0), u"CN=Иванов 2,O=Депонент"_s);
    EXPECT_EQ(list.topLevelItem(1)->text(1), u"KEY-2"_s);
    EXPECT_EQ(list.topLevelItem(1)->text(2), u"ГОСТ Р 34.10-2012"_s);
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(window, u"crypto_sessions"_s)));
}

} // namespace tarn
