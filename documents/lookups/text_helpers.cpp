/*
 * Shortens legal forms in names and converts bytes to hexadecimal text and back, with no state but
 * a constant table. HexToStr undoes StrToHex, and SignatureToHex is StrToHex behind a length
 * check.
 */
#include "text_helpers.h"

#include <platform/core/exceptions.h>

#include <QStringView>

#include <array>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString AbbreviateLegalForms(const QString &name)
{
    // The order matters: a name holding several forms is abbreviated pair by pair.
    static const std::array<std::pair<QString, QString>, 10> forms{{
        {u"Некоммерческое партнерство"_s, u"НП"_s},
        {u"Закрытое акционерное общество"_s, u"ЗАО"_s},
        {u"Открытое акционерное общество"_s, u"ОАО"_s},
        {u"ОБЩЕСТВО С ОГРАНИЧЕННОЙ ОТВЕТСТВЕННОСТЬЮ"_s, u"ООО"_s},
        {u"Унитарное предприятие"_s, u"УП"_s},
        {u"Паевой инвестиционный фонд"_s, u"ПИФ"_s},
        {u"Государственное учреждение"_s, u"ГУ"_s},
        {u"Филиал"_s, u"Фил"_s},
        {u"Представительство"_s, u"Пр"_s},
        {u"Индивидуальный предприниматель"_s, u"ИП"_s},
    }};
    QString result = name;
    for (const auto &[full, abbreviation] : forms) {
        // Each form is sought in the text the earlier pairs left: "Филиал Закрытое акционерное
        // общество" becomes "Филиал ЗАО" at the second pair and "Фил ЗАО" at the eighth.
        const qsizetype at = result.indexOf(full, 0, Qt::CaseInsensitive);
        if (at >= 0)
            result.replace(at, full.size(), abbreviation);
    }
    return result;
}

bool StartsWithDigit(const QString &text)
{
    // Only the ASCII digits: other scripts' digits are no code or number here.
    return !text.isEmpty() && text.front() >= u'0' && text.front() <= u'9';
}

QString StrToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString SignatureToHex(const QByteArray &block)
{
    if (block.size() != kSignatureBlockSize)
        throw EArgumentError(
            u"Блок подписи должен иметь длину %1 байт, получено %2"_s.arg(kSignatureBlockSize)
                .arg(block.size()));
    return StrToHex(block);
}

static int textHelpersHexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

QByteArray HexToStr(const QString &hex)
{
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    // The bound i + 1 keeps the second digit in range: "4F5" yields one byte.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int high = textHelpersHexDigit(hex.at(i));
        const int low = textHelpersHexDigit(hex.at(i + 1));
        // "4F" gives 4 * 16 + 15 = 79. A bad digit spoils its own pair only: "4G4F" gives 0 and
        // 79, so later bytes keep their positions.
        bytes.append(high < 0 || low < 0 ? char(0) : char(high * 16 + low));
    }
    return bytes;
}

} // namespace tarn
