/*
 * Checks how the order fillers turn an order's body rows into the eight summary columns of its
 * orders row. A test adds an order of some type, inserts the body and list rows that type reads,
 * calls FillFields on the shared registry, and compares what Stored reads back. The fixture puts
 * its own registry in place of the program's for the length of each test, so the types served are
 * those of testFillers. The last tests need no database and check the registry, the filler table
 * and the text helpers directly.
 */
#include "lookups_database_test.h"

#include <documents/lookups/order_fillers.h>
#include <platform/core/exceptions.h>

#include <memory>
#include <utility>

namespace tarn {

// Lets failures show the eight columns.
void PrintTo(const TOrderSummary &s, std::ostream *os)
{
    *os << "{" << s.depo_acc_code.toStdString() << " | " << s.section_code.toStdString() << " | "
        << s.depz_with.toStdString() << " | " << s.contragent.toStdString() << " | "
        << s.sec_code_count.toStdString() << " | " << s.secur_name.toStdString() << " | "
        << s.base.toStdString() << " | " << s.detalisation.toStdString() << "}";
}

} // namespace tarn

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// The fillers of the types these tests write, as the types' records bind them.
static std::unique_ptr<TFillFieldsForOrderList> testFillers()
{
    using K = TOrderFillerKind;
    // Several types may share one filler, as 10 and 12 do, but each type appears once, since
    // Register throws on a type it already has. The types are UTF-16 literals so that the table
    // can be constexpr.
    static constexpr std::pair<const char16_t *, TOrderFillerKind> kBindings[] = {
        {u"01", K::Order01},           {u"02", K::Order02},
        {u"07", K::Order07},           {u"90", K::Order90},
        {u"10", K::Order10Debit},      {u"12", K::Order10Debit},
        {u"20/1", K::Order10DebitOwn}, {u"30", K::Order10Credit},
        {u"11", K::Order10Loro},       {u"13/0", K::Order10LoroContract},
        {u"16/1", K::Order10Corr},     {u"16/4", K::Order164},
        {u"17/0", K::Order170Debit},   {u"17/2", K::Order170Debit},
        {u"17/3", K::Order170Credit},  {u"17/7", K::Order170Own},
        {u"17/4", K::Order174Debit},   {u"17/5", K::Order174Credit},
    };
    auto registry = std::make_unique<TFillFieldsForOrderList>();
    for (const auto &[type, kind] : kBindings)
        registry->Register(QString::fromUtf16(type), OrderFieldFiller(kind));
    return registry;
}

class LookupsFillers : public LookupsTest
{
protected:
    void SetUp() override
    {
        // Swapped before the base SetUp and its early return, so that TearDown has the program's
        // registry to put back even when the database is not ready.
        m_programFillers = SetFillFieldsForOrderList(testFillers());
        LookupsTest::SetUp();
        if (!m_ready)
            return;
        // The two persons have different names, so the contragent column shows which of the codes,
        // corr_code or deponent_c, a filler looked up.
        Exec(u"insert into persons (person_code, short_name) values ('CORR1', 'Контрагент'), "
             "('DEPN1', 'Депонент')"_s);
        Exec(u"insert into securities (security_c, short_name) values ('RU0001', 'Акции А'), "
             "('RU0002', 'Облигации Б')"_s);
    }

    // The eight columns as the document list reads them.
    TOrderSummary Stored(int docId) const
    {
        // A column name cannot be bound as a parameter, so it is joined into the text; the names
        // come from the fixed list below. A null reads as "<null>", which keeps it apart from an
        // empty string in the comparisons.
        const auto col = [&](const char16_t *name) {
            const QVariant v =
                Value(u"select "_s + QString::fromUtf16(name) + u" from orders where doc_id = :d"_s,
                      {{u"d"_s, docId}});
            return v.isNull() ? u"<null>"_s : v.toString();
        };
        // The values are matched by position, so their order must stay that of the fields of
        // TOrderSummary.
        return {col(u"depo_acc_code"), col(u"section_code"),   col(u"depz_with"),
                col(u"contragent"),    col(u"sec_code_count"), col(u"secur_name"),
                col(u"base"),          col(u"detalisation")};
    }

