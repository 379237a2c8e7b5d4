/*
 * Checks the parameters that are read from the control table and created there on first use. Each
 * test deletes its row, reads the parameter to see the default answered and stored, then writes
 * other values through the fixture and reads again. Since every changed value must show up in the
 * next call, the tests also require that the readers do not hold on to an earlier answer. The
 * suite runs on SQLite and on PostgreSQL.
 */
#include "lookups_database_test.h"

#include <documents/lookups/system_params.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

class LookupsSystemParams : public LookupsTest
{
protected:
    // Deleting first leaves exactly one row for the pair, whether or not an earlier read has
    // created it.
    void SetValue(const QString &group, const QString &name, const QString &value)
    {
        Exec(u"delete from control where systemid = :g and varname = :n"_s,
             {{u"g"_s, group}, {u"n"_s, name}});
        Exec(u"insert into control (systemid, varname, varvalue) values (:g, :n, :v)"_s,
             {{u"g"_s, group}, {u"n"_s, name}, {u"v"_s, value}});
    }
    // A column name cannot be bound as a parameter, so it is joined into the text; the callers
    // pass constants only.
    QVariant Stored(const QString &column, const QString &group, const QString &name) const
    {
        return Value(u"select "_s + column +
                         u" from control where systemid = :g and varname = :n"_s,
                     {{u"g"_s, group}, {u"n"_s, name}});
    }
};

TEST_P(LookupsSystemParams, OwnCodeIsReadAsItIsAndCreatedEmpty)
{
    Exec(u"delete from control where varname = 'OWN_CODE'"_s);
    EXPECT_EQ(GetOwnCode(), QString());
    // The text <no row> stands for a missing row, so any other answer shows that the read above
    // created it.
    EXPECT_NE(Stored(u"varname"_s, u"SYS"_s, u"OWN_CODE"_s).toString(), u"<no row>"_s);
    SetValue(u"SYS"_s, u"OWN_CODE"_s, u"DEP0001"_s);
    EXPECT_EQ(GetOwnCode(), u"DEP0001"_s);
}

TEST_P(LookupsSystemParams, OwnerListLimitFallsBackToTenForNonIntegers)
{
    Exec(u"delete from control where varname = 'MAX_OL_SIZE'"_s);
    // The first read creates the row with the default and its description.
    EXPECT_EQ(GetMaxOwnerListFileSize(), 10);
    EXPECT_EQ(Stored(u"varvalue"_s, u"SYS"_s, u"MAX_OL_SIZE"_s).toString(), u"10"_s);
    EXPECT_EQ(Stored(u"description"_s, u"SYS"_s, u"MAX_OL_SIZE"_s).toString(),
              u"Максимальный объем файла списков для загрузки в МБ"_s);
    // This read finds the row made by the first one and must answer the same.
    EXPECT_EQ(GetMaxOwnerListFileSize(), 10);

    struct Case
    {
        QString value;
        int expected;
    };
    // Only a whole number that fits an int is taken. 99999999999 exceeds the 32-bit range and
    // gives 10, as text and fractions do, while 0 is a valid value and is not replaced.
    const Case cases[] = {
        {u"25"_s, 25}, {u"abc"_s, 10}, {u"2.5"_s, 10}, {u"0"_s, 0}, {u"99999999999"_s, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        SetValue(u"SYS"_s, u"MAX_OL_SIZE"_s, c.value);
        EXPECT_EQ(GetMaxOwnerListFileSize(), c.expected);
    }
    // An empty value is not replaced by the default: it is not an integer either.
    Exec(u"update control set varvalue = null where varname = 'MAX_OL_SIZE'"_s);
    EXPECT_EQ(GetMaxOwnerListFileSize(), 10);
}

TEST_P(LookupsSystemParams, TolmCodesAreSplitAtCommasAndComparedExactly)
{
    Exec(u"delete from control where varname = 'TOLM_SEC_CODES'"_s);
    const QString defaultCode = QString::fromUtf16(kDefaultTolmSecCodes);
    ASSERT_EQ(defaultCode.size(), 12);
    // The first read creates the row in its own group and already answers from the default.
    EXPECT_TRUE(IsTolmSecCode(defaultCode));
    EXPECT_EQ(Stored(u"description"_s, u"H42"_s, u"TOLM_SEC_CODES"_s).toString(),
              u"Коды бумаг ТОЛМИРА"_s);

    SetValue(u"H42"_s, u"TOLM_SEC_CODES"_s, u"A, B,C"_s);
    struct Case
    {
        QString code;
        bool expected;
    };
    // The stored text splits into "A", " B" and "C". The blank after the comma stays part of the
    // code, so " B" matches and "B" does not. The default code no longer matches once the row
    // holds a list of its own.
    const Case cases[] = {
        {u"A"_s, true},  {u" B"_s, true},    {u"B"_s, false},      {u"C"_s, true},
        {u"c"_s, false}, {u"A, B"_s, false}, {defaultCode, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(IsTolmSecCode(c.code), c.expected);
    }
    // An empty value stands for the default.
    SetValue(u"H42"_s, u"TOLM_SEC_CODES"_s, QString());
    EXPECT_TRUE(IsTolmSecCode(defaultCode));
}

INSTANTIATE_TEST_SUITE_P(Db, LookupsSystemParams,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
