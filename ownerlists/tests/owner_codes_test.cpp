/*
 * Checks how owner codes convert to types and back, which shared attributes make two owners
 * duplicates, and how added and deleted security amounts are summed. The duplicate test is
 * table-driven: each row fills a fresh collection with two owners, the validator compares the
 * first with the second, and its findings are read back through SyntaxChecker(). That checker is
 * state shared between the calls, so BeginCheck comes before the validator runs and EndCheck after
 * the results are read.
 */
#include <ownerlists/codes/owner_codes.h>
#include <ownerlists/widgets/codes/owner_collection_validator.h>

#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>

#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(OwnerCodes, CodesConvertExactly)
{
    EXPECT_EQ(StrToBankPropType(u"R"_s), TBankPropType::Rouble);
    EXPECT_EQ(StrToBankPropType(u"C"_s), TBankPropType::Currency);
    EXPECT_EQ(BankPropTypeToStr(TBankPropType::Rouble), u"R"_s);
    EXPECT_EQ(BankPropTypeToStr(TBankPropType::Currency), u"C"_s);
    // The match is exact, with no trimming or change of case: even " R" and "RUB", which contain a
    // valid code, must throw.
    for (const QString &bad : {u"c"_s, u""_s, u" R"_s, u"RUB"_s}) {
        try {
            StrToBankPropType(bad);
            ADD_FAILURE() << bad.toStdString();
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(),
                      u"Значение '%1' не соответствует ни одному элементу TBankPropType"_s.arg(bad));
        }
    }
    struct Case
    {
        QString code;
        TPersonType type;
        QString back;
    };
    // Unlike the bank kinds, an unrecognised person code does not throw: "legl" becomes Unknown,
    // which converts back to an empty string.
    const Case cases[] = {
        {u"LEGL"_s, TPersonType::Legal, u"LEGL"_s},
        {u"INDV"_s, TPersonType::Individual, u"INDV"_s},
        {u"legl"_s, TPersonType::Unknown, QString()},
        {QString(), TPersonType::Unknown, QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StrToPersonType(c.code), c.type) << c.code.toStdString();
        EXPECT_EQ(PersonTypeToStr(StrToPersonType(c.code)), c.back);
    }
}

