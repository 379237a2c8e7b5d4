/*
 * Runs TUpdater against SQLite and PostgreSQL on a scratch certificates table whose rows belong to
 * distribution centres through the dc column. The helpers build an update as XML, run() writes it
 * to a file and passes it to a new updater, and certRows() gives the table as text for comparison.
 * Between two runs of a test only the database and m_log carry over, which is what the tests on
 * repeated releases and on permissions build upon. The parsing of release dates is tested apart,
 * without a database.
 */
#include <xml/dictionary/dictionary_updater.h>
#include <xml/dictionary/dictionary_values.h>
#include <xml/dictionary/updater_error.h>

#include <foundation/log/log_viewer.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>

#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarn {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::TestDbKind;

// The log as a plain list.
class DictTestLines final : public TLogViewerLines
{
public:
    int Count() const override { return int(m_lines.size()); }
    QString Get(int index) const override { return m_lines.at(index); }
    // Replaces a line that exists; the index must be below Count(), as the list does not grow
    // here.
    void Put(int index, const QString &line) override { m_lines[index] = line; }
    void Add(const QString &line) override { m_lines.append(line); }
    QStringList m_lines;
};

// An update file: release date, then one table element per entry of tables.
static QByteArray dictUpdateXml(const QString &release, const QString &tables)
{
    // Both arguments go in as raw markup, so a caller has to escape what must arrive as text.
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UPDATE><release_date>"_s + release +
            u"</release_date><schema_version>86</schema_version><description>test</description>"
            u"<data_update>"_s +
            tables + u"</data_update></UPDATE>"_s)
        .toUtf8();
}

// The certificates table of an update with the given records (cert_id, owner, valid_to, rate,
// body as hex).
static QString certTable(const QStringList &records, const QString &ownerField = u"owner_name"_s)
{
    // The field name is escaped so that a name holding SQL still gives well-formed XML and reaches
    // the updater's own check. Type names appear in both cases, and FT_FLOAT must work like
    // ft_float: "1,5" in rate has to be refused.
    QString text = u"<table_update><table_name comments=\"Сертификаты\">certificates</table_name>"
                   u"<field_defs><field iskey=\"Y\">cert_id</field><field>"_s +
                   ownerField.toHtmlEscaped() +
                   u"</field><field field_type=\"ft_date\">valid_to</field>"
                   u"<field field_type=\"FT_FLOAT\">rate</field>"
                   u"<field field_type=\"ft_blob\">body</field></field_defs>"_s;
    for (const QString &record : records) {
        text += u"<table_record>"_s;
        // Splitting keeps empty parts: "B7|fresh|01012030||" gives five values, the last two
        // empty, while "B1|b" gives two and so a record that is too short. Values are not escaped,
        // so entities in a record are read by the XML parser.
        for (const QString &value : record.split(u'|'))
            text += u"<field_value>"_s + value + u"</field_value>"_s;
        text += u"</table_record>"_s;
    }
    return text + u"</table_update>"_s;
}

