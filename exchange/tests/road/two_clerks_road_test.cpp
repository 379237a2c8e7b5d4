// Two clerks and an administrator on one server, on the road of orders to the depository: what
// one clerk deletes or takes back while the other's send is on its way (its password being
// typed, its background turn waiting) stays home, and a program whose session lock was removed
// and which is then killed in the middle of a send leaves nothing that stops the others for
// good.

#include "order_road_fixture.h"
#include "road_child.h"
#include "road_orders.h"

#include <exchange/online/exchanger.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/tests/online/test_exchanger.h>

#include <crypto/pse_password_prompt.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/manager/document_manager.h>
#include <documents/store/doc_rows.h>
#include <documents/tests/other_session.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/db/db_connection.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/transaction.h>
#include <foundation/widgets/dialogs/ext_dialog.h>
#include <shell/admin/lock_list_form.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class TwoClerksRoadTest : public OrderRoadTest
{
protected:
    void SetUp() override
    {
        OrderRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The other clerk deletes and takes back orders (the rights are the installation's,
        // read for the user of the settings).
        ExecSQL(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                "values (1, 'RETRIEVE', 1), (1, 'DELETE', 1)"_s);
        m_grace = LockHolderGrace();
    }
    void TearDown() override
    {
        SetLockHolderGrace(m_grace);
        OrderRoadTest::TearDown();
    }

    QList<int> AddOrders(int count)
    {
        return AddSignedOrders10(m_env->Manager(), File(u"src"_s), 1, count);
    }

    // Clerk B's "Удалить" of one order and "Вернуть" of another, on his own session.
    static void DeleteAndReturn(TOtherSession &clerkB, int deleted, int returned)
    {
        EXPECT_EQ(clerkB.Run([deleted] {
            TDocManager manager;
            EXPECT_TRUE(manager.DeleteDocument(deleted, true));
        }),
                  QString());
        EXPECT_EQ(clerkB.Run([returned] {
            EXPECT_TRUE(RunDocTransition(returned, TDocTransition::Rollback).Moved());
        }),
                  QString());
    }

    // What the result says of the two orders left out.
    QString LeftOutLines(int deleted, int returned) const
    {
        return u"Документ № %1 не отправлен: документ удален\r"
               "Документ № %2 не отправлен: документ в состоянии \"Ввод\" (отправлен ранее или "
               "возвращен на редактирование)"_s.arg(GetDocNum(deleted), GetDocNum(returned));
    }

    // The depository received each of the orders once, and nothing else.
    void ExpectEachReceivedOnce(const QList<int> &orders)
    {
        const QMap<QString, int> answers = AnswersPerOrder();
        QStringList expected;
        for (const int docId : orders)
            expected << GetDocNum(docId);
        expected.sort();
        EXPECT_EQ(answers.keys(), expected);
        for (auto it = answers.begin(); it != answers.end(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    }

    // The deleted order waits in the recycle bin, the returned one in editing, the others went.
    void ExpectStatuses(const QList<int> &orders, int deleted, int returned)
    {
        for (const int docId : orders) {
            if (docId == deleted) {
                EXPECT_EQ(Status(docId), u"SEND"_s);
                EXPECT_EQ(GetDocKeepStatusName(docId), u"DEL"_s);
            } else {
                EXPECT_EQ(Status(docId), docId == returned ? u"EDIT"_s : u"WCONF"_s) << docId;
            }
        }
    }

    std::chrono::seconds m_grace{};
};

// Clerk A presses "Отправить"; while the store's password question waits for him, clerk B deletes
// one of the orders and takes another back. The package carries the other two, the depository
// receives each once, and A's closing box names the two left out and why.
TEST_P(TwoClerksRoadTest, OrdersDeletedOrReturnedWhileThePasswordIsTypedStayHome)
{
    const QList<int> orders = AddOrders(4);
    const int deleted = orders.at(0);
    const int returned = orders.at(1);
    TOtherSession clerkB(m_db->connectionName(), TLockIdentity{2, u"WS-B"_s});
    m_env->Manager().Uninitialize();
    TPsePasswordPrompt typed;
    int asked = 0;
    typed = SetPsePasswordPrompt([&](const QString &store) {
        ++asked;
        DeleteAndReturn(clerkB, deleted, returned);
        return typed(store);
    });
    const auto restorePrompt = qScopeGuard([&typed] { SetPsePasswordPrompt(typed); });
    QString boxText;
    const auto previousBox = std::exchange(
        MessageWidgetHooks().ShowExtDialog,
        [&](const QString &text, const QString &details, unsigned flags, bool, bool) {
            boxText = text;
            TfrmExtDialog box;
            box.SetMessage(text);
            box.SetFlags(flags);
            box.UseMemoDetails(details);
            box.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(TShotFolder::HasContent(m_shots.SaveWithTitleBar(box, u"send_left_out"_s)));
            return IDOK;
        });
    const auto restoreBox =
        qScopeGuard([&previousBox] { MessageWidgetHooks().ShowExtDialog = previousBox; });
    m_sender->ShowResult = true;
    const auto quiet = qScopeGuard([this] { m_sender->ShowResult = false; });

    SendWithDialog();

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(boxText, u"Успешно отправлено документов: 2 из 4, остальные не отправлены\r\r"_s +
                           LeftOutLines(deleted, returned));
    ExpectStatuses(orders, deleted, returned);
    ExpectEachReceivedOnce(orders.mid(2));
}

// The program's background turn lists what waits, then waits for the lock table, which clerk B
// holds while he deletes one order and takes another back. Once B is done the turn claims and
// reads its orders: the two go, each received once, and its system message names the others.
TEST_P(TwoClerksRoadTest, OrdersDeletedOrReturnedBeforeABackgroundTurnsClaimsStayHome)
{
    const QList<int> orders = AddOrders(4);
    const int deleted = orders.at(0);
    const int returned = orders.at(1);
    TOtherSession clerkB(m_db->connectionName(), TLockIdentity{2, u"WS-B"_s});
    EXPECT_EQ(clerkB.Run([] {
        GetTarnTransaction().StartTransaction();
        ExecSQL(u"lock table locks in share mode"_s);
    }),
              QString());
    // The background thread of this program: its own connection, the clerk's identity.
    TOtherSession background(m_db->connectionName(), CurrentLockIdentity());
    TOnlineSender turn;
    turn.SetSender(m_sender);
    turn.SetActive(true);
    QStringList errors;
    turn.Events().OnError = [&errors](const QString &, const QString &text, int) {
        errors << text;
    };
    std::thread thread([&] { EXPECT_EQ(background.Run([&turn] { turn.Execute(); }), QString()); });
    const bool waiting = SpinUntil(
        [] {
            return GetSQLValue(u"select count(*) from pg_stat_activity where datname = "
                               "current_database() and wait_event_type = 'Lock'"_s)
                       .toInt() > 0;
        },
        20000);
    EXPECT_TRUE(waiting) << "the turn never waited for the lock table";
    DeleteAndReturn(clerkB, deleted, returned);
    EXPECT_EQ(clerkB.Run([] { GetTarnTransaction().Commit(); }), QString());
    thread.join();

    EXPECT_EQ(errors, QStringList());
    ExpectStatuses(orders, deleted, returned);
    ExpectEachReceivedOnce(orders.mid(2));
    const QString message =
        GetSQLValue(u"select description from system_messages where sm_type = 'M' "
                    "and description like '%Формирование исходящих%' order by sm_id desc"_s)
            .toString();
    // The journal keeps the lines of the send log; its own mark stands for each line break.
    for (const QString &line :
         QStringList{u"Успешно отправлено документов: 2 из 4, остальные не отправлены"_s} +
             LeftOutLines(deleted, returned).split(u'\r'))
        EXPECT_TRUE(message.contains(line)) << message.toStdString();
    EXPECT_FALSE(message.contains(u"Документы успешно отправлены"_s));
}

// A clerk's program on computer WS2 sends; the administrator removes its session lock (a
// question naming the program, "no" its default) while it works, and then it is killed in the
// middle of its send. Once the server has ended its session, its rows read "завершен" although
// its session lock is gone, another workstation's send says who holds the way and that he is
// gone, the administrator removes them, and that send carries each order once.
TEST_P(TwoClerksRoadTest, AKilledProgramWithoutItsSessionLockStopsNobodyForGood)
{
    SetLockHolderGrace(std::chrono::seconds(0));
    const QList<int> orders = AddOrders(3);
    // The files table held: the program's send stops at storing its package, its claims made.
    const QString holder = u"files-holder"_s;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_db->connectionName(), holder);
        ASSERT_TRUE(db.open());
        ASSERT_EQ(ExecSql(db, u"begin"_s), QString());
        ASSERT_EQ(ExecSql(db, u"lock table files in share mode"_s), QString());
    }
    const auto forgetHolder = qScopeGuard([&holder] { QSqlDatabase::removeDatabase(holder); });
    const QString ws2 = u"WS2"_s;
    const QString ws2Sessions = u"select count(*) from pg_stat_activity where datname = "
                                "current_database() and starts_with(application_name, '%1')"_s.arg(
                                    ServerSessionMark({1, ws2}, {}));
    QProcess program;
    program.setProcessEnvironment(RoadChildEnvironment(m_db->db(), m_env->Dir(), m_env->Pki().Dir(),
                                                       u"send"_s, u"own.pse"_s, ws2));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {u"--gtest_filter=OrderRoadChild.RunsTheParentsRun"_s});
    const auto stuck = [&] {
        return Count(u"locks where lock_type = 'DOC_SEND' and pc_name = :pc"_s, {{u"pc"_s, ws2}}) ==
                   orders.size() &&
               GetSQLValue(ws2Sessions + u" and wait_event_type = 'Lock'"_s).toInt() > 0;
    };
    ASSERT_TRUE(SpinUntil(stuck, 25000)) << program.readAll().toStdString();

    TLockListForm list;
    TQVTQuery &locks = list.Locks();
    const auto locate = [&](const QString &kind) {
        list.Locks().First();
        for (; !locks.Eof(); locks.Next()) {
            if (locks.GetStr(u"pc_name"_s) == ws2 && locks.GetStr(u"lock_type"_s) == kind)
                return true;
        }
        return false;
    };
    // "Снять блокировку" on the row found; answer: to its question, none for a refusal.
    const auto remove = [&](std::optional<int> answer) {
        if (answer)
            m_messages->QueueAnswer(*answer);
        list.findChild<QPushButton *>(u"btnRemoveLock"_s)->click();
        return m_messages->Shown().last();
    };
    ASSERT_TRUE(locate(u"DOC_SEND"_s));
    EXPECT_EQ(locks.GetStr(u"holder_state"_s), u"работает"_s);
    EXPECT_EQ(locks.GetStr(u"param_text"_s),
              u"№ %1, Поручение 10"_s.arg(GetDocNum(locks.GetStr(u"param"_s).toInt())));
    EXPECT_TRUE(remove(std::nullopt).contains(u"которая сейчас работает"_s));
    ASSERT_TRUE(locate(u"CONNECT"_s));
    const QString asked = remove(IDNO);
    EXPECT_TRUE(asked.contains(u"программа пользователя"_s) && asked.contains(ws2) &&
                asked.contains(u"обновлять"_s))
        << asked.toStdString();
    EXPECT_EQ(m_messages->ShownFlags().last() & MB_DEFBUTTON2, MB_DEFBUTTON2);
    ASSERT_TRUE(locate(u"CONNECT"_s)) << "answered no: it stays";
    remove(IDYES);
    EXPECT_FALSE(locate(u"CONNECT"_s));

    program.kill();
    program.waitForFinished();
    // The server learns of the end when the program's statement goes on and finds nobody.
    ASSERT_EQ(ExecSql(QSqlDatabase::database(holder, false), u"rollback"_s), QString());
    ASSERT_TRUE(SpinUntil([&] { return GetSQLValue(ws2Sessions).toInt() == 0; }, 20000));

    list.findChild<QPushButton *>(u"btnRefresh"_s)->click();
    int gone = 0;
    for (locks.First(); !locks.Eof(); locks.Next()) {
        if (locks.GetStr(u"pc_name"_s) == ws2) {
            EXPECT_EQ(locks.GetStr(u"holder_state"_s), u"завершен"_s)
                << locks.GetStr(u"lock_type"_s).toStdString();
            ++gone;
        }
    }
    EXPECT_EQ(gone, orders.size() + 1) << "its claims and its send's lock";
    list.resize(1280, 420);
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(list, u"lock_list_gone_claims"_s)));

    SendWithDialog();
    EXPECT_TRUE(m_messages->Shown().last().contains(u"больше не работает с базой данных"_s))
        << m_messages->Shown().last().toStdString();
    EXPECT_TRUE(QDir(File(u"out"_s)).entryList(QDir::Files).isEmpty());

    while (locate(u"DOC_SEND"_s) || locate(u"RECEIVE_SEND"_s))
        EXPECT_EQ(remove(IDYES), u"Вы уверены, что требуется снять блокировку ?"_s);
    SendWithDialog();
    for (const int docId : orders)
        EXPECT_EQ(Status(docId), u"WCONF"_s) << docId;
    ExpectEachReceivedOnce(orders);
}

