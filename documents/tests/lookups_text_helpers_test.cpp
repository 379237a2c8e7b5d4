/*
 * Checks the text helpers and one program-wide flag, with no database involved. Most tests run a
 * table of inputs and expected results through one function, naming the input in the trace so that
 * a failing row can be found. The hex functions are tested as a pair, first on fixed bytes and bad
 * input, then by a round trip over all byte values. The flag test changes state shared by the
 * whole process and restores it at its end.
 */
#include <documents/lookups/program_flags.h>
#include <documents/lookups/text_helpers.h>
#include <platform/core/exceptions.h>

#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace tarn {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(LookupsTextHelpers, AbbreviatesTheFirstOccurrenceOfEachFormInOrder)
{
    struct Case
    {
        QString name;
        QString expected;
    };
    // The bare Акционерное общество has to stay as it is, although the longer forms end in the
    // same words.
    const Case cases[] = {
        {u"Закрытое акционерное общество \"Ромашка\""_s, u"ЗАО \"Ромашка\""_s},
        // Any letter case; only the first of two occurrences.
        {u"закрытое акционерное общество и ЗАКРЫТОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО"_s,
         u"ЗАО и ЗАКРЫТОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО"_s},
        {u"Общество с ограниченной ответственностью \"Лес\""_s, u"ООО \"Лес\""_s},
        // Several forms in one name, each once.
        {u"Филиал Открытое акционерное общество Банк, Представительство"_s, u"Фил ОАО Банк, Пр"_s},
        {u"Некоммерческое партнерство / Индивидуальный предприниматель"_s, u"НП / ИП"_s},
        {u"Паевой инвестиционный фонд; Унитарное предприятие; Государственное учреждение"_s,
         u"ПИФ; УП; ГУ"_s},
        {u"Акционерное общество"_s, u"Акционерное общество"_s},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(AbbreviateLegalForms(c.name), c.expected);
    }
}

TEST(LookupsTextHelpers, StartsWithDigitOnlyForAsciiDigits)
{
    struct Case
    {
        QString text;
        bool expected;
    };
    // The characters / and : stand directly before 0 and after 9 in ASCII, so they catch a range
    // that is one too wide. The Arabic digit is a digit to Unicode and must still be refused.
    const Case cases[] = {
        {u"0"_s, true},     {u"9abc"_s, true}, {u"a1"_s, false}, {u" 1"_s, false},
        {QString(), false}, {u"٣"_s, false},   {u"/"_s, false},  {u":"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(StartsWithDigit(c.text), c.expected);
    }
}

TEST(LookupsTextHelpers, HexDumpsAndReadsBytes)
{
    // The explicit length keeps the leading NUL in the array.
    EXPECT_EQ(StrToHex(QByteArray("\x00\x4a\xff\x0a", 4)), u"004AFF0A"_s);
    EXPECT_EQ(StrToHex(QByteArray()), QString());

    struct Case
    {
        QString hex;
        QByteArray expected;
    };
    // A lenient number parser would take "+1" as 1; both characters must be hex digits, so the
    // pair gives 0.
    const Case cases[] = {
        {u"4A4b"_s, QByteArray("\x4a\x4b", 2)},
        {u"ZZ"_s, QByteArray(1, '\0')},
        // A pair with one bad character is 0 as a whole; the next pair reads on.
        {u"4Z41"_s, QByteArray("\x00\x41", 2)},
        {u"+1"_s, QByteArray(1, '\0')},
        {u"00ff"_s, QByteArray("\x00\xff", 2)},
        // The odd last character is no pair.
        {u"414"_s, QByteArray("A")},
        {u"4"_s, QByteArray()},
        {QString(), QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex.toStdString());
        EXPECT_EQ(HexToStr(c.hex), c.expected);
    }

    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Covers each byte value once, including NUL and those above 0x7F, where a signed char could
    // go wrong.
    EXPECT_EQ(HexToStr(StrToHex(all)), all);
}

TEST(LookupsTextHelpers, SignatureDumpNeedsAFullBlock)
{
    QByteArray block(kSignatureBlockSize, '\0');
    block[0] = '\x01';
    block[kSignatureBlockSize - 1] = '\xab';
    const QString hex = SignatureToHex(block);
    // Two digits a byte, so 196 digits mean a block of 98 bytes. The marked first and last bytes
    // show that nothing is dropped at either end.
    EXPECT_EQ(hex.size(), 196);
    EXPECT_TRUE(hex.startsWith(u"0100"_s));
    EXPECT_TRUE(hex.endsWith(u"00AB"_s));
    // An empty block and blocks one byte short or long must be refused, not padded or cut.
    for (const qsizetype size : {qsizetype(0), kSignatureBlockSize - 1, kSignatureBlockSize + 1}) {
        SCOPED_TRACE(size);
        EXPECT_THROW(SignatureToHex(QByteArray(size, 'x')), EArgumentError);
    }
}

TEST(LookupsProgramFlags, AutoExportImportShownIsOneFlagForAllThreads)
{
    EXPECT_FALSE(AutoExportImportShown().load());
    std::unique_ptr<QThread> window(QThread::create([] { AutoExportImportShown() = true; }));
    window->start();
    // Waiting for the thread to finish makes sure its write has happened before the flag is read.
    window->wait();
    EXPECT_TRUE(AutoExportImportShown().load());
    // The flag outlives the test, so leaving it set would break the first check on a repeated run
    // in the same process.
    AutoExportImportShown() = false;
}

} // namespace
} // namespace tarn
