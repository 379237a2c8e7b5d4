#include <foundation/dm/locks.h>

#include <foundation/db/db_connection.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Three workstations; the first is the one the settings name.
static const TLockIdentity &locksIvanov()
{
    static const TLockIdentity identity{1, u"PC-1"_s};
    return identity;
}
static const TLockIdentity &locksPetrov()
{
    static const TLockIdentity identity{2, u"PC-2"_s};
    return identity;
}
static const TLockIdentity &locksSidorov()
{
    static const TLockIdentity identity{3, u"PC-3"_s};
    return identity;
}

// The schema's lock tables with their seed rows and three users on a fresh database of either
// kind, settings naming the first workstation, and the thread's data module.
class Locks : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        CreateSettingsStore();
        SettingsStore()->SetInt(u"UserID"_s, locksIvanov().UserId);
        SettingsStore()->SetStr(u"ComputerName"_s, locksIvanov().ComputerName);
        SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
        // The three workstations' users in place of the seeded administrator.
        exec(u"delete from s_users"_s);
        exec(u"insert into s_users (user_id, user_code, user_name) values "
             "(1, 'ivanov', 'Иванов'), (2, 'petrov', 'Петров'), (3, 'sidorov', 'Сидоров')"_s);
    }
    void TearDown() override
    {
        OnBothDatabasesWithDataModule::TearDown();
        FreeSettingsStore();
        SetCurrentDBKind(TDBKind::SQLite);
    }

    static int lockRows() { return GetSQLValue(u"select count(*) from locks"_s).toInt(); }

    test::TempProgramDir m_dir;
};

TEST_P(Locks, SeedRowsWordAndRelateEveryKind)
{
    EXPECT_TRUE(LockTablesExist());
    for (int i = 0; i <= int(TLockType::DOC_SEND); ++i) {
        const auto kind = TLockType(i);
        SCOPED_TRACE(LockTypeName(kind).toStdString());
        EXPECT_EQ(LockTypeByName(LockTypeName(kind)), kind);
        EXPECT_NE(GetLockAttemptName(kind), QString());
        EXPECT_NE(GetLockBlockName(kind), QString());
        EXPECT_GT(GetSQLValueFmt(u"select count(*) from lock_rel where attempt_lock = :k"_s,
                                 {{u"k"_s, LockTypeName(kind)}})
                      .toInt(),
                  0);
    }
    EXPECT_EQ(GetSQLValue(u"select count(*) from lock_rel where block_lock not in "
                          "(select lock_type from lock_types)"_s)
                  .toInt(),
              0);
    EXPECT_EQ(LockTypeByName(u"receive_send"_s), TLockType::PARAM);
    EXPECT_EQ(LockTypeByName(QString()), TLockType::PARAM);
}

TEST_P(Locks, SecondWorkstationIsRefusedWithTheHolderNamed)
{
    const test::ScopedScriptedMessages messages;
    std::unique_ptr<TLock> held;
    ASSERT_TRUE(AcquireLock(held, TLockType::RECEIVE_SEND));
    EXPECT_EQ(held->UserId(), 1);
    EXPECT_EQ(held->ComputerName(), u"PC-1"_s);
    EXPECT_TRUE(IsLockTypeUsed(TLockType::RECEIVE_SEND));
    EXPECT_FALSE(IsLockTypeUsed(TLockType::ONLINE));

    std::unique_ptr<TLock> other;
    EXPECT_FALSE(AcquireLock(other, TLockType::RECEIVE_SEND, {}, locksPetrov()));
    EXPECT_FALSE(other);
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_EQ(messages->Shown().at(0),
              u"Нельзя отправлять или получать документы пока идет отправка или получение "
              "документов у пользователя \r \"Иванов\" на компьютере \"PC-1\""_s);
    EXPECT_EQ(messages->ShownFlags().at(0) & MB_ICONINFORMATION, MB_ICONINFORMATION);
    EXPECT_EQ(lockRows(), 1);

    // The same user on the same computer (another thread of the workstation) is never blocked.
    std::unique_ptr<TLock> same;
    EXPECT_TRUE(AcquireLock(same, TLockType::RECEIVE_SEND));
    EXPECT_EQ(lockRows(), 2);

    held.reset();
    same.reset();
    EXPECT_EQ(lockRows(), 0);
    EXPECT_TRUE(AcquireLock(other, TLockType::RECEIVE_SEND, {}, locksPetrov()));
    EXPECT_EQ(messages->Shown().size(), 1);
}