    // A null quantity is stored as null, which is how a test gets a line without a number of
    // pieces.
    void AddSecurity(int docId, int dir, const QString &code, const QVariant &quantity)
    {
        Exec(u"insert into order_sec (doc_id, sec_dir, sec_code, quantity) "
             "values (:d, :dir, :c, :q)"_s,
             {{u"d"_s, docId}, {u"dir"_s, dir}, {u"c"_s, code}, {u"q"_s, quantity}});
    }

    void TearDown() override
    {
        // The reverse of SetUp: the database fixture is closed first, then the program's fillers
        // return.
        LookupsTest::TearDown();
        SetFillFieldsForOrderList(std::move(m_programFillers));
    }

private:
    std::unique_ptr<TFillFieldsForOrderList> m_programFillers;
};

TEST_P(LookupsFillers, TransferOrderTakesBodyCounterpartyAndSecurities)
{
    const int doc = AddOrder(u"10"_s);
    Exec(u"insert into order10 (doc_id, dep_acc_c, sec_c, corr_code, deponent_c, base_on, "
         "based_numb, based_date) values (:d, 'ACC1', 'SEC1', 'CORR1', 'DEPN1', 'Договор', "
         "'15', '2024-02-05 00:00:00')"_s,
         {{u"d"_s, doc}});
    // The lines go in out of order, with sec_dir 2, 1, 3, while the expected text runs RU0001,
    // RU0002, UNKNOWN, so the list cannot simply follow insertion.
    AddSecurity(doc, 2, u"RU0002"_s, QVariant());
    AddSecurity(doc, 1, u"RU0001"_s, 100);
    AddSecurity(doc, 3, u"UNKNOWN"_s, 5);
    GetFillFieldsForOrderList().FillFields(doc);
    const TOrderSummary expected{u"ACC1"_s,
                                 u"SEC1"_s,
                                 u"Списание"_s,
                                 u"Контрагент"_s,
                                 u"RU0001 100шт.; RU0002; UNKNOWN 5шт."_s,
                                 u"Акции А; Облигации Б; "_s,
                                 u"Договор № 15 от 05.02.2024"_s,
                                 QString()};
    EXPECT_EQ(Stored(doc), expected);
}

TEST_P(LookupsFillers, FillerIsChosenByTheWholeBracketedType)
{
    // "16/1" must not be taken for "[16]" of the plain transfer filler.
    const int doc = AddOrder(u"16/1"_s);
    // The plain transfer filler would show OWN, the counterparty and "Списание", so each value
    // checked below differs from what the wrong filler would give.
    Exec(u"insert into order10 (doc_id, dep_acc_c, cor_acc_c, cor_sec_c, corr_code, deponent_c) "
         "values (:d, 'OWN', 'COR', 'CSEC', 'CORR1', 'DEPN1')"_s,
         {{u"d"_s, doc}});
    GetFillFieldsForOrderList().FillFields(doc);
    const TOrderSummary s = Stored(doc);
    EXPECT_EQ(s.depo_acc_code, u"COR"_s);
    EXPECT_EQ(s.section_code, u"CSEC"_s);
    EXPECT_EQ(s.contragent, u"Депонент"_s);
    EXPECT_EQ(s.depz_with, u"Зачисление"_s);
}

