// Copies of orders and patterns, cancel orders, and the removal of a new document whose first
// editing was cancelled.

#include "doc_manager_fixture.h"

#include <documents/manager/doc_body_rows.h>
#include <documents/manager/doc_numbers.h>
#include <documents/manager/stored_statement.h>
#include <foundation/db/db_connection.h>
#include <foundation/db/server_wait_bound.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <tests/support/held_commit.h>
#include <tests/support/loop_stall.h>
#include <tests/support/wait_bound.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QSqlError>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

#include <sys/types.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The tests build a source document, let m_manager copy or cancel it, and play the clerk through
// m_editor->OnEdit: true keeps the new document, false cancels its first editing. The counter
// starts at 41, so the first new document of a test gets number 42.
class DocManagerCreate : public test::DocManagerTest
{
protected:
    void SetUp() override
    {
        DocManagerTest::SetUp();
        // Without a ready fixture the right and the counter row below are not written.
        if (!m_ready)
            return;
        Grant({u"CREATE"_s});
        // This year's numbers have reached 41.
        Exec(u"insert into s_counters (counter_id, counter_value, counter_date, period) "
             "values ('ORDER_NUM', 41, :start, '3')"_s,
             {{u"start"_s, QVariant(QDate(QDate::currentDate().year(), 1, 1).toString(
                                   Qt::ISODate) +
                               u" 00:00:00"_s)}});
    }

    // Gives 42 while the counter stands at 41, and 43 once a document has kept number 42; this is
    // how the tests see whether a number was returned.
    QString NextOrderNumber() const { return GetCounterList({}).NextValue(u"ORDER_NUM"_s); }

    // A pattern of order type "35" with a body in each kind of body table: the descriptor's
    // own (copied by its stored statements), the securities, the bases and their persons.
    int AddPattern35()
    {
        const int desc = Descriptor(u"35"_s);
        // The stored statement with %s gets its table name from here, so it reads and writes
        // order35.
        Exec(u"update order_descriptors set body_table = 'order35' where order_desc_id = :d"_s,
             {{u"d"_s, desc}});
        // The period counts the day of the copy itself: 10 makes the copy expire at the end of
        // today plus 9 days.
        Exec(u"insert into order_codes (order_type_id, period) values ('35', 10)"_s);
        // The first statement takes its table names and ids as arguments, the second names its
        // table and takes only the two ids: the new document's first, the source's second.
        Exec(u"insert into sqls (sql_id, sql_str) values (1, 'insert into %s (doc_id, "
             "dep_acc_c, full_name) select %d, dep_acc_c, full_name from %s where doc_id = %d'), "
             "(2, 'insert into ankets (doc_id, anket_id, person_c) select %d, anket_id, person_c "
             "from ankets where doc_id = %d')"_s);
        Exec(u"insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) values "
             "(:d, 2, 'CPY', 2), (:d2, 1, 'CPY', 1)"_s,
             {{u"d"_s, desc}, {u"d2"_s, desc}});
        const int docId = AddDoc(TDocType::dtPattern, TDocStatus::dsEdit);
        const QVariantMap id{{u"d"_s, docId}};
        // The old date and the number P-1 differ from anything a copy should get, so a value
        // carried over by mistake shows.
        Exec(u"insert into orders (doc_id, order_desc_id, deposit_c, contrag_c, contr_d_id, "
             "createdate) values (:d, :od, 'DEP1', 'QVT000000000', 'P-1', "
             "'2020-01-01 00:00:00')"_s,
             {{u"d"_s, docId}, {u"od"_s, desc}});
        Exec(u"insert into order35 (doc_id, dep_acc_c, full_name) values (:d, 'A1', 'ООО «Ромашка»')"_s,
             id);
        Exec(u"insert into ankets (doc_id, anket_id, person_c) values (:d, 1, 'P1')"_s, id);
        Exec(u"insert into order_sec (doc_id, sec_dir, sec_code, quantity, max_cost) "
             "values (:d, 1, 'SEC1', 10, '100.50')"_s,
             id);
        // The fixed id 50 lets a test tell the source's base from the copied one, which needs an
        // id of its own.
        Exec(u"insert into order_doc_bases (order_doc_base_id, doc_id, doc_name) "
             "values (50, :d, 'Договор')"_s,
             id);
        // Both rows carry the document's id as person_id and differ in person_type. Only the O row
        // belongs to the order; the S row must stay behind, which a copy made by person_id alone
        // would miss.
        Exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_num) "
             "values (60, :d, 'O', '123'), (61, :d2, 'S', '456')"_s,
             {{u"d"_s, docId}, {u"d2"_s, docId}});
        return docId;
    }

    // What F5 on source says to the clerk, run as the window runs it: from its event loop, whose
    // longest stall stall measures. "<copied>" when it made a copy.
    QString CopyWords(int source, test::TLoopStall &stall)
    {
        QString words;
        QEventLoop loop;
        // Started from a timer, so the loop is already turning when the copy begins and the time
        // it blocks counts as a stall.
        QTimer::singleShot(50, &loop, [&] {
            try {
                words = m_manager.CopyToNewDoc(source) ? u"<copied>"_s : m_manager.GetLastError();
            } catch (const Exception &e) {
                // Caught inside the handler, because an exception must not leave it through Qt's
                // event loop.
                words = e.Message();
            }
            // The loop turns for another 50 ms after the copy before it quits and the measurement
            // is stopped.
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
        });
        loop.exec();
        stall.Stop();
        return words;
    }

    // The copies of source, by the CREATEDOC row each copy writes in its transaction.
    int Copies(int source) const
    {
        return Value(u"select count(*) from s_change_log where event_id = 'CREATEDOC' "
                     "and p1 = :p"_s,
                     {{u"p"_s, QString::number(source)}})
            .toInt();
    }

    // Counts the rows of a document, source or copy, over its header and body tables; persons are
    // found by person_id. A pattern from AddPattern35 gives 8: one in each of six tables and two
    // persons. The change log is left out.
    int CopyRows(int docId) const
    {
        int rows = 0;
        for (const auto &[table, column] :
             {std::pair(u"documents"_s, u"doc_id"_s), std::pair(u"orders"_s, u"doc_id"_s),
              std::pair(u"order35"_s, u"doc_id"_s), std::pair(u"ankets"_s, u"doc_id"_s),
              std::pair(u"order_sec"_s, u"doc_id"_s), std::pair(u"order_doc_bases"_s, u"doc_id"_s),
              std::pair(u"person_reg_docs"_s, u"person_id"_s)})
            rows += Rows(table, column + u" = :id"_s, docId);
        return rows;
    }
};

