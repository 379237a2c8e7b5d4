/*
 * Checks copying and comparing the current records of two datasets. Most tests run on SQLite and
 * again on PostgreSQL, over a fixture that fills tables src and dst and opens a query on each,
 * both standing on row 1. A test moves the two cursors in step, calls a copy or compare function,
 * and reads the dataset's state to learn whether anything was written: a copy that finds a
 * difference leaves the destination in Edit, and the test must then Post or Cancel. The last test
 * pairs field names on in-memory datasets and needs no database.
 */
#include <foundation/dm/record_copy.h>

#include <platform/core/exceptions.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// An apostrophe, a backslash, double quotes and Cyrillic letters in one value, so a mistake in
// quoting or encoding on the way to the database and back changes the text. Its 16 characters fit
// the varchar(40) columns.
static QString copyTrickyName()
{
    return u"O'Neil \\ \"Ёлкин\""_s;
}

static QByteArray copyBody()
{
    // The length must be given: the data begins with a zero byte, and a constructor that looks for
    // the terminator would produce an empty array.
    return QByteArray("\x00\x01'\\\xff", 5);
}

// Two tables of rows to copy between, on a fresh database of either kind: src rows 1 and 2,
// dst row 1 equal to src row 1 and dst row 2 different from src row 2.
class RecordCopy : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the code
        // below would go on to create tables.
        if (IsSkipped())
            return;
        createScratchTable(u"src"_s, u"id integer primary key, name varchar(40), "
                                     "amount numeric(15,2), qty integer, body blob"_s);
        // title comes second and moves the later columns by one, so pairing by position and
        // pairing by name give different results. title and born have no namesake in src and are
        // left null by the inserts below.
        createScratchTable(u"dst"_s,
                           u"id integer primary key, title varchar(40), name varchar(40), "
                           "amount numeric(15,2), qty integer, body blob, born date"_s);
        const QString insert = u" (id, name, amount, qty, body) values (:id, :name, :amount, :qty, :body)"_s;
        // Only the table name is joined into the SQL; the values are bound, so the tricky name and
        // the zero byte need no escaping.
        const auto row = [&](const QString &table, int id, const QString &name, double amount,
                             int qty, const QByteArray &body) {
            ExecSQLFmt(u"insert into "_s + table + insert,
                       {{u"id"_s, id}, {u"name"_s, name}, {u"amount"_s, amount}, {u"qty"_s, qty},
                        {u"body"_s, body}});
        };
        row(u"src"_s, 1, copyTrickyName(), 10.5, 1, copyBody());
        row(u"src"_s, 2, u"Петров"_s, 20.25, 2, copyBody());
        row(u"dst"_s, 1, copyTrickyName(), 10.5, 1, copyBody());
        row(u"dst"_s, 2, u"Сидоров"_s, 99, 5, QByteArray("x"));
        // Both queries are ordered by id, so one Next on each keeps rows of the same id side by
        // side.
        m_src = openQuery(u"select * from src order by id"_s);
        m_dst = openQuery(u"select * from dst order by id"_s);
    }
    void TearDown() override
    {
        // The queries refer to the fixture's connection by name, so they go before the base class
        // tears down. After a skipped SetUp the pointers are empty and reset does nothing.
        m_src.reset();
        m_dst.reset();
        OnBothDatabasesWithDataModule::TearDown();
    }

    // Returns a query that is already open and belongs to the caller. It uses the connection of
    // m_db, so the base SetUp must have run.
    std::unique_ptr<TQVTQuery> openQuery(const QString &sql) const
    {
        auto query = std::make_unique<TQVTQuery>();
        query->SetConnectionName(m_db->connectionName());
        query->SetSQL(sql);
        query->Open();
        return query;
    }
    // A null field reads as an empty string here, so tests that must tell the two apart ask IsNull
    // instead.
    QString text(const TDataSet &set, const QString &field) const
    {
        return set.FieldByName(field).AsString();
    }

    std::unique_ptr<TQVTQuery> m_src;
    std::unique_ptr<TQVTQuery> m_dst;
};

