/*
 * Checks a SQL dataset from opening a query to writing edits back. The first fixture runs its
 * tests on SQLite and on PostgreSQL over a two-row scratch table; what the dataset shows is
 * compared with what a separate query reads from the table. The second fixture opens five rows in
 * a temporary SQLite database and tests cursor, filter, sort and signal behaviour. In both, set-up
 * supplies the connection name and the SQL before anything is opened, and expected ids, row
 * numbers and counts follow from the rows it inserts. A last test without a database compares the
 * value conversion functions with one another.
 */
#include <foundation/data/field.h>
#include <foundation/data/sql_dataset.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The same table on both databases: the dataset must not care which one it runs on.
class DataSetOnBoth : public test::OnBothDatabases
{
protected:
    // Leaves the dataset closed, so that a test can still replace the SQL or switch on cached
    // updates before its own Open. The tests address the two rows as ids 1 and 2, which the fresh
    // table hands out in insertion order; another insert placed before these would break them.
    void SetUp() override
    {
        OnBothDatabases::SetUp();
        // A skip raised in the base set-up returns only from that function. Without this check the
        // statements below would still run for a database kind that is being skipped.
        if (IsSkipped())
            return;
        createScratchTable(u"probe"_s,
                           u"id integer primary key autoincrement, name varchar(40), code char(5), "
                           "amount numeric(15,2), qty integer, created datetime, flag boolean, "
                           "body blob"_s);
        // Row 1 fills every column but the blob. Row 2 has nulls in code and qty, and by omission
        // in created, flag and body, which gives the tests a null to read and a row that date
        // comparisons pass over.
        exec(u"insert into probe (name, code, amount, qty, created, flag) values "
             "('Иванов', 'AB', 1234.50, 7, '2024-01-31 09:05:00', true)"_s);
        exec(u"insert into probe (name, code, amount, qty) values ('Петров', null, 0.01, null)"_s);
        m_set = std::make_unique<TSqlDataSet>();
        m_set->SetConnectionName(m_db->connectionName());
        m_set->SetSQL(u"select * from probe order by id"_s);
    }

    // Reads one column of one row straight from the database, past the dataset.
    QVariant stored(const QString &column, int id) const
    {
        QSqlQuery query(m_db->db());
        // A column name can't be a bound parameter, so it is joined into the text and must be a
        // plain identifier chosen by the test. The id is bound.
        query.prepare(u"select "_s + column + u" from probe where id = :id"_s);
        query.bindValue(u":id"_s, id);
        // The marker text keeps a missing row apart from a null column: a deleted row gives "<no
        // row>", while a cleared qty gives a null variant. A query that fails gives the marker
        // too.
        if (!query.exec() || !query.next())
            return u"<no row>"_s;
        return query.value(0);
    }

    // Created anew by SetUp for each test, so cached updates, parameters and SQL set in one test
    // don't reach the next.
    std::unique_ptr<TSqlDataSet> m_set;
};

