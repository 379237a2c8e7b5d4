/*
 * Checks how names for exchanged files are built from templates in file_types, a date and a
 * counter, and how default extensions and the temp folder setting are completed. The database
 * tests write a template row, set a counter where the case needs one, ask a provider whose date is
 * pinned, then compare the name and the counter left behind. The counter list belongs to the whole
 * program, so it is freed when rows change behind it and before the database goes. The services
 * hook and the settings store are global too, and the tests that fill them empty them at the end.
 */
#include <exchange/exchange_registration.h>
#include <exchange/outgoing/file_name_provider.h>

#include <documents/services/exchange_services.h>
#include <foundation/dm/counters.h>
#include <foundation/settings/param_store.h>

#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Table file_types and the counters on a fresh database of either kind, the provider's today
// pinned; the counter list is the program's one, on the test database.
class TypedFileNames : public test::OnBothDatabasesWithDataModule
{
protected:
    void TearDown() override
    {
        // The list works on the test connection, so it has to go before the base class takes the
        // database down.
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }

    void putType(const QString &type, const QVariant &fileTemplate) const
    {
        // Removing the row first lets a case replace a seeded type or the template of the case
        // before it. A null variant is written as SQL null, not as quoted text.
        exec(u"delete from file_types where file_type = '%1'"_s.arg(type));
        const QString value =
            fileTemplate.isNull() ? u"null"_s : u"'%1'"_s.arg(fileTemplate.toString());
        exec(u"insert into file_types (file_type, file_name_template) values ('%1', %2)"_s.arg(
            type, value));
    }

    // The counter stands at value, drawn today in a period of a month.
    void putCounter(const QString &name, int value) const
    {
        // This draw makes the counter's row; without it the update below would find nothing to
        // change, as the caller has just deleted the counter. Freeing the list afterwards makes
        // the next draw start from the updated row.
        GetCounterList(m_db->connectionName()).NextValue(name);
        exec(u"update s_counters set counter_value = %1, period = '1' where counter_id = '%2'"_s
                 .arg(value)
                 .arg(name));
        FreeCounterList();
    }

    QVariant counterValue(const QString &name) const
    {
        return value(u"select counter_value from s_counters where counter_id = :id"_s,
                     {{u"id"_s, name}});
    }

    QString name(const QDate &today, const QString &type, const QString &letter,
                 const QString &extension, const QString &orderType) const
    {
        const TTypedFileNameProvider provider({}, [today] { return today; });
        return provider.GetFileName(type, letter, extension, orderType);
    }
};

TEST_P(TypedFileNames, FillsTemplatesDrawingTheCounterOnlyWhereTheNameShowsIt)
{
    struct Case
    {
        QString fileTemplate;
        int counterBefore; // -1: no counter row
        QDate today;
        QString letter;
        QString extension;
        QString orderType;
        QString expected;
    };
    // With the counter at 11 the first template draws 12 and gives K, order type 01, day 07 and
    // 0012. A draw of 12345 shows as 45 in ":n:" and 2345 in ":n4:", so the last digits are kept
    // and short numbers are padded with zeros. The month is one character: 9 stays 9, 10 is A, 12
    // is C. The extension ".xlsx" is cut to ".xls", and an empty one takes its dot away too.
    const Case cases[] = {
        {u"K:ot::dd::n4:.XML"_s, 11, {2024, 3, 7}, u"K"_s, {}, u"01"_s, u"K01070012.XML"_s},
        {u":n:-:n4:"_s, 12344, {2024, 3, 7}, {}, {}, {}, u"45-2345"_s},
        {u":n:-:n4:"_s, 6, {2024, 3, 7}, {}, {}, {}, u"07-0007"_s},
        {u"M:m:"_s, -1, {2024, 10, 1}, {}, {}, {}, u"MA"_s},
        {u"M:m::m:"_s, -1, {2024, 12, 31}, {}, {}, {}, u"MCC"_s},
        {u"M:m:"_s, -1, {2024, 9, 30}, {}, {}, {}, u"M9"_s},
        {u"F:c:.*"_s, -1, {2024, 3, 7}, u"r"_s, u".xlsx"_s, {}, u"Fr.xls"_s},
        {u"F:c:.*"_s, -1, {2024, 3, 7}, u"r"_s, {}, {}, u"Fr"_s},
        {u"plain.txt"_s, 5, {2024, 3, 7}, {}, {}, {}, u"plain.txt"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileTemplate.toStdString() + " " + c.expected.toStdString());
        // All cases share one type name, so the row of the case before must go, or a case marked
        // -1 would find a counter.
        exec(u"delete from s_counters where counter_id = 'TESTTYPE'"_s);
        putType(u"TESTTYPE"_s, c.fileTemplate);
        if (c.counterBefore >= 0)
            putCounter(u"TESTTYPE"_s, c.counterBefore);
        EXPECT_EQ(name(c.today, u"TESTTYPE"_s, c.letter, c.extension, c.orderType), c.expected);
        // A template with two counter placeholders still moves the counter by one, from 12344 to
        // 12345, while "plain.txt" leaves it at 5.
        const bool draws = FileNameTemplateNeedsCounter(c.fileTemplate);
        // A name that shows no counter must not create a row for one either.
        if (c.counterBefore < 0)
            EXPECT_EQ(counterValue(u"TESTTYPE"_s), QVariant(u"<no row>"_s));
        else
            EXPECT_EQ(counterValue(u"TESTTYPE"_s).toInt(), c.counterBefore + (draws ? 1 : 0));
        FreeCounterList();
    }
}

