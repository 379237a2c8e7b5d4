/*
 * These tests copy the current row of an open query into a snapshot and write it back, on SQLite
 * and on PostgreSQL. The fixture makes a two-row table and leaves m_query open on row 1, with row
 * 2 one Next() away. A restore only fills the edit buffer and leaves Post to the caller, so field
 * values are compared before Post and the stored ones, through a separate select, after it.
 */
#include <foundation/dm/record_snapshot.h>

#include <platform/core/exceptions.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A single quote, a backslash, double quotes and Cyrillic together: the name comes back unchanged
// only if it is passed as a value and not pasted into the SQL text.
static QString snapTrickyName()
{
    return u"O'Neil \\ \"Ёлкин\""_s;
}

// A thread data module on a fresh database of either kind with a table of two rows.
class RecordSnapshot : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to leave by
        // itself before it touches the table.
        if (IsSkipped())
            return;
        createScratchTable(u"snap"_s, u"id integer primary key, name varchar(40), "
                                      "amount numeric(15,2), born datetime, body blob"_s);
        // Row 2 is null in amount, born and body, so restoring row 1 over it and back goes from
        // null to a value and to null again. The blob's length of 4 is given because its first
        // byte is zero and would otherwise end the string.
        ExecSQLFmt(u"insert into snap (id, name, amount, born, body) values "
                   "(1, :name, 1234.50, :born, :body), (2, 'Петров', null, null, null)"_s,
                   {{u"name"_s, snapTrickyName()},
                    {u"born"_s, QDateTime(QDate(2024, 3, 5), QTime(9, 5))},
                    {u"body"_s, QByteArray("\x00\x01'\\", 4)}});
        m_query = std::make_unique<TQVTQuery>();
        m_query->SetConnectionName(m_db->connectionName());
        // The order by makes row 1 the current one after Open, which the tests count on.
        m_query->SetSQL(u"select id, name, amount, born, body from snap order by id"_s);
        m_query->Open();
    }
    void TearDown() override
    {
        // The query is let go first, while the base fixture's connection still stands.
        m_query.reset();
        OnBothDatabasesWithDataModule::TearDown();
    }

    // Reads the table by its own select, so it shows what Post wrote and not what m_query holds.
    // The column is joined into the text because a name cannot be a bound parameter.
    QVariant stored(const QString &column, int id) const
    {
        return GetSQLValueFmt(u"select "_s + column + u" from snap where id = :id"_s,
                              {{u"id"_s, id}});
    }

    std::unique_ptr<TQVTQuery> m_query;
};

TEST_P(RecordSnapshot, KeepsValuesAndUpperCasedNames)
{
    const TRecordSnapshot record = SaveRecordToVariant(*m_query);
    ASSERT_FALSE(record.IsNull());
    EXPECT_EQ(record.Names(), (QStringList{u"ID"_s, u"NAME"_s, u"AMOUNT"_s, u"BORN"_s, u"BODY"_s}));
    // The lookup ignores case: name, Amount and BORN all find the upper-cased names kept.
    EXPECT_EQ(GetVarFieldValue(record, u"name"_s).toString(), snapTrickyName());
    EXPECT_DOUBLE_EQ(GetVarFieldValue(record, u"Amount"_s).toDouble(), 1234.5);
    EXPECT_EQ(GetVarFieldValue(record, u"BORN"_s).toDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(9, 5)));
    EXPECT_EQ(GetVarFieldValue(record, u"body"_s).toByteArray(), QByteArray("\x00\x01'\\", 4));

    // The exception is caught by hand because its text matters: it gives the field name
    // upper-cased, MISSING for missing.
    try {
        GetVarFieldValue(record, u"missing"_s);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"GetVarFieldValue:: Поле MISSING не сохранялось в вариант!"_s);
    }
    // The same values in the same order, but without names: such a snapshot can be restored, not
    // searched by name.
    const TRecordSnapshot values = SaveRecordValues(*m_query);
    EXPECT_EQ(values.Values(), record.Values());
    EXPECT_TRUE(values.Names().isEmpty());
    EXPECT_THROW(GetVarFieldValue(values, u"name"_s), Exception) << "no names kept";
    EXPECT_THROW(GetVarFieldValue(TRecordSnapshot(), u"name"_s), Exception);
}

