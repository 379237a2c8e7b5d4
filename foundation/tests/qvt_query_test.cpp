#include <platform/core/exceptions.h>
#include <foundation/data/qvt_query.h>
#include <foundation/data/qvt_table.h>
#include <foundation/data/sql_resolver.h>
#include <foundation/log/tarn_log.h>

#include <platform/codec/text_codec.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The query and table components on both databases.
class QvtComponents : public test::OnBothDatabases
{
protected:
    void SetUp() override
    {
        OnBothDatabases::SetUp();
        if (IsSkipped())
            return;
        createScratchTable(u"client"_s,
                           u"id integer primary key autoincrement, name varchar(40), code char(6), "
                           "qty integer, price double precision, amount numeric(15,2), "
                           "region_id integer"_s);
        createScratchTable(u"region"_s, u"region_id integer primary key, title varchar(40)"_s);
        exec(u"insert into region values (1, 'Москва'), (2, 'Тверь')"_s);
        exec(u"insert into client (name, code, qty, price, amount, region_id) values "
             "('Иванов', 'AB', 7, 1234.5, 10.50, 1), ('Петров', 'CD', null, 0, null, 2), "
             "('Ильин', null, 20, null, 3.25, 1)"_s);
        m_query.SetConnectionName(m_db->connectionName());
        m_query.setObjectName(u"qryClients"_s);
    }

    QVariant stored(const QString &sql) const
    {
        QSqlQuery query(m_db->db());
        if (!query.exec(sql) || !query.next())
            return u"<no row>"_s;
        return query.value(0);
    }

    std::vector<const TField *> queryFields() const
    {
        std::vector<const TField *> fields;
        for (int i = 0; i < m_query.FieldCount(); ++i)
            fields.push_back(m_query.Field(i));
        return fields;
    }

    // The resolver of table over the query opened on none of its rows, keyed by its id.
    TSqlResolver keyedResolver(const QString &table, const QString &columns = u"*"_s)
    {
        m_query.SetSQL(u"select %1 from %2 where 1 = 0"_s.arg(columns, table));
        m_query.Open();
        m_query.FieldByName(u"id"_s).ProviderFlags.InKey = true;
        return TSqlResolver(m_db->db(), table, queryFields());
    }

    // Inserts a row of values (in the query's column order) through resolver; the row's values
    // as the write left them.
    static QVariantList insertRow(const TSqlResolver &resolver, const QVariantList &values,
                                  TPreparedStatements *statements)
    {
        TRowChange row{TUpdateStatus::Inserted, values, QVariantList(values.size())};
        resolver.Write(row, statements);
        return row.Values;
    }

    TQVTADOQuery m_query;
};

TEST_P(QvtComponents, TypedGettersReadNullsAsZerosAndTrimTexts)
{
    m_query.SetSQL(u"select * from client where name = :name"_s);
    m_query.SetParam(u"name"_s, u"Петров"_s);
    m_query.Open();
    EXPECT_EQ(m_query.GetValue(u"qty"_s), QVariant(0));
    EXPECT_EQ(m_query.GetInt(u"qty"_s), 0);
    EXPECT_EQ(m_query.GetValue(u"amount"_s), QVariant(0));
    EXPECT_EQ(m_query.GetStr(u"code"_s), u"CD"_s) << "CHAR padding is not part of the value";
    EXPECT_EQ(m_query.FieldByName(u"code"_s).DisplayText(), u"CD"_s);
    EXPECT_EQ(m_query.GetValue(u"name;qty"_s), QVariant(QVariantList{u"Петров"_s, 0}));
    m_query.ZeroIfNull = false;
    EXPECT_FALSE(m_query.GetValue(u"qty"_s).isValid());
    EXPECT_EQ(m_query.GetInt(u"qty"_s), 0);
    EXPECT_THROW(m_query.GetInt(u"nothing"_s), EDatabaseError);
    m_query.Close();

    m_query.SetParam(u"name"_s, u"Иванов"_s);
    m_query.Open();
    EXPECT_EQ(m_query.GetBCD(u"amount"_s), *TBcd::FromText(u"10.5"_s));
    EXPECT_DOUBLE_EQ(m_query.GetFloat(u"price"_s), 1234.5);
    EXPECT_EQ(m_query.FieldByName(u"price"_s).DisplayText(), u"1\u00A0234,50"_s);
    EXPECT_EQ(m_query.FieldByName(u"price"_s).Text(), u"1234,5"_s);
}

