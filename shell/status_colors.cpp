/*
 * Turns the stored colour text into a table with one colour per document status.
 * StoredStatusColorText fetches the text or the default, and ParseStatusColorText splits it,
 * completes it and converts each number with ColorFromBgr.
 */
#include "status_colors.h"

#include <foundation/dm/data_module.h>

#include <QRegularExpression>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QColor ColorFromBgr(qint64 value)
{
    // The lowest byte is red: 9803263 is 0x9595FF, giving red 255, green 149, blue 149. Bits above
    // the third byte are ignored.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TStatusColorTable ParseStatusColorText(const QString &text, const QColor &background)
{
    static const QRegularExpression blanks(u" +"_s);
    QString normalised = text;
    normalised.remove(QChar(u'\0'));
    TStatusColorTable table;
    table.lines = normalised.split(blanks, Qt::SkipEmptyParts);

    static const std::pair<QString, QString> onlineEntries[] = {
        {u"OLPROGRESS"_s, u"65535"_s},
        {u"OLDELAY"_s, u"255"_s},
        {u"OLEXPIRE"_s, u"9803263"_s},
        {u"OLFINISH"_s, u"32768"_s},
    };
    // Only the code before "=" is compared, so an entry the user already has keeps its own colour.
    for (const auto &entry : onlineEntries) {
        const QString &code = entry.first;
        const bool present = std::any_of(table.lines.cbegin(), table.lines.cend(),
                                         [&code](const QString &line) {
                                             return line.section(u'=', 0, 0) == code;
                                         });
        if (!present)
            table.lines.append(code + u'=' + entry.second);
    }

    table.colors.fill(background);
    // Later entries overwrite earlier ones for the same status, even with the background when
    // their value is no number.
    for (const QString &line : std::as_const(table.lines)) {
        const qsizetype equals = line.indexOf(u'=');
        const QString code = equals < 0 ? line : line.left(equals);
        const QString value = equals < 0 ? QString() : line.mid(equals + 1);
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        table.colors[size_t(StrToDocStatus(code))] = ok ? ColorFromBgr(number) : background;
    }
    return table;
}

QString StoredStatusColorText(int userId)
{
    TQuerySlot prop;
    prop.Open(u"select prop_data from user_props "
              u"where prop_name = 'CUSTOMCOLORS' and user_id = :user_id"_s,
              {{u"user_id"_s, userId}});
    // The default replaces a missing row only; a stored row is returned as it is.
    return IsEmptyDS(prop.Query()) ? QString::fromUtf16(kDefaultStatusColorText)
                                   : prop->GetStr(u"prop_data"_s);
}

} // namespace tarn
