/*
 * Converts table text between bytes and QString, maps code pages to language-driver bytes and
 * back, and turns column definitions into text lines and back. Windows-1251 goes through the
 * shared text codec, while CP866 uses a table built at first use and an inverse derived from it.
 * Both tables are function-local statics, so they are built once even when threads race and are
 * read-only afterwards.
 */
#include "dbf_types.h"

#include <platform/codec/text_codec.h>

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString EDbfError::ClassName() const
{
    return u"EDbfError"_s;
}

quint8 DbfLanguageDriver(TDbfCodePage codePage)
{
    // Two bytes are read as CP866 but only 0x26 is written, so a table marked 0x65 gets 0x26 when
    // written anew.
    return codePage == TDbfCodePage::Cp866 ? 0x26 : 0xC9;
}

TDbfCodePage DbfCodePageFromLanguageDriver(quint8 languageDriver, TDbfCodePage fallback)
{
    switch (languageDriver) {
    case 0xC9:
        return TDbfCodePage::Windows1251;
    case 0x26:
    case 0x65:
        return TDbfCodePage::Cp866;
    default:
        return fallback;
    }
}

// CP866 is a full single-byte code page: one table of 256 characters decodes it, and its
// inverse encodes. Built once from Qt's own converter (ICU) so no table is typed in by hand.
static const std::array<char16_t, 256> &dbfCp866Chars()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> chars{};
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        QStringDecoder decoder("IBM866");
        Q_ASSERT(decoder.isValid());
        const QString text = decoder.decode(all);
        Q_ASSERT(text.size() == 256);
        for (int b = 0; b < 256 && b < text.size(); ++b)
            chars[size_t(b)] = text.at(b).unicode();
        return chars;
    }();
    return table;
}

static const QHash<char16_t, char> &dbfCp866Bytes()
{
    static const QHash<char16_t, char> bytes = [] {
        QHash<char16_t, char> map;
        const std::array<char16_t, 256> &chars = dbfCp866Chars();
        // Starts at 0x80 because the encoder copies lower characters directly and never looks them
        // up.
        for (int b = 0x80; b < 256; ++b)
            map.insert(chars[size_t(b)], char(b));
        return map;
    }();
    return bytes;
}

QString DbfDecodeText(const char *data, qsizetype size, TDbfCodePage codePage)
{
    if (codePage == TDbfCodePage::Windows1251)
        return FromWin1251(QByteArray::fromRawData(data, size));
    const std::array<char16_t, 256> &chars = dbfCp866Chars();
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    // The uchar cast matters: a plain char may be negative from 0x80 up and would index outside
    // the table.
    for (qsizetype i = 0; i < size; ++i)
        out[i] = chars[uchar(data[i])];
    return text;
}

QByteArray DbfEncodeText(const QString &text, TDbfCodePage codePage)
{
    if (codePage == TDbfCodePage::Windows1251)
        return ToWin1251(text);
    const QHash<char16_t, char> &bytes = dbfCp866Bytes();
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        out[i] = c < 0x80 ? char(c) : bytes.value(c, '?');
    }
    return out;
}

TDbfFieldDef TDbfFieldDef::FromColumnLine(const QString &line)
{
    const QStringList parts = line.split(u';');
    bool widthOk = false;
    bool decimalsOk = false;
    TDbfFieldDef def;
    if (parts.size() == 4) {
        def.Name = parts.at(0).trimmed();
        def.Width = parts.at(2).trimmed().toInt(&widthOk);
        def.Decimals = parts.at(3).trimmed().toInt(&decimalsOk);
    }
    const QString type = parts.size() == 4 ? parts.at(1).trimmed() : QString();
    // A line without exactly four parts leaves both flags false and ends here too. Only the form
    // is checked: an empty name or a width of 500 passes, and the writer's own field checks refuse
    // it.
    if (!widthOk || !decimalsOk || type.size() != 1 || type.at(0).unicode() >= 0x80)
        throw EArgumentError(u"Неверное описание поля DBF: \"%1\""_s.arg(line));
    // A small type letter is accepted: "sname;c;35;0" gives type 'C' but keeps the name as
    // written.
    def.Type = char(type.at(0).toUpper().unicode());
    return def;
}

QString TDbfFieldDef::ToColumnLine() const
{
    // Gives the form FromColumnLine reads, in the same order of parts.
    return u"%1;%2;%3;%4"_s.arg(Name, QChar(QLatin1Char(Type))).arg(Width).arg(Decimals);
}

} // namespace tarn
