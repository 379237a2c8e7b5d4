/*
 * Races two threads over the status of one document and checks that exactly one of them moves it,
 * that one status change is logged and that no lock row remains. Each thread works over its own
 * cloned connection and lock identity, while the workflow and manager objects are shared. The test
 * thread takes part in both barriers: it sets the document id before "go" and reads the outcomes
 * after "done". Every party must therefore arrive at both barriers in every round, or the others
 * would wait forever.
 */
#include "workflow_test_support.h"

#include <foundation/dm/connection_registry.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <platform/core/exceptions.h>

#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

using WorkflowRace = test::WorkflowTest;

namespace {

// What one workstation's call gave in one round.
struct TRaceOutcome
{
    // The call's return value; it alone tells the winner, since lastError is stored after a
    // successful call too.
    bool moved = false;
    QString lastError;
    bool lockRefused = false;
    QString failure; // anything else that went wrong
};

using TRaceCall = std::function<bool(TDocWorkflow &, int docId)>;

// One workstation: a thread with a connection, a data module and a lock identity of its own,
// which runs its call once per round when the rounds' barrier lets it go.
class TRaceWorkstation final
{
public:
    TRaceWorkstation(QString sourceConnection, TLockIdentity identity, TRaceCall call,
                     TDocWorkflow &workflow, TDocManager &manager)
        : m_source(std::move(sourceConnection))
        , m_identity(std::move(identity))
        , m_call(std::move(call))
        , m_workflow(workflow)
        , m_manager(manager)
    {}

    // The thread keeps references to the barriers and to docId, so all three must outlive it, up
    // to Join().
    void Start(int rounds, std::barrier<> &go, std::barrier<> &done, const int &docId)
    {
        // Sized before the thread starts, so the vector never reallocates while one thread writes
        // a slot and the other reads one.
        m_outcomes.resize(rounds);
        m_thread = std::thread([this, rounds, &go, &done, &docId] {
            // Both workstations use the same user id, so the computer name has to tell them apart:
            // WS-A gives "race-WS-A".
            const QString connection = u"race-"_s + m_identity.ComputerName;
            QString setupFailure;
            try {
                ConnectionRegistry().OpenClone(m_source, connection, TConnectionPurpose::Test);
                InitThreadDU(connection);
                GetDocLocks().SetIdentity(m_identity);
            } catch (const Exception &e) {
                // Kept rather than ending the thread: it must still arrive at the barriers, and
                // each round then reports this text as its failure.
                setupFailure = e.Message();
            }
            for (int round = 0; round < rounds; ++round) {
                go.arrive_and_wait();
                TRaceOutcome &outcome = m_outcomes[round];
                if (!setupFailure.isEmpty())
                    outcome.failure = setupFailure;
                else
                    runOnce(docId, outcome);
                done.arrive_and_wait();
            }
            if (setupFailure.isEmpty())
                FreeThreadDU();
            // Removed last, after the data module that was set up on it.
            ConnectionRegistry().Remove(connection);
        });
    }
    void Join() { m_thread.join(); }
    const TRaceOutcome &Outcome(int round) const { return m_outcomes.at(round); }

private:
    void runOnce(int docId, TRaceOutcome &outcome)
    {
        try {
            outcome.moved = m_call(m_workflow, docId);
            outcome.lastError = m_manager.GetLastError();
        } catch (const ELockException &) {
            // A refused lock is an expected way to lose, so it stays apart from failure, which the
            // test requires to be empty.
            outcome.lockRefused = true;
        } catch (const Exception &e) {
            outcome.failure = e.Message();
        }
    }

    QString m_source;
    TLockIdentity m_identity;
    TRaceCall m_call;
    TDocWorkflow &m_workflow;
    TDocManager &m_manager;
    std::vector<TRaceOutcome> m_outcomes;
    std::thread m_thread;
};

} // namespace

// Two workstations start the same round together; one moves the document, the other is
// stopped by the lock or by the status the first left.
TEST_P(WorkflowRace, OneOfTwoWorkstationsMovesTheDocument)
{
    GrantAll();
    // Signing takes its time, so the two calls of a round overlap even on a loaded machine: a
    // Rollback that came only after a finished signing would move the document back, rightly.
    m_crypto->SignMs = 100;
    struct Case
    {
        const char *name;
        TDocStatus start;
        TRaceCall first;
        TRaceCall second;
    };
    const Case cases[] = {
        {"DoneEdit against DoneEdit", TDocStatus::dsEdit,
         [](TDocWorkflow &w, int id) { return w.DoneEdit(id); },
         [](TDocWorkflow &w, int id) { return w.DoneEdit(id); }},
        {"Rollback against SignDocument", TDocStatus::dsSign,
         [](TDocWorkflow &w, int id) { return w.Rollback(id); },
         [](TDocWorkflow &w, int id) { return w.SignDocument(id); }},
    };
    constexpr int kRounds = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Three parties: the two workstations and the test thread.
        std::barrier<> go(3);
        std::barrier<> done(3);
        // A plain int is enough: it is written only before "go", and the workstations read it only
        // between "go" and "done".
        int docId = 0;
        TRaceWorkstation first(m_db->connectionName(), {test::kDocTestUserId, u"WS-A"_s}, c.first,
                               m_workflow, m_manager);
        TRaceWorkstation second(m_db->connectionName(), {test::kDocTestUserId, u"WS-B"_s}, c.second,
                                m_workflow, m_manager);
        first.Start(kRounds, go, done, docId);
        second.Start(kRounds, go, done, docId);
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            docId = AddOrder(c.start);
            go.arrive_and_wait();
            done.arrive_and_wait();
            const TRaceOutcome &a = first.Outcome(round);
            const TRaceOutcome &b = second.Outcome(round);
            // EXPECT rather than ASSERT: an early return would leave the workstation threads
            // waiting at a barrier and unjoined.
            EXPECT_EQ(a.failure, QString());
            EXPECT_EQ(b.failure, QString());
            // A sum of 0 would mean that both were stopped, 2 that both moved the document.
            EXPECT_EQ(int(a.moved) + int(b.moved), 1);
            for (const TRaceOutcome *loser : {&a, &b}) {
                if (!loser->moved) {
                    EXPECT_TRUE(loser->lockRefused || loser->lastError == u"Операция неприменима"_s)
                        << loser->lastError.toStdString();
                }
            }
            // Filtered by document, because each round adds a new one and is judged by its own
            // entries.
            EXPECT_EQ(Count(u"select count(*) from s_change_log where doc_id = :d "
                            "and event_id = 'CHANGESTATUS'"_s,
                            {{u"d"_s, docId}}),
                      1);
            EXPECT_EQ(Count(u"select count(*) from locks"_s), 0);
        }
        // Joined inside the loop, before the barriers and docId go out of scope and before the
        // next case opens connections under the same names.
        first.Join();
        second.Join();
    }
    EXPECT_EQ(TempEntries(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Db, WorkflowRace,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