TEST_P(LookupsFillers, TransferSidesTakeTheirOwnAccountSectionAndCounterparty)
{
    // One body with every side's columns distinct: a row of the table that reads the wrong
    // column shows at once.
    struct Case
    {
        const char16_t *type;
        const char16_t *table;
        // Expected values of depo_acc_code, section_code, contragent and depz_with; an empty
        // literal means that the column must be stored empty, not null.
        const char16_t *account, *section, *contragent, *side;
    };
    // Types 11 and 13/0 take the same account and section and differ only in the counterparty: the
    // first shows the garb text as it stands, the second the name found by corr_code. Type 17/7
    // fills the counterparty alone.
    static constexpr Case kCases[] = {
        {u"12", u"order10", u"DEP", u"DSEC", u"Контрагент", u"Списание"},
        {u"20/1", u"order10", u"DEP", u"DSEC", u"", u"Списание"},
        {u"30", u"order10", u"DEP", u"DSEC", u"Контрагент", u"Зачисление"},
        {u"11", u"order10", u"LORO", u"LSEC", u"GARB", u"Списание"},
        {u"13/0", u"order10", u"LORO", u"LSEC", u"Контрагент", u"Списание"},
        {u"16/1", u"order10", u"COR", u"CSEC", u"Депонент", u"Зачисление"},
        {u"17/0", u"order170", u"DEP", u"DSEC", u"Контрагент", u"Списание"},
        {u"17/3", u"order170", u"COR", u"CSEC", u"Контрагент", u"Зачисление"},
        {u"17/7", u"order170", u"", u"", u"Контрагент", u""},
        {u"17/4", u"order174", u"DEP", u"DSEC", u"Контрагент", u"Списание"},
        {u"17/5", u"order174", u"COR", u"CSEC", u"Контрагент", u"Зачисление"},
    };
    for (const Case &c : kCases) {
        const QString type = QString::fromUtf16(c.type);
        SCOPED_TRACE(type.toStdString());
        const int doc = AddOrder(type);
        const QString table = QString::fromUtf16(c.table);
        if (table == u"order10"_s) {
            Exec(u"insert into order10 (doc_id, dep_acc_c, sec_c, loro_acc_c, loro_sec_c, "
                 "cor_acc_c, cor_sec_c, corr_code, deponent_c, garb) values (:d, 'DEP', "
                 "'DSEC', 'LORO', 'LSEC', 'COR', 'CSEC', 'CORR1', 'DEPN1', 'GARB')"_s,
                 {{u"d"_s, doc}});
        } else {
            // The order170 and order174 bodies name the counterparty in con_code, not corr_code,
            // and have the same columns here, so one insert serves both. The table name comes from
            // kCases, as it cannot be bound.
            Exec(u"insert into "_s + table +
                     u" (doc_id, dep_acc_c, sec_c, cor_acc_c, cor_sec_c, con_code) "
                     "values (:d, 'DEP', 'DSEC', 'COR', 'CSEC', 'CORR1')"_s,
                 {{u"d"_s, doc}});
        }
        GetFillFieldsForOrderList().FillFields(doc);
        const TOrderSummary s = Stored(doc);
        EXPECT_EQ(s.depo_acc_code, QString::fromUtf16(c.account));
        EXPECT_EQ(s.section_code, QString::fromUtf16(c.section));
        EXPECT_EQ(s.contragent, QString::fromUtf16(c.contragent));
        EXPECT_EQ(s.depz_with, QString::fromUtf16(c.side));
    }
}

TEST_P(LookupsFillers, MissingBodyEmptiesEveryColumn)
{
    // No body row is inserted for this order. The old values must then be overwritten with empty
    // strings: a column left alone would still read "old", and a null would read "<null>".
    const int doc = AddOrder(u"16/4"_s);
    Exec(u"update orders set depo_acc_code = 'old', depz_with = 'old', base = 'old', "
         "detalisation = 'old' where doc_id = :d"_s,
         {{u"d"_s, doc}});
    GetFillFieldsForOrderList().FillFields(doc);
    EXPECT_EQ(Stored(doc), TOrderSummary());
}