TEST_P(Locks, EveryHolderIsListedOldestFirst)
{
    const test::ScopedScriptedMessages messages;
    const TLock online(TLockType::ONLINE, {});
    const TLock automatic(TLockType::AUTO_IE, {}, locksSidorov());
    const TLock unknownUser(TLockType::DICT_EDIT, {}, {7, u"PC-7"_s}); // blocks no sending
    std::unique_ptr<TLock> lock;
    EXPECT_FALSE(AcquireLock(lock, TLockType::RECEIVE_SEND, {}, locksPetrov()));
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_EQ(messages->Shown().at(0),
              u"Нельзя отправлять или получать документы пока работает фоновый режим обмена "
              "у пользователей: \r \"Иванов\" на компьютере \"PC-1\"\r \"Сидоров\" на компьютере "
              "\"PC-3\""_s);

    // A holder the user table does not know, or a database without it, is named empty.
    EXPECT_FALSE(AcquireLock(lock, TLockType::DICT_UPDATE, {}, locksPetrov()));
    ASSERT_EQ(messages->Shown().size(), 2);
    EXPECT_EQ(messages->Shown().at(1),
              u"Нельзя обновлять справочники пока идет редактирование справочников у "
              "пользователя \r \"\" на компьютере \"PC-7\""_s);
    ExecSQL(u"drop table s_users"_s);
    EXPECT_EQ(GetLockUserName(1), QString());
}

