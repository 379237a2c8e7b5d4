/*
 * Checks small text functions: character sets, word lists, blank and quote handling, null-aware
 * lookup and name recognition. Most tests walk a table of inputs with expected answers, where
 * neighbouring rows mark the edge of a rule. The last one takes its expected answers from Qt
 * instead. No state passes between the tests.
 */
#include <foundation/text/text_utils.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(TextUtils, CharacterSets)
{
    // Empty text passes the two checks that all characters belong to a set, as nothing in it
    // breaks the rule, but fails the check that some character does.
    EXPECT_TRUE(StrCharsInList(u"", u"abc"));
    EXPECT_TRUE(StrCharsInList(u"abca", u"abc"));
    EXPECT_FALSE(StrCharsInList(u"abd", u"abc"));
    const QSet<QChar> digits{u'0', u'1', u'2'};
    EXPECT_TRUE(StrCharsInSet(u"", digits));
    EXPECT_TRUE(StrCharsInSet(u"2101", digits));
    EXPECT_FALSE(StrCharsInSet(u"213", digits));
    EXPECT_FALSE(StrHasCharsInList(u"", u"a"));
    EXPECT_TRUE(StrHasCharsInList(u"xyz", u"az"));
    EXPECT_FALSE(StrHasCharsInList(u"xy", u"ab"));
}

TEST(TextUtils, DocumentNumberCharacters)
{
    // Empty text and line breaks are accepted, while space, tab, slash, the number sign and a
    // Cyrillic letter are refused. The letter matters because some Cyrillic capitals look just
    // like Latin ones.
    struct Case { QString text; bool valid; };
    const Case cases[] = {
        {QString(), true},           {u"AB-12(3).x'+:?,"_s, true}, {u"12\r\n34"_s, true},
        {u"AB-12/3"_s, false},       {u"A 1"_s, false},           {u"№12"_s, false},
        {u"Д12"_s, false},           {u"A\t1"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(IsValidDocNumber(c.text), c.valid);
    }
}

TEST(TextUtils, WordInList)
{
    // Items are compared whole and without regard to case, so "ab" is not found in "x;abc". An
    // empty word is never found, even where two delimiters stand side by side.
    struct Case { QString word, list, delimiters; bool found; };
    const Case cases[] = {
        {u"abc"_s, u"x;ABC;;y"_s, u";"_s, true},  {u"ab"_s, u"x;abc"_s, u";"_s, false},
        {QString(), u";;"_s, u";"_s, false},      {u"Жвт"_s, u"зао, жвт"_s, u", "_s, true},
        {u"y"_s, u"x y"_s, u";"_s, false},         {u"y"_s, u"x;;y;"_s, u";"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.word + u" in "_s + c.list).toStdString());
        EXPECT_EQ(IsWordInList(c.word, c.list, c.delimiters), c.found);
    }
}

