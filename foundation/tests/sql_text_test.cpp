/*
 * Checks the functions that build or rewrite SQL as text: filter conditions put in at a marker
 * line, GROUP BY clauses derived from the select list, values written as literals, and names
 * replaced or shortened. Most tests walk a table of inputs and compare the exact output, spaces
 * and line ends included. One test carries the rewritten statement and its renamed binds through
 * to a real SQLite query. The literal tests change the process-wide default locale and restore it
 * afterwards.
 */
#include <foundation/data/sql_text.h>

#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Makes CR and LF visible, so that a difference in line ends can be read in the failure message.
// Both sides of a comparison go through it, which keeps the comparison itself exact.
static std::string sqlTextTestShow(const QString &text)
{
    QString shown = text;
    shown.replace(u"\r"_s, u"\\r"_s).replace(u"\n"_s, u"\\n"_s);
    return shown.toStdString();
}

TEST(SqlText, FilterMarkerLineTakesConditions)
{
    struct Case
    {
        QString sql;
        QString global;
        QStringList filters;
        QString expected;
    };
    // Each condition that is not empty becomes " AND (...)", the global one first, and the marker
    // is written after them in capitals. With a=1 and b=2 the marker line turns into " AND (a=1)
    // AND (b=2)  -- SQLFILTERS". As the marker survives, the result can be filtered again, and the
    // new conditions then replace the old. An empty condition is skipped, since "AND ()" would not
    // parse. Text without a marker comes back unchanged.
    const Case cases[] = {
        {u"select * from t\nwhere 1=1\n  -- sqlfilters\norder by a"_s,
         u"a=1"_s,
         {u"b=2"_s},
         u"select * from t\nwhere 1=1\n AND (a=1) AND (b=2)  -- SQLFILTERS\norder by a"_s},
        {u"select * from t\nwhere 1=1\n  -- sqlfilters\n"_s,
         {},
         {},
         u"select * from t\nwhere 1=1\n  -- SQLFILTERS\n"_s},
        // CR LF ends stay; the whole marker line goes, old conditions included.
        {u"select *\r\nwhere 1=1\r\n AND (old=1)  -- SQLFilters\r\norder by a\r\n"_s,
         {},
         {u"c=3"_s, u""_s, u"d=4"_s},
         u"select *\r\nwhere 1=1\r\n AND (c=3) AND (d=4)  -- SQLFILTERS\r\norder by a\r\n"_s},
        // Only the first line holding both "--" and the word; last line without an end.
        {u"select sqlfilters\nwhere 1=1 -- note\n--SQLFILTERS"_s,
         u"a=1"_s,
         {},
         u"select sqlfilters\nwhere 1=1 -- note\n AND (a=1)  -- SQLFILTERS"_s},
        {u"select *\nwhere 1=1 -- sqlfilters\n-- SQLFILTERS"_s,
         u"a=1"_s,
         {},
         u"select *\n AND (a=1)  -- SQLFILTERS\n-- SQLFILTERS"_s},
        {u"select * from t\nwhere 1=1"_s, u"a=1"_s, {u"b=2"_s}, u"select * from t\nwhere 1=1"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(sqlTextTestShow(c.sql));
        QList<TSqlCondition> filters;
        for (const QString &f : c.filters)
            filters.append({f, {}});
        const TFilteredSql result = ApplySqlFilters(c.sql, {c.global, {}}, filters);
        EXPECT_EQ(sqlTextTestShow(result.sql), sqlTextTestShow(c.expected));
        EXPECT_TRUE(result.binds.isEmpty());
    }
}

TEST(SqlText, FilterConditionsGetUniquePlaceholders)
{
    // The name :p is used by three conditions with the values 1, 2 and 3. In one statement they
    // would collide, so each condition needs names of its own.
    const TSqlCondition global{u"a = :p"_s, {{u":p"_s, 1}}};
    const QList<TSqlCondition> filters{
        {u"b = :p and c <> ':p' and d::text = :q"_s, {{u":p"_s, 2}, {u":q"_s, u"x"_s}}},
        {u""_s, {}},
        {u"e = :p"_s, {{u":p"_s, 3}}},
    };
    const TFilteredSql result =
        ApplySqlFilters(u"select * from t where 1=1\n--SQLFILTERS"_s, global, filters);
    // The prefix carries the condition's position: 0 for the global one, then 1 onwards through
    // the list. The empty second filter still uses up its number, so the third gets f3. The quoted
    // ':p' and the cast ::text are not placeholders and stay as they were.
    EXPECT_EQ(result.sql.toStdString(),
              "select * from t where 1=1\n AND (a = :f0_p) AND (b = :f1_p and c <> ':p' and "
              "d::text = :f1_q) AND (e = :f3_p)  -- SQLFILTERS");
    const QVariantMap expected{
        {u":f0_p"_s, 1}, {u":f1_p"_s, 2}, {u":f1_q"_s, u"x"_s}, {u":f3_p"_s, 3}};
    EXPECT_EQ(result.binds, expected);

    // No marker: nothing is applied, so nothing may be bound either.
    EXPECT_TRUE(ApplySqlFilters(u"select 1"_s, global, filters).binds.isEmpty());
}

TEST(SqlText, MalformedConditionIsRefused)
{
    // Refused in turn: a placeholder without a value, a value without a placeholder, a bind name
    // lacking its colon, a line break and a comment. The last two matter because the conditions
    // share one line with the marker. After a break, the next filtering would replace only the
    // line "or 1=1)  -- SQLFILTERS" and leave "AND (a = 1" behind; a comment would swallow the
    // closing parenthesis.
    const TSqlCondition refused[] = {
        {u"a = :p"_s, {}},
        {u"a = 1"_s, {{u":p"_s, 1}}},
        {u"a = :p"_s, {{u"p"_s, 1}}},
        {u"a = 1\nor 1=1"_s, {}},
        {u"a = 1 -- the rest is gone"_s, {}},
    };
    const QString sql = u"select * from t where 1=1\n-- SQLFILTERS"_s;
    // The global condition and the listed filters are held to the same rules, so each bad one is
    // tried in both places.
    for (const TSqlCondition &c : refused) {
        SCOPED_TRACE(sqlTextTestShow(c.sql));
        EXPECT_THROW(ApplySqlFilters(sql, c, {}), EArgumentError);
        EXPECT_THROW(ApplySqlFilters(sql, {}, {c}), EArgumentError);
    }
    // Two dashes inside a quoted string are data and start no comment, so this condition is
    // accepted.
    EXPECT_NO_THROW(ApplySqlFilters(sql, {u"a = '--'"_s, {}}, {}));
}

TEST(SqlText, BoundFilterValueNeedsNoQuoting)
{
    test::TempSqliteDatabase database;
    const QString tricky = u"O'Neil «Ёлкин» ' or 1=1 --"_s;
    QSqlQuery insert(database.db());
    ASSERT_TRUE(
        insert.prepare(u"insert into control (systemid, varname, varvalue) values (:s, :n, :v)"_s));
    // Three rows, N0 to N2. Only N0 holds the tricky value, so any other name in the result would
    // mean that the value was read as something else than plain data.
    const QStringList values{tricky, u"O'Neil"_s, u"Ёлкин"_s};
    for (qsizetype i = 0; i < values.size(); ++i) {
        insert.bindValue(u":s"_s, u"TST"_s);
        insert.bindValue(u":n"_s, u"N%1"_s.arg(i));
        insert.bindValue(u":v"_s, values.at(i));
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }

    const TFilteredSql filtered = ApplySqlFilters(
        u"select varname from control\nwhere systemid = :sys\n  -- SQLFILTERS\norder by varname"_s,
        {}, {{u"varvalue = :v"_s, {{u":v"_s, tricky}}}});
    QSqlQuery select(database.db());
    ASSERT_TRUE(select.prepare(filtered.sql)) << select.lastError().text().toStdString();
    select.bindValue(u":sys"_s, u"TST"_s);
    // The filter's :v has been renamed on its way into the statement, so the names to bind come
    // from the result and not from the condition. The statement's own :sys keeps its name and is
    // bound by the caller.
    for (auto it = filtered.binds.cbegin(); it != filtered.binds.cend(); ++it)
        select.bindValue(it.key(), it.value());
    ASSERT_TRUE(select.exec()) << select.lastError().text().toStdString();
    QStringList found;
    while (select.next())
        found.append(select.value(0).toString());
    EXPECT_EQ(found.join(u'|').toStdString(), "N0");
}

TEST(SqlText, AutoGroupRewritesSelect)
{
    // The exact text put before the grouped columns; the spaces around its line ends are part of
    // what is compared.
    const QString gb = u"\r\n GROUP BY \r\n      "_s;
    struct Case
    {
        QString sql;
        QString expected;
    };
    // With an aggregate in the list, the other items are grouped without their aliases: "t.a as x,
    // b, sum(c)" gives "t.a, b". Constants are not grouped, and if nothing else is left the text
    // stays as it is, an existing clause included. Each select of a union gets a clause of its
    // own.
    const Case cases[] = {
        {u"select a, b, SUM(c) from t"_s, u"select a, b, SUM(c) from t"_s + gb + u"a, b\r\n"_s},
        {u"select t.a as x,\r\nb, sum(c) from t"_s,
         u"select t.a as x,\r\nb, sum(c) from t"_s + gb + u"t.a, b\r\n"_s},
        // Without an aggregate an existing clause is dropped.
        {u"select a from t group by a"_s, u"select a from t\r\n"_s},
        {u"select a from t"_s, u"select a from t"_s},
        {u"select 'x', SUM(c) from t"_s, u"select 'x', SUM(c) from t"_s},
        {u"select \"x\", 10, count(*) from t group by y"_s,
         u"select \"x\", 10, count(*) from t group by y"_s},
        // HAVING and ORDER BY stay after the new clause; an old clause is replaced.
        {u"select a, sum(c) from t where x=1 having sum(c) > 0 order by a"_s,
         u"select a, sum(c) from t where x=1 "_s + gb + u"a\r\nhaving sum(c) > 0 order by a"_s},
        {u"select a, b, max(c) from t group by a order by b"_s,
         u"select a, b, max(c) from t\r\n"_s + gb + u"a, b\r\norder by b"_s},
        // The list is split at every comma, parentheses or not.
        {u"select a, coalesce(b, 0), sum(c) from t"_s,
         u"select a, coalesce(b, 0), sum(c) from t"_s + gb + u"a, coalesce(b\r\n"_s},
        {u"select a, sum(b) from t union all select c, min(d) from u"_s,
         u"select a, sum(b) from t "_s + gb +
             u"a\r\n\r\n\r\nUNION \r\n all select c, min(d) from u"_s + gb + u"c\r\n"_s},
        // Refused parts leave the whole text as it was.
        {u"select a, sum(c) from t order by a group by a"_s,
         u"select a, sum(c) from t order by a group by a"_s},
        {u"select a, sum(b) from t union select sum(1)"_s,
         u"select a, sum(b) from t union select sum(1)"_s},
        {u"update t set a = 1"_s, u"update t set a = 1"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(sqlTextTestShow(c.sql));
        EXPECT_EQ(sqlTextTestShow(ApplyAutoGroup(c.sql)), sqlTextTestShow(c.expected));
    }
}

TEST(SqlText, AutoGroupCutsTailAfterUnion)
{
    const QString tail = u" select b from u where b in ("_s + QString(10000, u'1') + u')';
    const QString result = ApplyAutoGroup(u"select a from t union"_s + tail);
    EXPECT_EQ(result.toStdString(),
              QString(u"select a from t \r\n\r\nUNION \r\n"_s + tail.left(9999)).toStdString());
}

TEST(SqlText, AddGroupByRefusalKeepsResult)
{
    // The preset text tells an untouched result from one that was emptied: a refusal returns false
    // and must not write to the output.
    QString result = u"kept"_s;
    EXPECT_FALSE(AddGroupBy(u"select a, sum(b) having 1=1 group by a"_s, result));
    EXPECT_FALSE(AddGroupBy(u"select a, sum(b)"_s, result));
    EXPECT_EQ(result.toStdString(), "kept");
}

TEST(SqlText, GroupByItemTakesFirstWord)
{
    // The word ends at a space, a comma or a line end and comes back with ", " after it, so that
    // items can be strung together: "a.b as x, c" gives "a.b, ". Aggregates in either case, quoted
    // text, numbers and empty input give an empty string, which adds nothing to such a list.
    const QPair<QString, QString> cases[] = {
        {u"a.b as x, c"_s, u"a.b, "_s}, {u"a\r\n, b"_s, u"a, "_s},
        {u"Max(b)"_s, u""_s},           {u"count(*) n"_s, u""_s},
        {u"'t' as k"_s, u""_s},         {u"\"k\""_s, u""_s},
        {u"1 as k"_s, u""_s},           {u""_s, u""_s},
    };
    for (const auto &[item, expected] : cases) {
        SCOPED_TRACE(sqlTextTestShow(item));
        EXPECT_EQ(GroupByItem(item).toStdString(), expected.toStdString());
    }
}

// German writes a decimal comma and groups thousands with points, so a number formatted by the
// default locale would read 1.234,5 and break the statement.
class SqlTextLiteral : public ::testing::Test
{
protected:
    // The program may run under any locale: literals must not follow it.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    // A default-constructed QLocale takes the default in force at that moment. The member is built
    // with the fixture object, before SetUp changes the default, and so holds the one to restore.
    QLocale m_saved;
};

// Numbers with a fraction are rounded to four decimals and lose trailing zeros: 1.23456 becomes
// 1.2346 and 1234567.0 has neither point nor exponent. A value that rounds to zero drops its sign
// as well, so -0.00001 is 0. The largest quint64 checks that unsigned values do not pass through a
// signed type.
TEST_F(SqlTextLiteral, ValueBecomesLiteral)
{
    // A null variant gives NULL whatever its type. 30 December 1899 counts as no date, but only at
    // midnight; with a time of 12:00 it is written out. Text is trimmed first, so blanks alone
    // become NULL, and an apostrophe inside is doubled.
    const QPair<QVariant, QString> cases[] = {
        {QVariant(), u"NULL"_s},
        {QVariant(QMetaType::fromType<int>()), u"NULL"_s},
        {QVariant(QMetaType::fromType<QString>()), u"NULL"_s},
        {42, u"42"_s},
        {QVariant::fromValue<qint64>(-9000000000LL), u"-9000000000"_s},
        {QVariant::fromValue<quint64>(18446744073709551615ULL), u"18446744073709551615"_s},
        {QVariant::fromValue<short>(-5), u"-5"_s},
        {1234.5, u"1234.5"_s},
        {1234567.0, u"1234567"_s},
        {1.23456, u"1.2346"_s},
        {-0.00001, u"0"_s},
        {QVariant::fromValue(0.25f), u"0.25"_s},
        {QDate(), u"NULL"_s},
        {QDate(1899, 12, 30), u"NULL"_s},
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), u"NULL"_s},
        {QDateTime(QDate(1899, 12, 30), QTime(12, 0)), u"'18991230 12:00:00.000'"_s},
        {QDate(2024, 3, 5), u"'20240305 00:00:00.000'"_s},
        {QDateTime(QDate(2024, 3, 5), QTime(17, 8, 9, 12)), u"'20240305 17:08:09.012'"_s},
        {u"O'Neil"_s, u"'O''Neil'"_s},
        {u"  Иванов  "_s, u"'Иванов'"_s},
        {u" \t "_s, u"NULL"_s},
        {QString(), u"NULL"_s},
        {true, u"1"_s},
        {false, u"0"_s},
    };
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(
            QString(QLatin1StringView(value.typeName()) + u' ' + value.toString()).toStdString());
        EXPECT_EQ(VarToSQL(value).toStdString(), expected.toStdString());
    }
}