TEST_P(RecordSnapshot, RestoresTheRowAsItWasKept)
{
    const TRecordSnapshot first = SaveRecordToVariant(*m_query);
    m_query->Next();
    // This snapshot has no names, so the restores below must find each field through the query's
    // own columns.
    const TRecordSnapshot second = SaveRecordValues(*m_query);

    // The second row takes every value of the first but its key, and is written back.
    RestoreRecordExcept(*m_query, first, {u"id"_s});
    EXPECT_EQ(m_query->State(), TDataSetState::Edit);
    m_query->Post();
    EXPECT_EQ(stored(u"name"_s, 2).toString(), snapTrickyName());
    EXPECT_EQ(stored(u"body"_s, 2).toByteArray(), QByteArray("\x00\x01'\\", 4));

    // Then back to its own values: only the named ones, then all of them.
    RestoreRecordFields(*m_query, second, {u"amount"_s});
    // Only amount went back to null; name still holds the first row's value.
    EXPECT_TRUE(m_query->FieldByName(u"amount"_s).IsNull());
    EXPECT_EQ(m_query->FieldByName(u"name"_s).AsString(), snapTrickyName());
    RestoreRecord(*m_query, second);
    m_query->Post();
    EXPECT_EQ(stored(u"name"_s, 2).toString(), u"Петров"_s);
    // Asked in SQL because a null blob and an empty one both read as an empty byte array.
    EXPECT_EQ(GetSQLValue(u"select count(*) from snap where id = 2 and body is null"_s).toInt(), 1)
        << "null again";
}

TEST_P(RecordSnapshot, RestoringChangesWritesOnlyWhatDiffers)
{
    const TRecordSnapshot kept = SaveRecordToVariant(*m_query);
    // Every value equals the snapshot, so the dataset is not even put into Edit.
    RestoreRecordChanges(*m_query, kept);
    EXPECT_EQ(m_query->State(), TDataSetState::Browse) << "nothing differed";

    m_query->Edit();
    m_query->FieldByName(u"name"_s).SetValue(u"Сидоров"_s);
    m_query->FieldByName(u"amount"_s).SetValue(u"7.25"_s);
    m_query->Post();
    m_query->FieldByName(u"id"_s).ReadOnly = true; // a write to it would throw

    // Name differs and is written, amount differs but is excepted, and id is equal and so left
    // alone despite being read-only.
    RestoreRecordChangesExcept(*m_query, kept, {u"amount"_s});
    EXPECT_EQ(m_query->State(), TDataSetState::Edit);
    EXPECT_EQ(m_query->FieldByName(u"name"_s).AsString(), snapTrickyName());
    EXPECT_DOUBLE_EQ(m_query->FieldByName(u"amount"_s).AsFloat(), 7.25) << "excepted";
    // Called while still in Edit: name already matches by now, so amount is the one field left to
    // write, from 7.25 back to 1234.50.
    RestoreRecordChanges(*m_query, kept);
    m_query->Post();
    EXPECT_EQ(stored(u"name"_s, 1).toString(), snapTrickyName());
    EXPECT_DOUBLE_EQ(stored(u"amount"_s, 1).toDouble(), 1234.5);
}

TEST_P(RecordSnapshot, RefusesASnapshotThatDoesNotFit)
{
    // Two values against the query's five fields.
    const TRecordSnapshot shorter(QVariantList{1, u"x"_s}, {u"id"_s, u"name"_s});
    EXPECT_EQ(shorter.Names(), (QStringList{u"ID"_s, u"NAME"_s}));
    for (const TRecordSnapshot &record : {TRecordSnapshot(), shorter}) {
        EXPECT_THROW(RestoreRecord(*m_query, record), EArgumentError);
        EXPECT_THROW(RestoreRecordChanges(*m_query, record), EArgumentError);
        // The refusal comes before any Edit, so no half-restored row is left behind.
        EXPECT_EQ(m_query->State(), TDataSetState::Browse);
    }
    // Names, when given, must be as many as the values.
    EXPECT_THROW(TRecordSnapshot(QVariantList{1, 2}, {u"id"_s}), EArgumentError);
}

TEST_P(RecordSnapshot, SingleRecordOfAStatement)
{
    TRecordSnapshot record;
    EXPECT_TRUE(GetSQLRecordFmt(u"select name, amount from snap where name = :name"_s,
                                {{u"name"_s, snapTrickyName()}}, record, u"Prior"_s));
    EXPECT_EQ(record.Names(), (QStringList{u"NAME"_s, u"AMOUNT"_s}));
    EXPECT_EQ(GetVarFieldText(record, u"name"_s), snapTrickyName());

    // No row found: the result is false, and the record filled by the call above is emptied.
    EXPECT_FALSE(GetSQLRecordFmt(u"select name from snap where id = 99"_s, {}, record));
    EXPECT_TRUE(record.IsNull());
    // Two rows are no single record either: false again, with no error unless the last argument
    // asks for one, as below.
    EXPECT_FALSE(GetSQLRecordFmt(u"select name from snap"_s, {}, record));
    EXPECT_TRUE(record.IsNull());
    try {
        GetSQLRecordFmt(u"select name from snap"_s, {}, record, {}, true);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Более одной записи в запросе select name from snap"_s);
    }
    // The call that threw counts too: a slot it had kept would change this number.
    EXPECT_EQ(DU()->FirstUnusedQuery(), 11) << "every call gave its slot back";
}

INSTANTIATE_TEST_SUITE_P(Databases, RecordSnapshot,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