TEST_P(Locks, DocumentLocksMeetOnlyOnTheSameDocument)
{
    const test::ScopedScriptedMessages messages;
    struct Case
    {
        const char *name;
        QString held, asked;
        bool granted;
    };
    const Case cases[] = {
        {"another document", u"15"_s, u"16"_s, true},
        {"the same document", u"15"_s, u"15"_s, false},
        {"no document: blocked by any", u"15"_s, QString(), false},
        {"a held lock without document blocks only those without", QString(), u"16"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TLock held(TLockType::DOC_EDIT, c.held);
        std::unique_ptr<TLock> lock;
        EXPECT_EQ(AcquireLock(lock, TLockType::DOC_EDIT, c.asked, locksPetrov()), c.granted);
        EXPECT_EQ(lockRows(), c.granted ? 2 : 1);
    }
}

TEST_P(Locks, KindWithoutRelationsIsBlockedByNothing)
{
    ExecSQL(u"delete from lock_rel where attempt_lock = 'PARAM'"_s);
    const TLock held(TLockType::PARAM, {});
    std::unique_ptr<TLock> lock;
    EXPECT_TRUE(AcquireLock(lock, TLockType::PARAM, {}, locksPetrov()));
    EXPECT_EQ(lockRows(), 2);
}

// Two rows of the same second. Rewriting the older row's stamp last also puts it behind the
// newer one in PostgreSQL's heap, so an order by the stamp alone would meet the newer first.
TEST_P(Locks, SameSecondGoesToTheEarlierInsert)
{
    TLock older(TLockType::RECEIVE_SEND, {});
    TLock newer(TLockType::RECEIVE_SEND, {}, locksPetrov());
    const QDateTime second(QDate(2024, 3, 1), QTime(10, 0, 0));
    for (const TLock *lock : {&newer, &older}) {
        ExecSQLFmt(u"update locks set create_date = :d where lock_id = :id"_s,
                   {{u"d"_s, second}, {u"id"_s, lock->LockId()}});
    }
    // Whichever checks first, the earlier insert wins.
    EXPECT_FALSE(newer.CheckGranted());
    EXPECT_TRUE(older.CheckGranted());
    EXPECT_FALSE(newer.CheckGranted());
    EXPECT_TRUE(older.Conflicts().isEmpty());
    ASSERT_EQ(newer.Conflicts().size(), 1);
    const TLockRec &conflict = newer.Conflicts().at(0);
    EXPECT_EQ(conflict.LockId, older.LockId());
    EXPECT_EQ(conflict.Kind, TLockType::RECEIVE_SEND);
    EXPECT_EQ(conflict.UserId, 1);
    EXPECT_EQ(conflict.ComputerName, u"PC-1"_s);
}

// Another workstation's insert that has drawn its number but not committed when this one
// checks: the check waits for it and sees the older row, instead of granting, after which the
// other's check would find its own row the oldest and grant as well.
static void locksSlowInsert(const QString &sourceConnection, std::barrier<> &inserted,
                            QString &error)
{
    const QString connection = u"locks-slow-insert"_s;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(sourceConnection, connection);
        QSqlQuery query(db);
        const bool ready = db.open() && db.transaction() &&
                           query.exec(u"insert into locks (lock_id, lock_type, user_id, "
                                      "pc_name, create_date) values ('slow', 'RECEIVE_SEND', "
                                      "2, 'PC-2', localtimestamp)"_s);
        if (!ready)
            error = query.lastError().text() + db.lastError().text();
        inserted.arrive_and_wait();
        // Commits once somebody waits on the table, or after ten seconds when nobody does.
        for (int i = 0; ready && i < 2000; ++i) {
            if (!query.exec(u"select count(*) from pg_locks where not granted and "
                            "relation = 'locks'::regclass"_s) ||
                !query.next() || query.value(0).toInt() > 0)
                break;
            query.exec(u"select pg_sleep(0.005)"_s);
        }
        if (ready)
            db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

TEST_P(Locks, InsertNotYetCommittedIsWaitedFor)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "SQLite writes one transaction at a time";
    const test::ScopedScriptedMessages messages;
    std::barrier inserted(2);
    QString error;
    std::thread other(locksSlowInsert, m_db->connectionName(), std::ref(inserted), std::ref(error));
    inserted.arrive_and_wait();
    std::unique_ptr<TLock> lock;
    const bool granted = error.isEmpty() && AcquireLock(lock, TLockType::RECEIVE_SEND);
    other.join();
    ASSERT_EQ(error, QString());
    EXPECT_FALSE(granted);
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_TRUE(messages->Shown().at(0).endsWith(u"\"Петров\" на компьютере \"PC-2\""_s));
}

TEST_P(Locks, MultiLockTurnsNestedUseIntoOneRow)
{
    const test::ScopedScriptedMessages messages;
    TMultiLock multi;
    EXPECT_TRUE(multi.Lock(TLockType::DOC_EDIT, u"15"_s, false));
    EXPECT_EQ(multi.Count(), 0);
    EXPECT_EQ(lockRows(), 0);

    EXPECT_TRUE(multi.Lock(TLockType::DOC_EDIT, u"15"_s));
    EXPECT_TRUE(multi.Lock(TLockType::DOC_EDIT, u"15"_s));
    EXPECT_EQ(multi.Count(), 2);
    EXPECT_EQ(lockRows(), 1);
    EXPECT_THROW(multi.Lock(TLockType::DOC_EDIT, u"16"_s), EArgumentError);
    EXPECT_THROW(multi.Lock(TLockType::DICT_EDIT, u"15"_s), EArgumentError);
    EXPECT_EQ(multi.Count(), 2);
    multi.Unlock(false);
    multi.Unlock();
    EXPECT_EQ(multi.Count(), 1);
    EXPECT_EQ(lockRows(), 1);
    multi.Unlock();
    EXPECT_EQ(multi.Held(), nullptr);
    EXPECT_EQ(lockRows(), 0);
    multi.Unlock(); // unmatched: recorded, nothing else
    EXPECT_EQ(multi.Count(), 0);

    {
        TMultiLock nested;
        ASSERT_TRUE(nested.Lock(TLockType::DICT_EDIT, {}));
        ASSERT_TRUE(nested.Lock(TLockType::DICT_EDIT, {}));
        EXPECT_EQ(lockRows(), 1);
    }
    EXPECT_EQ(lockRows(), 0);

    const TLock elsewhere(TLockType::DOC_EDIT, u"15"_s, locksPetrov());
    EXPECT_FALSE(multi.Lock(TLockType::DOC_EDIT, u"15"_s));
    EXPECT_EQ(multi.Count(), 0);
    EXPECT_EQ(multi.Held(), nullptr);
    EXPECT_EQ(messages->Shown().size(), 1);

    // Acting as the holder's workstation, the same key is no longer in the way.
    multi.SetIdentity(locksPetrov());
    ASSERT_TRUE(multi.Lock(TLockType::DOC_EDIT, u"15"_s));
    EXPECT_EQ(multi.Held()->ComputerName(), locksPetrov().ComputerName);
    EXPECT_THROW(multi.SetIdentity({}), EArgumentError);
    multi.Unlock();
}

TEST_P(Locks, ReleaseAllLocksRemovesOnlyThisWorkstationsRows)
{
    TLock own(TLockType::CONNECT, {});
    TLock ownDocument(TLockType::DOC_EDIT, u"15"_s);
    const TLock sameUserElsewhere(TLockType::CONNECT, {}, {1, u"PC-9"_s});
    const TLock otherUserHere(TLockType::CONNECT, {}, {2, u"PC-1"_s});
    ReleaseAllLocks();
    EXPECT_EQ(lockRows(), 2);
    EXPECT_EQ(
        GetSQLValueFmt(u"select count(*) from locks where lock_id in (:a, :b)"_s,
                       {{u"a"_s, sameUserElsewhere.LockId()}, {u"b"_s, otherUserHere.LockId()}})
            .toInt(),
        2);
}

TEST_P(Locks, ProbeOfMissingTablesKeepsTheTransaction)
{
    ExecSQL(u"drop table lock_types"_s);
    TTransactionScope transaction;
    ExecSQL(
        u"insert into s_users (user_id, user_code, user_name) values (4, 'kuznetsov', 'Кузнецов')"_s);
    EXPECT_FALSE(LockTablesExist());
    transaction.Commit();
    EXPECT_EQ(GetLockUserName(4), u"Кузнецов"_s);
}

TEST_P(Locks, ALostConnectionIsAnErrorNotMissingTables)
{
    QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    db.close();
    EXPECT_THROW(LockTablesExist(), EDatabaseError);
    ASSERT_TRUE(db.open());
    EXPECT_TRUE(LockTablesExist());
}

// ---- two workstations at once ------------------------------------------------------------------

namespace {
struct TLocksAttempt
{
    bool granted = false;
    QString refusal;
    QString error;
};
} // namespace

// One workstation on a thread and connection of its own: in each round it asks for the lock
// at the same moment as the other, keeps what it got until both have asked, then lets go.
static void locksWorkstation(const QString &sourceConnection, const TLockIdentity &identity,
                             std::barrier<> &sync, std::vector<TLocksAttempt> &attempts)
{
    const QString connection = u"locks-ws-"_s + identity.ComputerName;
    QString setupError;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(sourceConnection, connection);
        if (!db.open())
            setupError = db.lastError().text();
    }
    if (setupError.isEmpty())
        InitThreadDU(connection);
    for (TLocksAttempt &attempt : attempts) {
        std::unique_ptr<TLock> lock;
        sync.arrive_and_wait();
        try {
            if (!setupError.isEmpty())
                attempt.error = setupError;
            else
                attempt.granted = AcquireLock(lock, TLockType::RECEIVE_SEND, {}, identity);
        } catch (const ELockException &e) {
            attempt.refusal = e.Message();
        } catch (const std::exception &e) {
            attempt.error = QString::fromUtf8(e.what());
        }
        sync.arrive_and_wait();
    }
    FreeThreadDU();
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
}