class DictionaryUpdater : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be checked
        // before the database is touched.
        if (IsSkipped())
            return;
        // The directory the updates of these tests write, in a shape of the tests' own (the
        // updater takes any shape the update describes); the update's own tables are the
        // schema's.
        exec(u"drop table certificates"_s);
        // The key is the pair (cert_id, dc), which lets A1 exist once for QVT and once for RZQ.
        // The tests use the RZQ row to see that another centre's data stays untouched.
        createScratchTable(u"certificates"_s,
                           u"cert_id varchar(20), dc varchar(3), owner_name varchar(120), "
                           "valid_to datetime, rate float, in_use varchar(1), body blob, "
                           "primary key (cert_id, dc)"_s);
        exec(u"insert into certificates (cert_id, dc, owner_name, in_use) values "
             u"('A1', 'QVT', 'old A1', 'Y'), ('A2', 'QVT', 'gone', 'Y'), "
             u"('A1', 'RZQ', 'other centre', 'Y')"_s);
    }

    QString writeUpdate(const QByteArray &xml)
    {
        // Each update overwrites the same file. The QFile is closed when it goes out of scope on
        // return, so the content is complete before the updater opens it.
        const QString name = m_dir.filePath(u"update.xml"_s);
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
        return name;
    }

    void run(const QByteArray &xml, const QString &dc = u"QVT"_s)
    {
        // The file is loaded and the centre set before Execute. Exceptions pass through to the
        // test, and a test that expects one does not learn which of the calls threw it.
        TUpdater updater;
        updater.SetLog(&m_log);
        updater.LoadFromFile(writeUpdate(xml));
        updater.SetDistrCenter(dc);
        updater.Execute();
    }

    // Every certificate row as text, in key order: what "unchanged" is compared against.
    QStringList certRows() const
    {
        QSqlQuery query(m_db->db());
        // The columns valid_to and body are left out, so a change in them does not show in a
        // comparison by certRows().
        EXPECT_TRUE(query.exec(u"select cert_id, dc, owner_name, in_use, rate from certificates "
                               u"order by cert_id, dc"_s));
        QStringList rows;
        // A null rate becomes an empty last part, as in "A1|RZQ|other centre|Y|".
        while (query.next())
            rows.append(QStringList{query.value(0).toString(), query.value(1).toString(),
                                    query.value(2).toString(), query.value(3).toString(),
                                    query.isNull(4) ? QString() : query.value(4).toString()}
                            .join(u'|'));
        return rows;
    }

    QTemporaryDir m_dir;
    DictTestLines m_log;
    test::ScopedScriptedMessages m_messages;
};

TEST_P(DictionaryUpdater, InsertsUpdatesAndRetiresOnlyTheCentresRows)
{
    // The owner is escaped twice: the XML parser turns &amp;lt;x&amp;gt; into &lt;x&gt;, and the
    // updater has to decode that once more to store <x>.
    run(dictUpdateXml(
        u"01.02.2024 10:00:00"_s,
        certTable({u"A1|new A1 &amp;lt;x&amp;gt;|31122025|1.5|CAFE"_s, u"B7|fresh|01012030||"_s})));

    // A1 of QVT is updated, B7 inserted with a null rate, and A2 retired because the update does
    // not list it. A1 of RZQ is not listed for QVT either and still keeps its Y.
    EXPECT_EQ(certRows(), (QStringList{u"A1|QVT|new A1 <x>|Y|1.5"_s, u"A1|RZQ|other centre|Y|"_s,
                                       u"A2|QVT|gone|N|"_s, u"B7|QVT|fresh|Y|"_s}));
    EXPECT_EQ(
        value(u"select body from certificates where cert_id = 'A1' and dc = 'QVT'"_s).toByteArray(),
        QByteArray::fromHex("CAFE"));
    // The release is recorded under the comments attribute of table_name, not under the table's
    // own name.
    EXPECT_EQ(value(u"select count(*) from s_update_dtl where dict_name = 'Сертификаты'"_s).toInt(),
              1);
    // The count covers the records of the update, A1 and B7; the retired A2 is not in it.
    EXPECT_TRUE(m_log.m_lines.contains(u"Обработано 2 записей"_s))
        << m_log.m_lines.join(u'\n').toStdString();
}

