/*
 * Checks how amounts are spelled out in Russian words, from a single number up to whole files. The
 * lowest step turns an element's text and a currency code into words; the next puts such words
 * into an attribute of a loaded document's settlement amount; the last does it for quantities in a
 * file on disk. Comparisons mostly go through simplified(), so spacing is left open while the
 * words are fixed.
 */
#include <xml/xml_doc_helper.h>
#include <xml/xml_file_utils.h>

#include "xml_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The amount travels as the text of an element, the form AmountInWordsByCurrency takes it in.
static QString amountInWordsOf(const QString &amount, const QString &currency)
{
    TXMLDocHelper doc;
    doc.LoadFromString(u"<AMOUNT>"_s + amount + u"</AMOUNT>"_s);
    return AmountInWordsByCurrency(currency, doc.GetDocumentElement());
}

TEST(XmlAmounts, MoneyInWordsByCurrency)
{
    struct Case
    {
        const char16_t *amount;
        const char16_t *currency;
        const char16_t *words;
    };
    // A currency without words of its own keeps its code and shows hundredths as a fraction:
    // 1234.5 CHF ends in 50/100. Hundredths below ten are padded, so 21.05 gives 05, but unrounded
    // ones are kept: 3.055 leaves 5.5, written 5,5. For 0.995 the 99.5 hundredths round to 100 at
    // two digits, which becomes one whole unit and 00.
    const Case cases[] = {
        {u"1234.5", u"RUB", u"Одна тысяча двести тридцать четыре руб. 50 коп."},
        {u"1234.5", u"RUR", u"Одна тысяча двести тридцать четыре руб. 50 коп."},
        {u"21.05", u"USD", u"Двадцать один долл. США 05 цен."},
        {u"2", u"EUR", u"Два евро. 00 евроцен."},
        {u"1234.5", u"CHF", u"Одна тысяча двести тридцать четыре CHF и 50/100"},
        // Hundredths with two significant digits, as the documents always showed them.
        {u"3.055", u"RUB", u"Три руб. 5,5 коп."},
        {u"3.0049", u"RUB", u"Три руб. 0,49 коп."},
        // Hundredths that round up to a whole unit carry into the units, never "1E2".
        {u"0.995", u"RUB", u"Один руб. 00 коп."},
        {u"9.99951", u"RUB", u"Десять руб. 00 коп."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.amount).toStdString());
        const QString words =
            amountInWordsOf(QString::fromUtf16(c.amount), QString::fromUtf16(c.currency));
        EXPECT_EQ(words.simplified(), QString::fromUtf16(c.words));
        EXPECT_FALSE(words.contains(u'E'));
    }
}

TEST(XmlAmounts, SettlementAmountOfDepositoryInstructions)
{
    TXMLDocHelper doc;
    doc.LoadFromString(uR"(<INSTRUCTION_TO_DELIVER_DEPO><transaction><settlement_amount>
        <amount>100.10</amount><ccy_code>USD</ccy_code></settlement_amount></transaction>
        </INSTRUCTION_TO_DELIVER_DEPO>)"_s);
    doc.AddSettlementAmountInWords();
    const TXMLNode amount = doc.SelectNode({}, u"transaction/settlement_amount/amount"_s);
    EXPECT_EQ(TXMLDocHelper::GetAttribute(amount, u"amount_in_writing"_s).simplified(),
              u"Сто долл. США 10 цен."_s);

    TXMLDocHelper other;
    other.LoadFromString(u"<OTHER><transaction><settlement_amount><amount>1</amount>"
                         "</settlement_amount></transaction></OTHER>"_s);
    // The path is the same but the root is OTHER, and nothing is added.
    other.AddSettlementAmountInWords();
    EXPECT_FALSE(other.SaveToString().contains("amount_in_writing"));
}

TEST(XmlAmounts, FileQuantitiesOnEverySiblingOfThePath)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"list.xml"_s);
    test::XmlWriteBytes(file,
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<L><ITEM><QTY>2</QTY></ITEM><OTHER/><ITEM><QTY>21.5</QTY></ITEM></L>\n");
    // Source and target are one file, so it is rewritten in place. The path starts below the root.
    AddAmountsInWords(file, file, {u"ITEM/QTY"_s});
    TXMLDocHelper doc;
    ASSERT_TRUE(doc.LoadFromFile(file, true));
    const TXMLNode first = doc.SelectNode({}, u"ITEM/QTY"_s);
    // Walks from the first QTY up to its ITEM, over OTHER to the second ITEM and down: an element
    // of another name between them must not end the search.
    const TXMLNode second =
        first.ParentNode().NextSiblingElement().NextSiblingElement().FirstChildElement();
    EXPECT_EQ(TXMLDocHelper::GetAttribute(first, u"amount_in_writing"_s).simplified(), u"Две"_s);
    EXPECT_TRUE(
        TXMLDocHelper::GetAttribute(second, u"amount_in_writing"_s).startsWith(u"Двадцать одна"_s))
        << TXMLDocHelper::GetAttribute(second, u"amount_in_writing"_s).toStdString();

    // A file that does not load is left as it was.
    const QString broken = dir.filePath(u"broken.xml"_s);
    test::XmlWriteBytes(broken, "<L><ITEM>");
    EXPECT_THROW(AddAmountsInWords(broken, broken, {u"ITEM"_s}), Exception);
    EXPECT_EQ(test::XmlReadBytes(broken), QByteArray("<L><ITEM>"));
}

} // namespace tarn