static QString locksRefusalNaming(const TLockIdentity &holder, const QString &userName)
{
    return u"Нельзя отправлять или получать документы пока идет отправка или получение "
           "документов у пользователя \r \""_s +
           userName + u"\" на компьютере \""_s + holder.ComputerName + u'"';
}

TEST_P(Locks, TwoWorkstationsContendForTheSameLock)
{
    // Every inserted row is noted, so the test can tell which of the two was older.
    createScratchTable(u"lock_audit"_s, u"lock_no integer, user_id int"_s);
    if (m_db->isPostgres()) {
        ExecSQL(u"create function lock_audit_note() returns trigger language plpgsql as "
                "$$ begin insert into lock_audit values (new.lock_no, new.user_id); "
                "return new; end $$"_s);
        ExecSQL(u"create trigger lock_audit_note after insert on locks for each row "
                "execute function lock_audit_note()"_s);
    } else {
        ExecSQL(u"create trigger lock_audit_note after insert on locks begin insert into "
                "lock_audit values (new.lock_no, new.user_id); end"_s);
    }

    constexpr int rounds = 20;
    std::vector<TLocksAttempt> first(rounds), second(rounds);
    std::barrier sync(2);
    std::thread one(locksWorkstation, m_db->connectionName(), locksIvanov(), std::ref(sync),
                    std::ref(first));
    std::thread two(locksWorkstation, m_db->connectionName(), locksPetrov(), std::ref(sync),
                    std::ref(second));
    one.join();
    two.join();

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const TLocksAttempt &a = first[round];
        const TLocksAttempt &b = second[round];
        ASSERT_EQ(a.error, QString());
        ASSERT_EQ(b.error, QString());
        ASSERT_NE(a.granted, b.granted) << "exactly one workstation holds the lock";
        const TLocksAttempt &loser = a.granted ? b : a;
        const TLockIdentity &winner = a.granted ? locksIvanov() : locksPetrov();
        EXPECT_EQ(loser.refusal, locksRefusalNaming(winner, a.granted ? u"Иванов"_s : u"Петров"_s));
        // Rows 2 * round + 1 and 2 * round + 2 in insert order are this round's.
        const int olderUser =
            GetSQLValueFmt(u"select user_id from lock_audit order by lock_no limit 1 offset :n"_s,
                           {{u"n"_s, 2 * round}})
                .toInt();
        EXPECT_EQ(olderUser, winner.UserId) << "the older row wins";
    }
    EXPECT_EQ(lockRows(), 0);
}

