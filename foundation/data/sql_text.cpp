#include "sql_text.h"

#include <platform/core/exceptions.h>

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Stored SQL relies on these limits: the tail after a UNION or a clause is cut there.
static constexpr qsizetype kSqlTextTailLimit = 9999;

// Upper case of ASCII letters only, so that positions found in the result are positions in
// the original text (QString::toUpper turns "ß" into two characters).
static QString sqlTextAsciiUpper(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return upper;
}

// The index just past the quoted run that starts at `start` (a ' or a "); a doubled quote is
// part of the run. An unclosed quote runs to the end of the text.
static qsizetype sqlTextQuoteEnd(const QString &text, qsizetype start)
{
    const QChar quote = text.at(start);
    qsizetype i = start + 1;
    while (i < text.size()) {
        if (text.at(i) == quote) {
            if (i + 1 < text.size() && text.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

static bool sqlTextIsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The text with every placeholder ":name" outside quotes given to `replace`, which returns
// its new text or a null QString to keep it. "::" (a cast) is no placeholder. The result is
// built in one pass, so a replacement is never searched again.
template <typename Replace>
static QString sqlTextMapPlaceholders(const QString &text, Replace replace)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype end = sqlTextQuoteEnd(text, i);
            out += QStringView(text).mid(i, end - i);
            i = end;
            continue;
        }
        if (c != u':' || (i > 0 && text.at(i - 1) == u':')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < text.size() && sqlTextIsNameChar(text.at(end)))
            ++end;
        const QString name = text.mid(i + 1, end - i - 1);
        const QString replacement = name.isEmpty() ? QString() : replace(name);
        if (replacement.isNull())
            out += QStringView(text).mid(i, end - i);
        else
            out += replacement;
        i = end;
    }
    return out;
}

TSqlCondition RenameSqlPlaceholders(const TSqlCondition &condition, const QString &prefix)
{
    QSet<QString> used;
    TSqlCondition renamed;
    renamed.sql = sqlTextMapPlaceholders(condition.sql, [&](const QString &name) {
        const QString key = u':' + name;
        if (!condition.binds.contains(key))
            throw EArgumentError(
                u"Нет значения для параметра %1 условия отбора: %2"_s.arg(key, condition.sql));
        used.insert(key);
        return QString(u':' + prefix + u'_' + name);
    });
    for (auto it = condition.binds.cbegin(); it != condition.binds.cend(); ++it) {
        if (!used.contains(it.key()))
            throw EArgumentError(
                u"Параметра %1 нет в условии отбора: %2"_s.arg(it.key(), condition.sql));
        renamed.binds.insert(u':' + prefix + u'_' + it.key().mid(1), it.value());
    }
    return renamed;
}

// A line break or a "--" comment in a condition would split or hide the marker line, and the
// next opening would then leave pieces of the old conditions behind.
static void sqlTextCheckCondition(const QString &sql)
{
    bool broken = sql.contains(u'\n') || sql.contains(u'\r');
    for (qsizetype i = 0; !broken && i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"')
            i = sqlTextQuoteEnd(sql, i) - 1;
        else if (c == u'-' && i + 1 < sql.size() && sql.at(i + 1) == u'-')
            broken = true;
    }
    if (broken)
        throw EArgumentError(
            u"Условие отбора должно занимать одну строку без комментария: %1"_s.arg(sql));
}

static bool sqlTextIsFilterMarker(QStringView line)
{
    return line.contains(u"--") && sqlTextAsciiUpper(line.toString()).contains(u"SQLFILTERS");
}

// The marker line's new text: the conditions with renamed placeholders, their values added
// to `binds`.
static QString sqlTextFilterLine(const TSqlCondition &globalFilter,
                                 const QList<TSqlCondition> &filters, QVariantMap &binds)
{
    QString line;
    const auto add = [&](const TSqlCondition &condition, qsizetype number) {
        if (condition.sql.isEmpty())
            return;
        const TSqlCondition renamed =
            RenameSqlPlaceholders(condition, u'f' + QString::number(number));
        line += u" AND (" + renamed.sql + u')';
        binds.insert(renamed.binds);
    };
    add(globalFilter, 0);
    for (qsizetype i = 0; i < filters.size(); ++i)
        add(filters.at(i), i + 1);
    return line + u"  -- SQLFILTERS";
}

TFilteredSql ApplySqlFilters(const QString &sql, const TSqlCondition &globalFilter,
                             const QList<TSqlCondition> &filters)
{
    sqlTextCheckCondition(globalFilter.sql);
    for (const TSqlCondition &filter : filters)
        sqlTextCheckCondition(filter.sql);

    qsizetype start = 0;
    while (true) {
        const qsizetype newline = sql.indexOf(u'\n', start);
        qsizetype end = newline < 0 ? sql.size() : newline;
        if (newline > start && sql.at(newline - 1) == u'\r')
            --end;
        if (sqlTextIsFilterMarker(QStringView(sql).mid(start, end - start))) {
            TFilteredSql result;
            const QString line = sqlTextFilterLine(globalFilter, filters, result.binds);
            result.sql = sql.left(start) + line + QStringView(sql).mid(end);
            return result;
        }
        if (newline < 0)
            return {sql, {}};
        start = newline + 1;
    }
}

bool HasAggregate(const QString &text)
{
    const QString upper = sqlTextAsciiUpper(text);
    return upper.contains(u"SUM(") || upper.contains(u"MIN(") || upper.contains(u"MAX(") ||
           upper.contains(u"COUNT(");
}

QString GroupByItem(const QString &item)
{
    qsizetype end = 0;
    while (end < item.size() && item.at(end) != u' ' && item.at(end) != u'\r' &&
           item.at(end) != u'\n' && item.at(end) != u',')
        ++end;
    const QString word = item.left(end);
    // An empty word (",," in the list) would leave an empty entry in the clause.
    if (word.isEmpty() || HasAggregate(word))
        return {};
    const QChar first = word.at(0);
    if (first == u'"' || first == u'\'' || (first >= u'0' && first <= u'9'))
        return {};
    return word + u", ";
}

// Where the clause after GROUP BY ends, in the upper-case text: the first HAVING, else the
// first ORDER BY, else the end of the text.
static qsizetype sqlTextGroupClauseEnd(const QString &upper)
{
    qsizetype end = upper.indexOf(u"HAVING");
    if (end < 0)
        end = upper.indexOf(u"ORDER BY");
    return end < 0 ? upper.size() : end;
}

// The GROUP BY entries of the select list of `text` (between SELECT and FROM), joined and
// without the last ", ". The list is split at every comma, parentheses or not: stored SQL
// was written against exactly this.
static QString sqlTextGroupEntries(const QString &text, qsizetype listStart, qsizetype fromAt)
{
    QString list =
        fromAt > listStart ? text.mid(listStart, fromAt - listStart).trimmed() : QString();
    QString entries = GroupByItem(list);
    for (qsizetype comma = list.indexOf(u','); comma >= 0; comma = list.indexOf(u',')) {
        list = list.mid(comma + 1).trimmed();
        entries += GroupByItem(list);
    }
    entries.chop(2);
    return entries;
}

bool AddGroupBy(const QString &part, QString &result)
{
    QString text = part;
    const QString partUpper = sqlTextAsciiUpper(part);
    const qsizetype groupAt = partUpper.indexOf(u"GROUP BY");
    if (groupAt >= 0) {
        const qsizetype clauseEnd = sqlTextGroupClauseEnd(partUpper);
        if (clauseEnd < groupAt)
            return false;
        text = part.left(groupAt).trimmed() + u"\r\n" +
               part.mid(clauseEnd, kSqlTextTailLimit).trimmed();
    }
    if (!HasAggregate(part)) {
        result = text;
        return true;
    }

    const QString upper = sqlTextAsciiUpper(text);
    const qsizetype fromAt = upper.indexOf(u"FROM");
    if (fromAt < 0)
        return false;
    const qsizetype selectAt = upper.indexOf(u"SELECT");
    const qsizetype listStart = selectAt < 0 ? 0 : selectAt + 6;
    const QString entries = sqlTextGroupEntries(text, listStart, fromAt);
    if (entries.isEmpty()) {
        // Nothing to group by (only aggregates and constants): the author's own clause stays.
        result = part;
        return true;
    }
    const qsizetype restAt = sqlTextGroupClauseEnd(upper);
    result = text.left(restAt) + u"\r\n GROUP BY \r\n      " + entries + u"\r\n" +
             text.mid(restAt, kSqlTextTailLimit);
    return true;
}

QString ApplyAutoGroup(const QString &sql)
{
    if (!sqlTextAsciiUpper(sql).contains(u"SELECT"))
        return sql;
    QStringList parts;
    QString rest = sql;
    for (qsizetype at = sqlTextAsciiUpper(rest).indexOf(u"UNION"); at >= 0;
         at = sqlTextAsciiUpper(rest).indexOf(u"UNION")) {
        parts.append(rest.left(at));
        rest = rest.mid(at + 5, kSqlTextTailLimit);
    }
    parts.append(rest);

    QStringList grouped;
    for (const QString &part : std::as_const(parts)) {
        QString rewritten;
        if (!AddGroupBy(part, rewritten))
            return sql;
        grouped.append(rewritten);
    }
    return grouped.join(u"\r\n\r\nUNION \r\n"_s);
}

// Currency text: rounded to four decimals, trailing zeros dropped, "." whatever the locale
// (QString::number never uses the locale).
static QString sqlTextCurrency(double value)
{
    if (!std::isfinite(value))
        throw EArgumentError(u"VarToSQL : value "_s + QString::number(value) + u" not supported");
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0" ? u"0"_s : text;
}

// The date 0 of the original platform (1899-12-30 00:00) meant "no date".
static QString sqlTextDateTime(const QDate &date, const QTime &time)
{
    if (!date.isValid() || (date == QDate(1899, 12, 30) && time == QTime(0, 0)))
        return u"NULL"_s;
    return u'\'' + date.toString(u"yyyyMMdd") + u' ' + time.toString(u"hh:mm:ss.zzz") + u'\'';
}

static QString sqlTextQuoted(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return u"NULL"_s;
    return u'\'' + trimmed.replace(u'\'', u"''"_s) + u'\'';
}

QString VarToSQL(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return u"NULL"_s;
    switch (value.metaType().id()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return sqlTextCurrency(value.toDouble());
    case QMetaType::QDate:
        return sqlTextDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        const QTime time = dateTime.time().isValid() ? dateTime.time() : QTime(0, 0);
        return sqlTextDateTime(dateTime.date(), time);
    }
    case QMetaType::QString:
        return sqlTextQuoted(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? u"1"_s : u"0"_s;
    default:
        throw EArgumentError(u"VarToSQL : VarType "_s + QLatin1StringView(value.metaType().name()) +
                             u" not supported");
    }
}

QString StripTableAlias(const QString &name)
{
    if (name.contains(u'\\') || !name.contains(u':'))
        return name;
    const qsizetype colon = name.indexOf(u':', 1);
    return colon < 0 ? name.mid(1) : name.mid(colon + 1);
}

// Whole names in one pass. A text replace per parameter would turn ":id2" into the value of
// ":id" followed by "2", and would search the values already put in for further names.
QString ResolveResyncCommand(const QString &command, const QList<QPair<QString, QVariant>> &params)
{
    return sqlTextMapPlaceholders(command, [&](const QString &name) {
        for (const auto &param : params) {
            if (name.compare(param.first, Qt::CaseInsensitive) == 0)
                return VarToSQL(param.second);
        }
        return QString();
    });
}

} // namespace tarn