TEST_P(RecordCopy, EqualRowsAndCompareOnlyLeaveTheDestinationAlone)
{
    EXPECT_FALSE(CopyRecord(*m_dst, *m_src)) << "equal values, equal bodies";
    EXPECT_EQ(m_dst->State(), TDataSetState::Browse);

    m_src->Next();
    m_dst->Next();
    // The final true asks for a comparison only: the result says that the rows differ, while the
    // destination stays in Browse and keeps its values.
    EXPECT_TRUE(CopyRecordExcept(*m_dst, *m_src, {}, false, true));
    EXPECT_EQ(m_dst->State(), TDataSetState::Browse);
    EXPECT_EQ(text(*m_dst, u"name"_s), u"Сидоров"_s);
    EXPECT_TRUE(CompareMappedRecord(*m_dst, *m_src, {u"name=title"_s}));
    EXPECT_EQ(m_dst->State(), TDataSetState::Browse);
    EXPECT_TRUE(text(*m_dst, u"title"_s).isEmpty());
}

// Pairs made once serve the same two datasets again while their fields stay: reopened on new
// rows (the same fields) they copy the new rows; another dataset, fields in other places, or a
// name spelt otherwise want new pairs.
TEST_P(RecordCopy, PairsFitWhileBothDatasetsKeepTheirFields)
{
    const TMappedRecordCopy pairs(*m_dst, *m_src, {u"name=title"_s}, {u"id"_s});
    EXPECT_TRUE(pairs.Fits(*m_dst, *m_src));
    EXPECT_FALSE(pairs.Fits(*m_src, *m_dst)) << "the datasets swapped";

    // The source now holds only row 2 while the reopened destination stands on row 1, so the copy
    // crosses rows. With id not excepted, row 1 would take id 2, which the primary key already
    // has.
    m_src->Close();
    m_src->SetSQL(u"select * from src where id = 2"_s);
    m_src->Open();
    m_dst->Close();
    m_dst->Open();
    // A failure stops the test here, because the Copy below works through these pairs and makes
    // sense only while they fit.
    ASSERT_TRUE(pairs.Fits(*m_dst, *m_src)) << "reopened with the same columns";
    EXPECT_TRUE(pairs.Copy(false));
    m_dst->Post();
    EXPECT_EQ(text(*m_dst, u"name"_s), u"Петров"_s);
    EXPECT_EQ(text(*m_dst, u"title"_s), u"Петров"_s) << "the map's line";
    EXPECT_EQ(m_dst->FieldByName(u"id"_s).AsInteger(), 1) << "excepted";

    const std::unique_ptr<TQVTQuery> other = openQuery(u"select * from src order by id"_s);
    EXPECT_FALSE(pairs.Fits(*m_dst, *other)) << "another dataset with the same columns";
    struct TReopen
    {
        const char *Sql;
        bool Fits;
    };
    // The pairs were made for id, name, amount, qty, body. The fitting case stands between two
    // that do not fit, so an earlier misfit must not spoil later answers. The quotes around ID
    // keep its capitals on PostgreSQL.
    const TReopen reopens[] = {
        {"select id as \"ID\", name, amount, qty, body from src", false}, // spelt otherwise
        {"select id, name, amount, qty, body from src", true},
        {"select name, id, amount, qty, body from src", false}, // the same names elsewhere
    };
    for (const TReopen &reopen : reopens) {
        SCOPED_TRACE(reopen.Sql);
        const quint64 before = m_src->FieldsGeneration();
        m_src->Close();
        m_src->SetSQL(QString::fromUtf8(reopen.Sql));
        m_src->Open();
        // Every opening moves the generation, so the fields themselves tell whether they stayed.
        EXPECT_NE(m_src->FieldsGeneration(), before);
        EXPECT_EQ(pairs.Fits(*m_dst, *m_src), reopen.Fits);
        // Nothing is reopened between the two calls, so an answer remembered from the first must
        // agree with it.
        EXPECT_EQ(pairs.Fits(*m_dst, *m_src), reopen.Fits) << "asked again";
    }
}