TEST_P(DocManagerCreate, CopiedPatternIsAnOrderNumberedFromTheCounterWithTodaysDates)
{
    const int source = AddPattern35();
    int copy = 0;
    int locksWhileEdited = 0;
    // Runs inside CopyToNewDoc, so the lock count taken here is the one during editing and can't
    // be read afterwards.
    m_editor->OnEdit = [&](int docId, bool) {
        copy = docId;
        locksWhileEdited = LockRows();
        return true;
    };

    EXPECT_TRUE(m_manager.CopyToNewDoc(source));

    ASSERT_NE(copy, 0);
    // One call of the editor, with the copy marked as new.
    EXPECT_EQ(m_editor->Edited, (QList<std::pair<int, bool>>{{copy, true}}));
    // The document being edited holds one lock row; below, after the editor has closed, none may
    // be left.
    EXPECT_EQ(locksWhileEdited, 1);
    // The source is a pattern, yet the copy is an order, in the first editing status and with the
    // number after 41.
    EXPECT_EQ(Value(u"select doc_type || ' ' || doc_num || ' ' || doc_status || ' ' || "
                    "keep_status from documents where doc_id = :d"_s,
                    {{u"d"_s, copy}}),
              QVariant(u"ORDER 42 EDIT WORK"_s));
    // The contract number follows the new document number, while the depositor is carried over
    // from the source.
    EXPECT_EQ(Value(u"select contr_d_id || ' ' || deposit_c from orders where doc_id = :d"_s,
                    {{u"d"_s, copy}}),
              QVariant(u"42 DEP1"_s));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(DateTimeOf(u"select createdate from orders where doc_id = :id"_s, copy),
              QDateTime(today, QTime(0, 0)));
    EXPECT_EQ(DateTimeOf(u"select execute_dt from orders where doc_id = :id"_s, copy),
              QDateTime(today, QTime(0, 0)));
    // The period of 10 days includes today: 9 days are added, and the time is the last second of
    // that day.
    EXPECT_EQ(DateTimeOf(u"select expirat_dt from orders where doc_id = :id"_s, copy),
              QDateTime(today.addDays(9), QTime(23, 59, 59)));
    EXPECT_EQ(Value(u"select full_name from order35 where doc_id = :d"_s, {{u"d"_s, copy}}),
              QVariant(u"ООО «Ромашка»"_s));
    EXPECT_EQ(Value(u"select person_c from ankets where doc_id = :d"_s, {{u"d"_s, copy}}),
              QVariant(u"P1"_s));
    EXPECT_EQ(Value(u"select max_cost from order_sec where doc_id = :d"_s, {{u"d"_s, copy}}),
              QVariant(u"100.50"_s));
    // Leaving out id 50 makes sure that the row found is a new one, not the source's base moved to
    // the copy.
    EXPECT_EQ(Value(u"select doc_name from order_doc_bases where doc_id = :d and "
                    "order_doc_base_id <> 50"_s,
                    {{u"d"_s, copy}}),
              QVariant(u"Договор"_s));
    EXPECT_EQ(Value(u"select doc_num from person_reg_docs where person_id = :d"_s,
                    {{u"d"_s, copy}}),
              QVariant(u"123"_s))
        << "only the order's own persons";
    EXPECT_EQ(Value(u"select p1 from s_change_log where doc_id = :d and event_id = 'CREATEDOC'"_s,
                    {{u"d"_s, copy}}),
              QVariant(QString::number(source)));
    // The copy is the current document only while it is edited; afterwards the source is current
    // again.
    EXPECT_EQ(CurrentDocID(), source);
    EXPECT_EQ(LockRows(), 0);
    EXPECT_EQ(NextOrderNumber(), u"43"_s);
}