TEST_P(TypedFileNames, TypeWithoutRowOrTemplateGivesAnEmptyNameAndDrawsNothing)
{
    // NOTMPL has a row with a null template and MISSING has no row; both must end in the same
    // empty name.
    putType(u"NOTMPL"_s, QVariant());
    EXPECT_EQ(name({2024, 3, 7}, u"NOTMPL"_s, u"K"_s, {}, u"01"_s), QString());
    EXPECT_EQ(name({2024, 3, 7}, u"MISSING"_s, u"K"_s, {}, u"01"_s), QString());
    EXPECT_EQ(value(u"select count(*) from s_counters where counter_id in "
                    "('NOTMPL', 'MISSING')"_s)
                  .toInt(),
              0);
}

// The installation's own types name what the exchange sends: a package name ending in ".ZIP"
// (replaced by ".CRY" later) and transit send names that fit their 12-character column.
TEST_P(TypedFileNames, SeededTypesNameTheExchangesFiles)
{
    // In November the month character is B and the day is 05. The counter part is matched as
    // digits only, so the patterns don't depend on where a counter stands. A package name such as
    // K00B0512.ZIP has exactly 12 characters.
    const QDate today(2024, 11, 5);
    const struct
    {
        QString type;
        QString letter;
        QString orderType;
        QString pattern; // a transit name must fit its 12-character column
    } cases[] = {
        {u"PACKAGE"_s, u"K"_s, u"00"_s, u"^K00B05\\d\\d\\.ZIP$"_s},
        {u"XML"_s, u"K"_s, u"01"_s, u"^K0105\\d{4}\\.XML$"_s},
        {u"ASADVXML"_s, u"P"_s, u"41"_s, u"^P4105\\d{4}\\.XML$"_s},
        {u"TRZT"_s, u"W"_s, u"00"_s, u"^WB05\\d{4}$"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        const QString fileName = name(today, c.type, c.letter, {}, c.orderType);
        EXPECT_TRUE(QRegularExpression(c.pattern).match(fileName).hasMatch())
            << fileName.toStdString();
    }
}

TEST_P(TypedFileNames, HookOfTheExchangeServicesNamesFiles)
{
    // This template uses neither date nor counter, so the result is fixed although the hook is
    // given no pinned day.
    putType(u"TESTTYPE"_s, u"X:c::ot:.*"_s);
    RegisterExchangeServices();
    EXPECT_EQ(ExchangeServices().GetTypedFileName(u"TESTTYPE"_s, u"W"_s, u".DAT"_s, u"00"_s),
              u"XW00.DAT"_s);
    ExchangeServices().GetTypedFileName = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Db, TypedFileNames,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// The dot in the default extension is optional. A dot in a folder name, as in "out.d/report",
// doesn't count as an extension, and an empty name stays empty instead of becoming ".txt".
TEST(FileNameProvider, AddsTheDefaultExtensionOnlyWhereThereIsNone)
{
    const struct
    {
        QString fileName;
        QString defaultExt;
        QString expected;
    } cases[] = {
        {u"report"_s, u"txt"_s, u"report.txt"_s},
        {u"report"_s, u".txt"_s, u"report.txt"_s},
        {u"report.csv"_s, u"txt"_s, u"report.csv"_s},
        {u"out.d/report"_s, u"txt"_s, u"out.d/report.txt"_s},
        {QString(), u"txt"_s, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        EXPECT_EQ(TFileNameProvider::GetFileName(c.fileName, c.defaultExt), c.expected);
    }
}

TEST(FileNameProvider, TempDirEndsInOneSlash)
{
    test::TempProgramDir home;
    CreateSettingsStore();
    for (const auto &[setting, expected] :
         {std::pair{u"/var/tarn/Tmp"_s, u"/var/tarn/Tmp/"_s},
          std::pair{u"/var/tarn/Tmp/"_s, u"/var/tarn/Tmp/"_s}, std::pair{QString(), QString()}}) {
        // An empty setting has to stay empty: adding the slash would turn it into the root folder.
        SettingsStore()->SetStr(u"TempDir"_s, setting);
        EXPECT_EQ(TTypedFileNameProvider::GetTempDir(), expected);
    }
    // The store is taken away while the temporary program folder still exists, and later tests
    // don't inherit its settings.
    ReplaceSettingsStore(nullptr);
}

} // namespace tarn