TEST_F(SqlTextLiteral, UnsupportedTypeThrows)
{
    // The message names the Qt type that was passed in. A QTime alone is refused, although the
    // time within a QDateTime is written.
    const QPair<QVariant, QString> cases[] = {
        {QByteArray("\x01\x02"), u"VarToSQL : VarType QByteArray not supported"_s},
        {QTime(10, 0), u"VarToSQL : VarType QTime not supported"_s},
        {QVariantList{1}, u"VarToSQL : VarType QVariantList not supported"_s},
    };
    for (const auto &[value, message] : cases) {
        SCOPED_TRACE(message.toStdString());
        try {
            VarToSQL(value);
            ADD_FAILURE() << "no exception";
        } catch (const EArgumentError &e) {
            EXPECT_EQ(e.Message().toStdString(), message.toStdString());
        }
    }
    // NaN and infinity have no numeric literal in SQL, so they are refused instead of ending up in
    // the statement as words.
    EXPECT_THROW(VarToSQL(std::numeric_limits<double>::quiet_NaN()), EArgumentError);
    EXPECT_THROW(VarToSQL(std::numeric_limits<double>::infinity()), EArgumentError);
}

TEST(SqlText, TableNameLosesAlias)
{
    // The colon after a drive letter does not mark an alias, so the path stays whole. In the other
    // names everything up to the last colon goes: ":alias:orders" gives "orders".
    const QPair<QString, QString> cases[] = {
        {u"C:\\data\\orders.dbf"_s, u"C:\\data\\orders.dbf"_s},
        {u":alias:orders"_s, u"orders"_s},
        {u"alias:orders"_s, u"orders"_s},
        {u":orders"_s, u"orders"_s},
        {u"orders"_s, u"orders"_s},
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(StripTableAlias(name).toStdString(), expected.toStdString());
    }
}

TEST(SqlText, ResyncCommandTakesWholeParameterNames)
{
    // Names match without regard to case, and the first match wins: :ID takes 5 from "id", not 99
    // from the later "Id". The value "a:id" looks like a parameter itself and must not be replaced
    // again once it is in the text.
    const QList<QPair<QString, QVariant>> params{
        {u"id"_s, 5}, {u"ID2"_s, 7}, {u"name"_s, u"a:id"_s}, {u"Id"_s, 99}};
    // :id2 has to be read as one whole name; taking :id out of it would give 52 instead of 7. The
    // quoted ':id', the cast x::id and :key, for which there is no value, remain as written.
    const QString command =
        u"select * from t where id = :ID and id2 = :id2 and n = :Name and s = ':id' "
        u"and k = :key and c = x::id"_s;
    EXPECT_EQ(ResolveResyncCommand(command, params).toStdString(),
              "select * from t where id = 5 and id2 = 7 and n = 'a:id' and s = ':id' "
              "and k = :key and c = x::id");
}

} // namespace tarn