TEST_P(DocManagerCreate, CancelledFirstEditingRemovesTheCopyAndReturnsItsNumber)
{
    const int source = AddPattern35();
    const int sourceRows = CopyRows(source);
    int copy = 0;
    // Refusing the editing is the clerk's cancel. By then the copy is stored and current, so it
    // has to be removed again, not merely left unsaved.
    m_editor->OnEdit = [&](int docId, bool) {
        copy = docId;
        EXPECT_EQ(CurrentDocID(), docId);
        return false;
    };

    // A cancelled editing is no failure: the call still answers true.
    EXPECT_TRUE(m_manager.CopyToNewDoc(source));

    // Proves that a copy was made at all; without it, zero rows for id 0 would pass the next
    // check.
    ASSERT_NE(copy, 0);
    EXPECT_EQ(CopyRows(copy), 0);
    // The removal goes by document id through the same tables, so the source's rows there must be
    // untouched.
    EXPECT_EQ(CopyRows(source), sourceRows);
    EXPECT_EQ(CurrentDocID(), source);
    EXPECT_EQ(LockRows(), 0);
    // The copy had taken 42; the counter is back at 41 and gives 42 again.
    EXPECT_EQ(NextOrderNumber(), u"42"_s);
    // Neither the copying nor the removal may leave a transaction open.
    EXPECT_EQ(GetTarnTransaction().Depth(), 0);
}

TEST_P(DocManagerCreate, OutdatedFormatWithoutSuccessorIsNotCopied)
{
    const int source = AddPattern35();
    // Every descriptor goes inactive, so there is no newer format of type 35 to copy into either.
    Exec(u"update order_descriptors set isactive = 'N'"_s);
    const int documents = Value(u"select count(*) from documents"_s).toInt();

    EXPECT_FALSE(m_manager.CopyToNewDoc(source));

    EXPECT_EQ(m_manager.GetLastError(),
              u"Формат копируемого документа устарел.\rКопирование невозможно"_s);
    // The refusal comes without a new document, an open transaction or a call of the editor.
    EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), documents);
    EXPECT_EQ(GetTarnTransaction().Depth(), 0);
    EXPECT_TRUE(m_editor->Edited.isEmpty());
}