// Checks the field descriptions first, then the values of row 1, then the nulls of row 2. The
// Cyrillic name also shows that text comes through undamaged on both databases.
TEST_P(DataSetOnBoth, ReadsTypedFieldsWithKeysAndOrigins)
{
    m_set->Open();
    ASSERT_EQ(m_set->RecordCount(), 2);
    struct Case
    {
        const char *name;
        TFieldType type;
        int size;
    };
    // Of these columns only the two with a character length report a size. The decimal column
    // numeric(15,2) reports size 0, and its 2 decimals are read through Scale further down.
    const Case cases[] = {
        {"id", TFieldType::AutoInc, 0},     {"name", TFieldType::String, 40},
        {"code", TFieldType::FixedChar, 5}, {"amount", TFieldType::BCD, 0},
        {"qty", TFieldType::Integer, 0},    {"created", TFieldType::DateTime, 0},
        {"flag", TFieldType::Boolean, 0},   {"body", TFieldType::Blob, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TField &field = m_set->FieldByName(QString::fromUtf8(c.name));
        EXPECT_EQ(field.DataType(), c.type);
        EXPECT_EQ(field.Size(), c.size);
        EXPECT_EQ(field.Origin, u"probe."_s + QString::fromUtf8(c.name));
    }
    // The column is called id, so finding it as ID shows that field names are matched without
    // regard to case.
    EXPECT_TRUE(m_set->FieldByName(u"ID"_s).ProviderFlags.InKey);
    EXPECT_EQ(m_set->FieldByName(u"amount"_s).Scale(), 2);

    EXPECT_EQ(m_set->FieldByName(u"name"_s).AsString(), u"Иванов"_s);
    EXPECT_DOUBLE_EQ(m_set->FieldByName(u"amount"_s).AsFloat(), 1234.5);
    EXPECT_EQ(m_set->FieldByName(u"created"_s).AsDateTime(),
              QDateTime(QDate(2024, 1, 31), QTime(9, 5)));
    EXPECT_TRUE(m_set->FieldByName(u"flag"_s).AsBoolean());
    m_set->Next();
    EXPECT_TRUE(m_set->FieldByName(u"qty"_s).IsNull());
    // A null integer reads as 0, the same as a stored 0. Code that must tell them apart has to ask
    // IsNull, as the line before does.
    EXPECT_EQ(m_set->FieldByName(u"qty"_s).AsInteger(), 0);
    // FieldByName throws for an unknown name, so its result can be used without a check.
    // FindField, used further down, is the call whose result is compared with a null pointer.
    EXPECT_THROW(m_set->FieldByName(u"missing"_s), EDatabaseError);
}

// Cached updates are off here, so Post and Delete write to the table at once and no ApplyUpdates
// follows. The results are read past the dataset first, then once more through it after reopening.
TEST_P(DataSetOnBoth, PostedChangesReachTheTableIntact)
{
    m_set->Open();
    // Holds both kinds of quote, a backslash, a percent sign, a semicolon with a statement, and
    // non-ASCII letters. If the value were joined into SQL text or escaped twice, the stored text
    // would differ or the statement would fail.
    const QString tricky = u"O'Neil \"Ёлка\" \\ 100%; drop table probe"_s;
    // Contains every byte value from 0 to 255. A write that stops at a zero byte, or passes the
    // blob through a text encoding, would change it.
    QByteArray blob;
    for (int b = 0; b < 256; ++b)
        blob.append(char(b));

    m_set->Edit();
    m_set->FieldByName(u"name"_s).SetValue(tricky);
    m_set->FieldByName(u"qty"_s).Clear();
    m_set->FieldByName(u"body"_s).SetValue(blob);
    m_set->Post();

    m_set->Append();
    m_set->FieldByName(u"name"_s).SetValue(u"Сидоров"_s);
    m_set->FieldByName(u"created"_s).SetValue(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
    m_set->Post();
    // Read from the current row straight after Post, without reopening. Ids 1 and 2 are taken, so
    // a key greater than 2 must have come from the database.
    const int newId = m_set->FieldByName(u"id"_s).AsInteger();
    EXPECT_GT(newId, 2) << "the key the database made comes back into the row";

    // Delete acts on the current row, so a failed search must stop the test here; otherwise the
    // row just appended would be deleted.
    ASSERT_TRUE(m_set->Locate(u"name"_s, u"Петров"_s));
    m_set->Delete();

    EXPECT_EQ(stored(u"name"_s, 1).toString(), tricky);
    EXPECT_TRUE(stored(u"qty"_s, 1).isNull());
    EXPECT_EQ(stored(u"body"_s, 1).toByteArray(), blob);
    EXPECT_EQ(stored(u"name"_s, newId).toString(), u"Сидоров"_s);
    EXPECT_EQ(stored(u"id"_s, 2).toString(), u"<no row>"_s);

    // Reopening discards the rows in memory and reads the table again. Two rows set up, one
    // appended and one deleted leave 2, and the seconds of the new date must have survived the
    // write.
    m_set->Close();
    m_set->Open();
    EXPECT_EQ(m_set->RecordCount(), 2);
    ASSERT_TRUE(m_set->Locate(u"id"_s, newId));
    EXPECT_EQ(m_set->FieldByName(u"created"_s).AsDateTime(),
              QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
}

TEST_P(DataSetOnBoth, CachedChangesWaitForApplyAndConflictsStayPending)
{
    // Switched on before Open. From here Post only records a change in the log, and the table
    // stays as it was until ApplyUpdates.
    m_set->SetCachedUpdates(true);
    m_set->Open();
    m_set->Edit();
    m_set->FieldByName(u"name"_s).SetValue(u"Иванова"_s);
    m_set->Post();
    m_set->Next();
    m_set->Edit();
    m_set->FieldByName(u"name"_s).SetValue(u"Петрова"_s);
    m_set->Post();
    m_set->Append();
    m_set->FieldByName(u"name"_s).SetValue(u"Новая"_s);
    m_set->Post();
    EXPECT_EQ(m_set->ChangeCount(), 3);
    EXPECT_EQ(stored(u"name"_s, 1).toString(), u"Иванов"_s) << "nothing is written before apply";

    // Somebody else deletes the second row meanwhile: its update finds no row.
    exec(u"delete from probe where id = 2"_s);
    // Collects the messages given to the handler, so the test can check that it was called once
    // and that the text names the table.
    QStringList reported;
    m_set->OnReconcileError = [&reported](TDataSet &, const Exception &e, const TRowChange &) {
        reported.append(e.Message());
        return TReconcileAction::Skip;
    };
    // The result is the number of failed changes. With -1 the run goes on past a failure: the log
    // held an update of row 1, an update of row 2 and an insert, and it shrinks from 3 to 1, so
    // the insert queued behind the failed update was written too.
    EXPECT_EQ(m_set->ApplyUpdates(-1), 1);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.front().contains(u"probe"_s));
    EXPECT_EQ(m_set->ChangeCount(), 1) << "the failed change stays in the log";
    EXPECT_EQ(stored(u"name"_s, 1).toString(), u"Иванова"_s);

    m_set->CancelUpdates();
    EXPECT_EQ(m_set->ChangeCount(), 0);
    // Row 2 is gone from the table but is still found here, because CancelUpdates goes back to the
    // values held in memory and doesn't read the database again.
    ASSERT_TRUE(m_set->Locate(u"id"_s, 2));
    EXPECT_EQ(m_set->FieldByName(u"name"_s).AsString(), u"Петров"_s) << "restored as read";
}

// Values set in another form are held in their field's form from the moment they are set:
// read back while editing, from the posted row of the change log, and after the write (the
// rows of a SQL dataset are held in that form, so an edit buffer is read as it is).
// A value set on a field and the value, of its field's type, read back from it.
struct ValueSetCase
{
    // Kept as a plain character pointer so that it can be streamed into failure messages; it is
    // turned into a QString for the field lookup.
    const char *field;
    QVariant set;
    QVariant expected;
};

TEST_P(DataSetOnBoth, SetValuesKeepTheirFieldsFormThroughEditPostAndApply)
{
    m_set->SetCachedUpdates(true);
    m_set->Open();
    const QDateTime created(QDate(2024, 2, 29), QTime(10, 0));
    // A decimal is held as text: "0012.50" loses its leading zeros but keeps the last one, giving
    // "12.50". The integer text is trimmed and becomes a 64-bit number, "y" becomes true, and text
    // set on the blob becomes bytes.
    const ValueSetCase cases[] = {
        {"amount", u"0012.50"_s, u"12.50"_s},
        {"qty", u" 42 "_s, qint64(42)},
        {"created", u"2024-02-29 10:00:00"_s, created},
        {"flag", u"y"_s, true},
        {"body", u"AB"_s, QByteArray("AB")},
    };
    // Reads each value in two ways, through the field and by row and column index, so that the
    // edit buffer and the row behind it can't disagree unnoticed.
    const auto check = [&](const char *when) {
        const int row = m_set->CurrentRow();
        for (const ValueSetCase &c : cases) {
            const TField &field = m_set->FieldByName(QString::fromUtf8(c.field));
            EXPECT_EQ(field.Value(), c.expected) << c.field << ' ' << when;
            // The type is compared separately because QVariant equality converts between numeric
            // types: an int 42 equals a 64-bit 42, and the line above alone would accept the wrong
            // one.
            EXPECT_EQ(field.Value().typeId(), c.expected.typeId()) << c.field << ' ' << when;
            EXPECT_EQ(m_set->RowValue(row, field.Index()), c.expected) << c.field << ' ' << when;
        }
    };
    m_set->Edit();
    for (const ValueSetCase &c : cases)
        m_set->FieldByName(QString::fromUtf8(c.field)).SetValue(c.set);
    check("while editing");
    m_set->Post();
    check("posted");
    // Opens the posted row for editing again, so the values now come from the change log and not
    // from the first edit. Cancel then drops this second edit only, and the posted change is still
    // there to apply.
    m_set->Edit();
    check("edited again");
    m_set->Cancel();
    EXPECT_EQ(m_set->ApplyUpdates(), 0);
    check("written");
}

TEST_P(DataSetOnBoth, ParametersAreBoundNotSpliced)
{
    // The same name stands in two places of the statement, and one SetParam call has to supply
    // both.
    m_set->SetSQL(u"select id, name from probe where name = :name or code = :name"_s);
    // Joined into the text, this value would close the quote and add a condition that is true for
    // every row. Bound, it is only a name that no row has, so the set must be empty.
    m_set->SetParam(u"name"_s, u"x' or '1'='1"_s);
    m_set->Open();
    EXPECT_TRUE(m_set->IsEmpty());
    m_set->Close();
    m_set->SetParam(u"name"_s, u"Петров"_s);
    m_set->Open();
    EXPECT_EQ(m_set->RecordCount(), 1);

    TSqlDataSet update;
    update.SetConnectionName(m_db->connectionName());
    update.SetSQL(u"update probe set qty = :qty where created < :before"_s);
    update.SetParam(u"qty"_s, 42);
    update.SetParam(u"before"_s, QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    // Returns the number of rows changed. Row 1 was created on 2024-01-31, before the limit of
    // 2024-02-01; row 2 has a null date, for which the comparison is not true, so the count is 1.
    EXPECT_EQ(update.ExecSQL(), 1);
    EXPECT_EQ(stored(u"qty"_s, 1).toInt(), 42);
}

// What a dataset read: its fields (name, type, size, origin, key) and every value with its type.
static QStringList readBy(TSqlDataSet &set)
{
    // The result starts with one line for each field, followed by one line for each row, and
    // callers index into it on that basis. Reading walks the cursor to the end, so a caller that
    // needs a certain row must go back to it afterwards.
    QStringList lines;
    for (int i = 0; i < set.FieldCount(); ++i) {
        const TField &field = *set.Field(i);
        lines << u"%1 %2 %3 %4 %5"_s.arg(field.FieldName())
                     .arg(int(field.DataType()))
                     .arg(field.Size())
                     .arg(field.Origin)
                     .arg(field.ProviderFlags.InKey);
    }
    for (set.First(); !set.Eof(); set.Next()) {
        QStringList row;
        for (int i = 0; i < set.FieldCount(); ++i) {
            const QVariant value = set.Field(i)->Value();
            // The type name is part of the text, so two readings with equal values but different
            // types, such as an int 7 and a 64-bit 7, don't compare as equal.
            row << QString::fromLatin1(value.typeName()) + u'=' + value.toString();
        }
        lines << row.join(u" | "_s);
    }
    return lines;
}

// A write brings back into the row what the database made or changed (the new row's key, a
// decimal rounded to its column's scale) and leaves the rest as it was: after apply the rows
// read every value in its field's form and type, the rows read before are as they were, all
// stand unmodified, and a later cancel returns to the written values.
TEST_P(DataSetOnBoth, ApplyStoresWhatTheWriteChangedAndKeepsTheRest)
{
    createScratchTable(u"kinds"_s, u"id integer primary key autoincrement, name varchar(40), "
                                   "code char(5), amount numeric(15,2), qty integer, "
                                   "ratio {double}, day date, created datetime, flag boolean, "
                                   "body blob"_s);
    exec(u"insert into kinds (name, code, amount, qty, ratio, day, created, flag) values "
         "('Иванов', 'AB', 1234.50, 7, 0.25, '2024-01-31', '2024-01-31 09:05:00', true)"_s);
    // Apart from its key this row is all null, so the comparison after the write also covers nulls
    // and their types.
    exec(u"insert into kinds (name) values (null)"_s);
    m_set->SetSQL(u"select * from kinds order by id"_s);
    m_set->SetCachedUpdates(true);
    m_set->Open();
    // Taken before any edit, as the reference for the rows that the write must leave alone.
    const QStringList read = readBy(*m_set);

    // The date column reads back as a date and time at midnight, whatever was set. The blob gives
    // its length of 3 because it starts with a zero byte, and its literal is split because the
    // letter A would otherwise be read as another digit of the hex escape.
    const ValueSetCase cases[] = {
        {"name", u"Сидоров"_s, u"Сидоров"_s},
        {"code", u"CD"_s, u"CD"_s}, // the server pads it; read trimmed
        {"amount", u"7.555"_s, u"7.56"_s}, // rounded by the write to the column's scale
        {"qty", u" 42 "_s, qint64(42)},
        {"ratio", 0.125, 0.125},
        {"day", QDate(2024, 2, 29), QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"created", QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)),
         QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58))},
        {"flag", false, false},
        {"body", QByteArray("\0\xff" "A", 3), QByteArray("\0\xff" "A", 3)},
    };
    m_set->Append();
    for (const ValueSetCase &c : cases)
        m_set->FieldByName(QString::fromUtf8(c.field)).SetValue(c.set);
    m_set->Post();
    // The bookmark is taken while the appended row is current, since First below moves away from
    // it and its key isn't known until the write.
    const TBookmark added = m_set->GetBookmark();
    m_set->First();
    m_set->Edit();
    m_set->FieldByName(u"name"_s).SetValue(u"Иванова"_s);
    m_set->Post();

    ASSERT_EQ(m_set->ApplyUpdates(), 0);
    EXPECT_EQ(m_set->ChangeCount(), 0);
    // The same bookmark must still lead to the row after the write has given it a key and new
    // values.
    ASSERT_TRUE(m_set->GotoBookmark(added));
    EXPECT_GT(m_set->FieldByName(u"id"_s).AsInteger(), 2) << "the key the database made";
    for (const ValueSetCase &c : cases) {
        const QVariant value = m_set->FieldByName(QString::fromUtf8(c.field)).Value();
        EXPECT_EQ(value, c.expected) << c.field;
        EXPECT_EQ(value.typeId(), c.expected.typeId()) << c.field;
    }
    const QStringList applied = readBy(*m_set);
    QStringList untouched = read;
    // The field lines come first, so the index FieldCount() is the line of the first row, the one
    // whose name was edited. It is the only expected difference from the first reading.
    untouched[m_set->FieldCount()].replace(u"Иванов"_s, u"Иванова"_s);
    // The appended row stands last, so cutting the new reading to the old length leaves the fields
    // and the two rows that were there before.
    EXPECT_EQ(applied.mid(0, read.size()), untouched) << "rows read before keep values and types";
    for (m_set->First(); !m_set->Eof(); m_set->Next())
        EXPECT_EQ(m_set->UpdateStatus(), TUpdateStatus::Unmodified);

    // Both readBy and the status loop have left the cursor at the end, so the row is looked up
    // again before it is edited.
    ASSERT_TRUE(m_set->GotoBookmark(added));
    m_set->Edit();
    m_set->FieldByName(u"amount"_s).SetValue(u"1.00"_s);
    m_set->Post();
    // The appended row was itself a pending insert earlier. Cancelling now must undo only the new
    // amount and keep the row with its 7.56, which shows that the apply made the written values
    // the new starting point.
    m_set->CancelUpdates();
    EXPECT_EQ(readBy(*m_set), applied) << "a cancel returns to the rows as written";
}

