/*
 * Checks how document rows are inserted, read, moved between states, logged and deleted. Writes go
 * through the store functions or a transition run, and the results are read back through the
 * store's readers or plain SQL. A status move depends on the state read when it started, and it
 * shares one transaction with its change log row, so the tests look at both together. The readers
 * also share a query slot in the thread's data module, which one test replaces between two reads.
 */
#include <documents/manager/doc_transition_run.h>
#include <documents/store/doc_rows.h>

#include "doc_test_database.h"

#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

using DocRows = test::DocStoreTest;

TEST_P(DocRows, InsertedDocumentReadsBackAsStored)
{
    const QDateTime date(QDate(2024, 3, 5), QTime(9, 30, 15));
    // The two characters of the line break become two blanks, one each, which is why the expected
    // number below has a double space.
    const int first =
        InsertDocument(TDocType::dtOrder, u"O'Neil\r\n№ 5"_s, TDocStatus::dsEdit, date);
    // A document may be stored without a date; it reads back as an invalid date and raises no
    // error.
    const int second = InsertDocument(TDocType::dtReport, u"2"_s, TDocStatus::dsRCVD, {});
    EXPECT_GT(second, first);
    EXPECT_EQ(GetMaxDocId(), second);

    // Line breaks become blanks; the quote stays as it was.
    EXPECT_EQ(GetDocNum(first), u"O'Neil  № 5"_s);
    const TDocStateInfo state = GetDocState(first);
    EXPECT_EQ(state.DocType, TDocType::dtOrder);
    EXPECT_EQ(state.DocStatus, TDocStatus::dsEdit);
    EXPECT_EQ(state.KeepStatus, TDocKeepStatus::dksWork);
    EXPECT_EQ(GetDocDate(first), date);
    EXPECT_FALSE(GetDocDate(second).isValid());
    EXPECT_EQ(GetDocTypeName(second), u"REPORT"_s);
    EXPECT_EQ(GetDocStatus(second), TDocStatus::dsRCVD);
    EXPECT_EQ(GetDocStatusDescription(first), u"Ввод"_s);
    EXPECT_EQ(GetDocTypeDescription(TDocType::dtFiles), u"Прочий документ"_s);

    EXPECT_EQ(Value(u"select doc_read from documents where doc_id = :id"_s, {{u"id"_s, first}}),
              u"N"_s);
    SetDocRead(first, true);
    EXPECT_EQ(Value(u"select doc_read from documents where doc_id = :id"_s, {{u"id"_s, first}}),
              u"Y"_s);
    // Neither inserting a document nor marking it read is a logged change.
    EXPECT_EQ(Value(u"select count(*) from s_change_log"_s).toInt(), 0);
}