// An update may list the owner column among its fields; the row still belongs to the centre
// applying it, on both databases.
TEST_P(DictionaryUpdater, AnUpdateNamingTheCentreColumnWritesItOnce)
{
    // The updater supplies dc itself, so a dc among the fields must not lead to a second mention
    // in the statement: PostgreSQL refuses an insert or update that names a column twice.
    const QString table =
        u"<table_update><table_name>certificates</table_name><field_defs>"
        u"<field iskey=\"Y\">cert_id</field><field>dc</field><field>owner_name</field>"
        u"</field_defs>"
        u"<table_record><field_value>A1</field_value><field_value>QVT</field_value>"
        u"<field_value>renamed</field_value></table_record>"
        u"<table_record><field_value>C3</field_value><field_value>QVT</field_value>"
        u"<field_value>new</field_value></table_record></table_update>"_s;
    run(dictUpdateXml(u"01.02.2024 10:00:00"_s, table));

    EXPECT_EQ(certRows(), (QStringList{u"A1|QVT|renamed|Y|"_s, u"A1|RZQ|other centre|Y|"_s,
                                       u"A2|QVT|gone|N|"_s, u"C3|QVT|new|Y|"_s}));
}

// The owner column named among the keys, with a value of another centre: the row is the
// applying centre's and is found again by the next update, never inserted twice.
TEST_P(DictionaryUpdater, AnOwnerColumnAmongTheKeysFindsTheCentresRow)
{
    // The record says RZQ while QVT applies it. If the lookup used the file's value, the second
    // run would not find the C3 row stored for QVT and would try to insert it again.
    const auto table = [](const QString &owner) -> QString {
        return u"<table_update><table_name>certificates</table_name><field_defs>"
               u"<field iskey=\"Y\">cert_id</field><field iskey=\"Y\">dc</field>"
               u"<field>owner_name</field></field_defs><table_record>"
               u"<field_value>C3</field_value><field_value>RZQ</field_value>"
               u"<field_value>"_s + owner + u"</field_value></table_record></table_update>"_s;
    };
    run(dictUpdateXml(u"01.02.2024"_s, table(u"first"_s)));
    // The later date matters, because a release that is already recorded gets skipped.
    run(dictUpdateXml(u"02.02.2024"_s, table(u"second"_s)));
    // C3 stands once, under QVT and with the second name. A1 and A2 of QVT are retired, as neither
    // update lists them.
    EXPECT_EQ(certRows(), (QStringList{u"A1|QVT|old A1|N|"_s, u"A1|RZQ|other centre|Y|"_s,
                                       u"A2|QVT|gone|N|"_s, u"C3|QVT|second|Y|"_s}));
}

// Answers yes, noting how deep in transactions the thread was when the user was asked.
class DepthNotingMessages final : public TMessageService
{
public:
    int Show(const QString &, unsigned) override
    {
        // The depth is taken at the moment of the question; 0 means that no transaction is open on
        // this thread.
        m_depths.append(GetTarnTransaction().Depth());
        return IDYES;
    }
    int ShowYesNoToAll(const QString &) override { return mrYes; }
    QList<int> m_depths;
};

TEST_P(DictionaryUpdater, AsksAboutAFutureReleaseBeforeItsTransactionOpens)
{
    // A recorded date far ahead of the update's 2024 release is what makes the updater ask.
    exec(u"insert into s_update_dtl (dict_name, dict_date) "
         u"values ('Сертификаты', '2999-01-01 00:00:00')"_s);
    auto service = std::make_unique<DepthNotingMessages>();
    // The pointer is taken before the service is moved away. It stays valid while the service is
    // installed, that is until the guard below puts the previous one back.
    const DepthNotingMessages *asked = service.get();
    auto previous = SetMessageService(std::move(service));
    const auto restore = qScopeGuard([&previous] { SetMessageService(std::move(previous)); });

    run(dictUpdateXml(u"01.02.2024"_s, certTable({u"A1|changed|31122025|1|"_s})));
    // The list must hold exactly one 0: one question, asked outside a transaction. An empty list
    // would mean that nobody was asked.
    EXPECT_EQ(asked->m_depths, QList<int>{0}) << "no transaction waits on the user";
    EXPECT_EQ(value(u"select owner_name from certificates where cert_id = 'A1' and dc = 'QVT'"_s)
                  .toString(),
              u"changed"_s);
}