TEST(TextUtils, SmallTextHelpers)
{
    // A run shrinks to one character wherever it stands; nothing is trimmed, so the space at the
    // end stays.
    EXPECT_EQ(RemoveDoubledChar(u"a  b   c "_s, u' '), u"a b c "_s);
    EXPECT_EQ(RemoveDoubledChar(u"--a--b"_s, u'-'), u"-a-b"_s);
    EXPECT_EQ(LatinizeLookalikes(u"АВЕКМНОРСТХаеорсх"_s), u"ABEKMHOPCTXaeopcx"_s);
    // Only letters with a Latin twin change. In the first word the small "т" stays Cyrillic, while
    // the capital "Т" of "СТ" is replaced.
    EXPECT_EQ(LatinizeLookalikes(u"Счет СТ-1 Ж"_s), u"Cчeт CT-1 Ж"_s);
    EXPECT_TRUE(IsBlankStr(u""));
    EXPECT_TRUE(IsBlankStr(u" \t\r\n\x01"));
    EXPECT_FALSE(IsBlankStr(u" a "));
    // Positions count from one, and zero is treated as one. Position 6 gives the last letter, and
    // anything beyond the end gives empty text.
    struct Case { qsizetype position; QString rest; };
    for (const Case &c : {Case{3, u"cdef"_s}, Case{1, u"abcdef"_s}, Case{0, u"abcdef"_s},
                          Case{6, u"f"_s}, Case{7, QString()}, Case{10, QString()}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(CopyFrom(u"abcdef"_s, c.position), c.rest);
    }
}

TEST(TextUtils, VarInArrayMatchesNullOnlyWithNull)
{
    // A null that still carries a type, as a database column gives it. Converted to a number it
    // reads as 0, so a plain comparison could match it with a real zero.
    const QVariant typedNullInt(QMetaType::fromType<int>());
    struct Case { const char *name; QVariant value; QList<QVariant> values; bool found; };
    // Numbers match by value, so 1 is found as 1.0, but text must match in case. An untyped and a
    // typed null count as equal to each other and to nothing else.
    const Case cases[] = {
        {"number across types", 1, {2, 1.0}, true},
        {"text", u"a"_s, {u"b"_s, u"A"_s}, false},
        {"null in nulls", QVariant(), {1, QVariant()}, true},
        {"null against zero", QVariant(), {0, QString()}, false},
        {"zero against null", 0, {QVariant(), typedNullInt}, false},
        {"database null against zero", typedNullInt, {0}, false},
        {"database null against null", typedNullInt, {QVariant()}, true},
        {"empty list", 1, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VarInArray(c.value, c.values), c.found);
    }
}

TEST(TextUtils, NormalizeQuotes)
{
    // Paired apostrophes become one double quote, not two. Outer tabs and spaces go, and inner
    // runs of spaces shrink to one, so text made of spaces alone ends up empty.
    struct Case { QString text, normalized; };
    const Case cases[] = {
        {u"\t«Рога   и копыта»\t"_s, u"\"Рога и копыта\""_s},
        {u"a ''b'' c"_s, u"a \"b\" c"_s},
        {u"<x> `y`"_s, u"\"x\" \"y\""_s},
        {u"  "_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(NormalizeQuotes(c.text), c.normalized);
    }
}

TEST(TextUtils, DepositoryName)
{
    // The name counts only after an accepted legal form, in any case and with any quotes or none.
    // Further words or a bracketed place may follow, but a suffix joined by a hyphen makes it
    // another name. The name without a form, or the form without a name, is refused.
    struct Case { QString name; bool depository; };
    const Case cases[] = {
        {u"ЗАО \"Жевтарий\""_s, true},
        {u"  ЗАО «Жевтарий» (г. Москва)"_s, true},
        {u"зао   жвт"_s, true},
        {u"НП 'ЖВТ'"_s, true},
        {u"НП\tЖевтарий"_s, true},
        {u"НКО ЗАО ЖВТ"_s, true},
        {u"Закрытое акционерное общество <<Жевтарий>> филиал"_s, true},
        {u"Небанковская кредитная организация закрытое акционерное общество \"Жевтарий\""_s, true},
        {u"ООО \"Жевтарий\""_s, false},
        {u"ЗАО Жевтарий-2"_s, false},
        {u"Жевтарий"_s, false},
        {u"НКО ЗАО"_s, false},
        {QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(IsDepositoryName(c.name), c.depository);
    }
}

// The quick name comparison must answer as Qt's case-insensitive comparison does.
TEST(TextUtils, SameNameIgnoringCaseAnswersAsQt)
{
    // The signs @ and [ differ from ` and { by the same bit that separates capital from small
    // Latin letters, so a shortcut that ignores this bit would wrongly match them. The Kelvin sign
    // is the opposite trap: it lies outside ASCII and still equals "k" when case is ignored.
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"person_code", u"PERSON_CODE"}, {u"person_code", u"person_name"},
        {u"code", u"codes"},              {u"", u""},
        {u"a@[", u"A`{"},                 {u"Имя_Поля", u"имя_поля"},
        {u"Имя", u"Имь"},                 {u"Ok", u"o\u212A"},
        {u"ID1", u"id1"},                 {u"x-y.z", u"X-Y.Z"},
    };
    for (const auto &[a, b] : cases) {
        const QString left = QString::fromUtf16(a);
        const QString right = QString::fromUtf16(b);
        SCOPED_TRACE(left.toStdString() + " / " + right.toStdString());
        // Compared in both orders, since a shortcut could look at only one side for characters
        // beyond ASCII.
        EXPECT_EQ(SameNameIgnoringCase(left, right),
                  left.compare(right, Qt::CaseInsensitive) == 0);
        EXPECT_EQ(SameNameIgnoringCase(right, left),
                  right.compare(left, Qt::CaseInsensitive) == 0);
    }
}

} // namespace tarn
