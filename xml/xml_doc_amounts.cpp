// Amounts and quantities in words, written into attributes of a document's elements.

#include "xml_doc_helper.h"
#include "xml_file_utils.h"

#include "xml_library.h"

#include <foundation/core/program_locale.h>
#include <foundation/text/bcd.h>
#include <foundation/text/number_words.h>

#include <QRegularExpression>

#include <functional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString xmlAmountsCapitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// Hundredths 0 to 99.99 given as a count of ten-thousandths (0 to 9999), written with two
// significant digits as the general number format writes them ("50", "5,5", "0,05"); nothing
// when they round up to a whole unit, which the caller carries into the units instead of
// writing "1E2".
static std::optional<QString> xmlAmountsHundredths(qint64 tenThousandths)
{
    const QChar separator = ProgramFormat().DecimalSeparator;
    if (tenThousandths >= 1000) {
        const qint64 rounded = (tenThousandths + 50) / 100;
        return rounded >= 100 ? std::nullopt : std::optional<QString>(QString::number(rounded));
    }
    if (tenThousandths >= 100) {
        const qint64 tenths = (tenThousandths + 5) / 10;
        if (tenths % 10 == 0)
            return QString::number(tenths / 10);
        return QString::number(tenths / 10) + separator + QString::number(tenths % 10);
    }
    if (tenThousandths == 0)
        return u"0"_s;
    QString digits = QString::number(tenThousandths).rightJustified(2, u'0');
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return u'0' + QString(separator) + digits;
}

QString AmountInWordsByCurrency(const QString &currency, TXMLNode node)
{
    const TBcd value = XmlTextToBCD(node.Text(), node.NodeName());
    // The amount to four decimals, then split into whole units and hundredths.
    const TBcd scaled = value.ScaledByPowerOf10(4).RoundedTo(0);
    const QString digits = scaled.ToText(u'.');
    const bool negative = digits.startsWith(u'-');
    const QString magnitude = negative ? digits.mid(1) : digits;
    const qint64 fraction = magnitude.right(4).toLongLong();
    qint64 units = magnitude.size() > 4 ? magnitude.left(magnitude.size() - 4).toLongLong() : 0;
    QString hundredths;
    if (const std::optional<QString> written = xmlAmountsHundredths(fraction)) {
        hundredths = written->rightJustified(2, u'0');
    } else {
        ++units;
        hundredths = u"00"_s;
    }
    const QString words = AmountToText(1, QString(), QString(), double(negative ? -units : units));
    QString text;
    if (currency == u"RUB" || currency == u"RUR")
        text = words + u" руб. "_s + hundredths + u" коп."_s;
    else if (currency == u"USD")
        text = words + u" долл. США "_s + hundredths + u" цен."_s;
    else if (currency == u"EUR")
        text = words + u" евро. "_s + hundredths + u" евроцен."_s;
    else
        text = u"%1 %2 и %3/%4"_s.arg(words, currency, hundredths, u"100"_s);
    return xmlAmountsCapitalized(text);
}

using TXmlAmountWriter = std::function<QString(TXMLNode node)>;

// Walks path from node: the first child of the first component's name and every later sibling
// of that name; at the last component the writer's text goes into the attribute.
static void xmlAmountsWalk(const TXMLDocHelper &doc, TXMLNode node, QStringList components,
                           const TXmlAmountWriter &writer)
{
    if (components.isEmpty() || !node)
        return;
    const QString name = components.takeFirst();
    for (TXMLNode element = doc.SelectNode(node, name, false, 1); element;
         element = element.NextSiblingElement()) {
        if (element.NodeName() != name)
            continue;
        if (components.isEmpty())
            TXMLDocHelper::SetAttribute(
                element, QString::fromUtf16(TXMLDocHelper::kAmountInWritingAttr), writer(element));
        else
            xmlAmountsWalk(doc, element, components, writer);
    }
}

static QStringList xmlAmountsPath(const QString &path)
{
    static const QRegularExpression separators(uR"([/\\.])"_s);
    return path.split(separators, Qt::SkipEmptyParts);
}

void TXMLDocHelper::AddAmountInWords(const QString &path, const QString &currency)
{
    xmlAmountsWalk(*this, GetDocumentElement(), xmlAmountsPath(path),
                   [&currency](TXMLNode node) { return AmountInWordsByCurrency(currency, node); });
}

void TXMLDocHelper::AddSettlementAmountInWords()
{
    const TXMLNode root = GetDocumentElement();
    const QString rootName = root.NodeName();
    if (rootName != u"INSTRUCTION_TO_RECEIVE_DEPO" && rootName != u"INSTRUCTION_TO_DELIVER_DEPO")
        return;
    const QString currency = GetNodeValue(root, u"transaction/settlement_amount/ccy_code"_s, false);
    AddAmountInWords(u"transaction/settlement_amount/amount"_s, currency);
}

void AddAmountsInWords(const QString &inFile, const QString &outFile, const QStringList &paths)
{
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    // Saving a document that did not load would overwrite the file with an empty one.
    if (!doc.LoadFromFile(inFile, false))
        throw Exception(u"Ошибка открытия файла %1."_s.arg(inFile));
    const TXmlAmountWriter quantity = [&doc](TXMLNode node) {
        const TBcd value = doc.GetNodeBCD(node, QString(), false);
        return xmlAmountsCapitalized(BCDToText(value, 3, QString(), QString()));
    };
    for (const QString &path : paths)
        xmlAmountsWalk(doc, doc.GetDocumentElement(), xmlAmountsPath(path), quantity);
    doc.AddSettlementAmountInWords();
    doc.SaveToFile(outFile);
}

} // namespace tarn