// A send's claim belongs to its run: the workstation's own edits of the document are refused
// while it stands (a background turn beside the clerk's window), and the claim is refused while
// the clerk's own edit stands; edits of one workstation still nest. The refusal says that the
// document is being sent, by whom and where.
TEST_P(Locks, ASendsClaimKeepsOutTheWorkstationsOwnEditsAndNestsWithNothing)
{
    const test::ScopedScriptedMessages messages;
    auto claim = std::make_unique<TLock>(TLockType::DOC_SEND, u"69"_s);
    ASSERT_TRUE(claim->CheckGranted());
    std::unique_ptr<TLock> edit;
    EXPECT_FALSE(AcquireLock(edit, TLockType::DOC_EDIT, u"69"_s));
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_EQ(messages->Shown().last(),
              u"Нельзя изменять документ пока идет отправка документа у пользователя \r "
              "\"Иванов\" на компьютере \"PC-1\""_s);
    EXPECT_TRUE(AcquireLock(edit, TLockType::DOC_EDIT, u"70"_s)) << "another document is free";
    TLock second(TLockType::DOC_SEND, u"69"_s);
    EXPECT_FALSE(second.CheckGranted()) << "one run claims a document";

    claim.reset();
    std::unique_ptr<TLock> nested;
    EXPECT_TRUE(AcquireLock(edit, TLockType::DOC_EDIT, u"71"_s));
    EXPECT_TRUE(AcquireLock(nested, TLockType::DOC_EDIT, u"71"_s))
        << "one workstation's edits nest";
    TLock late(TLockType::DOC_SEND, u"71"_s);
    EXPECT_FALSE(late.CheckGranted()) << "the clerk's own edit keeps it out";
}

