/*
 * Moves single values from the elements of a received XML document into columns of one database
 * row. Each reader finds its element through readerNodeText, converts the text and stores it with
 * an update that readerUpdateSql builds from the row's table and key. These updates change a row
 * and insert none, so the caller has to create the row first. Text goes through WriteColumnText,
 * which survives a failing update, while numbers, dates and flags go through readerUpdate, where a
 * failure reaches the caller.
 */
#include "element_readers.h"

#include <xml/xml_doc_helper.h>
#include <xml/xml_library.h>

#include <documents/manager/stored_statement.h>
#include <foundation/core/program_locale.h>
#include <foundation/data/column_info.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/text/bcd.h>

#include <QDate>
#include <QSqlDatabase>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Identifiers cannot be bound like values, so table, key and column names pass this check before
// they are joined into SQL. It hands back the caller's own reference and makes no copy.
static const QString &readerIdentifier(const QString &name)
{
    if (!IsPlainSqlIdentifier(name))
        throw EArgumentError(u"Недопустимое имя таблицы или поля: «%1»"_s.arg(name));
    return name;
}

static QString readerUpdateSql(const TBodyRow &row, const QString &column)
{
    return u"update "_s + readerIdentifier(row.Table) + u" set "_s + readerIdentifier(column) +
           u" = :value where "_s + readerIdentifier(row.KeyColumn) + u" = :key"_s;
}

static void readerUpdate(const TBodyRow &row, const QString &column, const QVariant &value)
{
    ExecSQLFmt(readerUpdateSql(row, column), {{u"value"_s, value}, {u"key"_s, row.Key}});
}

// The element's text; nothing when the element is missing.
static std::optional<QString> readerNodeText(const TXMLDocHelper &doc, TXMLNode parent,
                                             const QString &path)
{
    const TXMLNode node = doc.SelectNode(parent, path);
    if (node.IsNull())
        return std::nullopt;
    return node.Text();
}

QString ReadNodeText(const TXMLDocHelper &doc, TXMLNode parent, const QString &path, int maxLength,
                     const TBodyRow &row, const QString &column)
{
    const std::optional<QString> text = readerNodeText(doc, parent, path);
    return text ? WriteColumnText(*text, row, column, maxLength) : QString();
}

QString WriteColumnText(const QString &text, const TBodyRow &row, const QString &column,
                        int maxLength)
{
    const QString cut = maxLength > 0 ? text.left(maxLength) : text;
    // Leaves before any SQL runs, so an empty text does not overwrite what the column already
    // holds.
    if (cut.isEmpty())
        return cut;
    // Built outside the tolerated block, so a bad identifier still throws EArgumentError instead
    // of being logged as a refused value.
    const QString sql = readerUpdateSql(row, column);
    QString stored = cut;
    // Each break character becomes one blank: "a\r\nb" is stored with two blanks and keeps its
    // length. Only the stored copy changes; the returned text still has its breaks.
    stored.replace(u'\n', u' ').replace(u'\r', u' ');
    // A text the column refuses (too long for the server's column) is left out on purpose;
    // the savepoint keeps the caller's transaction usable on the server.
    RunTolerated([&] { ExecSQLFmt(sql, {{u"value"_s, stored}, {u"key"_s, row.Key}}); },
                 [&](const Exception &error) {
                     WriteLog(u"Значение элемента не записано в %1.%2: %3"_s.arg(
                         row.Table, column, error.Message()));
                 });
    return cut;
}

// The element's number; nothing when the element is missing or empty.
static std::optional<TBcd> readerNodeNumber(const TXMLDocHelper &doc, TXMLNode parent,
                                            const QString &path)
{
    const std::optional<QString> text = readerNodeText(doc, parent, path);
    if (!text || text->isEmpty())
        return std::nullopt;
    return XmlTextToBCD(*text, TXMLDocHelper::GetNodePathText(parent, path));
}

// The number as the column keeps it: the server rounds to the column's scale, the file
// database keeps the text it is given, so the text is written in that scale for both.
static QString readerColumnNumber(const TBodyRow &row, const QString &column, const TBcd &number)
{
    // The false argument fetches the connection without trying to open it.
    const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    for (const TColumnInfo &info : TableColumns(db, row.Table)) {
        // With a scale of 2, 1.239 is stored as "1.24". A column that is not found, or is no
        // decimal with a positive precision, gets the number's unrounded text.
        if (info.Name.compare(column, Qt::CaseInsensitive) == 0 &&
            info.DataType == TFieldType::BCD && info.Precision > 0)
            return number.RoundedTo(info.Scale).ToText();
    }
    return number.ToText();
}

void ReadNodeNumber(const TXMLDocHelper &doc, TXMLNode parent, const QString &path,
                    const TBodyRow &row, const QString &column)
{
    if (const std::optional<TBcd> number = readerNodeNumber(doc, parent, path))
        readerUpdate(row, column, readerColumnNumber(row, column, *number));
}

void ReadNodeNumberText(const TXMLDocHelper &doc, TXMLNode parent, const QString &path,
                        const TBodyRow &row, const QString &column)
{
    if (const std::optional<TBcd> number = readerNodeNumber(doc, parent, path))
        readerUpdate(row, column, number->ToText(ProgramFormat().DecimalSeparator));
}

void ReadNodeDate(const TXMLDocHelper &doc, TXMLNode parent, const QString &path,
                  const TBodyRow &row, const QString &column)
{
    const std::optional<QString> text = readerNodeText(doc, parent, path);
    if (!text || text->isEmpty())
        return;
    // Catches a wrong layout and an impossible day alike: "2023-02-30" gives an invalid QDate and
    // throws before the update.
    const QDate date = QDate::fromString(*text, u"yyyy-MM-dd"_s);
    if (!date.isValid())
        throw EConvertError(u"'%1' is not a valid date"_s.arg(*text));
    readerUpdate(row, column, date);
}

void ReadNodeYesNo(const TXMLDocHelper &doc, TXMLNode parent, const QString &path,
                   const TBodyRow &row, const QString &column)
{
    const std::optional<QString> text = readerNodeText(doc, parent, path);
    // A missing element and an unknown word both end as an empty flag here, so the column keeps
    // its value.
    const QString flag = text ? YesNoToYN(*text) : QString();
    if (!flag.isEmpty())
        readerUpdate(row, column, flag);
}

QString YNToYesNo(const QString &value)
{
    if (value == u"Y")
        return u"Yes"_s;
    if (value == u"N")
        return u"No"_s;
    return {};
}

QString YesNoToYN(const QString &value)
{
    if (value == u"Yes")
        return u"Y"_s;
    if (value == u"No")
        return u"N"_s;
    return {};
}

} // namespace tarn