// A decimal is written with every digit of its column's scale, rounded half away from zero
// when it has more; the row keeps its own text unless the rounding changed the value. A text
// no decimal can hold is refused, and the row stays pending.
TEST_P(DataSetOnBoth, DecimalsAreWrittenToTheirColumnsScale)
{
    // The key has no autoincrement here, so each row sets its own id, and the loops can pair a row
    // with its case.
    createScratchTable(u"amounts"_s, u"id integer primary key, amount {decimal(15, 2)}"_s);
    m_set->SetSQL(u"select * from amounts order by id"_s);
    m_set->SetCachedUpdates(true);
    m_set->Open();
    struct Case
    {
        QVariant set;
        const char *stored; // the column's text
        const char *kept;   // the row's value after the write
    };
    // Where only zeros are added the two texts differ: "12.5" is stored as 12.50 and the row keeps
    // "12.5". Where rounding changes the value they agree: 7.555 becomes 7.56 in both. 9.995
    // carries over into 10.00, -0.004 loses its sign with its last digit, and the double 1.5 is
    // held as the text "1.5".
    const Case cases[] = {
        {u"12.34"_s, "12.34", "12.34"},
        {u"12.5"_s, "12.50", "12.5"},
        {u"7"_s, "7.00", "7"},
        {u"0"_s, "0.00", "0"},
        {u"0.5"_s, "0.50", "0.5"},
        {u"-0.5"_s, "-0.50", "-0.5"},
        {u"-12"_s, "-12.00", "-12"},
        {u"1234567890123.4"_s, "1234567890123.40", "1234567890123.4"},
        {1.5, "1.50", "1.5"},
        {u"7.555"_s, "7.56", "7.56"},
        {u"-7.555"_s, "-7.56", "-7.56"},
        {u"7.554"_s, "7.55", "7.55"},
        {u"0.004"_s, "0.00", "0.00"},
        {u"-0.004"_s, "0.00", "0.00"},
        {u"9.995"_s, "10.00", "10.00"},
    };
    // Ids start at 1 while the array starts at 0, hence the id - 1 here and in the loop that
    // checks the results.
    for (int id = 1; id <= int(std::size(cases)); ++id) {
        m_set->Append();
        m_set->FieldByName(u"id"_s).SetValue(id);
        m_set->FieldByName(u"amount"_s).SetValue(cases[id - 1].set);
        m_set->Post();
    }
    ASSERT_EQ(m_set->ApplyUpdates(), 0);
    for (int id = 1; id <= int(std::size(cases)); ++id) {
        const Case &c = cases[id - 1];
        QSqlQuery read(m_db->db());
        // The cast makes the database itself write out the digits. Fetched as a number, 12.50 and
        // 12.5 would look the same and the stored scale would go unchecked.
        ASSERT_TRUE(read.exec(
            u"select cast(amount as varchar(40)) from amounts where id = %1"_s.arg(id)));
        ASSERT_TRUE(read.next()) << id;
        EXPECT_EQ(read.value(0).toString(), QString::fromLatin1(c.stored)) << c.stored;
        ASSERT_TRUE(m_set->Locate(u"id"_s, id));
        EXPECT_EQ(m_set->FieldByName(u"amount"_s).Value(), QString::fromLatin1(c.kept))
            << c.stored;
    }

    m_set->Append();
    m_set->FieldByName(u"id"_s).SetValue(100);
    // Sixty-five digits, far more than the 15 the column allows. Post still accepts the text
    // because updates are cached; the refusal comes at ApplyUpdates.
    m_set->FieldByName(u"amount"_s).SetValue(QString(65, u'9'));
    m_set->Post();
    // No OnReconcileError handler is set in this test, and the failure is still reported through
    // the count, with the change left in the log.
    EXPECT_EQ(m_set->ApplyUpdates(), 1);
    EXPECT_EQ(m_set->ChangeCount(), 1);
}