// A holder whose program the server no longer knows (killed, or cut off by the server) keeps
// his rows, but a refusal by them says that he is gone and where they are removed; while his
// session runs, the refusal is the usual one, and so it is while a server that has just started
// (every session ended by its restart) waits for the programs still running to connect again.
// The file database knows no sessions.
TEST_P(Locks, ARefusalByAHolderWhoseSessionTheServerEndedSaysHeIsGone)
{
    const test::ScopedScriptedMessages messages;
    const std::chrono::seconds grace = LockHolderGrace();
    const auto restoreGrace = qScopeGuard([grace] { SetLockHolderGrace(grace); });
    const QString petrovsConnection = u"locks-petrov"_s;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_db->connectionName(), petrovsConnection);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    const auto forget = qScopeGuard([&] { QSqlDatabase::removeDatabase(petrovsConnection); });
    QVariant petrovsBackend;
    if (m_db->isPostgres()) {
        QSqlQuery mark(QSqlDatabase::database(petrovsConnection, false));
        ASSERT_TRUE(mark.exec(u"select set_config('application_name', '"_s +
                              ServerSessionMark(locksPetrov()) + u"', false), pg_backend_pid()"_s));
        ASSERT_TRUE(mark.next());
        petrovsBackend = mark.value(1);
    }
    const TLock session(TLockType::CONNECT, {}, locksPetrov());
    const TLock send(TLockType::RECEIVE_SEND, {}, locksPetrov());
    const QString usual = locksRefusalNaming(locksPetrov(), u"Петров"_s);
    std::unique_ptr<TLock> mine;
    EXPECT_FALSE(AcquireLock(mine, TLockType::RECEIVE_SEND));
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_EQ(messages->Shown().last(), usual);

    if (m_db->isPostgres()) {
        exec(u"select pg_terminate_backend("_s + petrovsBackend.toString() + u')');
        for (int i = 0; i < 500 && value(u"select count(*) from pg_stat_activity where pid = "_s +
                                         petrovsBackend.toString())
                                           .toInt() > 0;
             ++i)
            QThread::msleep(10);
    }
    QSqlDatabase::database(petrovsConnection, false).close();
    // The server started a moment ago: Petrov's program may be on its way back.
    SetLockHolderGrace(std::chrono::hours(24 * 365 * 30));
    EXPECT_FALSE(IsLockHolderGone({send.LockId(), TLockType::RECEIVE_SEND, 2, u"PC-2"_s}));
    // Long after the start, nobody came back: he is gone.
    SetLockHolderGrace(std::chrono::seconds(0));
    EXPECT_FALSE(AcquireLock(mine, TLockType::RECEIVE_SEND));
    ASSERT_EQ(messages->Shown().size(), 2);
    EXPECT_EQ(messages->Shown().last(),
              m_db->isPostgres()
                  ? usual + u"\rПрограмма пользователя \"Петров\" на компьютере \"PC-2\" больше "
                            "не работает с базой данных (ее сеанс завершен). Блокировку может "
                            "снять администратор командой \"Снятие блокировок\"."_s
                  : usual);
    EXPECT_EQ(lockRows(), 2) << "the rows stay until the holder's next login or the administrator";
    // A row's holder without a session row is taken as running: nothing says otherwise.
    const TLock sidorovs(TLockType::DOC_EDIT, u"7"_s, TLockIdentity{3, u"PC-3"_s});
    EXPECT_FALSE(IsLockHolderGone({sidorovs.LockId(), TLockType::DOC_EDIT, 3, u"PC-3"_s}));
    EXPECT_EQ(IsLockHolderGone({send.LockId(), TLockType::RECEIVE_SEND, 2, u"PC-2"_s}),
              m_db->isPostgres());
}