TEST_P(DocManagerCreate, CancelOrderKeepsQuotedValuesAndGoesWhenItsEditingIsCancelled)
{
    const int registered = AddDoc(TDocType::dtOrder, TDocStatus::dsExecute);
    // The doubled quotes store D'1, QVT'X, N'5 and R'1. A cancel order built by pasting these
    // values into SQL text would break on them.
    Exec(u"insert into orders (doc_id, order_desc_id, deposit_c, contrag_c, contr_d_id, "
         "createdate, reg_n, reg_dt) values (:d, :od, 'D''1', 'QVT''X', 'N''5', "
         "'2024-02-01 09:00:00', 'R''1', '2024-02-03 10:11:12')"_s,
         {{u"d"_s, registered}, {u"od"_s, Descriptor(u"13"_s)}});
    // A period of 5 gives an expiry at the end of today plus 4 days.
    Exec(u"insert into order_codes (order_type_id, period) values ('70', 5)"_s);
    Descriptor(u"70"_s);
    // The order of the rounds matters: the saved one keeps number 42, so the cancelled one draws
    // 43 and has to give it back.
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved" : "cancelled");
        int cancel = 0;
        m_editor->OnEdit = [&](int docId, bool isNew) {
            cancel = docId;
            // Unlike a copy made by F5, a cancel order reaches the editor not marked as new, but a
            // cancelled editing removes it all the same.
            EXPECT_FALSE(isNew);
            return saved;
        };

        EXPECT_TRUE(m_manager.CancelOrder(registered));

        ASSERT_NE(cancel, 0);
        if (!saved) {
            for (const QString &table : {u"documents"_s, u"orders"_s, u"order70"_s})
                EXPECT_EQ(Rows(table, u"doc_id = :id"_s, cancel), 0) << table.toStdString();
            EXPECT_EQ(NextOrderNumber(), u"43"_s) << "the number went back";
            continue;
        }
        // The body describes the order being cancelled: its registration number, its type 13 and
        // its own number N'5. The header checked below has the cancel order's number, 42.
        EXPECT_EQ(Value(u"select undo_reg_n || '|' || undo_type || '|' || contr_d_id "
                        "from order70 where doc_id = :d"_s,
                        {{u"d"_s, cancel}}),
                  QVariant(u"R'1|13|N'5"_s));
        // The registration time 10:11:12 is dropped: the body keeps the day alone. The same goes
        // for createdate below.
        EXPECT_EQ(DateTimeOf(u"select undo_date from order70 where doc_id = :id"_s, cancel),
                  QDateTime(QDate(2024, 2, 3), QTime(0, 0)));
        EXPECT_EQ(DateTimeOf(u"select createdate from order70 where doc_id = :id"_s, cancel),
                  QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
        EXPECT_EQ(Value(u"select deposit_c || '|' || contrag_c || '|' || contr_d_id || '|' || "
                        "created_by from orders where doc_id = :d"_s,
                        {{u"d"_s, cancel}}),
                  QVariant(u"D'1|QVT'X|42|7"_s));
        EXPECT_EQ(DateTimeOf(u"select expirat_dt from orders where doc_id = :id"_s, cancel),
                  QDateTime(QDate::currentDate().addDays(4), QTime(23, 59, 59)));
        EXPECT_EQ(Rows(u"s_change_log"_s, u"doc_id = :id and event_id = 'CREATEDOC'"_s, cancel),
                  1);
        // After a saved cancel order it stays the current document, whereas a copy gives the place
        // back to its source.
        EXPECT_EQ(CurrentDocID(), cancel);
    }
}

TEST_P(DocManagerCreate, RowDeletionPassesOverAMissingTableAndTheTransactionCommits)
{
    // The row of document 6 shows that the deletion keeps to the id it was given.
    Exec(u"insert into ankets (doc_id, anket_id, person_c) values (5, 1, 'A'), (6, 1, 'B')"_s);
    Exec(u"insert into order_sec (doc_id, sec_dir) values (5, 1)"_s);
    {
        TTransactionScope transaction;
        // The missing table stands in the middle, so ankets is reached only if the deletion goes
        // on. In PostgreSQL a failed statement spoils the whole transaction, and a commit would
        // then undo the deletion from order_sec as well.
        DeleteRowsFromTables({u"order_sec"_s, u"no_such_table"_s, u"ankets"_s}, u"doc_id"_s, 5);
        transaction.Commit();
    }
    EXPECT_EQ(Rows(u"order_sec"_s, u"doc_id = :id"_s, 5), 0);
    EXPECT_EQ(Rows(u"ankets"_s, u"doc_id = :id"_s, 5), 0);
    EXPECT_EQ(Rows(u"ankets"_s, u"doc_id = :id"_s, 6), 1);
}