// A dataset that keeps its statement runs it again and again with new values: each run reads
// what a dataset opening the statement afresh reads (fields and values), whatever values the
// parameters take, whatever the first row makes of a column of no declared type, and after the
// table gained a column.
TEST_P(DataSetOnBoth, KeptStatementReadsWhatAFreshOneReads)
{
    const bool file = GetParam() == test::TestDbKind::SQLite;
    // Gives row 1 the bytes 00 ff 41, which one of the runs below searches for. The two databases
    // write a binary literal differently, so the statement is chosen by kind.
    exec(file ? u"update probe set body = x'00ff41' where id = 1"_s
              : u"update probe set body = '\\x00ff41'::bytea where id = 1"_s);
    // One execution: the statement, its parameter values and the number of rows it must read.
    struct TRun
    {
        QString Sql;
        QVariantMap Params;
        int Rows;
        // Marks runs where the type of a column depends on the value found in it. SQLite types
        // values row by row, whereas PostgreSQL fixes a column's type when it parses the
        // statement, so they are run on SQLite only.
        bool FileOnly = false;
    };
    const QString byId = u"select * from probe where id = :id or name = :name order by id"_s;
    // The first row's value types the column: a number, or nothing (then a text).
    const QString typeless = u"select id, case when id = :id then id * 10 else null end as mixed "
                             "from probe order by id"_s;
    // Runs with equal text follow one another on the same kept dataset, with values that change in
    // type and nullness: id comes as an int and later as a 64-bit number, name as null and later
    // as text. The typeless runs with ids 1, 2, 1 put 10, then null, then 10 in the first row, so
    // a column type remembered from the run before would show. Amounts 1234.50 and 0.01 give 2
    // rows above 0.005 and 1 above 1000.
    const QList<TRun> runs = {
        {byId, {{u"id"_s, 1}, {u"name"_s, QVariant()}}, 1},
        {byId, {{u"id"_s, 3}, {u"name"_s, u"Петров"_s}}, 1},
        {byId, {{u"id"_s, 3}, {u"name"_s, u"нет такого"_s}}, 0},
        {byId, {{u"id"_s, qlonglong(1)}, {u"name"_s, u"Иванов"_s}}, 1},
        {u"select id from probe where qty = :qty and flag = :flag and created = :created "
         "and code = :code"_s,
         {{u"qty"_s, 7},
          {u"flag"_s, true},
          {u"created"_s, QDateTime(QDate(2024, 1, 31), QTime(9, 5))},
          {u"code"_s, u"AB"_s}}, 1},
        {u"select id from probe where qty = :qty and flag = :flag and created = :created "
         "and code = :code"_s,
         {{u"qty"_s, 8},
          {u"flag"_s, true},
          {u"created"_s, QDateTime(QDate(2024, 1, 31), QTime(9, 5))},
          {u"code"_s, u"AB"_s}}, 0},
        {u"select id, name from probe where body = :body"_s,
         {{u"body"_s, QByteArray("\x00\xff" "A", 3)}}, 1},
        {u"select id from probe where amount > :amount order by id"_s, {{u"amount"_s, 0.005}}, 2},
        {u"select id from probe where amount > :amount order by id"_s, {{u"amount"_s, 1000}}, 1},
        {typeless, {{u"id"_s, 1}}, 2, true},
        {typeless, {{u"id"_s, 2}}, 2, true},
        {typeless, {{u"id"_s, 1}}, 2, true},
        {u"select * from probe where id = :id"_s, {{u"id"_s, 1}}, 1},
    };
    // Keyed by the SQL text, so that a later run with the same text meets the dataset, and the
    // statement, that an earlier run used.
    std::map<QString, std::unique_ptr<TSqlDataSet>> kept;
    for (const TRun &run : runs) {
        if (run.FileOnly && !file)
            continue;
        SCOPED_TRACE(
            QString(run.Sql + u' ' + QStringList(run.Params.keys()).join(u',')).toStdString());
        // A reference to the map's own entry, which the index operator creates empty on the first
        // use of a text; the block below then fills it in place.
        std::unique_ptr<TSqlDataSet> &set = kept[run.Sql];
        if (!set) {
            set = std::make_unique<TSqlDataSet>();
            set->SetConnectionName(m_db->connectionName());
            set->SetKeepStatements(true);
            set->SetSQL(run.Sql);
        }
        // Built anew in every run, so it has no statement or field description left from an
        // earlier one and can serve as the reference.
        TSqlDataSet fresh;
        fresh.SetConnectionName(m_db->connectionName());
        fresh.SetSQL(run.Sql);
        for (auto it = run.Params.cbegin(); it != run.Params.cend(); ++it) {
            set->SetParam(it.key(), it.value());
            fresh.SetParam(it.key(), it.value());
        }
        // On the first run of a text the dataset hasn't been opened yet, so Close must also accept
        // a closed one. On later runs the new values take effect with the Open that follows.
        set->Close();
        set->Open();
        fresh.Open();
        const QStringList read = readBy(fresh);
        EXPECT_EQ(readBy(*set), read);
        // Guards against both datasets being wrong in the same way, which the comparison above
        // can't notice.
        EXPECT_EQ(set->RecordCount(), run.Rows);
    }
    if (!file)
        return; // the server refuses a prepared select whose columns changed under it
    exec(u"alter table probe add column extra integer"_s);
    exec(u"update probe set extra = 5 where id = 1"_s);
    // Must repeat the text of the last run exactly. Any other text would make the map create an
    // empty pointer, which is dereferenced here.
    TSqlDataSet &set = *kept[u"select * from probe where id = :id"_s];
    set.Close();
    set.Open();
    // The statement was first run before the column existed, so finding it shows that the kept
    // dataset renews its fields as well as its values.
    ASSERT_NE(set.FindField(u"extra"_s), nullptr);
    EXPECT_EQ(set.FieldByName(u"extra"_s).AsInteger(), 5);
}