TEST_P(DictionaryUpdater, SkipsADictionaryAlreadyAtThatRelease)
{
    const QByteArray xml = dictUpdateXml(u"01.02.2024"_s, certTable({u"A1|changed|31122025|1|"_s}));
    run(xml);
    // The name is changed by hand between the runs, so a second write of "changed" would be seen.
    exec(u"update certificates set owner_name = 'kept' where cert_id = 'A1' and dc = 'QVT'"_s);
    run(xml);
    EXPECT_EQ(value(u"select owner_name from certificates where cert_id = 'A1' and dc = 'QVT'"_s)
                  .toString(),
              u"kept"_s);
    EXPECT_TRUE(
        m_log.m_lines.contains(u"Сертификаты содержит свежие данные и не подлежит обновлению"_s));
}

TEST_P(DictionaryUpdater, RefusesNamesOutsideTheDictionariesAndChangesNothing)
{
    struct Case
    {
        const char *what;
        QString tables;
    };
    // A table of the schema that is no directory, as an update would name it.
    const auto systemTable = [](const QString &name) -> QString {
        // The field x is made up. The refusal is expected from the table's name, before a
        // statement could fail on the column.
        return u"<t><table_name>"_s + name +
               u"</table_name><field_defs><field iskey=\"Y\">x</field></field_defs>"
               u"<table_record><field_value>1</field_value></table_record></t>"_s;
    };
    // The cases cover four reasons for refusal: a table that is no dictionary, a field name that
    // is not a plain identifier, an alternative name pointing at a foreign table, and a table with
    // no iskey field.
    const Case cases[] = {
        {"table outside the allow-list",
         u"<t><table_name>s_users</table_name><field_defs><field iskey=\"Y\">user_id</field>"
         u"</field_defs><table_record><field_value>1</field_value></table_record></t>"_s},
        {"rights", systemTable(u"s_permissions"_s)},
        {"locks", systemTable(u"locks"_s)},
        {"system parameters", systemTable(u"control"_s)},
        {"stored SQL texts", systemTable(u"sqls"_s)},
        {"the depository's signature keys", systemTable(u"sig_keys"_s)},
        {"the update journal", systemTable(u"s_update_log"_s)},
        {"what the other centres may write", systemTable(u"distr_center_tables"_s)},
        {"column with SQL in its name",
         certTable({u"A1|x|31122025|1|"_s}, u"owner_name = 'x'; delete from certificates; --"_s)},
        {"unrelated view as the alternative name",
         u"<t><table_name alternative_name=\"s_users\">certificates</table_name><field_defs>"
         u"<field iskey=\"Y\">cert_id</field></field_defs></t>"_s},
        {"table without a key column",
         u"<t><table_name>partad_dicts</table_name><field_defs><field>dict_name</field>"
         u"</field_defs></t>"_s},
    };
    const QStringList before = certRows();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A valid table first: the refusal of the second must undo nothing it did, since nothing
        // is written before every table was checked.
        const QByteArray xml =
            dictUpdateXml(u"01.02.2024"_s, certTable({u"Z9|valid|31122025|1|"_s}) + c.tables);
        // The exception type is part of the check: the refusal has to arrive as the updater's own
        // error.
        EXPECT_THROW(run(xml), EUpdaterError);
        EXPECT_EQ(certRows(), before);
        // Even the valid certificates table must leave no release date, or a corrected update of
        // the same date would be skipped.
        EXPECT_EQ(value(u"select count(*) from s_update_dtl"_s).toInt(), 0);
    }
}