TEST_P(LookupsFillers, ListsAreJoinedWithoutStraySeparators)
{
    const int o01 = AddOrder(u"01"_s);
    // There is no base_on here, so the expected basis starts with the space that stands before the
    // number sign.
    Exec(u"insert into order01 (doc_id, contr_num, contr_date, person_c) "
         "values (:d, 'K-7', '2023-12-31 00:00:00', 'P1')"_s,
         {{u"d"_s, o01}});
    Exec(u"insert into order_sec (doc_id, sec_dir, section_code) values (:d, 1, 'S1'), "
         "(:d, 2, 'S2')"_s,
         {{u"d"_s, o01}});

    const int o07 = AddOrder(u"07"_s);
    Exec(u"insert into order07 (doc_id, destinatio) values (:d, 'Цель')"_s, {{u"d"_s, o07}});
    // Null and empty values are both mixed in, and neither may leave a separator behind: only S3
    // remains of the sections, and A1 and A2 of the accounts.
    Exec(u"insert into o07_pay_req_sec (doc_id, security_c, depo_acc_c, section_co) values "
         "(:d, 'RU0001', 'A1', null), (:d, 'RU0002', 'A2', ''), (:d, 'X', '', 'S3')"_s,
         {{u"d"_s, o07}});

    const int o90 = AddOrder(u"90"_s);
    Exec(u"insert into order90 (doc_id, depo_acc_c, base_on) values (:d, 'A90', 'Осн')"_s,
         {{u"d"_s, o90}});
    Exec(u"insert into o90_sections (doc_id, section_id, section_co) values (:d, 1, 'S1'), "
         "(:d, 2, 'S2')"_s,
         {{u"d"_s, o90}});

    for (const int doc : {o01, o07, o90})
        GetFillFieldsForOrderList().FillFields(doc);

    const TOrderSummary s01 = Stored(o01);
    EXPECT_EQ(s01.base, u" № K-7 от 31.12.2023"_s);
    EXPECT_EQ(s01.detalisation, u"P1"_s);
    // Compared as a set, so the test does not depend on the order in which the sections come.
    const QStringList sections01 = s01.section_code.split(u"; "_s);
    EXPECT_EQ(QSet<QString>(sections01.cbegin(), sections01.cend()),
              (QSet<QString>{u"S1"_s, u"S2"_s}));

    const TOrderSummary s07 = Stored(o07);
    EXPECT_EQ(s07.detalisation, u"Цель"_s);
    EXPECT_EQ(s07.section_code, u"S3"_s);
    // Five characters are two codes of two and one separator, whichever code comes first.
    EXPECT_EQ(s07.depo_acc_code.size(), 5); // "A1;A2" in the order the rows come
    EXPECT_FALSE(s07.depo_acc_code.endsWith(u';'));
    // One separator for the two names found; the unknown code X adds none, unlike in the list of a
    // transfer order.
    EXPECT_EQ(s07.secur_name.count(u';'), 1);

    // This list is joined with a space on both sides of the semicolon, and either order of the
    // sections is accepted.
    const TOrderSummary s90 = Stored(o90);
    EXPECT_TRUE(s90.section_code == u"S1 ; S2"_s || s90.section_code == u"S2 ; S1"_s)
        << s90.section_code.toStdString();
    EXPECT_EQ(s90.detalisation, QString());
    EXPECT_EQ(s90.base, u"Осн"_s);
}

TEST_P(LookupsFillers, LongValuesAreCutToTheirColumns)
{
    const int doc = AddOrder(u"17/2"_s);
    Exec(u"insert into order170 (doc_id, dep_acc_c, base_on, con_code, pay_sum) "
         "values (:d, 'ACC', :base, 'CORR1', 1500.5)"_s,
         {{u"d"_s, doc}, {u"base"_s, QString(255, u'Б')}});
    // One list of forty lines, in the order they were added.
    for (int i = 0; i < 40; ++i)
        AddSecurity(doc, 1, u"RU%1"_s.arg(i, 10, 10, QChar(u'0')), 1000000 + i);
    GetFillFieldsForOrderList().FillFields(doc);
    const TOrderSummary s = Stored(doc);
    // The cut text counts its dots: 252 characters of the list and three dots make 255.
    EXPECT_EQ(s.sec_code_count.size(), 255);
    EXPECT_TRUE(s.sec_code_count.endsWith(u"..."_s));
    EXPECT_TRUE(s.sec_code_count.startsWith(u"RU0000000000 1000000шт.; "_s));
    // A basis of exactly 255 characters with no number or date fits and must come through whole.
    EXPECT_EQ(s.base, QString(255, u'Б'));

    // A basis with its number runs past its column: the server would refuse it uncut.
    const int o02 = AddOrder(u"02"_s);
    // The full text would be 252 + 3 + 2 = 257 characters. The cut at 255 drops the number 77 and
    // keeps the " № " before it, with no dots, unlike the list of securities.
    Exec(u"insert into order02 (doc_id, base_on, contract_n) values (:d, :base, '77')"_s,
         {{u"d"_s, o02}, {u"base"_s, QString(252, u'Б')}});
    GetFillFieldsForOrderList().FillFields(o02);
    EXPECT_EQ(Stored(o02).base, QString(252, u'Б') + u" № "_s);
    // Still the first order, read before the second was filled: its pay_sum of 1500.5 is shown
    // with a decimal comma.
    EXPECT_EQ(s.detalisation, u"1500,5"_s);
    EXPECT_EQ(s.contragent, u"Контрагент"_s);
    EXPECT_EQ(s.depz_with, u"Списание"_s);
}