TEST_P(QvtComponents, EmptyTextIsStoredAsNull)
{
    m_query.SetSQL(u"select id, name, code from client order by id"_s);
    m_query.Open();
    m_query.EditValue(u"code"_s, u""_s);
    m_query.Post();
    EXPECT_TRUE(stored(u"select code from client where id = 1"_s).isNull());
}

// However the value reaches the field (a value kept by the caller, a temporary, a text
// setter), an empty text of a text field is stored as null and anything else as set.
TEST_P(QvtComponents, EmptyTextSetAnyWayIsNullAndOtherValuesStayAsSet)
{
    struct TCase
    {
        const char *how;
        QString field;
        std::function<void(TField &)> set;
        QVariant want; // null: stored as null
    };
    const QVariant keptEmpty = u""_s;
    const QVariant keptName = u"Сидоров"_s;
    const std::vector<TCase> cases = {
        {"kept empty text", u"name"_s, [&](TField &f) { f.SetValue(keptEmpty); }, {}},
        {"temporary empty text", u"name"_s, [](TField &f) { f.SetValue(QString()); }, {}},
        {"empty text setter", u"code"_s, [](TField &f) { f.SetAsString(u""_s); }, {}},
        {"kept text", u"name"_s, [&](TField &f) { f.SetValue(keptName); }, u"Сидоров"_s},
        {"temporary text", u"code"_s, [](TField &f) { f.SetValue(u"XY"_s); }, u"XY"_s},
        {"text into a number", u"qty"_s, [](TField &f) { f.SetValue(u"15"_s); }, qlonglong(15)},
        {"temporary number", u"qty"_s, [](TField &f) { f.SetValue(16); }, qlonglong(16)},
    };
    m_query.SetSQL(u"select id, name, code, qty from client order by id"_s);
    m_query.Open();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.how);
        m_query.First();
        m_query.Edit();
        TField &field = m_query.FieldByName(c.field);
        c.set(field);
        EXPECT_EQ(field.IsNull(), c.want.isNull());
        EXPECT_EQ(field.Value(), c.want);
        m_query.Post();
        const QVariant written = stored(u"select %1 from client where id = 1"_s.arg(c.field));
        EXPECT_EQ(written.isNull(), c.want.isNull());
        if (!c.want.isNull()) { // a char column comes back padded from PostgreSQL
            EXPECT_EQ(written.toString().trimmed(), c.want.toString());
        }
    }
}

TEST_P(QvtComponents, FilterConditionsGoInAtTheMarkerWithBoundValues)
{
    m_query.SetSQL(u"select name from client\nwhere 1 = 1\n  -- sqlfilters\norder by name"_s);
    m_query.SQLGlobalFilter = {u"qty >= :min"_s, {{u":min"_s, 7}}};
    m_query.SQLFilters = {{u"name like :prefix"_s, {{u":prefix"_s, u"И%"_s}}},
                          {u"name <> :skip"_s, {{u":skip"_s, u"x' or 1=1 --"_s}}}};
    m_query.SQLFiltered = true;
    m_query.Open();
    QStringList names;
    for (m_query.First(); !m_query.Eof(); m_query.Next())
        names.append(m_query.GetStr(u"name"_s));
    EXPECT_EQ(names, (QStringList{u"Иванов"_s, u"Ильин"_s}));
    EXPECT_EQ(m_query.SQL().count(u"AND"_s), 0) << "the stored text keeps its marker only";

    m_query.Close();
    m_query.SQLFiltered = false;
    m_query.Open();
    EXPECT_EQ(m_query.RecordCount(), 3);
}

TEST_P(QvtComponents, AutoGroupSwitchedOnGroupsTheOtherColumns)
{
    m_query.SetAutoGroup(false);
    m_query.SetSQL(u"select region_id, sum(qty) as total from client"_s);
    m_query.SetAutoGroup(true);
    EXPECT_TRUE(m_query.SQL().contains(u"\r\n GROUP BY \r\n      region_id"_s));
    m_query.SetSQL(m_query.SQL() + u"\r\norder by region_id"_s);
    m_query.Open();
    ASSERT_EQ(m_query.RecordCount(), 2);
    EXPECT_EQ(m_query.GetInt(u"total"_s), 27);
}