TEST_P(DocRows, UnknownIdIsRefusedAndNothingIsWritten)
{
    // This document exists, so the last case fails because reports have no descriptor table and
    // not because the id is unknown.
    const int report = AddDoc(TDocType::dtReport, TDocStatus::dsRCVD);
    struct Case
    {
        const char *name;
        std::function<void()> call;
        QString message;
    };
    const QString unknown = u"Недействительный DocID (999)"_s;
    const Case cases[] = {
        {"GetDocType", [] { GetDocType(999); }, unknown},
        {"GetDocKeepStatus", [] { GetDocKeepStatus(999); }, unknown},
        {"GetDocDate", [] { GetDocDate(999); }, unknown},
        {"GetDocState", [] { GetDocState(999); }, unknown},
        {"GetOrderDescId", [] { GetOrderDescId(999); }, unknown},
        {"GetReportOutForm", [] { GetReportOutForm(999); }, unknown},
        {"SetDocKeepStatus", [] { SetDocKeepStatus(999, TDocKeepStatus::dksDel); }, unknown},
        {"GetOrderTypeId of a report", [report] { GetOrderTypeId(report); },
         u"Для \"REPORT\" не определено таблицы-дескриптора"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached only when the call returns normally; without it a reader that quietly
            // accepted the id would pass.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// A status move applies only while the document holds the state its checks read: gone or
// moved on meanwhile, nothing is written.
TEST_P(DocRows, StatusMoveOfAStateReadBeforeWritesNothing)
{
    const int gone = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    TDocTransitionRun late(gone, TDocTransition::SavedToFile);
    // Start reads the state while the document still exists, and the rows are deleted only
    // afterwards. Move then has to answer false, not throw.
    ASSERT_TRUE(late.Start());
    DeleteDocumentRows(gone);
    EXPECT_FALSE(late.Move());

    const int doc = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    TDocTransitionRun first(doc, TDocTransition::SavedToFile);
    TDocTransitionRun second(doc, TDocTransition::SavedToFile);
    // Both runs must start before either moves, so that both have read EDIT. The first move turns
    // the document to EXPORT, and the second finds a state other than the one it checked.
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(first.Move());
    EXPECT_FALSE(second.Move());
    // The single row belongs to the first run; the two refused moves left none.
    EXPECT_EQ(Value(u"select count(*) from s_change_log"_s).toInt(), 1);
}

TEST_P(DocRows, StatusChangesWriteTheirLogRowsInTheSameTransaction)
{
    const int doc = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    EXPECT_TRUE(RunDocTransition(doc, TDocTransition::SavedToFile));
    SetDocKeepStatus(doc, TDocKeepStatus::dksArchive);
    EXPECT_EQ(GetDocStatus(doc), TDocStatus::dsExport);
    EXPECT_EQ(GetDocKeepStatus(doc), TDocKeepStatus::dksArchive);

    // Joins the old value, the new value and the acting user into one text. Concatenating a null
    // gives null in SQL, so the columns that may be empty go through coalesce and show as a dash
    // each, while a null in p1 or p2 would spoil the whole text and fail the comparison.
    const QString rows =
        u"select event_id || '|' || p1 || '|' || p2 || '|' || user_id || '|' || "
        "coalesce(p3, '-') || coalesce(p4, '-') || coalesce(p5, '-') from s_change_log "
        "where doc_id = :doc and event_id = :event and event_time is not null"_s;
    EXPECT_EQ(Value(rows, {{u"doc"_s, doc}, {u"event"_s, u"CHANGESTATUS"_s}}),
              u"CHANGESTATUS|EDIT|EXPORT|7|---"_s);
    EXPECT_EQ(Value(rows, {{u"doc"_s, doc}, {u"event"_s, u"CHNGKEEPSTAT"_s}}),
              u"CHNGKEEPSTAT|WORK|ARCHIVE|7|---"_s);

    {
        // Inside a caller's transaction that rolls back, change and log row go together.
        TTransactionScope outer;
        // Nothing commits the outer scope, so the move is visible only until the block ends: PRCSD
        // inside, EXPORT again after it.
        EXPECT_TRUE(RunDocTransition(doc, TDocTransition::ShownProcessed));
        EXPECT_EQ(GetDocStatus(doc), TDocStatus::dsPRCSD);
    }
    EXPECT_EQ(GetDocStatus(doc), TDocStatus::dsExport);
    // The rows of the export and of the keep status change remain; the one for the rolled back
    // move is gone.
    EXPECT_EQ(Value(u"select count(*) from s_change_log"_s).toInt(), 2);
}

TEST_P(DocRows, FailedStatusUpdateLeavesNoLogRow)
{
    const int doc = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    // The trigger makes any update of a document fail inside the database. PostgreSQL needs a
    // separate function for it, while SQLite takes the body in the trigger itself.
    if (m_db->isPostgres()) {
        Exec(u"create function docs_refuse() returns trigger language plpgsql as "
             "$$ begin raise exception 'refused'; end $$"_s);
        Exec(u"create trigger docs_refuse before update on documents for each row "
             "execute function docs_refuse()"_s);
    } else {
        Exec(u"create trigger docs_refuse before update on documents "
             "begin select raise(abort, 'refused'); end"_s);
    }
    EXPECT_THROW((void)RunDocTransition(doc, TDocTransition::SavedToFile), EDatabaseError);
    // The exception must also close the transaction the move opened; a depth left above 0 would
    // draw later statements into it.
    EXPECT_EQ(GetTarnTransaction().Depth(), 0);
    EXPECT_EQ(GetDocStatus(doc), TDocStatus::dsEdit);
    EXPECT_EQ(Value(u"select count(*) from s_change_log"_s).toInt(), 0);
}

TEST_P(DocRows, LogAndInfoTextsWithQuotesAreStoredExactly)
{
    const int doc = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    const QString hostile = u"x', 'y'); delete from documents; --"_s;
    // The user is given here as 3, and that is what the row keeps, not the 7 that the transitions
    // log. The three null strings are stored as nulls and read as dashes.
    AddChangeLog(doc, 3, u"CHANGE'"_s, u"it's"_s, QString(), QString(), QString(), hostile);
    EXPECT_EQ(Value(u"select event_id || '|' || p1 || '|' || coalesce(p2, '-') || "
                    "coalesce(p3, '-') || coalesce(p4, '-') || '|' || p5 || '|' || user_id "
                    "from s_change_log"_s),
              QString(u"CHANGE'|it's|---|"_s + hostile + u"|3"_s));
    // The document is still there, so the delete inside the text was stored and not run.
    EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), 1);

    const QDateTime date(QDate(2024, 4, 1), QTime(12, 0));
    AddDocInfo(doc, u"Отчёт 'первый'"_s, u"REP"_s, date);
    AddDocInfo(doc, u"Строка 1\r\nстрока 'два'"_s, u"COE"_s, date.addDays(1));
    AddDocInfo(doc + 1, u"другой"_s, u"REP"_s, date);
    EXPECT_EQ(Value(u"select count(*) from docs_info where doc_id = :d"_s, {{u"d"_s, doc}}).toInt(),
              2);
    // Only the newest text of a document carries the last_info mark: adding the COE text took it
    // from the REP one.
    EXPECT_EQ(Value(u"select info_type || '|' || info_text from docs_info "
                    "where doc_id = :d and last_info = 'Y'"_s,
                    {{u"d"_s, doc}}),
              u"COE|Строка 1  строка 'два'"_s);
    // One mark for each of the two document ids, so adding a text to one leaves the other's mark
    // alone.
    EXPECT_EQ(Value(u"select count(*) from docs_info where last_info = 'Y'"_s).toInt(), 2);
}

TEST_P(DocRows, DeleteRemovesTheDocumentWithItsDataRows)
{
    const int order = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    const int transit = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit);
    // Both documents get a row in both data tables, whatever their type. The delete must therefore
    // clear each table for the one id and leave the other document's rows in place.
    Exec(u"insert into orders (doc_id, order_desc_id) values (:o, 1), (:t, 1)"_s,
         {{u"o"_s, order}, {u"t"_s, transit}});
    AddTranzitRow(order, u"2LISTRU"_s);
    AddTranzitRow(transit, u"2LISTRU"_s);
    DeleteDocumentRows(order);
    for (const QString &table : {u"documents"_s, u"orders"_s, u"tranzit_docs"_s}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(
            Value(u"select count(*) from "_s + table + u" where doc_id = :d"_s, {{u"d"_s, order}})
                .toInt(),
            0);
        EXPECT_EQ(
            Value(u"select count(*) from "_s + table + u" where doc_id = :d"_s, {{u"d"_s, transit}})
                .toInt(),
            1);
    }
}

