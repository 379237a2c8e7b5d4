/*
 * Checks the routines that open, post and look up instruction rows, on SQLite and on PostgreSQL. A
 * row is opened by key into a dataset, changed there and handed to PostRZQRecord, which inserts,
 * updates or deletes it and answers the key, or null when no row is left. The tests then cancel
 * the dataset and read the table with queries of their own, so they judge what was stored and not
 * what the dataset still holds. Rows of other instructions are put in first to show that a post
 * touches just its own row.
 */
#include <transit/rzq_db.h>

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>
#include <transit/tests/rzq_test_database.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(RZQDatabaseRoutines, OnlyAnIntegerOtherThanMinusOneIsAKey)
{
    struct Case
    {
        QVariant value;
        QVariant expected;
    };
    // The whole text has to be an integer: "12" gives 12, while "1a" and "12; drop table x" give
    // null and not a leading number. -1 is the mark of an absent row, so it gives null as well.
    const Case cases[] = {
        {u"12"_s, 12}, {12, 12}, {QVariant(), QVariant()}, {u""_s, QVariant()},
        {u"1a"_s, QVariant()}, {-1, QVariant()}, {u"12; drop table x"_s, QVariant()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VarToSQLInteger(c.value), c.expected) << c.value.toString().toStdString();
    EXPECT_EQ(IntIfThen(true, 1, 2), 1);
    EXPECT_EQ(IntIfThen(false, 1, 2), 2);
}

// Runs each TEST_P below once per database kind, with the tables prepared by the base class.
class RZQDatabase : public test::OnBothDatabasesForRZQ
{
protected:
    // The row of table with the key, as a dataset of the thread's connection.
    void Open(TQVTQuery &query, const QString &table, const QVariant &pk, bool appendIfEmpty)
    {
        OpenRZQTable(query, table, pk, false, appendIfEmpty);
    }
};

TEST_P(RZQDatabase, DetailRowsAreInsertedUpdatedAndDeletedByTheirOwnKeys)
{
    // A row that is not the test's own; the counts of 1 below are this row, and it has to survive
    // the delete.
    exec(u"insert into depo_doc_link (out_doc_num) values ('other session')"_s);
    TQVTQuery link;
    Open(link, u"depo_doc_link"_s, QVariant(), true);
    ASSERT_EQ(link.State(), TDataSetState::Insert);
    EXPECT_TRUE(IsRecordEmptyExceptKey(link, u"pk"_s));
    EXPECT_EQ(PostRZQRecord(link, u"depo_doc_link"_s, TRZQKey::Detail), QVariant())
        << "a new record without data is not stored";
    EXPECT_EQ(Count(u"depo_doc_link"_s), 1);

    // The refused post left the record in Insert state, so it can be filled in and posted again.
    // The quote and the dashes have to come back unchanged, which they do only if the value is not
    // read as SQL.
    link.FieldByName(u"out_doc_num"_s).SetValue(u"O-1'; --"_s);
    const QVariant key = PostRZQRecord(link, u"depo_doc_link"_s, TRZQKey::Detail);
    // The post has already written the row, so Cancel just drops the record still being edited in
    // the dataset; the query below finds the row in the table.
    link.Cancel();
    ASSERT_TRUE(key.isValid());
    EXPECT_EQ(value(u"select out_doc_num from depo_doc_link where pk = :p"_s, {{u"p"_s, key}}),
              u"O-1'; --"_s);

    Open(link, u"depo_doc_link"_s, key, true);
    ASSERT_EQ(link.RecordCount(), 1);
    link.Edit();
    link.FieldByName(u"in_doc_num"_s).SetValue(u"I-1"_s);
    EXPECT_EQ(PostRZQRecord(link, u"depo_doc_link"_s, TRZQKey::Detail).toInt(), key.toInt());
    link.Cancel();
    EXPECT_EQ(value(u"select in_doc_num from depo_doc_link where pk = :p"_s, {{u"p"_s, key}}),
              u"I-1"_s);

    Open(link, u"depo_doc_link"_s, key, true);
    link.Edit();
    // One column is set to null and the other to an empty string; both have to count as empty, or
    // the record would be updated and not deleted.
    link.FieldByName(u"out_doc_num"_s).SetValue(QVariant());
    link.FieldByName(u"in_doc_num"_s).SetValue(u""_s);
    EXPECT_EQ(PostRZQRecord(link, u"depo_doc_link"_s, TRZQKey::Detail), QVariant())
        << "a stored record emptied is deleted";
    link.Cancel();
    EXPECT_EQ(Count(u"depo_doc_link"_s), 1);

    Open(link, u"depo_doc_link"_s, -1, true);
    EXPECT_EQ(link.State(), TDataSetState::Insert) << "the absent mark opens no row";
}

TEST_P(RZQDatabase, AHeaderRowAnswersItsOwnVersion)
{
    exec(u"insert into depo_order_inv (tranzit_doc_id, form_code) values (5, 'OTHER')"_s);
    TQVTQuery header;
    header.SetConnectionName(DU()->Connection());
    header.SetSQL(u"select * from depo_order_inv where tranzit_doc_id = :t"_s);
    header.SetParam(u"t"_s, 7);
    header.Open();
    header.Append();
    // A header's key is set by the caller and not generated, so the post has to answer this 7.
    header.FieldByName(u"tranzit_doc_id"_s).SetValue(7);
    EXPECT_EQ(PostRZQRecord(header, u"depo_order_inv"_s, TRZQKey::Header).toInt(), 7)
        << "not the greatest version of the table";
    header.Cancel();
    // Opened anew so that Edit starts from the stored row, and the next post is an update and not
    // a second insert.
    header.Close();
    header.Open();
    header.Edit();
    header.FieldByName(u"form_code"_s).SetValue(u"F0103"_s);
    EXPECT_EQ(PostRZQRecord(header, u"depo_order_inv"_s, TRZQKey::Header).toInt(), 7);
    header.Cancel();
    EXPECT_EQ(value(u"select form_code from depo_order_inv where tranzit_doc_id = 7"_s),
              u"F0103"_s);
    EXPECT_EQ(value(u"select form_code from depo_order_inv where tranzit_doc_id = 5"_s),
              u"OTHER"_s);
    // A table name cannot be bound as a parameter, so text that is more than a name has to be
    // refused with an exception.
    EXPECT_THROW(PostRZQRecord(header, u"depo_order_inv; drop table x"_s, TRZQKey::Header),
                 EArgumentError);
}

TEST_P(RZQDatabase, TheSingleFormCodeAndTheCentreOfTheFinalRecipient)
{
    exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) values "
         "(303, '3RZQ03', 'Y'), (304, '3RZQ04', 'Y')"_s);
    exec(u"insert into documents (doc_date, doc_type, doc_status, keep_status, doc_num, doc_read) "
         "values ('2024-03-01 10:00:00', 'TRANZIT', 'EDIT', 'WORK', 'R-1', 'N')"_s);
    // The database gives out doc_id, so it is read back for the two rows that refer to it.
    const int doc = value(u"select max(doc_id) from documents"_s).toInt();
    exec(u"insert into tranzit_docs (tranzit_doc_id, doc_id, order_desc_id, is_current, "
         "depositary_code) values (11, %1, 303, 'Y', 'DC01'), (12, %1, 304, 'N', 'DC09')"_s.arg(doc));
    exec(u"insert into dl_form_code (dc, code, description) values ('RZQ', 'F0103', 'a'), "
         "('RZQ', 'F0104', 'b'), ('RZQ', 'F0105', 'c'), ('SLF', 'F0106', 'd')"_s);
    // Document 11 has order type 3RZQ03 and document 12 has 3RZQ04. In centre RZQ the first type
    // has one form, F0103, and the second has two, F0104 and F0105. F0106 also belongs to 3RZQ03
    // but in centre SLF, so it must not make document 11 ambiguous.
    exec(u"insert into dl_form_code_order_code (dc, form_code, order_type_id) values "
         "('RZQ', 'F0103', '3RZQ03'), ('RZQ', 'F0104', '3RZQ04'), ('RZQ', 'F0105', '3RZQ04'), "
         "('SLF', 'F0106', '3RZQ03')"_s);
    EXPECT_EQ(GetSingleFormCode(u"RZQ"_s, 11), u"F0103"_s);
    EXPECT_EQ(GetSingleFormCode(u"RZQ"_s, 12), QString()) << "two forms";
    EXPECT_EQ(GetSingleFormCode(u"XYZ"_s, 11), QString()) << "none";
    EXPECT_EQ(GetSingleFormCode(u"R%"_s, 11), QString()) << "the centre is no pattern";

    exec(u"insert into distribution_centers (person_code, distribution_center) values "
         "('DC01', 'RZQ')"_s);
    exec(u"insert into tranzit_contragents (person_code) values ('DC01')"_s);
    // Document 11 names DC01, which is tied to centre RZQ above. Document 12 names DC09, for which
    // neither table has a row, and the answer is then the text "-1" and not an empty string.
    EXPECT_EQ(RZQDocumentDC(11), u"RZQ"_s);
    EXPECT_EQ(RZQDocumentDC(12), u"-1"_s);
}

// A TEST_P runs only through such an instantiation; the last argument puts the database kind into
// the test's name.
INSTANTIATE_TEST_SUITE_P(BothKinds, RZQDatabase,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
