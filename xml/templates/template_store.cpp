/*
 * Fetches templates and statements by key and turns stored format items into something usable.
 * FindStoredTemplate chooses the row and GetTemplateText turns its absence into an exception.
 * DocIdStatement walks a statement and asks ReadFormatItem what each "%" begins; these two work on
 * text alone. Nothing is cached, so each fetch runs a query.
 */
#include "template_store.h"

#include "load_order_error.h"

#include <foundation/dm/data_module.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

std::optional<TStoredTemplate> FindStoredTemplate(const QString &name, const QString &version)
{
    // The versions are few per name: every one is read and the choice made here, because
    // "<=" on texts follows each server's collation.
    TQuerySlot slot;
    TQVTQuery &rows = slot.Open(u"select xml_template, sql_id, xml_version from xml_templates "
                                "where xml_template_name = :name "
                                "order by xml_template_version desc, xml_template_id desc"_s,
                                {{u"name"_s, name}});
    PreScan(&rows);
    // Rows arrive newest first, so the first that qualifies is the answer. The order comes from
    // xml_template_version but the test from xml_version: for version "5.02" a row of "5.03" is
    // passed over and one of "5.01" taken. As texts, "10" is below "9".
    while (Scan(rows)) {
        const QVariant rowVersion = rows.FieldByName(u"xml_version"_s).Value();
        if (rowVersion.isValid() && QString::compare(rowVersion.toString(), version) <= 0)
            return TStoredTemplate{rows.GetStr(u"xml_template"_s), rows.GetStr(u"sql_id"_s)};
    }
    return std::nullopt;
}

QString GetTemplateText(const QString &name, const QString &version)
{
    const std::optional<TStoredTemplate> found = FindStoredTemplate(name, version);
    if (!found)
        throw ELoadOrder(u"Не найден шаблон <%1>, версия %2"_s.arg(name, version));
    return found->Text;
}

QString GetStoredSql(const QString &sqlId)
{
    TQuerySlot slot;
    TQVTQuery &row =
        slot.Open(u"select sql_str from sqls where sql_id = :id"_s, {{u"id"_s, sqlId}});
    if (row.IsEmpty())
        throw ELoadOrder(u"Не найден sql_id - %1"_s.arg(sqlId));
    return row.GetStr(u"sql_str"_s);
}

// Length covers the whole item from its "%": "%d" gives 2 and "%1:s" gives 4 with Index 1.
TFormatItem ReadFormatItem(QStringView text, qsizetype at)
{
    if (at + 1 < text.size() && text.at(at + 1) == u'%')
        return {2, u'%', -1};
    qsizetype next = at + 1;
    while (next < text.size() && text.at(next).isDigit())
        ++next;
    int index = -1;
    // Digits count only as a position and need the ":" after them, so a width such as "%5d" is no
    // item.
    if (next > at + 1) {
        if (next >= text.size() || text.at(next) != u':')
            return {};
        index = text.mid(at + 1, next - at - 1).toInt();
        ++next;
    }
    if (next >= text.size())
        return {};
    const QChar kind = text.at(next).toLower();
    if (kind != u'd' && kind != u's')
        return {};
    return {next - at + 1, kind, index};
}

// "where id = %d" becomes "where id = :doc_id"; repeated items all get the same parameter name.
QString DocIdStatement(const QString &storedSql, const QString &sqlId)
{
    const QStringView text(storedSql);
    QString statement;
    statement.reserve(text.size() + 16);
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'%') {
            // Only the quote kind that opened a text closes it. A doubled quote inside closes and
            // reopens it, so the state is right again after the pair.
            if (quote.isNull() && (c == u'\'' || c == u'"'))
                quote = c;
            else if (c == quote)
                quote = QChar();
            statement += c;
            continue;
        }
        const TFormatItem item = ReadFormatItem(text, i);
        // Handled before the quote test because "%%" is allowed inside quotes: like 'A%%' becomes
        // like 'A%'.
        if (item.Kind == u'%') {
            statement += u'%';
            ++i;
            continue;
        }
        // Inside quotes ":doc_id" would be plain text and not a parameter, so such an item is
        // refused.
        if (item.Length == 0 || !quote.isNull()) {
            throw Exception(u"Недопустимая подстановка «%1» в запросе sql_id - %2"_s.arg(
                text.mid(i, std::max<qsizetype>(item.Length, 2)).toString(), sqlId));
        }
        // Outside quotes the value stands as an expression: a bound parameter does the same.
        statement += u":doc_id"_s;
        // The loop's own step moves past the item's last character.
        i += item.Length - 1;
    }
    return statement;
}

} // namespace tarn