TEST_P(QvtComponents, RecordCountLabelAndQueryLogErrorLine)
{
    QLabel label;
    m_query.SetRecCntLabel(&label);
    m_query.SetSQL(u"select * from client"_s);
    m_query.Open();
    EXPECT_EQ(label.text(), u"Найдено:  3"_s);
    m_query.Close();
    EXPECT_TRUE(label.text().isEmpty());

    test::TempProgramDir dir;
    const QString logName = dir.filePath(u"tarnQuery.log"_s);
    SetQueryLogName(logName);
    m_query.SetSQL(u"select * from no_such_table"_s);
    EXPECT_THROW(m_query.Open(), EDatabaseError);
    FreeThreadLog();
    SetQueryLogName(QString());
    const QString log = FromWin1251(dir.readFile(u"tarnQuery.log"_s));
    EXPECT_TRUE(log.contains(u"qryClients EDatabaseError: Ошибка"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"no_such_table"_s)) << "the driver's text names what failed";
}

TEST_P(QvtComponents, UniqueTableWritesOneTableOfAJoinAndResyncReadsItBack)
{
    m_query.SetSQL(u"select c.id, c.name, c.region_id, r.title from client c "
                   "join region r on r.region_id = c.region_id order by c.id"_s);
    m_query.SetUniqueTable(u"client"_s);
    m_query.ResyncCommand = {u"select c.id, r.title from client c join region r "
                             "on r.region_id = c.region_id where c.id = :id"_s};
    m_query.Open();
    m_query.FieldByName(u"id"_s).ProviderFlags.InKey = true;
    m_query.FieldByName(u"id"_s).ProviderFlags.InWhere = true;
    m_query.Edit();
    m_query.FieldByName(u"region_id"_s).SetValue(2);
    m_query.Post();
    EXPECT_EQ(m_query.GetStr(u"title"_s), u"Тверь"_s);
    EXPECT_EQ(stored(u"select region_id from client where id = 1"_s).toInt(), 2);
}

// The resolver's insert for a writer that reads no key back: the same columns without the
// RETURNING clause, a shape of its own beside the returning one, and it inserts the row.
TEST_P(QvtComponents, ResolverInsertWithoutReturningWritesTheRow)
{
    m_query.SetSQL(u"select * from client where 1 = 0"_s);
    m_query.Open();
    m_query.FieldByName(u"id"_s).ProviderFlags.InKey = true;
    std::vector<const TField *> fields;
    for (int i = 0; i < m_query.FieldCount(); ++i)
        fields.push_back(m_query.Field(i));
    const TSqlResolver resolver(m_db->db(), u"client"_s, fields);
    TRowChange row{TUpdateStatus::Inserted, {}, {}};
    row.Values.fill(QVariant(), m_query.FieldCount());
    row.Values[m_query.FieldByName(u"name"_s).Index()] = u"Сидоров"_s;

    const TSqlResolver::TInsertShape &returning = resolver.InsertShape(row);
    const TSqlResolver::TInsertShape &plain = resolver.InsertShape(row, false);
    EXPECT_NE(&returning, &plain);
    EXPECT_TRUE(returning.Sql.contains(u" returning "_s)) << returning.Sql.toStdString();
    EXPECT_FALSE(plain.Sql.contains(u"returning"_s)) << plain.Sql.toStdString();
    EXPECT_TRUE(plain.ReturnedFields.empty());
    EXPECT_EQ(plain.Fields, returning.Fields);
    EXPECT_EQ(&resolver.InsertShape(row, false), &plain);

    QSqlQuery insert(m_db->db());
    ASSERT_TRUE(insert.prepare(plain.Sql)) << insert.lastError().text().toStdString();
    for (size_t i = 0; i < plain.Fields.size(); ++i)
        insert.addBindValue(row.Values.at(plain.Fields[i]));
    ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    EXPECT_FALSE(insert.isSelect());
    EXPECT_EQ(stored(u"select count(*) from client where name = 'Сидоров'"_s).toInt(), 1);
}

