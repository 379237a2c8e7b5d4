/*
 * Holds commits with PostgreSQL advisory locks: a deferred trigger on the table asks for a lock
 * that a second session owns. The constructor opens that session, installs the trigger and takes
 * the lock last. letGo gives the lock up, with the refusal lock taken first when the commits must
 * fail, and then polls pg_locks until no other session is on the hold.
 */
#include "held_commit.h"

#include "test_databases.h"

#include <QSqlDatabase>
#include <QThread>
#include <QUuid>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// Advisory locks of the database (each database has its own): the hold, and the refusal the
// held commit looks for once the hold lets it go.
static constexpr int kHoldKey = 730101;
static constexpr int kRefuseKey = 730102;

// The held transactions: those waiting for the hold, and those that have it and end.
static QString hcWaitingCount()
{
    // Counts granted and waiting entries alike, without the asking session's own lock. The text
    // ends inside the where clause, so that Holding() can append its condition.
    return u"select count(*) from pg_locks where locktype = 'advisory' and objid = %1 "
           "and database = (select oid from pg_database where datname = current_database()) "
           "and pid <> pg_backend_pid()"_s.arg(kHoldKey);
}

THeldCommit::THeldCommit(const QString &connectionName, const QString &table, bool deafToCancel)
    : m_holder(u"held-commit-"_s + QUuid::createUuid().toString(QUuid::Id128))
    , m_connection(connectionName)
    , m_table(table)
{
    // A session never conflicts with its own advisory locks, so the hold needs a session apart
    // from the one that commits.
    QSqlDatabase holder = QSqlDatabase::cloneDatabase(connectionName, m_holder);
    if (!holder.open()) {
        m_error = u"no holding session: "_s + holder.lastError().text();
        return;
    }
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    const QString trigger = u"tarn_test_held_commit_"_s + table;
    // "Initially deferred" puts the trigger's run at COMMIT. The lock it gets there belongs to the
    // transaction, so the entry stays in pg_locks until that transaction has ended, which letGo
    // counts on. A cancel is caught in the loop: it is raised again, or the wait starts anew when
    // deafToCancel is set.
    for (const QString &statement :
         QStringList{u"create or replace function tarn_test_held_commit() returns trigger "
                     "language plpgsql set lock_timeout = 0 as $$ begin "
                     "loop begin perform pg_advisory_xact_lock(%1); exit; "
                     "exception when query_canceled then "
                     "if not %3 then raise; end if; end; end loop; "
                     "if not pg_try_advisory_xact_lock_shared(%2) then "
                     "raise exception 'the test refused the commit'; end if; "
                     "return null; end $$"_s.arg(kHoldKey)
                         .arg(kRefuseKey)
                         .arg(deafToCancel ? u"true"_s : u"false"_s),
                     u"drop trigger if exists "_s + trigger + u" on "_s + table,
                     u"create constraint trigger "_s + trigger +
                         u" after insert or update or delete on "_s + table +
                         u" deferrable initially deferred for each row "
                         "execute function tarn_test_held_commit()"_s}) {
        if (const QString error = ExecSql(db, statement); !error.isEmpty()) {
            m_error = error;
            return;
        }
    }
    m_error = ExecSql(holder, u"select pg_advisory_lock(%1)"_s.arg(kHoldKey));
    m_held = m_error.isEmpty();
}

THeldCommit::~THeldCommit()
{
    if (m_held)
        letGo(false);
    {
        const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            ExecSql(db, u"drop trigger if exists tarn_test_held_commit_%1 on %1"_s.arg(m_table));
        QSqlDatabase holder = QSqlDatabase::database(m_holder, false);
        holder.close();
    }
    // The handles above must be out of scope by now, or Qt warns that the connection is still in
    // use.
    QSqlDatabase::removeDatabase(m_holder);
}

bool THeldCommit::Holding() const
{
    return QueryValue(QSqlDatabase::database(m_holder, false),
                      hcWaitingCount() + u" and not granted"_s)
               .toInt() > 0;
}

QString THeldCommit::Release()
{
    return letGo(false);
}

QString THeldCommit::Refuse()
{
    return letGo(true);
}

QString THeldCommit::letGo(bool refuse)
{
    if (!m_held)
        return u"nothing is held"_s;
    const QSqlDatabase holder = QSqlDatabase::database(m_holder, false);
    if (refuse) {
        // Taken before the hold is given up: a commit tries this lock as soon as it has the hold,
        // and must find it taken.
        if (QString error = ExecSql(holder, u"select pg_advisory_lock(%1)"_s.arg(kRefuseKey));
            !error.isEmpty())
            return error;
    }
    if (QString error = ExecSql(holder, u"select pg_advisory_unlock(%1)"_s.arg(kHoldKey));
        !error.isEmpty())
        return error;
    // Cleared once the lock is gone, even if the wait below runs out, so the destructor does not
    // let go a second time.
    m_held = false;
    QString error;
    bool ended = false;
    // Up to 1000 looks 10 ms apart, about ten seconds plus the queries' own time.
    for (int i = 0; !ended && i < 1000; ++i) {
        ended = QueryValue(holder, hcWaitingCount()).toInt() == 0;
        if (!ended)
            QThread::msleep(10);
    }
    if (!ended)
        error = u"a held commit did not end"_s;
    // Only after the wait: freed earlier, it would let a commit through that was still to be
    // refused.
    if (refuse)
        ExecSql(holder, u"select pg_advisory_unlock(%1)"_s.arg(kRefuseKey));
    return error;
}

} // namespace tarn::test