// The owner under test (id 1) against one other owner, as a table of what they share.
TEST(OwnerCodes, DuplicateOwnersAreWarnedAboutByTheirShared)
{
    struct Person
    {
        TPersonType type;
        // Trailing fields a row leaves out stay empty, and {} skips one: {person, {}, {}, {},
        // "21", {}, "123456"} sets only the document type and number.
        QString inn, iin, ogrn, docType, docSeries, docNumber;
    };
    struct Case
    {
        const char *what;
        Person owner;
        Person other;
        QStringList warnings; // the matching attributes, in order
    };
    const auto legal = TPersonType::Legal;
    const auto person = TPersonType::Individual;
    const Case cases[] = {
        {"same INN", {legal, u"7701"_s}, {legal, u"7701"_s}, {u"ИНН"_s}},
        {"same INN, other person type", {legal, u"7701"_s}, {person, u"7701"_s}, {}},
        {"both INN empty", {legal}, {legal}, {}},
        {"same IIN", {person, {}, u"99"_s}, {person, {}, u"99"_s}, {u"ИИН"_s}},
        {"same OGRN", {legal, {}, {}, u"1027"_s}, {legal, {}, {}, u"1027"_s}, {u"ОГРН"_s}},
        {"empty OGRN", {legal}, {legal}, {}},
        {"same document, series empty", {person, {}, {}, {}, u"21"_s, {}, u"123456"_s},
         {person, {}, {}, {}, u"21"_s, {}, u"123456"_s}, {u"номер и серия документа"_s}},
        {"same document, other series", {person, {}, {}, {}, u"21"_s, u"45 01"_s, u"123456"_s},
         {person, {}, {}, {}, u"21"_s, u"45 02"_s, u"123456"_s}, {}},
        {"a legal entity's document is not compared", {legal, {}, {}, {}, u"21"_s, {}, u"1"_s},
         {legal, {}, {}, {}, u"21"_s, {}, u"1"_s}, {}},
        {"INN and document", {person, u"5001"_s, {}, {}, u"21"_s, {}, u"7"_s},
         {person, u"5001"_s, {}, {}, u"21"_s, {}, u"7"_s}, {u"ИНН"_s, u"номер и серия документа"_s}},
    };
    QWidget inn, grid, ogrn, iin;
    for (const Case &c : cases) {
        TOwnerCollection owners;
        // SetData takes the document number before series and type, and the IIN before the INN,
        // the reverse of Person. All are strings, so a swapped pair would still compile.
        const auto fill = [](TOwnerItem &item, const Person &p, const QString &code,
                             const QString &name) {
            item.SetData(p.type, code, {}, p.docNumber, p.docSeries, p.docType, p.iin, p.inn,
                         p.ogrn, name);
        };
        fill(owners.Add(1), c.owner, u"OWN1"_s, u"Первый"_s);
        fill(owners.Add(2), c.other, u"OWN2"_s, u"Второй"_s);
        SyntaxChecker().BeginCheck(nullptr);
        const TOwnerCollectionValidator validator(owners, 1);
        // True means no match was found; a match gives false even though it is recorded only as a
        // warning.
        EXPECT_EQ(validator.CheckDuplicates(c.owner.type, &inn, &grid, &ogrn, &iin),
                  c.warnings.isEmpty())
            << c.what;
        const TListError &results = SyntaxChecker().Results();
        // A mismatch must stop the test here, since the loop below indexes c.warnings by the
        // number of results.
        ASSERT_EQ(results.Count(), c.warnings.size()) << c.what;
        for (int i = 0; i < results.Count(); ++i) {
            EXPECT_EQ(results.GetItem(i).Text,
                      u"У клиента \"Первый\", [OWN1] совпадает %1 с  клиентом \"Второй\", [OWN2], "
                      "это допускается при заведении новой анкеты клиента для каждого счета"_s.arg(
                          c.warnings.at(i)))
                << c.what;
            EXPECT_EQ(results.GetItem(i).Level, lvWarning);
        }
        SyntaxChecker().EndCheck();
    }

    // An owner is never compared with itself, and an individual keeps no OGRN.
    TOwnerCollection alone;
    // INN 77 and document 21/1 are both set, so comparing the owner with itself would give two
    // warnings.
    alone.Add(1).SetData(TPersonType::Individual, u"X"_s, {}, u"1"_s, {}, u"21"_s, {}, u"77"_s,
                         u"1027"_s, u"Один"_s);
    EXPECT_TRUE(alone.Item(0).OGRN.isEmpty());
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_TRUE(TOwnerCollectionValidator(alone, 1).CheckDuplicates(TPersonType::Individual,
                                                                     &inn, &grid, &ogrn, &iin));
    SyntaxChecker().EndCheck();
    // IndexOf takes an id and returns a position: owner 1 sits at 0, so id 5 is absent until
    // FindOrAdd appends it at 1.
    EXPECT_EQ(alone.IndexOf(5), -1);
    alone.FindOrAdd(5);
    EXPECT_EQ(alone.IndexOf(5), 1);
}

TEST(OwnerCodes, SecurityTotalsAreFoundWithoutRegardToCase)
{
    TSecCollection totals;
    // Amounts are built from text so that all 14 decimals arrive intact; the text must be a
    // well-formed number, as the result is dereferenced directly.
    const auto bcd = [](const char *text) { return *TBcd::FromText(QString::fromLatin1(text)); };
    totals.AddAdded(u"abc"_s, bcd("10.5"));
    totals.AddAdded(u"ABC"_s, bcd("0.00000000000001"));
    totals.AddDeleted(u"Abc"_s, bcd("3"));
    totals.AddDeleted(u"XYZ"_s, bcd("1"));
    EXPECT_EQ(totals.GetAdded(u"ABC"_s), bcd("10.50000000000001")) << "exact, no double";
    EXPECT_EQ(totals.GetDeleted(u"abc"_s), bcd("3"));
    // XYZ has a deletion but no addition, so its added amount may be zero or null; a code never
    // seen must give null.
    EXPECT_TRUE(totals.GetAdded(u"xyz"_s).IsZero() || totals.GetAdded(u"xyz"_s).IsNull());
    EXPECT_TRUE(totals.GetAdded(u"none"_s).IsNull());
    // "abc", "ABC" and "Abc" share one entry and "XYZ" has the other; asking for "none" adds
    // nothing.
    EXPECT_EQ(totals.Count(), 2);
}

} // namespace tarn