// Rows of one shape written one after another on kept statements: a value the statement was
// last run with is not bound again, so every row must still get its own values (a value after a
// null, a null after a value, one number as int and as long long); a given integer key is not
// read back, a key left to the database is; a statement the caller bound by hand is bound anew.
// A kept insert binds a text only when it differs from what its placeholder holds: a text bound
// rows ago must still be the one written, whatever texts the other placeholders took since
// (longer, shorter, other letters).
TEST_P(QvtComponents, ResolverKeptTextsStayWhileTheirPlaceholderKeepsThem)
{
    createScratchTable(u"notes"_s, u"id integer primary key, every varchar(200), "
                                   "third varchar(200), seventh varchar(200)"_s);
    const TSqlResolver resolver = keyedResolver(u"notes"_s);
    TPreparedStatements statements;
    // A text of its own for each step of a column: lengths from 1 to 150 letters, Latin and
    // Cyrillic, so that a new text rarely fits where the last one lay.
    const auto text = [](const char *column, int step) -> QString {
        const QChar letter = step % 2 ? QChar(u'Ж') : QChar(u'q');
        return QString::fromLatin1(column) + QString::number(step) + u':' +
               QString((step * 37) % 150 + 1, letter);
    };
    QList<QVariantList> rows;
    for (int id = 1; id <= 60; ++id)
        rows.append(
            QVariantList{id, text("every", id), text("third", id / 3), text("seventh", id / 7)});
    for (const QVariantList &row : rows)
        insertRow(resolver, row, &statements);
    for (const QVariantList &row : rows) {
        QSqlQuery read(m_db->db());
        ASSERT_TRUE(read.exec(
            u"select every, third, seventh from notes where id = %1"_s.arg(row.at(0).toInt())));
        ASSERT_TRUE(read.next()) << row.at(0).toInt();
        for (int column = 1; column < 4; ++column)
            EXPECT_EQ(read.value(column - 1).toString(), row.at(column).toString())
                << row.at(0).toInt() << ':' << column;
    }
}

TEST_P(QvtComponents, ResolverRowsOnKeptStatementsKeepTheirOwnValues)
{
    const TSqlResolver resolver = keyedResolver(u"client"_s, u"id, name, qty, price"_s);
    TPreparedStatements statements;
    const auto write = [&](const QVariantList &values) {
        return insertRow(resolver, values, &statements);
    };
    const QVariant null;
    const QVariantList rows[] = {
        {10, u"Орлов"_s, 5, 1.5},
        {11, u"Орлов"_s, null, 1.5},
        {12, null, null, 2.25},
        {13, u"Зайцев"_s, qlonglong(5), null},
        {14, u"Зайцев"_s, 5, null},
        {15, u""_s, 0, 0.0},
    };
    for (const QVariantList &row : rows)
        EXPECT_EQ(write(row).at(0), row.at(0)) << "a given key comes back as given";
    for (const QVariantList &row : rows) {
        QSqlQuery read(m_db->db());
        ASSERT_TRUE(read.exec(u"select name, qty, price from client where id = %1"_s.arg(
            row.at(0).toInt())));
        ASSERT_TRUE(read.next()) << row.at(0).toInt();
        for (int column = 1; column < 4; ++column) {
            const QVariant &want = row.at(column);
            const QVariant got = read.value(column - 1);
            const bool empty = want.isNull() || (want.typeId() == QMetaType::QString &&
                                                 want.toString().isEmpty());
            if (empty) {
                EXPECT_TRUE(got.isNull() || got.toString().isEmpty())
                    << row.at(0).toInt() << ':' << column << ' ' << got.toString().toStdString();
            } else {
                EXPECT_EQ(got.toString(), want.toString()) << row.at(0).toInt() << ':' << column;
            }
        }
    }

    // The key left to the database: read back from it.
    const QVariant id = write({null, u"Новиков"_s, 1, null}).at(0);
    ASSERT_TRUE(id.isValid());
    EXPECT_EQ(stored(u"select name from client where id = %1"_s.arg(id.toInt())).toString(),
              u"Новиков"_s);

    // Bound by hand on the statement of the last given-key row: the next row, equal to that
    // one but for its key, does not inherit the hand-bound values.
    TRowChange shapeRow{TUpdateStatus::Inserted, rows[0], QVariantList(4)};
    const TSqlResolver::TInsertShape &shape = resolver.InsertShape(shapeRow);
    QSqlQuery &byHand = statements.Prepared(m_db->db(), shape.Sql);
    for (const QString &holder : shape.Placeholders)
        byHand.bindValue(holder, holder.contains(u"id"_s) ? QVariant(20) : QVariant(77));
    ASSERT_TRUE(byHand.exec()) << byHand.lastError().text().toStdString();
    QVariantList next = rows[std::size(rows) - 1];
    next[0] = 21;
    write(next);
    EXPECT_EQ(stored(u"select qty from client where id = 21"_s).toInt(), 0);
    EXPECT_EQ(stored(u"select price from client where id = 21"_s).toDouble(), 0.0);
}