// The thread's data module made anew hands out slot numbers from the start again: the readers
// must not keep using a number that now belongs to someone else's query.
TEST_P(DocRows, ReadersTakeANewSlotWhenTheDataModuleIsMadeAnew)
{
    const int doc = AddDoc(TDocType::dtOrder, TDocStatus::dsSign);
    // This first read makes the readers take a slot in the old data module; without it there would
    // be no outdated number to test.
    EXPECT_EQ(GetDocStatus(doc), TDocStatus::dsSign);
    FreeThreadDU();
    InitThreadDU(m_db->connectionName());
    // Opened before the next read on purpose, so that this query can receive the number the
    // readers held before.
    TQuerySlot other;
    other.Open(u"select 41 + 1 as answer"_s);
    EXPECT_EQ(GetDocStatus(doc), TDocStatus::dsSign);
    EXPECT_NE(GetDocQueryIndex(), other.Number());
    // Had the reader reused the slot, its query would have replaced this one and the answer 42
    // would be lost.
    EXPECT_EQ(other->GetInt(u"answer"_s), 42);
}

// The list filters find a code back by its description, so named codes need distinct names.
TEST_P(DocRows, SchemaNamesEveryCodeWithADistinctDescription)
{
    struct Case
    {
        const char16_t *table;
        const char16_t *column;
        int count;
        std::function<QString(int)> code;
    };
    const Case cases[] = {
        {u"doc_types", u"doc_type", kDocTypeCount, [](int i) { return DocTypeToStr(TDocType(i)); }},
        {u"doc_status", u"doc_status", kDocStatusCount,
         [](int i) { return DocStatusToStr(TDocStatus(i)); }},
        {u"doc_keep_status", u"keep_status", kDocKeepStatusCount,
         [](int i) { return KeepStatusToStr(TDocKeepStatus(i)); }},
    };
    // The count catches a shared or missing description. It cannot tell whether the rows belong to
    // the right codes, so the loop also looks up each code of the enum, from 0 to count - 1, by
    // its text.
    for (const Case &c : cases) {
        const QString table = QString::fromUtf16(c.table);
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(Value(u"select count(distinct description) from "_s + table).toInt(), c.count);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_NE(Value(u"select description from "_s + table + u" where "_s +
                                QString::fromUtf16(c.column) + u" = :c"_s,
                            {{u"c"_s, c.code(i)}})
                          .toString(),
                      u"<no row>"_s)
                << c.code(i).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Db, DocRows,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