// Runs each TEST_P of the fixture once for each database kind; the last argument supplies the name
// that tells the two runs apart in the test output.
INSTANTIATE_TEST_SUITE_P(Databases, DataSetOnBoth,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// In-memory behaviour needs only one database.
class DataSetCursor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSqlQuery query(m_db.db());
        query.exec(u"create table t (id integer primary key, name varchar(20), n integer)"_s);
        // Upper and lower case initials are mixed on purpose: the search and sort tests need names
        // whose order and matches depend on how case is treated. The rows get ids 1 to 5 and n
        // values 0, 10, 20, 30 and 40, which the filters below count on.
        const char *names[] = {"Анна", "борис", "Вера", "Глеб", "анатолий"};
        for (int i = 0; i < 5; ++i) {
            query.prepare(u"insert into t (name, n) values (:name, :n)"_s);
            query.bindValue(u":name"_s, QString::fromUtf8(names[i]));
            query.bindValue(u":n"_s, i * 10);
            query.exec();
        }
        m_set.SetConnectionName(m_db.connectionName());
        m_set.SetSQL(u"select * from t order by id"_s);
        m_set.Open();
    }

    // Reads the row the cursor is on, so a test can use it to check where the cursor stands.
    QString name() const { return m_set.FieldByName(u"name"_s).AsString(); }

    // Declared before the dataset, so it is destroyed after it and the database outlives the
    // dataset that uses its connection.
    test::TempSqliteDatabase m_db;
    TSqlDataSet m_set;
};

TEST_F(DataSetCursor, WalksWithBofAndEof)
{
    int seen = 0;
    for (m_set.First(); !m_set.Eof(); m_set.Next())
        ++seen;
    EXPECT_EQ(seen, 5);
    // Running past the end sets Eof but leaves the cursor on the last row, so the record number,
    // counted from 1, is 5.
    EXPECT_EQ(m_set.RecNo(), 5);
    m_set.Prior();
    EXPECT_FALSE(m_set.Bof());
    // Prior has moved from row 5 to row 4, so only 3 of the 10 steps back are possible. The result
    // is the distance really moved, with its sign, and the cut-short move sets Bof.
    EXPECT_EQ(m_set.MoveBy(-10), -3);
    EXPECT_TRUE(m_set.Bof());
    EXPECT_EQ(name(), u"Анна"_s);
}