// Kept inserts after the first run bind and step the file database's statement themselves:
// every form of value must be stored as the driver stores it for a statement it runs (each
// case written once on a statement of its own, once on the kept one), down to the type the
// database keeps. Cases follow ones whose value the kept statement still holds bound (a null
// text after an empty one).
TEST_P(QvtComponents, ResolverKeptInsertsStoreWhatTheDriverStores)
{
    createScratchTable(u"forms"_s, u"id integer primary key, txt varchar(40), num integer, "
                                   "big bigint, ratio double precision, stamp timestamp, "
                                   "body blob, flag boolean"_s);
    const TSqlResolver resolver = keyedResolver(u"forms"_s);
    TPreparedStatements statements;
    const auto row = [&](int id, const QString &column, const QVariant &value) {
        TRowChange change{TUpdateStatus::Inserted, QVariantList(m_query.FieldCount()),
                          QVariantList(m_query.FieldCount())};
        change.Values[0] = id;
        if (!column.isEmpty())
            change.Values[m_query.FieldByName(column).Index()] = value;
        return change;
    };
    const struct
    {
        const char *What;
        QString Column;
        QVariant Value;
    } cases[] = {
        {"nothing but the key", {}, {}},
        {"empty text", u"txt"_s, u""_s},
        {"null text", u"txt"_s, QString()},
        {"text", u"txt"_s, u"Орлов  "_s},
        // Each width of UTF-8 and its edges, one after another on the same placeholder.
        {"text at the edges of one and two bytes", u"txt"_s,
         QString::fromUtf16(u"\u007f\u0080-\u07ff\u0800")},
        {"text of three bytes a letter", u"txt"_s, u"№ 5 — €"_s},
        {"short Latin text", u"txt"_s, u"ab"_s},
        {"text with a pair of surrogates", u"txt"_s, QString::fromUtf16(u"ноты \U0001D11E")},
        {"long Cyrillic text", u"txt"_s, QString(39, QChar(u'Щ'))},
        {"integer in a text column", u"txt"_s, 42},
        {"digits in an integer column", u"num"_s, u"17"_s},
        {"integer", u"num"_s, -7},
        {"large integer", u"big"_s, qlonglong(9007199254740993LL)},
        {"double", u"ratio"_s, 0.1 + 0.2},
        {"date and time", u"stamp"_s, QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30))},
        {"date", u"stamp"_s, QDate(2024, 3, 2)},
        {"body", u"body"_s, QByteArray("\0\x01\xff", 3)},
        {"empty body", u"body"_s, QByteArray("")},
        {"true", u"flag"_s, true},
        {"false", u"flag"_s, false},
    };
    // The kept statement's first run goes through the driver.
    TRowChange first = row(1000, {}, {});
    resolver.Write(first, &statements);
    int id = 0;
    for (const auto &c : cases) {
        ++id;
        TRowChange own = row(id, c.Column, c.Value);
        resolver.Write(own);
        TRowChange kept = row(100 + id, c.Column, c.Value);
        resolver.Write(kept, &statements);
    }
    const QString columns = u"txt, num, big, ratio, stamp, body, flag"_s;
    for (int i = 1; i <= id; ++i) {
        const char *what = cases[i - 1].What;
        QSqlQuery own(m_db->db());
        QSqlQuery kept(m_db->db());
        ASSERT_TRUE(own.exec(u"select %1 from forms where id = %2"_s.arg(columns).arg(i)));
        ASSERT_TRUE(kept.exec(u"select %1 from forms where id = %2"_s.arg(columns).arg(100 + i)));
        ASSERT_TRUE(own.next()) << what;
        ASSERT_TRUE(kept.next()) << what;
        for (int column = 0; column < own.record().count(); ++column) {
            const QVariant want = own.value(column);
            const QVariant got = kept.value(column);
            EXPECT_EQ(got.isNull(), want.isNull()) << what << ", column " << column;
            EXPECT_EQ(got.typeId(), want.typeId()) << what << ", column " << column;
            EXPECT_EQ(got, want) << what << ", column " << column;
        }
    }
    if (GetParam() == test::TestDbKind::SQLite) {
        // Proof the rows did not go through the driver: its query still holds the first row's
        // key.
        const TSqlResolver::TInsertShape &shape = resolver.InsertShape(first);
        EXPECT_EQ(statements.Prepared(m_db->db(), shape.Sql).boundValue(shape.Placeholders.at(0)),
                  QVariant(1000));
    }
}

