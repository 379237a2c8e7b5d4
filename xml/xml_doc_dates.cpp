// The two date conventions of the depository's documents.

#include "xml_doc_helper.h"

#include <foundation/core/program_locale.h>
#include <foundation/text/rus_dates.h>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// What the older documents carry for "no date": day zero of the programs that wrote them.
static QDateTime xmlDatesZero()
{
    // The setters below write this for an invalid value. The readers do not compare with it, so a
    // stored 30.12.1899 comes back as an ordinary date and not as null.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// A whole number of the text, nothing for anything else (blanks and signs included).
static std::optional<int> xmlDatesNumber(QStringView text)
{
    // xmlDatesWord hands over an empty view for a missing word, so a missing part of a date ends
    // here as nothing.
    if (text.isEmpty())
        return std::nullopt;
    // The digits are checked by hand because toInt alone would also take "+7" or " 7".
    for (const QChar c : text)
        if (!c.isDigit())
            return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt still fails for digits that overflow an int, such as "99999999999".
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The n-th word (from 0) of a text whose words are separated by runs of `separator`.
static QStringView xmlDatesWord(QStringView text, QChar separator, int n)
{
    // Empty parts are dropped, so "05..03.2024" has the same three words as "05.03.2024". Words
    // after the ones asked for go unnoticed.
    const QList<QStringView> words = text.split(separator, Qt::SkipEmptyParts);
    return n < words.size() ? words.at(n) : QStringView();
}

// Joins six separately read parts into one value. A single missing or out-of-range part makes the
// whole result null, which lets callers pass the results of xmlDatesNumber on unchecked and test
// only the outcome.
static QDateTime xmlDatesCompose(std::optional<int> year, std::optional<int> month,
                                 std::optional<int> day, std::optional<int> hours,
                                 std::optional<int> minutes, std::optional<int> seconds)
{
    if (!year || !month || !day || !hours || !minutes || !seconds)
        return {};
    const QDate date(*year, *month, *day);
    const QTime time(*hours, *minutes, *seconds);
    // Qt's own calendar check refuses what the digit check lets through, such as 31.02 or 25
    // hours.
    if (!date.isValid() || !time.isValid())
        return {};
    return WallClockDateTime(date, time);
}

// "yyyy-mm-dd" read as the date pattern reads it: three numbers in that order.
static QDateTime xmlDatesIsoDate(QStringView text)
{
    const std::optional<QDate> date = TextToDate(text, u"yyyy-MM-dd");
    // startOfDay gives the first moment of that day in local time, which is later than 00:00 where
    // a clock change skips midnight.
    return date ? date->startOfDay() : QDateTime();
}

// "hh:nn:ss" taken from fixed positions of an eight-character text.
static std::optional<QTime> xmlDatesFixedTime(QStringView text)
{
    // The exact length keeps the three slices below inside the text. The characters at positions 2
    // and 5 are not compared with anything.
    if (text.size() != 8)
        return std::nullopt;
    const std::optional<int> hours = xmlDatesNumber(text.mid(0, 2));
    const std::optional<int> minutes = xmlDatesNumber(text.mid(3, 2));
    const std::optional<int> seconds = xmlDatesNumber(text.mid(6, 2));
    if (!hours || !minutes || !seconds)
        return std::nullopt;
    const QTime time(*hours, *minutes, *seconds);
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

// Tells the two own-text forms apart by length: 10 characters are a date, anything longer is cut
// from its end into 8 characters of time, one separator and the date before them. For "2024-03-05
// 10:20:30" (19) that gives left(10) and right(8).
static QDateTime xmlDatesOwnText(const QString &text)
{
    if (text.size() == 10)
        return xmlDatesIsoDate(text);
    // Below 9 characters the length of the date part, size minus 9, would be negative.
    if (text.size() < 9)
        return {};
    const QDateTime date = xmlDatesIsoDate(QStringView(text).left(text.size() - 9));
    const std::optional<QTime> time = xmlDatesFixedTime(QStringView(text).right(8));
    if (!date.isValid() || !time)
        return {};
    // Only the calendar day is taken from the date part; its start-of-day time is replaced.
    return WallClockDateTime(date.date(), *time);
}

// Tries the DATETIME children first and falls back to the node's own text only when no DATE is
// found. Once DATE exists, the own text is not consulted, even if the pair is unreadable.
QDateTime GetStdDateTime(TXMLNode node, bool mustExist)
{
    if (!node) {
        if (mustExist)
            throw Exception(u"Ошибочный вызов GetStdDateTime(NIL)"_s);
        return {};
    }
    // Created only to reach SelectNode, which is not static. The search starts at the given node,
    // so this helper's own empty document plays no part.
    TXMLDocHelper paths;
    const TXMLNode dateNode = paths.SelectNode(node, u"DATETIME\\DATE"_s, false, 0);
    if (dateNode) {
        const TXMLNode timeNode = paths.SelectNode(node, u"DATETIME\\TIME"_s, false, 0);
        if (!timeNode) {
            if (mustExist)
                throw Exception(u"Не найден узел <%1><DATETIME<TIME>"_s.arg(node.NodeName()));
            return {};
        }
        const QString date = dateNode.Text();
        const QString time = timeNode.Text();
        // Two empty texts mean "no date" and give null even with mustExist. If only one is empty,
        // the pair goes on to xmlDatesCompose and counts as unreadable.
        if (date.isEmpty() && time.isEmpty())
            return {};
        // DATE is stored day first, so the words are taken in reverse: "05.03.2024" gives year
        // 2024 from word 2, month 3 from word 1 and day 5 from word 0.
        const QDateTime value = xmlDatesCompose(xmlDatesNumber(xmlDatesWord(date, u'.', 2)),
                                                xmlDatesNumber(xmlDatesWord(date, u'.', 1)),
                                                xmlDatesNumber(xmlDatesWord(date, u'.', 0)),
                                                xmlDatesNumber(xmlDatesWord(time, u':', 0)),
                                                xmlDatesNumber(xmlDatesWord(time, u':', 1)),
                                                xmlDatesNumber(xmlDatesWord(time, u':', 2)));
        if (!value.isValid() && mustExist)
            throw EConvertError(u"Не удалось получить дату/время.\rВыражение\r<DATE>%1</DATE> "
                                u"<TIME>%2</TIME>"_s.arg(date, time));
        return value;
    }
    const QDateTime value = xmlDatesOwnText(node.Text());
    if (!value.isValid() && mustExist)
        throw Exception(u"Не найден узел <%1><DATETIME><DATE>"_s.arg(node.NodeName()));
    return value;
}

void TXMLDocHelper::SetStdDateTime(TXMLNode node, bool writeZero, const QDateTime &value)
{
    const TXMLNode date = CreateNodePath(node, {u"DATETIME"_s, u"DATE"_s}, true);
    // TIME is placed through the DATETIME that really holds DATE, so both end up under the same
    // element whether it was found or just created.
    const TXMLNode time = CreateNodePath(FindAncestor(date, u"DATETIME"_s), {u"TIME"_s}, true);
    // The elements already exist at this point, so a null value without writeZero leaves them in
    // the document with whatever text they had.
    if (!writeZero && !value.isValid())
        return;
    const QDateTime written = value.isValid() ? value : xmlDatesZero();
    date.SetText(written.toString(u"dd.MM.yyyy"_s));
    time.SetText(written.toString(u"hh:mm:ss"_s));
}

QDateTime TXMLDocHelper::GetStdDateTimeAt(TXMLNode parent, const QString &path) const
{
    // A missing element gives null, but one that is present must be readable, since mustExist is
    // passed on as true.
    const TXMLNode node = SelectNode(parent, path, false, 1);
    return node ? GetStdDateTime(node, true) : QDateTime();
}

QDateTime TXMLDocHelper::MustGetStdDateTime(TXMLNode parent, const QString &path) const
{
    const TXMLNode node = SelectNode(parent, path, false, 0);
    if (!node)
        throw EXMLMustGetValue(u"Не найден элемент XML "_s + parent.NodeName() + u'/' + path);
    return GetStdDateTime(node, true);
}

void TXMLDocHelper::SetNodeDate(TXMLNode node, const QDate &value)
{
    node.SetText((value.isValid() ? value : xmlDatesZero().date()).toString(u"yyyy-MM-dd"_s));
}

void TXMLDocHelper::SetNodeDateTime(TXMLNode node, const QDateTime &value)
{
    node.SetText((value.isValid() ? value : xmlDatesZero()).toString(u"yyyy-MM-dd hh:mm:ss"_s));
}

// Only builds the exception; the callers throw it. The three-argument arg() substitutes in a
// single pass, so a "%1" inside the node's text stays as it is.
static EConvertError xmlDatesTagError(const TXMLNode &node, const QString &typeName)
{
    const QString name = node.NodeName();
    return EConvertError(u"Ошибка при преобразовании к типу <%1> значения тэга <%2>%3</%2>"_s.arg(
        typeName, name, node.Text()));
}

// Reads by position: for "2024-03-05" characters 0-3, 5-6 and 8-9. A text of the older convention,
// "05.03.2024", has the right length too but fails on its first slice, "05.0".
QDate TXMLDocHelper::GetNodeDate(TXMLNode node)
{
    const QString text = node.Text();
    const QDateTime value =
        text.size() != 10 ? QDateTime()
                          : xmlDatesCompose(xmlDatesNumber(QStringView(text).mid(0, 4)),
                                            xmlDatesNumber(QStringView(text).mid(5, 2)),
                                            xmlDatesNumber(QStringView(text).mid(8, 2)), 0, 0, 0);
    if (!value.isValid())
        throw xmlDatesTagError(node, u"Дата"_s);
    return value.date();
}

// Position 10 between date and time is not examined, so a blank and a "T" both pass. A fraction or
// zone suffix makes the text longer than 19 and is refused.
QDateTime TXMLDocHelper::GetNodeDateTime(TXMLNode node)
{
    const QString text = node.Text();
    const QStringView view(text);
    const QDateTime value =
        text.size() != 19
            ? QDateTime()
            : xmlDatesCompose(xmlDatesNumber(view.mid(0, 4)), xmlDatesNumber(view.mid(5, 2)),
                              xmlDatesNumber(view.mid(8, 2)), xmlDatesNumber(view.mid(11, 2)),
                              xmlDatesNumber(view.mid(14, 2)), xmlDatesNumber(view.mid(17, 2)));
    if (!value.isValid())
        throw xmlDatesTagError(node, u"Дата и Время"_s);
    return value;
}

QDateTime TXMLDocHelper::GetDtOrDtTm(TXMLNode parent, const QString &path, bool mustExist) const
{
    const TXMLNode node = SelectNode(parent, path, false, 0);
    if (node) {
        // Dt wins when both children are present. An unreadable Dt throws and does not fall
        // through to DtTm, whatever mustExist says.
        if (NodeExists(node, u"Dt"_s))
            return GetNodeDate(SelectNode(node, u"Dt"_s, false, 0)).startOfDay();
        if (const TXMLNode dateTime = SelectNode(node, u"DtTm"_s, false, 0))
            return GetNodeDateTime(dateTime);
    }
    if (mustExist)
        throw EXMLMustGetValue(u"Не найден элемент XML "_s + GetNodePathText(parent, path));
    return {};
}

} // namespace tarn