TEST_P(LookupsFillers, DocumentsWithoutAServedOrderAreLeftAlone)
{
    // Two ways of not being served: a document that is no order and has no orders row, and an
    // order whose type is not in testFillers. The first must not gain a row, the second must keep
    // its stored values.
    const int transit = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit);
    const int unknown = AddOrder(u"99/9"_s);
    Exec(u"update orders set base = 'keep' where doc_id = :d"_s, {{u"d"_s, unknown}});
    GetFillFieldsForOrderList().FillFields(transit);
    GetFillFieldsForOrderList().FillFields(unknown);
    EXPECT_EQ(Stored(unknown).base, u"keep"_s);
    EXPECT_EQ(
        Value(u"select count(*) from orders where doc_id = :d"_s, {{u"d"_s, transit}}).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, LookupsFillers,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

// Comparing addresses checks that OrderFieldFiller returns the same object on each call and that
// the registry hands out that very object, not a copy.
TEST(LookupsFillerTable, RegistryServesEachTypeItsOwnFiller)
{
    TFillFieldsForOrderList registry;
    registry.Register(u"16"_s, OrderFieldFiller(TOrderFillerKind::Order10Debit));
    registry.Register(u"16/1"_s, OrderFieldFiller(TOrderFillerKind::Order10Corr));
    EXPECT_EQ(registry.FillerFor(u"16"_s), &OrderFieldFiller(TOrderFillerKind::Order10Debit));
    EXPECT_EQ(registry.FillerFor(u"16/1"_s), &OrderFieldFiller(TOrderFillerKind::Order10Corr));
    // Types are whole codes: neither a prefix nor a part of one is served.
    EXPECT_EQ(registry.FillerFor(u"1"_s), nullptr);
    EXPECT_EQ(registry.FillerFor(u"16/"_s), nullptr);
    // A type is served by one filler only.
    EXPECT_THROW(registry.Register(u"16"_s, OrderFieldFiller(TOrderFillerKind::Order10Credit)),
                 EArgumentError);
    // The refused registration must leave the first filler in place.
    EXPECT_EQ(registry.FillerFor(u"16"_s), &OrderFieldFiller(TOrderFillerKind::Order10Debit));
}

TEST(LookupsFillerTable, EveryKindHasItsFiller)
{
    // The loop walks the kinds as consecutive numbers from Order01 to Order91, so a kind added
    // outside that range is not checked.
    for (int kind = int(TOrderFillerKind::Order01); kind <= int(TOrderFillerKind::Order91);
         ++kind) {
        SCOPED_TRACE(kind);
        const TOrderFieldFiller &filler = OrderFieldFiller(TOrderFillerKind(kind));
        // Catches a table whose rows are out of step with the enum, where a kind would be given
        // another's filler.
        EXPECT_EQ(int(filler.Kind), kind);
        EXPECT_TRUE(filler.BodySql.contains(u":doc_id"_s));
    }
}

TEST(LookupsFillerTable, TextHelpers)
{
    // The limit includes the dots: 255 characters stay whole, while 256 become 252 and three dots.
    EXPECT_EQ(TruncateWithEllipsis(QString(255, u'x'), 255), QString(255, u'x'));
    EXPECT_EQ(TruncateWithEllipsis(QString(256, u'x'), 255), QString(252, u'x') + u"..."_s);
    // An empty number or date drops out together with its sign or word, but an empty basis still
    // leaves the space before the number sign.
    EXPECT_EQ(FormatBase(u"Договор"_s, QString(), u"01.02.2024"_s), u"Договор от 01.02.2024"_s);
    EXPECT_EQ(FormatBase(QString(), u"5"_s, QString()), u" № 5"_s);
}

} // namespace tarn::test