// A row the database refuses on a kept insert fails as it does on a statement run once (the
// same text, code and kind of failure), writes nothing, and leaves the transaction and the
// statement usable for the next row.
TEST_P(QvtComponents, ResolverKeptInsertRefusedAsByTheDriverWritesNothing)
{
    createScratchTable(u"codes"_s,
                       u"id integer primary key, code varchar(10) not null unique, qty integer"_s);
    const TSqlResolver resolver = keyedResolver(u"codes"_s);
    const QVariant null;
    // The server ends a transaction at its first failure: there the rows go one by one.
    const bool inTransaction = GetParam() == test::TestDbKind::SQLite;
    QSqlDatabase db = m_db->db();
    if (inTransaction) {
        ASSERT_TRUE(db.transaction());
    }
    TPreparedStatements statements;
    const auto write = [&](TPreparedStatements *kept, const QVariantList &values) {
        insertRow(resolver, values, kept);
    };
    write(&statements, {1, u"A1"_s, 5});
    write(&statements, {2, u"A2"_s, null});
    const struct
    {
        const char *What;
        QVariantList Values;
    } refused[] = {
        {"a code taken", {3, u"A1"_s, 1}},
        {"no code", {4, null, 1}},
        {"a key taken", {2, u"A4"_s, 1}},
    };
    for (const auto &c : refused) {
        std::optional<EDatabaseError> once;
        try {
            write(nullptr, c.Values);
        } catch (const EDatabaseError &e) {
            once = e;
        }
        ASSERT_TRUE(once) << c.What;
        try {
            write(&statements, c.Values);
            ADD_FAILURE() << c.What << ": written";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), once->Message()) << c.What;
            EXPECT_EQ(e.NativeCode(), once->NativeCode()) << c.What;
            EXPECT_EQ(e.ConnectionLost(), once->ConnectionLost()) << c.What;
        }
    }
    write(&statements, {5, u"A5"_s, 2});
    if (inTransaction) {
        ASSERT_TRUE(db.commit());
    }
    QSqlQuery read(db);
    ASSERT_TRUE(read.exec(u"select id, code, qty from codes order by id"_s));
    QStringList rows;
    while (read.next())
        rows.append(u"%1 %2 %3"_s.arg(read.value(0).toInt())
                        .arg(read.value(1).toString(),
                             read.value(2).isNull() ? u"-"_s : read.value(2).toString()));
    EXPECT_EQ(rows, (QStringList{u"1 A1 5"_s, u"2 A2 -"_s, u"5 A5 2"_s}));
}

