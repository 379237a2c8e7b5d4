/*
 * Checks the SQL fragments written for SQLite and PostgreSQL. The plain tests compare the
 * generated text or the errors under a kind they set themselves; the fixture at the end runs the
 * same fragments on a database of either kind. The functions take no kind as an argument but read
 * the program's current one, which is shared state, so DialectKindGuard sets it for a scope and
 * restores it. In the fixture the order counts: the database is opened first, then SQLite gets its
 * functions, and then the kind is set to match.
 */
#include <foundation/dm/sql_dialect.h>

#include <foundation/dm/data_module.h>

#include <tests/support/test_databases.h>

#include <QDateTime>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Sets the program's database kind for one test and puts the old one back.
class DialectKindGuard
{
public:
    // The old kind is read in the initializer, before the body sets the new one; read afterwards,
    // it would restore the test's own kind.
    explicit DialectKindGuard(TDBKind kind)
        : m_saved(CurrentDBKind())
    {
        SetCurrentDBKind(kind);
    }
    ~DialectKindGuard() { SetCurrentDBKind(m_saved); }
    // A copy would put the saved kind back a second time, at the end of its own life, over
    // whatever had been set since.
    Q_DISABLE_COPY_MOVE(DialectKindGuard)

private:
    TDBKind m_saved;
};

TEST(SqlDialect, SettingTextNamesTheKindExactly)
{
    // The setting's words are not the names of the kinds: ACCESS selects SQLite and SQLSERVER
    // selects PostgreSQL.
    EXPECT_EQ(DBKindFromSetting(u"ACCESS"_s), TDBKind::SQLite);
    EXPECT_EQ(DBKindFromSetting(u"SQLSERVER"_s), TDBKind::PostgreSQL);
    // Letter case and a leading space count. Text that does not match, a null string included,
    // gives no kind at all, so the caller has to deal with nullopt.
    for (const QString &other : {u"access"_s, u"SQLServer"_s, u" ACCESS"_s, QString()}) {
        SCOPED_TRACE(other.toStdString());
        EXPECT_EQ(DBKindFromSetting(other), std::nullopt);
    }
}

TEST(SqlDialect, WritesEachKindsFormsAndNullForBoth)
{
    // The 999 ms tell dropping from rounding: the expected text ends in 13:45:07, while a rounded
    // time would end in 13:45:08.
    const QDateTime withMs(QDate(2024, 1, 31), QTime(13, 45, 7, 999));
    struct Case
    {
        const char *what;
        QString actual;
        QString sqlite;
        QString postgres;
    };
    for (const TDBKind kind : {TDBKind::SQLite, TDBKind::PostgreSQL}) {
        // The guard has to stand before the table, because the actual texts are computed while the
        // table is being filled and follow the current kind. It ends with each pass, so the second
        // pass again saves the kind the test started with.
        const DialectKindGuard guard(kind);
        const Case cases[] = {
            {"date of a date-time", DateToSQL(withMs), u"'2024-01-31 00:00:00'"_s,
             u"timestamp '2024-01-31 00:00:00'"_s},
            {"date-time, milliseconds dropped", DateTimeToSQL(withMs), u"'2024-01-31 13:45:07'"_s,
             u"timestamp '2024-01-31 13:45:07'"_s},
            {"date-time of a date", DateTimeToSQL(QDate(2024, 2, 1)), u"'2024-02-01 00:00:00'"_s,
             u"timestamp '2024-02-01 00:00:00'"_s},
            {"program text", DateTimeToSQL(u"05.03.2024 09:05:00"_s), u"'2024-03-05 09:05:00'"_s,
             u"timestamp '2024-03-05 09:05:00'"_s},
            {"null", DateToSQL(QVariant()), u"NULL"_s, u"NULL"_s},
            {"null date-time", DateTimeToSQL(QVariant(QMetaType::fromType<QDateTime>())), u"NULL"_s,
             u"NULL"_s},
            {"no date", DateToSQL(QDate()), u"NULL"_s, u"NULL"_s},
            {"date to text", GetDateToStrFunctionForSQLStatement(u"d.doc_date"_s),
             u"strftime('%d.%m.%Y', d.doc_date)"_s, u"to_char(d.doc_date, 'DD.MM.YYYY')"_s},
            {"substring", GetSubstingFunctionForSQLStatement(), u"substr"_s, u"substr"_s},
            {"upper", GetUpperFunctionForSQLStatement(), u"upper"_s, u"upper"_s},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(c.actual, kind == TDBKind::SQLite ? c.sqlite : c.postgres);
        }
        // A value that is no date is an error and not NULL: 31 February as text for the one
        // function, a bare integer for the other.
        EXPECT_THROW(DateToSQL(u"31.02.2024"_s), EConvertError);
        EXPECT_THROW(DateTimeToSQL(42), EConvertError);
    }
}