TEST_P(RecordCopy, CopiesDifferingFieldsByNameExceptTheListed)
{
    m_src->Next();
    m_dst->Next();
    // The exceptions are spelt in another case than the columns and still apply: qty stays 5
    // although the source has 2.
    EXPECT_TRUE(CopyRecordExcept(*m_dst, *m_src, {u"QTY"_s, u"Id"_s}));
    EXPECT_EQ(m_dst->State(), TDataSetState::Edit);
    m_dst->Post();
    struct Case { const char *column; QVariant expected; };
    const Case cases[] = {
        {"name", u"Петров"_s}, {"amount", 20.25}, {"qty", 5}, {"title", QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // The values are read back with separate SQL, so the check sees what Post stored and not
        // the dataset's own buffer.
        const QVariant value = GetSQLValueFmt(
            u"select "_s + QString::fromUtf8(c.column) + u" from dst where id = 2"_s, {});
        // Amounts are compared as numbers, since the text of a numeric may differ between
        // databases, such as 20.25 with or without extra zeros. An invalid expected value stands
        // for null, which converts to an empty string.
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(value.toDouble(), c.expected.toDouble());
        else if (c.expected.isValid())
            EXPECT_EQ(value.toString(), c.expected.toString());
        else
            EXPECT_EQ(value.toString(), QString());
    }
    // The body is compared as bytes, because a zero byte and 0xff would not come through a text
    // comparison intact.
    EXPECT_EQ(GetSQLValue(u"select body from dst where id = 2"_s).toByteArray(), copyBody());
}

TEST_P(RecordCopy, CopiesByPositionAndThroughAMap)
{
    auto titles = openQuery(u"select id, title from dst where id = 1"_s);
    auto names = openQuery(u"select id, name, qty from src where id = 1"_s);
    EXPECT_FALSE(CopyRecord(*titles, *names)) << "by name only the equal id matches";
    // By position, id meets id and title meets name. The source's third field, qty, has no partner
    // and is passed over.
    EXPECT_TRUE(CopyRecord(*titles, *names, true));
    EXPECT_EQ(text(*titles, u"title"_s), copyTrickyName());
    // Cancel brings back the null title. Without it the title would already equal the source's
    // name, and the next copy would find nothing to change.
    titles->Cancel();

    // name=title: the destination's title takes the source's name; reversed, the line reads
    // the other way round. Listed names are skipped in the line as in the like-named fields.
    EXPECT_TRUE(CopyRecordMapped(*titles, *names, {u"name=title"_s}, false));
    EXPECT_EQ(text(*titles, u"title"_s), copyTrickyName());
    titles->Cancel();
    EXPECT_TRUE(CopyRecordMapped(*titles, *names, {u"title=name"_s}, false, {}, true));
    EXPECT_EQ(text(*titles, u"title"_s), copyTrickyName());
    titles->Cancel();
    // Excepting NAME drops the map line too, which leaves only the equal ids, so nothing differs
    // and no edit begins.
    EXPECT_FALSE(CopyRecordMapped(*titles, *names, {u"Name=title"_s}, false, {u"NAME"_s}));
    EXPECT_EQ(titles->State(), TDataSetState::Browse);
    EXPECT_THROW(CopyRecordMapped(*titles, *names, {u"name=nosuch"_s}, false), EDatabaseError);
}

// One lookup of the fields serves every row of a walk; a map line naming a missing field is
// refused before anything is written.
TEST_P(RecordCopy, OneMappedCopyServesEveryRowOfAWalk)
{
    const TMappedRecordCopy fields(*m_dst, *m_src, {u"name=title"_s}, {u"AMOUNT"_s});
    QStringList titles;
    for (m_dst->First(), m_src->First(); !m_dst->Eof(); m_dst->Next(), m_src->Next()) {
        // Row 1 differs only in its null title, which the map line fills; that alone makes the
        // first Copy return true.
        EXPECT_TRUE(fields.Copy(false));
        m_dst->Post();
        // Compares without writing. On row 2 the amounts are still 99 and 20.25, but the excepted
        // field does not count as a difference.
        EXPECT_FALSE(fields.Copy(true)) << "the row equals its source now";
        titles << text(*m_dst, u"title"_s) + u'|' + text(*m_dst, u"name"_s) + u'|' +
                      text(*m_dst, u"qty"_s);
    }
    EXPECT_EQ(titles, (QStringList{copyTrickyName() + u'|' + copyTrickyName() + u"|1"_s,
                                   u"Петров|Петров|2"_s}));
    m_dst->Last();
    EXPECT_EQ(m_dst->FieldByName(u"amount"_s).AsFloat(), 99.0) << "excluded";

    m_dst->First();
    // The first map line is valid and the second is not. The constructor throws on its own, before
    // any Copy, so the valid line has written nothing.
    EXPECT_THROW(TMappedRecordCopy(*m_dst, *m_src, {u"qty=title"_s, u"name=nosuch"_s}),
                 EDatabaseError);
    EXPECT_EQ(m_dst->State(), TDataSetState::Browse);
}

TEST_P(RecordCopy, ComparesDataSetsRowByRowWithoutChangingThem)
{
    auto sameAsSrc = openQuery(u"select * from src order by id"_s);
    // True means equal here and in CompareRecords, the reverse of CopyRecord and
    // CompareMappedRecord, where true means that something differs.
    EXPECT_TRUE(CompareDataSets(*sameAsSrc, *m_src, {}));
    // The first rows are equal, so the comparison has to move on to the second to find the
    // difference.
    EXPECT_FALSE(CompareDataSets(*m_dst, *m_src, {}, false, {u"title"_s}))
        << "the second rows differ";
    EXPECT_EQ(m_dst->State(), TDataSetState::Browse);
    EXPECT_EQ(m_src->State(), TDataSetState::Browse);
    m_dst->Last();
    EXPECT_EQ(text(*m_dst, u"name"_s), u"Сидоров"_s);
    EXPECT_EQ(GetSQLValue(u"select name from dst where id = 2"_s).toString(), u"Сидоров"_s);

    // Its only row equals the first row of m_src, so the difference lies in the counts alone, 1
    // against 2.
    auto oneRow = openQuery(u"select * from src where id = 1"_s);
    EXPECT_FALSE(CompareDataSets(*oneRow, *m_src, {})) << "record counts differ";
}

TEST_P(RecordCopy, ComparesRecordTextsAndNamesTheFirstDifference)
{
    // Starts with a leftover text to show that equal records clear the name.
    QString field = u"stale"_s;
    EXPECT_TRUE(CompareRecords(*m_dst, *m_src, {}, &field));
    EXPECT_TRUE(field.isEmpty());
    m_dst->Next();
    m_src->Next();
    EXPECT_FALSE(CompareRecords(*m_dst, *m_src, {}, &field));
    // The name is reported in capitals although the columns were created in lower case. With name
    // and amount excepted, the next difference is qty, 5 against 2.
    EXPECT_EQ(field, u"NAME"_s);
    EXPECT_FALSE(CompareRecords(*m_dst, *m_src, {u"name"_s, u"AMOUNT"_s}, &field));
    EXPECT_EQ(field, u"QTY"_s);
}

TEST_P(RecordCopy, SetsAFieldOnlyWhenItChanges)
{
    auto titles = openQuery(u"select id, title, qty from dst where id = 1"_s);
    struct Case { const char *field; QVariant value; bool changes; };
    // The row holds a null title and qty 1. Each case runs in check-only mode, so none changes
    // what the next one compares with.
    const Case cases[] = {
        {"title", QString(), false},  // a null field and an empty text are the same
        {"title", QVariant(), false},
        {"qty", u"1"_s, false},       // compared as the field's type
        {"qty", 1.0, false},
        {"qty", 2, true},
        {"qty", u"два"_s, true},      // does not convert: differs
        {"title", copyTrickyName(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value.toString().toStdString());
        EXPECT_EQ(SetFieldValueIfChanged(*titles, QString::fromUtf8(c.field), c.value, true),
                  c.changes);
        EXPECT_EQ(titles->State(), TDataSetState::Browse) << "check only";
    }
    EXPECT_TRUE(SetFieldValueIfChanged(*titles, u"title"_s, copyTrickyName()));
    EXPECT_EQ(titles->State(), TDataSetState::Edit);
    EXPECT_EQ(text(*titles, u"title"_s), copyTrickyName());
    // The second call compares with the value just set in the edit that is not yet posted, so it
    // finds no change.
    EXPECT_FALSE(SetFieldValueIfChanged(*titles, u"title"_s, copyTrickyName()));
}

TEST_P(RecordCopy, NullFieldsAndEditState)
{
    auto titles = openQuery(u"select id, title, born from dst where id = 1"_s);
    EXPECT_TRUE(AreFieldsNullExcept(*titles, {u"id"_s}));
    // Here exceptions are matched by exact case, unlike in the copy functions: "ID" does not cover
    // id, whose value 1 then counts as not null.
    EXPECT_FALSE(AreFieldsNullExcept(*titles, {u"ID"_s})) << "exact names";

    auto empty = openQuery(u"select id from dst where id = 0"_s);
    // With no row to edit the result is still true and the state stays Browse, so true does not
    // promise that an edit has begun.
    EXPECT_TRUE(EnsureEditState(*empty));
    EXPECT_EQ(empty->State(), TDataSetState::Browse);
    titles->SetReadOnly(true);
    EXPECT_FALSE(EnsureEditState(*titles));
    titles->SetReadOnly(false);
    EXPECT_TRUE(EnsureEditState(*titles));
    EXPECT_EQ(titles->State(), TDataSetState::Edit);
}

TEST_P(RecordCopy, CopiesARowReadFromADbfFile)
{
    createScratchTable(u"dbfrow"_s, u"name varchar(40), amount numeric(15,2), qty varchar(5), "
                                    "born date, title varchar(10)"_s);
    // The values follow the column order: a null amount, a number kept as text, and an empty
    // title, which both databases store as distinct from null.
    ExecSQLFmt(u"insert into dbfrow values (:name, null, '7', :born, '')"_s,
               {{u"name"_s, copyTrickyName()}, {u"born"_s, QDate(2024, 3, 5)}});
    auto dbf = openQuery(u"select * from dbfrow"_s);
    // The new row is filled but never posted, so its primary key may stay null.
    m_dst->Append();
    CopyRecordFromDBF(*m_dst, *dbf);
    EXPECT_EQ(text(*m_dst, u"name"_s), copyTrickyName());
    EXPECT_TRUE(m_dst->FieldByName(u"amount"_s).IsNull());
    EXPECT_TRUE(m_dst->FieldByName(u"title"_s).IsNull()) << "an empty text becomes null";
    EXPECT_EQ(m_dst->FieldByName(u"qty"_s).AsInteger(), 7);
    EXPECT_EQ(m_dst->FieldByName(u"born"_s).AsDateTime().date(), QDate(2024, 3, 5));
    EXPECT_TRUE(m_dst->FieldByName(u"id"_s).IsNull()) << "the DBF has no such field";
}

// A mapped copy pairs fields by name as FindField finds them: in any case, the first field of a
// name, names past ASCII folded by Qt (the Kelvin sign is a 'k'), exceptions in any case.
TEST(MappedRecordCopy, PairsFieldsByNameAsFindFieldDoes)
{
    struct TCase
    {
        QStringList SourceNames;
        QString DestName;
        QStringList Except;
        int Source; // index of the source field that is copied, -1: none
    };
    // U+212A, the Kelvin sign, looks like a K but is a separate character; case folding turns it
    // into an ordinary k, so this name equals "key".
    const QString kelvin = QString(QChar(0x212A)) + u"ey"_s;
    const TCase cases[] = {
        {{u"Name"_s}, u"NAME"_s, {}, 0},
        {{u"qty"_s, u"QTY"_s}, u"Qty"_s, {}, 0},           // the first of a name
        {{u"x"_s, u"Имя"_s}, u"ИМЯ"_s, {}, 1},             // past ASCII
        {{kelvin}, u"KEY"_s, {}, 0},                        // folds to ASCII
        {{u"key"_s, kelvin}, u"Key"_s, {}, 0},
        {{kelvin, u"key"_s}, u"Key"_s, {}, 0},              // still the first
        {{u"name"_s}, u"name"_s, {u"NAME"_s}, -1},          // excepted in another case
        {{u"имя"_s}, u"Имя"_s, {u"ИМЯ"_s}, -1},
        {{u"name"_s}, u"title"_s, {}, -1},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(QString(test.SourceNames.join(u',') + u" -> "_s + test.DestName).toStdString());
        TMemoryDataSet source;
        QVariantList values;
        for (qsizetype i = 0; i < test.SourceNames.size(); ++i) {
            source.AddField(test.SourceNames.at(i), TFieldType::Integer);
            // Each source field holds its index plus one, so the value that arrives tells which
            // field was taken, and the destination's 0 means none. For x, Имя the values are 1 and
            // 2, and Source 1 expects 2.
            values << int(i + 1);
        }
        source.AppendRecord(values);
        TMemoryDataSet dest;
        dest.AddField(test.DestName, TFieldType::Integer);
        dest.AppendRecord({0});
        EXPECT_EQ(TMappedRecordCopy(dest, source, {}, test.Except).Copy(false), test.Source >= 0);
        EXPECT_EQ(dest.Field(0)->AsInteger(), test.Source + 1);
    }
    TMemoryDataSet source;
    source.AddField(kelvin, TFieldType::Integer);
    source.AppendRecord({7});
    TMemoryDataSet dest;
    dest.AddField(u"Код"_s, TFieldType::Integer);
    dest.AppendRecord({0});
    // The last constructor argument reverses the line, so КОД names the destination and KEY the
    // source. The two names are not alike, so 7 can arrive only through the map.
    TMappedRecordCopy(dest, source, {u"КОД=KEY"_s}, {}, true).Copy(false);
    EXPECT_EQ(dest.Field(0)->AsInteger(), 7) << "a map line's names are found the same way";
    EXPECT_THROW(TMappedRecordCopy(dest, source, {u"код=nosuch"_s}, {}, true), EDatabaseError);
}

// Runs each RecordCopy test once per database kind; the MappedRecordCopy test is a plain TEST and
// runs once.
INSTANTIATE_TEST_SUITE_P(Databases, RecordCopy,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