TEST_F(DataSetCursor, LocatesWithOptionsAndKeepsCursorWhenNotFound)
{
    struct Case
    {
        QString key;
        TLocateOptions options;
        bool found;
        QString name;
    };
    // The first option ignores case, the second accepts the beginning of a value. "Бор" finds
    // "борис" only with both, since it differs in case and is also shorter.
    const Case cases[] = {
        {u"Вера"_s, {}, true, u"Вера"_s},
        {u"вера"_s, {}, false, u""_s},
        {u"вера"_s, {true, false}, true, u"Вера"_s},
        {u"Бор"_s, {true, true}, true, u"борис"_s},
        {u"Бор"_s, {false, true}, false, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // Puts the cursor on a known row before each search, so a search that fails can be seen to
        // have left it on "анатолий".
        m_set.Last();
        EXPECT_EQ(m_set.Locate(u"name"_s, c.key, c.options), c.found);
        EXPECT_EQ(name(), c.found ? c.name : u"анатолий"_s);
    }
    // Several fields are given with semicolons between them, and the values as a list in the same
    // order; the row must match on both.
    EXPECT_TRUE(m_set.Locate(u"name;n"_s, QVariantList{u"Глеб"_s, 30}));
    EXPECT_EQ(m_set.Lookup(u"n"_s, 40, u"name"_s).toString(), u"анатолий"_s);
}

TEST_F(DataSetCursor, FindsFirstRecordAmongFilteredOutRowsWithoutMoving)
{
    // Both bookmarks are taken while no filter is active, because one of these rows can't be
    // reached once the filter is on.
    ASSERT_TRUE(m_set.Locate(u"name"_s, u"Глеб"_s));
    const TBookmark gleb = m_set.GetBookmark();
    ASSERT_TRUE(m_set.Locate(u"name"_s, u"борис"_s));
    const TBookmark boris = m_set.GetBookmark();
    // Only Глеб stays visible; the search still sees every row, in row order.
    m_set.SetOnFilterRecord(
        [](TDataSet &set) { return set.FieldByName(u"n"_s).AsInteger() == 30; });
    m_set.SetFiltered(true);
    // The cursor was on "борис", which the filter hides, so it had to move to the one row still
    // visible.
    ASSERT_EQ(m_set.GetBookmark(), gleb);

    EXPECT_EQ(m_set.FindFirstRecord(u"name"_s, u"БОРИС"_s, {.CaseInsensitive = true}), boris);
    // The same key without the option finds nothing, which shows that the hit above came from
    // ignoring case.
    EXPECT_EQ(m_set.FindFirstRecord(u"name"_s, u"БОРИС"_s), std::nullopt);
    // The search on name and n must give the same row as the search on n alone. That row is hidden
    // by the filter, so its bookmark is compared and not visited.
    EXPECT_EQ(
        m_set.FindFirstRecord(u"name;n"_s, QVariantList{u"вера"_s, 20}, {.CaseInsensitive = true}),
        m_set.FindFirstRecord(u"n"_s, 20));
    EXPECT_EQ(m_set.GetBookmark(), gleb) << "the cursor stays";

    // The row being edited answers with what it holds now.
    m_set.Edit();
    m_set.FieldByName(u"name"_s).SetAsString(u"Борис"_s);
    EXPECT_EQ(m_set.FindFirstRecord(u"name"_s, u"борис"_s, {.CaseInsensitive = true}), boris)
        << "an earlier row with the key comes first";
    // The edited row no longer carries the earlier key and now answers to a new one that exists
    // only in the edit buffer, nothing having been posted.
    m_set.FieldByName(u"name"_s).SetAsString(u"Ёлка"_s);
    EXPECT_EQ(m_set.FindFirstRecord(u"name"_s, u"ёЛКА"_s, {.CaseInsensitive = true}), gleb);
    m_set.Cancel();
    // With the edit cancelled the buffer's value is gone, so the key that was found a moment ago
    // is found no more.
    EXPECT_EQ(m_set.FindFirstRecord(u"name"_s, u"Ёлка"_s, {.CaseInsensitive = true}), std::nullopt);
}

TEST_F(DataSetCursor, FilterHidesRowsAndBookmarksSurvive)
{
    ASSERT_TRUE(m_set.Locate(u"name"_s, u"Вера"_s));
    const TBookmark vera = m_set.GetBookmark();
    // Lets through the n values 20, 30 and 40, hence the count of 3 below.
    m_set.SetOnFilterRecord(
        [](TDataSet &set) { return set.FieldByName(u"n"_s).AsInteger() >= 20; });
    m_set.SetFiltered(true);
    EXPECT_EQ(m_set.RecordCount(), 3);
    EXPECT_EQ(name(), u"Вера"_s) << "the current row stays when it passes";
    m_set.First();
    ASSERT_TRUE(m_set.GotoBookmark(vera));
    EXPECT_EQ(name(), u"Вера"_s);

    // Replacing the filter while filtering is on takes effect at once. Вера has n = 20 and is now
    // hidden, so her bookmark is not valid for the moment, but it works again as soon as filtering
    // is off.
    m_set.SetOnFilterRecord([](TDataSet &set) { return set.FieldByName(u"n"_s).AsInteger() < 20; });
    EXPECT_FALSE(m_set.BookmarkValid(vera));
    m_set.SetFiltered(false);
    EXPECT_TRUE(m_set.GotoBookmark(vera));
}

// Lists the names of the visible rows in their present order. It reads by row number and makes no
// cursor move, so it can be called between cursor checks.
static QStringList dsTestNames(TDataSet &set)
{
    QStringList names;
    for (int row = 0; row < set.RecordCount(); ++row)
        names.append(set.RowValue(row, set.FieldByName(u"name"_s).Index()).toString());
    return names;
}

// A restriction holds whatever the record filter does: switched off, replaced or combined.
TEST_F(DataSetCursor, RestrictionStaysUnderAnyFilter)
{
    // Takes effect without SetFiltered, as the next check shows. It hides one row of the five,
    // which leaves 4.
    m_set.SetRestriction([](TDataSet &set) {
        return set.FieldByName(u"name"_s).AsString().compare(u"вера"_s, Qt::CaseInsensitive) != 0;
    });
    EXPECT_FALSE(dsTestNames(m_set).contains(u"Вера"_s));
    const int restricted = m_set.RecordCount();
    m_set.SetOnFilterRecord([](TDataSet &set) { return set.FieldByName(u"n"_s).AsInteger() > 0; });
    m_set.SetFiltered(true);
    EXPECT_FALSE(dsTestNames(m_set).contains(u"Вера"_s));
    // Replaces the n filter, so Анна is visible again and only Глеб is taken away in addition to
    // the restricted row: 4 - 1 = 3.
    m_set.SetOnFilterRecord(
        [](TDataSet &set) { return set.FieldByName(u"name"_s).AsString() != u"Глеб"_s; });
    EXPECT_EQ(dsTestNames(m_set).size(), restricted - 1);
    m_set.SetFiltered(false);
    EXPECT_EQ(m_set.RecordCount(), restricted);
    // A null function lifts the restriction, and the hidden row comes back without reopening the
    // set.
    m_set.SetRestriction(nullptr);
    EXPECT_TRUE(dsTestNames(m_set).contains(u"Вера"_s));
}

TEST_F(DataSetCursor, SortKeepsCursorBookmarksFilterAndSurvivesReopening)
{
    ASSERT_TRUE(m_set.Locate(u"name"_s, u"Вера"_s));
    const TBookmark vera = m_set.GetBookmark();
    m_set.SortByField(u"name"_s);
    EXPECT_EQ(dsTestNames(m_set),
              (QStringList{u"анатолий"_s, u"Анна"_s, u"борис"_s, u"Вера"_s, u"Глеб"_s}))
        << "texts sort without regard to case, Cyrillic included";
    EXPECT_EQ(name(), u"Вера"_s);
    // The cursor stays with its row and not with its position: Вера was record 3 by id and is
    // record 4 by name.
    EXPECT_EQ(m_set.RecNo(), 4);

    m_set.SetOnFilterRecord(
        [](TDataSet &set) { return set.FieldByName(u"n"_s).AsInteger() >= 10; });
    m_set.SetFiltered(true);
    // The second argument asks for descending order. With the filter still on, the n values left
    // are 40, 30, 20 and 10, which puts Вера third.
    m_set.SortByField(u"n"_s, true);
    EXPECT_EQ(dsTestNames(m_set), (QStringList{u"анатолий"_s, u"Глеб"_s, u"Вера"_s, u"борис"_s}));
    m_set.First();
    ASSERT_TRUE(m_set.GotoBookmark(vera));
    EXPECT_EQ(m_set.RecNo(), 3);

    EXPECT_THROW(m_set.SortByField(u"nosuch"_s), EDatabaseError);
    EXPECT_EQ(m_set.SortFieldName(), u"n"_s) << "a refused sort keeps the order it had";

    // With the filter off and the set read again, the query itself returns the rows by id. The
    // expected list runs by n descending, so the dataset must have applied its sort again on
    // opening.
    m_set.SetFiltered(false);
    m_set.Close();
    m_set.Open();
    EXPECT_EQ(dsTestNames(m_set),
              (QStringList{u"анатолий"_s, u"Глеб"_s, u"Вера"_s, u"борис"_s, u"Анна"_s}));
    // An empty field name removes the sort and brings back the order of the query.
    m_set.SortByField(QString());
    EXPECT_EQ(dsTestNames(m_set),
              (QStringList{u"Анна"_s, u"борис"_s, u"Вера"_s, u"Глеб"_s, u"анатолий"_s}));
}

TEST_F(DataSetCursor, CancelAndFailedPostKeepTheRowsAsTheyWere)
{
    m_set.Insert();
    m_set.FieldByName(u"name"_s).SetValue(u"черновик"_s);
    // The inserted row counts as soon as Insert is called, before any Post, and Cancel takes it
    // out again.
    EXPECT_EQ(m_set.RecordCount(), 6);
    m_set.Cancel();
    EXPECT_EQ(m_set.RecordCount(), 5);

    m_set.First();
    m_set.Edit();
    m_set.FieldByName(u"name"_s).SetValue(u"слишком"_s);
    m_set.FieldByName(u"id"_s).SetValue(2); // a key that exists already: the update fails
    // Updates aren't cached in this fixture, so the database refuses the duplicate key during Post
    // itself. The state must stay Edit, or the entered values would be lost to the user.
    EXPECT_THROW(m_set.Post(), EDatabaseError);
    EXPECT_EQ(m_set.State(), TDataSetState::Edit) << "the user can correct and post again";
    m_set.Cancel();
    EXPECT_EQ(name(), u"Анна"_s);
    EXPECT_THROW(m_set.FieldByName(u"name"_s).SetValue(u"x"_s), EDatabaseError)
        << "setting a field needs the edit state";
}

// The signals of a value set, an append and a post reach a receiver however it connected, also
// one that connected only after the dataset had emitted them to no one, in the order they came.
TEST_F(DataSetCursor, EditSignalsReachReceiversConnectedAnyWay)
{
    using TEntry = std::pair<QString, QString>; // signal, argument
    // Arguments are turned into text, so that states, row numbers and fields can share one log and
    // be compared as strings.
    const auto state = [](TDataSetState s) { return QString::number(int(s)); };
    const auto fieldName = [](TField *field) { return field->FieldName(); };
    // Describes one signal with what is needed to listen to it in each way: a functor connection
    // that writes to a log, a spy made from the member pointer, and the signature text for a
    // string-based spy.
    struct Signal
    {
        QString Name;
        const char *Signature; // as SIGNAL() spells it
        std::function<QMetaObject::Connection(TDataSet &, std::vector<TEntry> &)> Connect;
        std::function<QString(const QVariant &)> Text;
        std::function<std::unique_ptr<QSignalSpy>(TDataSet &)> Spy;
    };
    // The signals that carry a row number are made alike.
    const auto rowSignal = [](const QString &name, const char *signature,
                              void (TDataSet::*signal)(int)) {
        // The name and the member pointer are captured by copy because the returned functions are
        // called after this one has ended. The log is captured by reference and belongs to the
        // caller.
        return Signal{
            name, signature,
            [name, signal](TDataSet &set, std::vector<TEntry> &log) {
                return QObject::connect(&set, signal, [&log, name](int row) {
                    log.emplace_back(name, QString::number(row));
                });
            },
            [](const QVariant &v) { return QString::number(v.toInt()); },
            [signal](TDataSet &set) { return std::make_unique<QSignalSpy>(&set, signal); }};
    };
    // The spies are created in the order of this list and matched to it by index later. A
    // string-based connection compares signatures as text, so the argument types must be spelled
    // with their namespace as shown.
    const std::vector<Signal> notices = {
        {u"state"_s, SIGNAL(stateChanged(tarn::TDataSetState)),
         [&](TDataSet &set, std::vector<TEntry> &log) {
             return QObject::connect(&set, &TDataSet::stateChanged, [&log, state](auto s) {
                 log.emplace_back(u"state"_s, state(s));
             });
         },
         [&](const QVariant &v) { return state(v.value<TDataSetState>()); },
         [](TDataSet &set) { return std::make_unique<QSignalSpy>(&set, &TDataSet::stateChanged); }},
        rowSignal(u"inserted"_s, SIGNAL(rowInserted(int)), &TDataSet::rowInserted),
        rowSignal(u"current"_s, SIGNAL(currentRowChanged(int)), &TDataSet::currentRowChanged),
        {u"field"_s, SIGNAL(fieldChanged(tarn::TField *)),
         [&](TDataSet &set, std::vector<TEntry> &log) {
             return QObject::connect(&set, &TDataSet::fieldChanged, [&log, fieldName](TField *f) {
                 log.emplace_back(u"field"_s, fieldName(f));
             });
         },
         [&](const QVariant &v) { return fieldName(v.value<TField *>()); },
         [](TDataSet &set) { return std::make_unique<QSignalSpy>(&set, &TDataSet::fieldChanged); }},
        rowSignal(u"row"_s, SIGNAL(rowChanged(int)), &TDataSet::rowChanged),
    };
    // Covers an append with two values set, a post, an edit that is cancelled, and a move to the
    // first row. The expected list below follows these calls step by step.
    const auto edit = [](TDataSet &set) {
        set.Append();
        set.FieldByName(u"name"_s).SetValue(u"Дина"_s);
        set.FieldByName(u"n"_s).SetValue(60);
        set.Post();
        set.Edit();
        set.FieldByName(u"name"_s).SetValue(u"Дарья"_s);
        set.Cancel();
        set.First();
    };
    const QString browse = state(TDataSetState::Browse);
    const QString editing = state(TDataSetState::Edit);
    const QString inserting = state(TDataSetState::Insert);
    // Every round appends a row to the table: the new row is the last of the set it opens.
    const auto expected = [&](const QString &added) {
        // Append gives the state, the insertion and the new current row. Each value set gives the
        // field and then its row, twice before the post. Post gives Browse and the row, the second
        // edit its state, field and row, Cancel again Browse and the row, and First moves to row
        // 0.
        return std::vector<TEntry>{
            {u"state"_s, inserting}, {u"inserted"_s, added},  {u"current"_s, added},
            {u"field"_s, u"name"_s}, {u"row"_s, added},       {u"field"_s, u"n"_s},
            {u"row"_s, added},       {u"state"_s, browse},    {u"row"_s, added},
            {u"state"_s, editing},   {u"field"_s, u"name"_s}, {u"row"_s, added},
            {u"state"_s, browse},    {u"row"_s, added},       {u"current"_s, u"0"_s},
        };
    };
    enum class Way { Functors, SpiesByMember, SpiesBySignature, AfterDisconnecting };
    for (const Way way : {Way::Functors, Way::SpiesByMember, Way::SpiesBySignature,
                          Way::AfterDisconnecting}) {
        SCOPED_TRACE(int(way));
        TSqlDataSet set;
        set.SetConnectionName(m_db.connectionName());
        set.SetSQL(u"select * from t order by id"_s);
        set.Open();
        // Edits no one hears first: the later receivers must hear theirs all the same.
        set.Edit();
        set.FieldByName(u"n"_s).SetValue(1);
        set.Cancel();
        // Row numbers count from 0, so the number of rows before the append is the number of the
        // new row: 5 in the first round, then 6, since each round leaves its posted row in the
        // table.
        const std::vector<TEntry> wanted = expected(QString::number(set.RecordCount()));

        std::vector<TEntry> log;
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const Signal &signal : notices) {
            switch (way) {
            case Way::Functors:
                signal.Connect(set, log);
                break;
            case Way::SpiesByMember:
                spies.push_back(signal.Spy(set));
                break;
            case Way::SpiesBySignature:
                spies.push_back(std::make_unique<QSignalSpy>(&set, signal.Signature));
                break;
            case Way::AfterDisconnecting:
                // Connects, disconnects and connects again. If the first connection were still
                // alive, each entry would appear twice in the log; if the dataset had stopped
                // emitting after the disconnect, the log would be empty.
                QObject::disconnect(signal.Connect(set, log));
                signal.Connect(set, log);
                break;
            }
        }
        // A spy whose signature matches no signal is invalid and would merely record nothing, so
        // this is checked before the edits are made.
        for (const auto &spy : spies)
            ASSERT_TRUE(spy->isValid());
        edit(set);
        // The functor rounds share one log, so they check the order across all the signals. A spy
        // hears a single signal, so the other rounds can only compare the order within each one.
        if (spies.empty()) {
            EXPECT_EQ(log, wanted);
            continue;
        }
        for (size_t i = 0; i < notices.size(); ++i) {
            QStringList heard;
            for (const QList<QVariant> &emitted : *spies[i])
                heard << notices[i].Text(emitted.at(0));
            QStringList arguments;
            // Picks from the expected list the arguments that belong to this signal, keeping their
            // order.
            for (const auto &[name, argument] : wanted) {
                if (name == notices[i].Name)
                    arguments << argument;
            }
            EXPECT_EQ(heard, arguments) << notices[i].Name.toStdString();
        }
    }
}