TEST(SqlDialect, UnknownKindThrowsWithTheFunctionsName)
{
    // The cast makes a kind for which the functions have no form, so each must throw instead of
    // falling back to one of the two dialects.
    const DialectKindGuard guard(TDBKind(2));
    // The calls are wrapped so that they run inside the try below. DateToSQL gets a null on
    // purpose: NULL is the same text in both dialects, yet the unknown kind must still be
    // reported.
    const std::pair<const char *, std::function<QString()>> functions[] = {
        {"GetCurrentDateForSQLStatement", [] { return GetCurrentDateForSQLStatement(); }},
        {"GetSubstingFunctionForSQLStatement", [] { return GetSubstingFunctionForSQLStatement(); }},
        {"GetDateToStrFunctionForSQLStatement",
         [] { return GetDateToStrFunctionForSQLStatement(u"x"_s); }},
        {"GetUpperFunctionForSQLStatement", [] { return GetUpperFunctionForSQLStatement(); }},
        {"DateToSQL", [] { return DateToSQL(QVariant()); }},
        {"DateTimeToSQL", [] { return DateTimeToSQL(QDate(2024, 1, 31)); }},
    };
    for (const auto &[name, function] : functions) {
        SCOPED_TRACE(name);
        try {
            function();
            ADD_FAILURE() << "no error";
        } catch (const EDBSupportException &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(name));
            EXPECT_EQ(e.ClassName(), u"EDBSupportException"_s);
        }
    }
}

TEST(SqlDialect, RegisteringOnANonSqliteConnectionIsRefused)
{
    // A default-constructed QSqlDatabase is invalid and has no driver, so nothing can be
    // registered on it.
    EXPECT_THROW(RegisterSqliteFunctions(QSqlDatabase()), EArgumentError);
}

// A large transaction on the file database writes its changed pages out past the spill size
// rather than keeping them all in memory: SQLite reads the size also as the pragma's on/off
// switch, by its lowest byte, and 65536 pages switched spilling off.
TEST(SqlDialect, FileDatabaseSpillsChangedPagesPastTheSpillSize)
{
    test::TempSqliteDatabase db;
    RegisterSqliteFunctions(db.db());
    const int pages = test::QueryValue(db.db(), u"pragma main.cache_spill"_s).toInt();
    EXPECT_GT(pages, 60000) << "about 256 MB of changed pages before they spill";
    EXPECT_LT(pages, 70000);
}

// The forms run in SQL on a fresh database of either kind, the current kind set to match.
class SqlDialectOnDatabase : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip in the base's SetUp returns from that function only, so this one has to stop by
        // itself before it touches the database.
        if (IsSkipped())
            return;
        if (!m_db->isPostgres())
            RegisterSqliteFunctions(m_db->db());
        // Set before the tests write any literal: a form such as timestamp '2024-01-31 00:00:00'
        // is PostgreSQL's and would not parse on SQLite.
        m_kind.emplace(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
        createScratchTable(u"dialect_probe"_s,
                           u"id integer primary key, name varchar(100), stamp timestamp"_s);
    }

    static void insertRow(int id, const QVariant &name, const QVariant &stamp)
    {
        // The values are bound, not written as literals, so the tests compare what the driver
        // stored with what the dialect functions write.
        ExecSQLFmt(u"insert into dialect_probe (id, name, stamp) values (:id, :name, :stamp)"_s,
                   {{u"id"_s, id}, {u"name"_s, name}, {u"stamp"_s, stamp}});
    }
    // An SQL NULL and an empty string look alike in the result, since QString compares a null
    // string equal to an empty one.
    static QString textOf(const QString &sql, const QVariantMap &args = {})
    {
        return GetSQLValueFmt(sql, args).toString();
    }
    // The condition is pasted in as it stands, because the literals inside it are what is being
    // tested.
    static int countWhere(const QString &condition)
    {
        return GetSQLValueFmt(u"select count(*) from dialect_probe where "_s + condition, {})
            .toInt();
    }

    // Optional because the kind is known only once the base has opened its database. It is
    // released with the fixture object, after TearDown, so the kind still matches while the base
    // cleans up.
    std::optional<DialectKindGuard> m_kind;
};

TEST_P(SqlDialectOnDatabase, CurrentDateIsTheLocalTimeNow)
{
    // The second of slack on either side is needed because DateTimeToSQL drops milliseconds.
    // Without it an upper bound taken at 10:00:05.900 would be written as 10:00:05 and miss a
    // stamp of 10:00:05.800.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ExecSQL(u"insert into dialect_probe (id, name, stamp) values (1, 'now', "_s +
            GetCurrentDateForSQLStatement() + u')');
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    EXPECT_EQ(
        countWhere(u"stamp between "_s + DateTimeToSQL(before) + u" and "_s + DateTimeToSQL(after)),
        1)
        << "a zone or a rounding off would put it outside";
    const QString dateText = textOf(u"select "_s + GetDateToStrFunctionForSQLStatement(u"stamp"_s) +
                                    u" as d from dialect_probe"_s);
    // Either date is right, as midnight may pass between the two clock readings.
    EXPECT_TRUE(dateText == before.toString(u"dd.MM.yyyy"_s) ||
                dateText == after.toString(u"dd.MM.yyyy"_s))
        << dateText.toStdString();
}