// The server holds F5's COMMIT past the bound: the copy may be stored or not, and the clerk
// reads that it is not known yet. Once the server has ended it, the next F5 says what it did and
// makes no copy: one copy stands when it was stored, none when it was refused, and the F5 after
// that copies again.
TEST_P(DocManagerCreate, ACopyWhoseCommitTheServerHoldsIsToldAsTheServerSays)
{
    if (GetParam() != test::TestDbKind::PostgreSQL)
        GTEST_SKIP() << "the file database has no server to hold a commit";
    // The 2 seconds appear in the expected message, so the two have to be changed together.
    const test::TWaitBound bound(std::chrono::seconds(2));
    const int source = AddPattern35();
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored" : "refused");
        // The previous round ended with a successful copy, which opened the editor; without
        // clearing, the check for an unopened editor would fail.
        m_editor->Edited.clear();
        // Taken anew in each round, since the copies of the first round stay in the database.
        const int before = Copies(source);
        // Set up before F5: the copy writes its CREATEDOC row into s_change_log, and that is what
        // lets this table hold its commit.
        test::THeldCommit held(DU()->Connection(), u"s_change_log"_s);
        ASSERT_EQ(held.Error(), QString());
        test::TLoopStall stall;
        EXPECT_EQ(
            CopyWords(source, stall),
            u"Сервер базы данных не ответил за 2 с, соединение с ним прервано. Сохранены ли "
            "изменения, станет известно, когда сервер ответит: программа скажет об этом при "
            "следующем сохранении.\rСоединение будет восстановлено при следующем действии."_s);
        // The bound of 2 seconds and one more for the work around it.
        EXPECT_LT(stall.Longest(), 3000);
        EXPECT_TRUE(m_editor->Edited.isEmpty()) << "an editor opened on a copy nobody knows of";
        // Waits at most 5 seconds, 100 tries of 50 ms, for AwaitsServer to turn false while the
        // commit is still held.
        for (int tries = 0; tries < 100 && DU()->Db().AwaitsServer(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));

        // From here the outcome is settled: the commit goes through in the first round and fails
        // in the second.
        ASSERT_EQ(stored ? held.Release() : held.Refuse(), QString());
        test::TLoopStall next;
        EXPECT_EQ(CopyWords(source, next),
                  stored
                      ? u"Изменения, сохранение которых прервала потеря соединения с сервером "
                        "базы данных, сохранены. Это действие не выполнено: повторите его, "
                        "если оно еще нужно."_s
                      : u"Изменения, сохранение которых прервала потеря соединения с сервером "
                        "базы данных, не сохранены. Это действие не выполнено: повторите его."_s);
        // Only the held commit can have added a copy: this F5 merely reported. The third F5 adds
        // one more, which makes 2 after a stored commit and 1 after a refused one.
        EXPECT_EQ(Copies(source), before + (stored ? 1 : 0));
        test::TLoopStall again;
        EXPECT_EQ(CopyWords(source, again), u"<copied>"_s);
        EXPECT_EQ(Copies(source), before + (stored ? 2 : 1));
    }
    // Looks at the orders of both rounds together: a number drawn by a copy whose fate was unknown
    // must not turn up on a later one.
    EXPECT_EQ(Value(u"select count(*) from (select contr_d_id from orders group by contr_d_id "
                    "having count(*) > 1) twice"_s),
              QVariant(0))
        << "a number given twice";
}