// The table a kept insert writes changes under it between rows: a column added, the table
// made anew with its columns in another order, then without a column the insert names. Each
// row lands in the columns it names, or fails naming the missing one; nothing goes astray.
TEST_P(QvtComponents, ResolverKeptInsertFollowsTheTableChangingUnderIt)
{
    createScratchTable(u"moving"_s, u"id integer primary key, name varchar(40), qty integer"_s);
    const TSqlResolver resolver = keyedResolver(u"moving"_s);
    TPreparedStatements statements;
    const auto write = [&](const QVariantList &values) {
        insertRow(resolver, values, &statements);
    };
    const auto rowOf = [&](int id) -> QString {
        QSqlQuery read(m_db->db());
        if (!read.exec(u"select name, qty from moving where id = %1"_s.arg(id)) || !read.next())
            return u"<no row>"_s;
        return read.value(0).toString() + u' ' + read.value(1).toString();
    };
    write({1, u"Орлов"_s, 1});
    write({2, u"Зайцев"_s, 2});

    exec(u"alter table moving add column extra integer default 7"_s);
    write({3, u"Ильин"_s, 3});
    EXPECT_EQ(rowOf(3), u"Ильин 3"_s);
    EXPECT_EQ(stored(u"select extra from moving where id = 3"_s).toInt(), 7);

    exec(u"drop table moving"_s);
    createScratchTable(u"moving"_s,
                       u"qty integer, note varchar(10), name varchar(40), id integer primary key"_s);
    write({4, u"Петров"_s, 4});
    write({5, u"Сидоров"_s, 5});
    EXPECT_EQ(rowOf(4), u"Петров 4"_s);
    EXPECT_EQ(rowOf(5), u"Сидоров 5"_s);

    exec(u"drop table moving"_s);
    createScratchTable(u"moving"_s, u"id integer primary key, name varchar(40)"_s);
    try {
        write({6, u"Новиков"_s, 6});
        ADD_FAILURE() << "written without its column";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(u"qty"_s)) << e.Message().toStdString();
    }
    EXPECT_EQ(stored(u"select count(*) from moving"_s).toInt(), 0);
}

// The file database full in the middle of a transaction of kept inserts: the failure rolls
// the whole transaction back, so the row must not be written again outside it, and the failure
// reads as the driver's does for a statement it runs.
TEST_P(QvtComponents, ResolverKeptInsertOnAFullFileWritesNothingOutsideItsTransaction)
{
    if (GetParam() != test::TestDbKind::SQLite)
        GTEST_SKIP() << "a page limit is the file database's";
    createScratchTable(u"pages"_s, u"id integer primary key, txt varchar(4000)"_s);
    const TSqlResolver resolver = keyedResolver(u"pages"_s);
    QSqlDatabase db = m_db->db();
    const int pages = stored(u"pragma page_count"_s).toInt();
    exec(u"pragma max_page_count = %1"_s.arg(pages + 6));
    const QString text(3000, u'ж');
    // Rows until the file is full: the error and the number of rows written.
    const auto fill = [&](TPreparedStatements *statements) {
        EXPECT_TRUE(db.transaction());
        for (int id = 1; id <= 50; ++id) {
            try {
                insertRow(resolver, {id, text}, statements);
            } catch (const EDatabaseError &e) {
                db.rollback();
                return std::pair(std::optional(e), id);
            }
        }
        db.rollback();
        return std::pair(std::optional<EDatabaseError>(), 0);
    };
    const auto [once, onceAt] = fill(nullptr);
    ASSERT_TRUE(once) << "the file never filled";
    ASSERT_GT(onceAt, 2) << "no row went straight before the file filled";
    EXPECT_EQ(stored(u"select count(*) from pages"_s).toInt(), 0);

    TPreparedStatements statements;
    const auto [kept, keptAt] = fill(&statements);
    ASSERT_TRUE(kept);
    EXPECT_EQ(keptAt, onceAt);
    EXPECT_EQ(kept->Message(), once->Message());
    EXPECT_EQ(kept->NativeCode(), once->NativeCode());
    EXPECT_EQ(kept->ConnectionLost(), once->ConnectionLost());
    EXPECT_EQ(stored(u"select count(*) from pages"_s).toInt(), 0);
}

TEST_P(QvtComponents, TableOpensByAliasTrimsAndGuardsDecimals)
{
    exec(u"update client set name = '  Иванов  ' where id = 1"_s);
    TQVTADOTable table;
    table.SetConnectionName(m_db->connectionName());
    table.OpenTable(u":DATA:client"_s);
    ASSERT_EQ(table.RecordCount(), 3);
    ASSERT_TRUE(table.Locate(u"id"_s, 1));
    EXPECT_EQ(table.GetValue(u"name"_s), QVariant(u"Иванов"_s));
    // Decimals show with "." whatever the program's separator (the file database drops the
    // trailing zero, the server keeps the scale).
    EXPECT_TRUE(table.FieldByName(u"amount"_s).DisplayText().startsWith(u"10.5"_s));

    test::ScopedScriptedMessages messages;
    TField &amount = table.FieldByName(u"amount"_s);
    table.Edit();
    EXPECT_THROW(amount.SetText(u"12,3x"_s), EAbort);
    EXPECT_EQ(messages->Shown(), QStringList{u"Неверное число."_s});
    amount.SetText(u"12,75"_s);
    table.Post();
    EXPECT_DOUBLE_EQ(stored(u"select amount from client where id = 1"_s).toDouble(), 12.75);
}