TEST_P(SqlDialectOnDatabase, LiteralsFindRowsStoredWithThatDate)
{
    insertRow(1, u"day"_s, QDate(2024, 1, 31));
    insertRow(2, u"moment"_s, QDateTime(QDate(2024, 1, 31), QTime(13, 45, 7)));
    insertRow(3, u"next day"_s, QDate(2024, 2, 1));
    insertRow(4, u"no date"_s, QVariant());
    const QDateTime withMs(QDate(2024, 1, 31), QTime(13, 45, 7, 250));

    struct Case
    {
        QString condition;
        int rows;
    };
    // DateToSQL cuts withMs to midnight and so finds row 1, not row 2; DateTimeToSQL drops the 250
    // ms and finds row 2. The half-open range takes rows 1 and 2 but leaves out row 3, which lies
    // exactly on its upper end. The null row answers to "is NULL" alone.
    const Case cases[] = {
        {u"stamp = "_s + DateToSQL(QDate(2024, 1, 31)), 1},
        {u"stamp = "_s + DateToSQL(withMs), 1},
        {u"stamp = "_s + DateTimeToSQL(withMs), 1},
        {u"stamp >= "_s + DateToSQL(QDate(2024, 1, 31)) + u" and stamp < "_s +
             DateToSQL(QDate(2024, 2, 1)),
         2},
        {u"stamp > "_s + DateTimeToSQL(withMs), 1},
        {u"stamp is "_s + DateToSQL(QVariant()), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        EXPECT_EQ(countWhere(c.condition), c.rows);
    }
    const QString toText = GetDateToStrFunctionForSQLStatement(u"stamp"_s);
    EXPECT_EQ(textOf(u"select "_s + toText + u" as d from dialect_probe where id = 2"_s),
              u"31.01.2024"_s);
    EXPECT_EQ(textOf(u"select "_s + toText + u" as d from dialect_probe where id = 3"_s),
              u"01.02.2024"_s);
}

TEST_P(SqlDialectOnDatabase, UpperAndLowerFoldCyrillic)
{
    // The digraph ǅ is one character in title case, with separate upper and lower forms, so both
    // directions have to change it. SQLite's own functions, built without ICU, fold ASCII letters
    // only.
    EXPECT_EQ(textOf(u"select upper('Ёлка ǅ z') as v"_s), u"ЁЛКА Ǆ Z"_s);
    EXPECT_EQ(textOf(u"select lower('Ёлка ǅ Z') as v"_s), u"ёлка ǆ z"_s);
    EXPECT_EQ(textOf(u"select upper(null) as v"_s), QString());

    // The case-blind comparison the shared SQL writes: upper() on both sides.
    insertRow(1, u"Щука"_s, QVariant());
    // Stored as Щука and sought as щУКА, the two meet as ЩУКА only if the column and the bound
    // value are folded alike.
    EXPECT_EQ(GetSQLValueFmt(u"select id from dialect_probe where "_s +
                                 GetUpperFunctionForSQLStatement() + u"(name) = "_s +
                                 GetUpperFunctionForSQLStatement() + u"(:name)"_s,
                             {{u"name"_s, u"щУКА"_s}})
                  .toInt(),
              1);
}

TEST_P(SqlDialectOnDatabase, QuoteBackslashAndCyrillicPassEveryHelperIntact)
{
    // Holds what a helper might take for syntax: an apostrophe, a backslash, double quotes and the
    // LIKE wildcards, beside letters that take more than one byte in UTF-8.
    const QString value = u"O'Neil \\ «Ёлкин» \"й\" %_"_s;
    insertRow(1, value, QVariant());

    EXPECT_EQ(textOf(u"select name from dialect_probe where name = :name"_s, {{u"name"_s, value}}),
              value);
    const QString substr = GetSubstingFunctionForSQLStatement();
    const QString upper = GetUpperFunctionForSQLStatement();
    struct Case
    {
        QString expression;
        QString expected;
    };
    // SQL counts characters from 1 and QString from 0, so substr(name, 10, 7) is mid(9, 7), here
    // «Ёлкин» with its quotation marks. Counting bytes would cut elsewhere.
    const Case cases[] = {
        {upper + u"(name)"_s, value.toUpper()},
        {u"lower(name)"_s, value.toLower()},
        {substr + u"(name, 10, 7)"_s, value.mid(9, 7)},
        {u"name || :tail"_s, value + u"\\'ё"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression.toStdString());
        EXPECT_EQ(textOf(u"select "_s + c.expression + u" as v from dialect_probe"_s,
                         c.expression.contains(u":tail"_s) ? QVariantMap{{u"tail"_s, u"\\'ё"_s}}
                                                           : QVariantMap{}),
                  c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlDialectOnDatabase,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