// A lock row carries the mark of the run whose session inserted it, and its holder is judged
// by that mark alone: gone when no session carries it, though it never had a session row; a
// session an earlier run of the same workstation left on the server keeps nobody's rows; a
// session of the run keeps them all. A row taken for a workstation its session is not marked
// for carries no mark, and is judged by its session row (none: running). No marks, and nobody
// gone, on the file database.
TEST_P(Locks, AHolderIsJudgedByTheMarkOfItsRunAlone)
{
    const std::chrono::seconds grace = LockHolderGrace();
    const auto restoreGrace = qScopeGuard([grace] { SetLockHolderGrace(grace); });
    SetLockHolderGrace(std::chrono::seconds(0));
    const QString run = ServerSessionMark(locksPetrov(), u"0000000000a1"_s);
    const QString earlierRun = ServerSessionMark(locksPetrov(), u"0000000000a0"_s);
    EXPECT_TRUE(run.startsWith(u"tarn_2_"_s) && run.size() <= 63) << run.toStdString();
    const auto markOurSession = [this](const QString &mark) {
        if (m_db->isPostgres()) {
            EXPECT_EQ(GetSQLValueFmt(u"select set_config('application_name', :m, false)"_s,
                                     {{u"m"_s, mark}}),
                      QVariant(mark));
        }
    };
    // Petrov's program inserts its send's lock on its session (this one, marked as his run's
    // for the moment), then that session is gone.
    markOurSession(run);
    const TLock send(TLockType::RECEIVE_SEND, {}, locksPetrov());
    const TLock sidorovs(TLockType::DOC_EDIT, u"7"_s, locksSidorov());
    markOurSession(u""_s);
    const TLockRec sendRec{send.LockId(), TLockType::RECEIVE_SEND, 2, u"PC-2"_s};
    const TLockRec sidorovsRec{sidorovs.LockId(), TLockType::DOC_EDIT, 3, u"PC-3"_s};
    const auto markOf = [this](const TLock &lock) {
        return value(u"select holder_mark from locks where lock_id = :id"_s,
                     {{u"id"_s, lock.LockId()}});
    };
    EXPECT_EQ(markOf(send).toString(), m_db->isPostgres() ? run : QString());
    EXPECT_TRUE(markOf(sidorovs).isNull()) << "not the session's workstation";
    EXPECT_EQ(IsLockHolderGone(sendRec), m_db->isPostgres());
    EXPECT_FALSE(IsLockHolderGone(sidorovsRec));
    if (!m_db->isPostgres())
        return;

    const auto openSession = [this](const QString &name, const QString &mark) {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_db->connectionName(), name);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        EXPECT_EQ(
            test::ExecSql(db, u"select set_config('application_name', '"_s + mark + u"', false)"_s),
            QString());
    };
    const auto closeSession = [this](const QString &name) {
        const QVariant pid =
            test::QueryValue(QSqlDatabase::database(name, false), u"select pg_backend_pid()"_s);
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
        for (int i = 0; i < 500 && value(u"select count(*) from pg_stat_activity where pid = "_s +
                                         pid.toString())
                                           .toInt() > 0;
             ++i)
            QThread::msleep(10);
    };
    openSession(u"locks-earlier-run"_s, earlierRun);
    EXPECT_TRUE(IsLockHolderGone(sendRec)) << "an earlier run's session keeps nothing";
    openSession(u"locks-run"_s, run);
    EXPECT_FALSE(IsLockHolderGone(sendRec));
    closeSession(u"locks-run"_s);
    EXPECT_TRUE(IsLockHolderGone(sendRec));
    closeSession(u"locks-earlier-run"_s);
}

// The server ends this workstation's session (a restart, an administrator's
// pg_terminate_backend): the next statement finds the connection dropped before it runs and
// runs on the connection opened again, under the lock rows it held. A lock freed while the
// server could not be reached is released once it can.
TEST_P(Locks, ALostConnectionIsOpenedAgainAndWhatItFailedToReleaseIsReleasedOnceTheServerIsBack)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const auto endOurSession = [] {
        ASSERT_EQ(test::EndServerSession(DU()->Connection()), QString());
    };
    const QString administrator = u"locks-administrator"_s;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_db->connectionName(), administrator);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    const auto forget = qScopeGuard([&] { QSqlDatabase::removeDatabase(administrator); });
    const auto rowsSeenByTheAdministrator = [&] {
        return test::QueryValue(QSqlDatabase::database(administrator, false),
                                u"select count(*) from locks"_s)
            .toInt();
    };

    auto held = std::make_unique<TLock>(TLockType::RECEIVE_SEND, QString());
    endOurSession();
    EXPECT_EQ(ExecSQL(u"update locks set param = null where param = 'none'"_s), 0);
    EXPECT_FALSE(ThreadConnectionLost());
    EXPECT_EQ(lockRows(), 1) << "the lock row stays the holder's";
    endOurSession();
    {
        TTransactionScope transaction;
        ExecSQL(u"update locks set param = null where 1 = 0"_s);
        transaction.Commit();
    }

    // The server away: the session ended and nobody listening where the connection goes.
    QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    const int port = db.port();
    endOurSession();
    db.setPort(1);
    EXPECT_THROW(ExecSQL(u"update locks set param = null where 1 = 0"_s), EDatabaseError);
    try {
        lockRows();
        ADD_FAILURE() << "a statement ran with the server away";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.ConnectionLost());
        EXPECT_TRUE(IsConnectionLostText(e.Message())) << e.Message().toStdString();
    }
    held.reset(); // its delete fails: kept to be released
    EXPECT_EQ(rowsSeenByTheAdministrator(), 1);
    db.setPort(port);
    EXPECT_EQ(lockRows(), 0) << "released as the connection was opened again";
    EXPECT_EQ(rowsSeenByTheAdministrator(), 0);
}