// Every stored form reads into its field as the driver's value would after trimming and
// conversion (the file database's rows are read from its statement, not through the driver):
// padded texts, booleans, REAL amounts of up to 15 and of 17 digits, dates with and without
// time or fractions, nulls.
TEST_P(QvtComponents, StoredFormsReadAsTheDriversValuesConverted)
{
    createScratchTable(u"stored_forms"_s,
                       u"id integer primary key, code char(6), flag boolean, "
                       "amount numeric(15,2), ratio double precision, created timestamp"_s);
    exec(u"insert into stored_forms values "
         "(1, 'AB    ', true, 10.5, 0.1 + 0.2, '2024-03-01 10:15:00'), "
         "(2, null, false, 0.1 + 0.2, 1234.5, '2024-03-01T10:15:00.250'), "
         "(3, 'Ж', null, null, null, '2024-03-02'), "
         "(4, 'CD', true, -0.5, 1e-7, ' 2024-03-03 ')"_s);
    const QString sql = u"select * from stored_forms order by id"_s;
    m_query.SetSQL(sql);
    m_query.Open();
    QSqlQuery driver(m_db->db());
    driver.setNumericalPrecisionPolicy(GetParam() == test::TestDbKind::PostgreSQL
                                           ? QSql::HighPrecision
                                           : QSql::LowPrecisionDouble);
    ASSERT_TRUE(driver.exec(sql));
    int rows = 0;
    for (m_query.First(); !m_query.Eof(); m_query.Next()) {
        ASSERT_TRUE(driver.next());
        ++rows;
        for (int i = 0; i < m_query.FieldCount(); ++i) {
            const TField &field = *m_query.Field(i);
            QVariant expected = driver.value(i);
            TSqlDataSet::TrimFetchedText(expected);
            EXPECT_EQ(field.Value(), NormalizeFieldValue(field.DataType(), expected))
                << "row " << rows << ", " << qPrintable(field.FieldName());
        }
    }
    EXPECT_EQ(rows, 4);

    m_query.First();
    EXPECT_EQ(m_query.GetStr(u"code"_s), u"AB"_s);
    EXPECT_TRUE(m_query.FieldByName(u"flag"_s).AsBoolean());
    EXPECT_EQ(m_query.GetBCD(u"amount"_s), *TBcd::FromText(u"10.5"_s));
    EXPECT_EQ(m_query.GetDateTime(u"created"_s), LocalWallTime(QDate(2024, 3, 1), QTime(10, 15)));
    m_query.Next();
    EXPECT_FALSE(m_query.FieldByName(u"code"_s).Value().isValid());
    EXPECT_EQ(m_query.GetBCD(u"amount"_s), *TBcd::FromText(u"0.3"_s));
    EXPECT_EQ(m_query.GetDateTime(u"created"_s),
              LocalWallTime(QDate(2024, 3, 1), QTime(10, 15, 0, 250)));
    m_query.Next();
    EXPECT_FALSE(m_query.FieldByName(u"flag"_s).Value().isValid());
    EXPECT_EQ(m_query.GetDateTime(u"created"_s), LocalWallTime(QDate(2024, 3, 2), QTime(0, 0)));
}

// A stored value that is no value of its column's type (the file database keeps what it is
// given) opens, and fails when it is read.
TEST_P(QvtComponents, AStoredValueOfAnotherTypeFailsWhenRead)
{
    if (GetParam() != test::TestDbKind::SQLite)
        GTEST_SKIP() << "the server refuses such a value when it is stored";
    exec(u"insert into client (name, qty) values ('Сидоров', 'много')"_s);
    m_query.SetSQL(u"select name, qty from client where name = 'Сидоров'"_s);
    m_query.Open();
    EXPECT_EQ(m_query.GetStr(u"name"_s), u"Сидоров"_s);
    EXPECT_THROW(m_query.FieldByName(u"qty"_s).Value(), EConvertError);
}

INSTANTIATE_TEST_SUITE_P(Databases, QvtComponents,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