// A value set is put in its field's form in place, and InFieldForm tells a writer whether that
// form is the value as it is: both read a value's kind and nullness without asking Qt, so they
// are held to NormalizeFieldValue for every field type and values of every kind, typed nulls
// and a null pointer included.
TEST(FieldValues, InPlaceFormsAgreeWithNormalizeFieldValue)
{
    const QList<TFieldType> types = {
        TFieldType::Unknown,  TFieldType::String,  TFieldType::FixedChar, TFieldType::Memo,
        TFieldType::Smallint, TFieldType::Integer, TFieldType::Largeint,  TFieldType::AutoInc,
        TFieldType::Float,    TFieldType::BCD,     TFieldType::Boolean,   TFieldType::Date,
        TFieldType::Time,     TFieldType::DateTime, TFieldType::Blob};
    // Apart from nulls of several types, the list has texts that look like numbers or dates in
    // forms a conversion may treat differently, one that is no number at all, and integers too
    // large for 32 signed bits, such as 4000000000 and 2 to the power of 40.
    const QList<QVariant> values = {
        QVariant(), QVariant(QMetaType::fromType<QString>()),
        QVariant(QMetaType::fromType<qlonglong>()), QVariant(QMetaType::fromType<int>()),
        QVariant(QMetaType::fromType<double>()), QVariant(QMetaType::fromType<bool>()),
        QVariant(QMetaType::fromType<QDateTime>()), QVariant(QMetaType::fromType<QByteArray>()),
        QVariant::fromValue<QObject *>(nullptr), u""_s, u"12.50"_s, u"-0.5"_s, u"010"_s,
        u" 7 "_s, u"1,5"_s, u"abc"_s, u"2024-05-01"_s, u"2024-05-01 10:20:30"_s, u"true"_s, 42,
        -7, 4000000000u, qlonglong(1) << 40, 2.5, true, QDate(2024, 5, 1),
        QDateTime(QDate(2024, 5, 1), QTime(10, 20)), QTime(10, 20), QByteArray("xy")};
    for (const TFieldType type : types) {
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QVariant &value = values.at(i);
            SCOPED_TRACE(testing::Message() << "type " << int(type) << ", value " << i);
            // Stays empty when the conversion is refused, so that a refusal can't be confused with
            // a result that is a null variant.
            std::optional<QVariant> expected;
            try {
                expected = NormalizeFieldValue(type, value);
            } catch (const EConvertError &) {
            }
            // Works on a copy, because the conversion changes its argument and the original value
            // is still needed for the comparison below.
            QVariant inPlace = value;
            bool refused = false;
            try {
                NormalizeFieldValueInPlace(type, inPlace);
            } catch (const EConvertError &) {
                refused = true;
            }
            // Both functions must refuse the same values; a value that one converts and the other
            // rejects is a failure for that pair of type and value.
            ASSERT_EQ(refused, !expected);
            // Type, nullness and value must all be unchanged. Equality alone isn't enough, since
            // QVariant also finds numbers of different types equal. For a refused value this is
            // false, so InFieldForm must say false as well.
            const bool kept = expected && expected->metaType() == value.metaType() &&
                              expected->isNull() == value.isNull() && *expected == value;
            EXPECT_EQ(InFieldForm(type, value), kept);
            if (!expected)
                continue;
            // Compares the same three properties between the two results, so a right value in the
            // wrong type, or a null of another type, also counts as a difference.
            EXPECT_EQ(inPlace.metaType(), expected->metaType());
            EXPECT_EQ(inPlace.isNull(), expected->isNull());
            EXPECT_TRUE(inPlace == *expected);
        }
    }
}

} // namespace tarn