// A user recorded as deleted does nothing more with the database: whatever his program held
// (the exchange, the background mode, an edit, a send's claim) stops nobody, and is known so.
TEST_P(Locks, ADeletedUsersLocksStopNobody)
{
    const test::ScopedScriptedMessages messages;
    struct Held
    {
        TLockType kind;
        QString param;
    };
    const Held held[] = {{TLockType::RECEIVE_SEND, {}},
                         {TLockType::ONLINE, {}},
                         {TLockType::DOC_EDIT, u"15"_s},
                         {TLockType::DOC_SEND, u"16"_s}};
    std::vector<std::unique_ptr<TLock>> petrovs;
    for (const Held &lock : held) {
        auto row = std::make_unique<TLock>(lock.kind, lock.param, locksPetrov());
        ASSERT_TRUE(row->CheckGranted());
        petrovs.push_back(std::move(row));
    }
    const auto sidorovTakes = [](const Held &lock) {
        TLock attempt(lock.kind == TLockType::DOC_SEND ? TLockType::DOC_EDIT : lock.kind,
                      lock.param, locksSidorov());
        return attempt.CheckGranted();
    };
    for (const Held &lock : held) {
        SCOPED_TRACE(LockTypeName(lock.kind).toStdString());
        EXPECT_FALSE(sidorovTakes(lock));
    }
    EXPECT_FALSE(IsLockHolderDeleted(
        {petrovs.front()->LockId(), TLockType::RECEIVE_SEND, 2, u"PC-2"_s}));

    exec(u"update s_users set user_status = 'D' where user_id = 2"_s);
    for (const Held &lock : held) {
        SCOPED_TRACE(LockTypeName(lock.kind).toStdString());
        EXPECT_TRUE(sidorovTakes(lock));
    }
    for (const std::unique_ptr<TLock> &row : petrovs) {
        EXPECT_TRUE(IsLockHolderDeleted({row->LockId(), row->Kind(), 2, u"PC-2"_s}));
    }
    std::unique_ptr<TLock> exchange;
    EXPECT_TRUE(AcquireLock(exchange, TLockType::RECEIVE_SEND));
    EXPECT_EQ(messages->Shown(), QStringList());
}

// A run on a connection of its own whose connection is cut, and cannot be opened again, leaves
// its claim behind: the next lock the program takes on a working connection frees it first, so
// the run's own next send does not meet it.
TEST_P(Locks, AClaimACutRunLeftBehindIsFreedBeforeTheNextLockIsTaken)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const QString run = u"cut-run"_s;
    std::thread([&] {
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(m_db->connectionName(), run);
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        }
        InitThreadDU(run);
        {
            auto claim = std::make_unique<TLock>(TLockType::DOC_SEND, u"16"_s, locksIvanov());
            ASSERT_TRUE(claim->CheckGranted());
            ASSERT_EQ(test::EndServerSession(run), QString());
            QSqlDatabase::database(run, false).setPort(1);
            claim.reset(); // its delete fails: left behind
        }
        FreeThreadDU();
        QSqlDatabase::database(run, false).close();
    }).join();
    QSqlDatabase::removeDatabase(run);
    ASSERT_EQ(lockRows(), 1) << "the claim stands after its run";
    // Inside a transaction of the working connection (a status bar's tick in a nested loop) it
    // is not freed: the delete would be kept or undone with that transaction.
    {
        TTransactionScope transaction;
        ReleaseLocksLeftByLostConnections(DU()->Connection());
    }
    ASSERT_EQ(lockRows(), 1) << "freed inside a transaction that was then undone";
    std::unique_ptr<TLock> claim;
    EXPECT_TRUE(AcquireLock(claim, TLockType::DOC_SEND, u"16"_s));
    EXPECT_EQ(lockRows(), 1) << "the run's claim went, the new one stands";
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, Locks,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