// F5 while the counters cannot draw: their server process stopped (SIGSTOP: the network works,
// so nothing but the bound ends the wait), or another workstation's session holding the
// counter's row. The window's event loop stalls no longer than the bound and a second, the
// clerk reads what happened, and once the counters can draw again the next F5 makes one copy
// under a number drawn once.
TEST_P(DocManagerCreate, F5WhileTheCountersCannotDrawEndsWithinTheBoundInWords)
{
    if (GetParam() != test::TestDbKind::PostgreSQL)
        GTEST_SKIP() << "the file database's counters have no server to wait for";
    // The first case must report these 2 seconds; a held row is given up sooner, after 1 second,
    // and has its own message.
    const test::TWaitBound bound(std::chrono::seconds(2));
    const int source = AddPattern35();
    struct Case
    {
        const char *name;
        bool stopped; // else the row is held
        QString said;
    };
    const Case cases[] = {
        {"the counters' server process stopped", true,
         u"Сервер базы данных не ответил за 2 с, соединение с ним прервано. Действие не "
         "выполнено.\rСоединение будет восстановлено при следующем действии."_s},
        {"the counter's row held by another session", false,
         u"Не удалось скопировать документ. \r\nНомер документа сейчас выдает другое рабочее "
         "место: оно не закончило за 1 с. Действие не выполнено, повторите его позже."_s},
    };
    // The process id keeps the connection name from clashing with others.
    const QString other =
        u"counter-holder-"_s + QString::number(QCoreApplication::applicationPid());
    // A session of its own is needed: a row lock holds up other sessions, not the one that took
    // it.
    QSqlDatabase holder = QSqlDatabase::cloneDatabase(m_db->connectionName(), other);
    ASSERT_TRUE(holder.open()) << holder.lastError().text().toStdString();
    // Qt wants no handle left on a connection when it is removed, so holder is emptied first. This
    // guard is older than the one in the loop and runs after it, so the rollback still has an open
    // connection.
    const auto closeHolder = qScopeGuard([&] {
        holder.close();
        holder = {};
        QSqlDatabase::removeDatabase(other);
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counters have just answered: the draw's own statement is what waits.
        DocCounters().Reload();
        // The program's sessions are the window's and the counters'.
        const QString others = u"from pg_stat_activity where datname = current_database() and "
                               "backend_type = 'client backend' and pid <> pg_backend_pid() and "
                               "pid <> :gui"_s;
        // The query runs in holder, so pg_backend_pid() there excludes holder itself, and :gui
        // excludes the window's session. The counters' session is what remains.
        const QVariantMap gui{{u"gui"_s, GetSQLValue(u"select pg_backend_pid()"_s)}};
        // Exactly one session may remain, or the signal below could stop the wrong process.
        ASSERT_EQ(test::QueryValue(holder, u"select count(*) "_s + others, gui), QVariant(1));
        // The process id is used with kill, so it means something only when the server runs on
        // this machine.
        const auto backend =
            pid_t(test::QueryValue(holder, u"select pid "_s + others, gui).toLongLong());
        const QVariant drawnBefore =
            Value(u"select counter_value from s_counters where counter_id = 'ORDER_NUM'"_s);
        bool released = false;
        // Called once in the normal course and again by the guard; the exchange makes the second
        // call do nothing, so no rollback is sent without a transaction.
        const auto release = [&] {
            if (std::exchange(released, true))
                return;
            if (c.stopped)
                ::kill(backend, SIGCONT);
            else
                test::ExecSql(holder, u"rollback"_s);
        };
        // A failed ASSERT or a skip leaves the test at once; the guard still wakes the server
        // process or frees the row.
        const auto releaseAtEnd = qScopeGuard(release);
        if (c.stopped) {
            if (::kill(backend, SIGSTOP) != 0)
                GTEST_SKIP() << "the test may not stop the server's processes: "
                             << std::strerror(errno);
        } else {
            // The lock lasts as long as its transaction; without begin it would be gone when the
            // select ends.
            ASSERT_EQ(test::ExecSql(holder, u"begin"_s), QString());
            ASSERT_EQ(test::ExecSql(holder, u"select * from s_counters where counter_id = "
                                            "'ORDER_NUM' for update"_s),
                      QString());
        }
        test::TLoopStall stall;
        EXPECT_EQ(CopyWords(source, stall), c.said);
        EXPECT_LT(stall.Longest(), 3000) << "the window stalled past the bound and a second";
        // The cause must be gone before the next F5, which is expected to succeed.
        release();
        // The stopped process goes on with the statement it had taken, then ends: it is waited
        // for, so that whatever it drew is drawn before the next F5.
        for (int tries = 0; c.stopped && tries < 500 &&
                            test::QueryValue(holder, u"select count(*) from "
                                                     "pg_stat_activity where pid = "_s +
                                                         QString::number(backend))
                                    .toInt() > 0;
             ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        // Counted after the failed F5, so the one copy more below is the work of the next F5
        // alone.
        const int copies = Copies(source);
        test::TLoopStall next;
        EXPECT_EQ(CopyWords(source, next), u"<copied>"_s);
        EXPECT_EQ(Copies(source), copies + 1);
        // The last draw was for the copy just made, so the counter's value is that copy's number.
        const QVariant drawn =
            Value(u"select counter_value from s_counters where counter_id = 'ORDER_NUM'"_s);
        // The stopped process may still have drawn its number once it went on; never twice.
        EXPECT_LE(drawn.toInt() - drawnBefore.toInt(), c.stopped ? 2 : 1);
        // Exactly one order bears the number: zero would mean that the copy took another, two that
        // it was given out twice.
        EXPECT_EQ(Value(u"select count(*) from orders where contr_d_id = :n"_s,
                        {{u"n"_s, drawn.toString()}}),
                  QVariant(1));
    }
}

// Each TEST_P above runs once per database; the two that need a server skip themselves on SQLite.
INSTANTIATE_TEST_SUITE_P(Db, DocManagerCreate,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

TEST(StoredStatement, FillsItemsWithIdentifiersAndIntegersOnly)
{
    struct Case
    {
        QString text;
        QVariantList args;
        QString result; // empty: refused
    };
    // An item like %0:d picks its argument by index, and a plain %d takes the one after the last
    // used: after %0:d that is argument 1, so c becomes 2 and the 3 stays unused without
    // complaint. A doubled percent sign gives one. Refused are a name that is no identifier, text
    // for an integer, too few arguments and an unknown item.
    const Case cases[] = {
        {u"insert into %s select %d, a from %s where doc_id = %d"_s,
         {u"order35"_s, 7, u"order35"_s, 3},
         u"insert into order35 select 7, a from order35 where doc_id = 3"_s},
        {u"update t set a = %1:d where b = %0:d and c = %d and d like '5%%'"_s,
         {1, 2, 3},
         u"update t set a = 2 where b = 1 and c = 2 and d like '5%'"_s},
        {u"delete from %s where doc_id = %d"_s, {u"t; drop table documents"_s, 1}, {}},
        {u"delete from t where doc_id = %d"_s, {u"1 or 1=1"_s}, {}},
        {u"delete from t where doc_id = %d and x = %d"_s, {1}, {}},
        {u"select '%x'"_s, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        if (c.result.isEmpty())
            EXPECT_THROW(FormatStoredStatement(c.text, c.args), Exception);
        else
            EXPECT_EQ(FormatStoredStatement(c.text, c.args), c.result);
    }
}

// The bound form gives one text for every document: integers outside quotes become
// placeholders with their values, identifiers and quoted integers stay in the text.
TEST(StoredStatement, BindsIntegersOutsideQuotedLiterals)
{
    // The doubled quote in 'a''%2:d' does not end the literal, so the 8 is still inside it and is
    // written as text: a placeholder there would be plain characters to the database.
    const TBoundStoredStatement bound = BindStoredStatement(
        u"select * from %1:s where doc_id = %0:d and code = 'a''%2:d' and n = %0:d"_s,
        {7, u"order35"_s, 8});
    EXPECT_EQ(bound.Sql, u"select * from order35 where doc_id = :stored_arg0 and code = 'a''8' "
                         "and n = :stored_arg0"_s);
    // %0:d occurs twice but gives one placeholder with one value, and the quoted 8 is not among
    // the binds.
    EXPECT_EQ(bound.Binds, (QVariantMap{{u"stored_arg0"_s, 7LL}}));
    // Binding does not loosen the check: text given for an integer is refused here as well.
    EXPECT_THROW(BindStoredStatement(u"select %d"_s, {u"1 or 1=1"_s}), Exception);
}

} // namespace tarn