TEST_P(DictionaryUpdater, AFailingRecordLeavesTheTableAsItWas)
{
    const QStringList before = certRows();
    struct Case
    {
        const char *what;
        QString record;
    };
    // Each record breaks one rule: a date needs eight digits as in 31122025, a float takes a
    // point, hex text needs two digits for each byte, and a record needs a value for each of the
    // five fields.
    const Case cases[] = {
        {"date of seven digits", u"B1|b|3112202|1|"_s},
        {"number with a comma", u"B1|b|31122025|1,5|"_s},
        {"odd hex text", u"B1|b|31122025|1|ABC"_s},
        {"too few values", u"B1|b"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The bad record comes last, after one that changes A1 and one that adds A9, so the
        // comparison below covers both an update and an insert.
        const QByteArray xml = dictUpdateXml(
            u"01.02.2024"_s,
            certTable({u"A1|changed|31122025|2|"_s, u"A9|new|01012026|1|"_s, c.record}));
        EXPECT_ANY_THROW(run(xml));
        EXPECT_EQ(certRows(), before);
        // A transaction left open would make the next case run nested inside it.
        EXPECT_EQ(GetTarnTransaction().Depth(), 0);
    }
}

TEST_P(DictionaryUpdater, AnotherCentreWritesOnlyTheTablesListedForIt)
{
    const QByteArray xml = dictUpdateXml(u"01.02.2024"_s, certTable({u"A1|rzq|31122025|1|"_s}));
    run(xml, u"RZQ"_s);
    // The refusal is silent here: run() returns normally and the row keeps its old name.
    EXPECT_EQ(value(u"select owner_name from certificates where cert_id = 'A1' and dc = 'RZQ'"_s)
                  .toString(),
              u"other centre"_s);

    exec(u"insert into distr_center_tables values ('RZQ', 'certificates', '')"_s);
    // The same file with the same release now goes through, so the run without permission must not
    // have recorded the date.
    run(xml, u"RZQ"_s);
    // The update lists neither A2 nor a row of QVT, yet the QVT rows stay at Y: retiring is
    // limited to the centre that applies the update.
    EXPECT_EQ(certRows(),
              (QStringList{u"A1|QVT|old A1|Y|"_s, u"A1|RZQ|rzq|Y|1"_s, u"A2|QVT|gone|Y|"_s}));
}

// The release date as the receiving importers and the updater both read it: an update one of
// them takes, the other takes too.
TEST(DictionaryReleaseDate, ReadsTheFormsAnUpdateWrites)
{
    struct Case
    {
        QString text;
        QDateTime expected;
    };
    // A missing time means midnight, two-digit years fall into this century (08 is 2008), and day
    // and month may have one digit.
    const Case cases[] = {
        {u"01.02.2024 10:00:00"_s, QDateTime(QDate(2024, 2, 1), QTime(10, 0))},
        {u"01.02.2024"_s, QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
        {u"14.05.08"_s, QDateTime(QDate(2008, 5, 14), QTime(0, 0))},
        {u"05.03.24 11:00:00"_s, QDateTime(QDate(2024, 3, 5), QTime(11, 0))},
        {u"1.6.2009"_s, QDateTime(QDate(2009, 6, 1), QTime(0, 0))},
        // laid out on lines of its own: the blanks around are no part of the date
        {u"\n    01.02.2024 10:00:00\n  "_s, QDateTime(QDate(2024, 2, 1), QTime(10, 0))},
        {u" 14.05.08 "_s, QDateTime(QDate(2008, 5, 14), QTime(0, 0))},
        {u"01.02.2024  10:00:00"_s, QDateTime(QDate(2024, 2, 1), QTime(10, 0))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ParseDictReleaseDate(c.text), c.expected);
    }
    // Refused are the ISO order, a time without seconds, day 32, hour 25, a date without a year
    // and an empty text. Each has to throw, so that no caller goes on with an invalid date.
    const QString bad[] = {u"2024-02-01"_s, u"01.02.2024 10:00"_s, u"32.01.2024"_s,
                           u"01.02.2024 25:00:00"_s, u"01.02"_s, QString()};
    for (const QString &text : bad) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(ParseDictReleaseDate(text), EConvertError);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, DictionaryUpdater,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