// The clerk's send stops at storing its package, its claims made (another session holds the
// files table), and the server ends the send's own connection there (pg_terminate_backend of
// its backend) and takes no new one for a while, so the run cannot free its claims on it: the
// run is undone and said, and no claim of it stays in the way of anybody, the clerk's own next
// "Отправить" included, which sends every order once.
TEST_P(TwoClerksRoadTest, ASendWhoseConnectionTheServerEndsLeavesNoClaimBehind)
{
    const QList<int> orders = AddOrders(3);
    const QString database = QueryValue(m_db->db(), u"select current_database()"_s).toString();
    // The main connection stays open throughout: it lets the database in again.
    const auto reopen = qScopeGuard([&] {
        ExecSql(m_db->db(), u"alter database "_s + database + u" with allow_connections true"_s);
    });
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    QString cut; // what the other session met, empty when it ended the send's backend
    std::thread other([&] {
        const QString name = u"files-holder-and-terminator"_s;
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(m_db->connectionName(), name);
            const bool opened = db.open() && ExecSql(db, u"begin"_s).isEmpty() &&
                                ExecSql(db, u"lock table files in share mode"_s).isEmpty();
            {
                const std::lock_guard lock(mutex);
                holding = true;
                if (!opened)
                    cut = u"the files table was not held"_s;
            }
            changed.notify_all();
            // The send's backend waiting for the files table: its claims stand by then.
            int backend = 0;
            for (int tries = 0; opened && backend == 0 && tries < 400; ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // Inside its transaction the session reads the server's activity as it first
                // saw it, unless told to read it anew.
                QueryValue(db, u"select pg_stat_clear_snapshot()"_s);
                backend = QueryValue(db, u"select pid from pg_stat_activity where datname = "
                                         "current_database() and wait_event_type = 'Lock' and "
                                         "pid <> pg_backend_pid()"_s)
                              .toInt();
            }
            // The send's connection cannot be opened again meanwhile either: what it could not
            // free waits for a connection that works.
            QString closed;
            {
                const QString maintenance = u"maintenance-database"_s;
                {
                    QSqlDatabase server = QSqlDatabase::cloneDatabase(db, maintenance);
                    server.setDatabaseName(u"postgres"_s);
                    closed = server.open() ? ExecSql(server, u"alter database "_s + database +
                                                                 u" with allow_connections false"_s)
                                           : u"the maintenance database did not open"_s;
                    server.close();
                }
                QSqlDatabase::removeDatabase(maintenance);
            }
            const QString ended =
                backend == 0 ? u"the send never waited"_s
                             : QueryValue(db, u"select pg_terminate_backend(%1)::text"_s.arg(
                                                  backend))
                                   .toString();
            ExecSql(db, u"rollback"_s);
            db.close();
            const std::lock_guard lock(mutex);
            if (cut.isEmpty() && ended != u"true"_s)
                cut = ended;
            if (cut.isEmpty() && !closed.isEmpty())
                cut = closed;
        }
        QSqlDatabase::removeDatabase(name);
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }

    try {
        SendWithDialog();
        ADD_FAILURE() << "the send went on without its connection";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.ConnectionLost()) << e.Message().toStdString();
        EXPECT_TRUE(IsConnectionLostText(e.Message())) << e.Message().toStdString();
    }
    other.join();
    ASSERT_EQ(cut, QString());

    for (const int docId : orders)
        EXPECT_EQ(Status(docId), u"SEND"_s) << docId;
    EXPECT_EQ(Count(u"locks where lock_type in ('DOC_SEND', 'RECEIVE_SEND')"_s), 0)
        << "the claims of the cut run stay in nobody's way";
    ASSERT_EQ(ExecSql(m_db->db(), u"alter database "_s + database +
                                      u" with allow_connections true"_s),
              QString());
    SendWithDialog();
    for (const int docId : orders)
        EXPECT_EQ(Status(docId), u"WCONF"_s) << docId;
    ExpectEachReceivedOnce(orders);
    EXPECT_EQ(Count(u"locks where lock_type <> 'CONNECT'"_s), 0);
}

// Another session of a second program and another process: the server's.
INSTANTIATE_TEST_SUITE_P(Db, TwoClerksRoadTest, ::testing::Values(TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
