/*
 * Turns a folder of DBF tables into printable HTML, either by filling in a template's codes or by
 * laying out the tables themselves. Reading comes first and makes every value a display text, so
 * both renderers handle only strings and escape them as they write them out. A template is cut
 * into plain stretches and blocks; block bodies are repeated and each piece then has its codes
 * replaced. Table and field names are kept in lower case, and lookups lower the name they are
 * given, so templates may use either case.
 */
#include "report_template.h"

#include "report_captions.h"

#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Relies on fields being stored in lower case, so only the argument is lowered. Gives -1 for an
// unknown field, which callers must test before indexing a row.
int TReportTable::FieldIndex(const QString &field) const
{
    return int(fields.indexOf(field.toLower()));
}

// Chooses the text by the column's type. Numbers take the stored text rather than a converted
// value, so 12.5 in a column with two decimals stays "12.50". A null date or logical gives an
// empty text, which keeps a null logical apart from "Нет".
static QString reportDisplayText(const TDbfReader &reader, int field)
{
    const TDbfFieldDef &def = reader.Field(field);
    switch (def.Type) {
    case 'N':
    case 'F':
        return reader.NumberText(field);
    case 'D': {
        const QVariant value = reader.Value(field);
        return value.isNull() ? QString() : value.toDate().toString(u"dd.MM.yyyy"_s);
    }
    case 'L': {
        const QVariant value = reader.Value(field);
        return value.isNull() ? QString() : value.toBool() ? u"Да"_s : u"Нет"_s;
    }
    case 'M':
        return reader.MemoText(field);
    default:
        return reader.Text(field);
    }
}

TReportTables ReadReportTables(const QString &folder)
{
    TReportTables tables;
    // QDir matches name filters without regard to case, so "ORDERS.DBF" is found too.
    const QFileInfoList files =
        QDir(folder).entryInfoList({u"*.dbf"_s}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        TDbfReader reader(file.filePath());
        TReportTable table;
        table.name = file.completeBaseName().toLower();
        for (const TDbfFieldDef &def : reader.Fields())
            table.fields << def.Name.toLower();
        while (reader.Next()) {
            // Records marked deleted are still returned by Next, so they are dropped here and
            // neither renderer has to know of them.
            if (reader.IsDeleted())
                continue;
            QStringList row;
            row.reserve(reader.FieldCount());
            for (int i = 0; i < reader.FieldCount(); ++i)
                row << reportDisplayText(reader, i);
            table.rows << row;
        }
        // The map is ordered by key, so later loops go by table name. Where two file names differ
        // only in case, the one read later replaces the earlier.
        tables.insert(table.name, table);
    }
    return tables;
}

// A date or date-time as the databases and the DBF export write it, as "dd.MM.yyyy"; other
// texts unchanged.
static QString reportDateText(const QString &text)
{
    // Only the parsing uses the trimmed copy; a text that is no date goes back with its spaces.
    const QString trimmed = text.trimmed();
    for (const Qt::DateFormat format : {Qt::ISODateWithMs, Qt::ISODate}) {
        const QDateTime moment = QDateTime::fromString(trimmed, format);
        if (moment.isValid())
            return moment.toString(u"dd.MM.yyyy"_s);
    }
    for (const QString &format : {u"dd.MM.yyyy hh:mm:ss"_s, u"yyyy-MM-dd hh:mm:ss"_s}) {
        const QDateTime moment = QDateTime::fromString(trimmed, format);
        if (moment.isValid())
            return moment.toString(u"dd.MM.yyyy"_s);
    }
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    return date.isValid() ? date.toString(u"dd.MM.yyyy"_s) : text;
}

namespace {

// One rendering of one template. It keeps a reference to the tables, so they must outlive it; the
// renderer below uses it as a temporary within a single expression.
class TTemplateRun
{
public:
    TTemplateRun(const TReportTables &tables, const QString &title)
        : m_tables(tables), m_title(title)
    {
    }

    // Walks the template from block to block: the stretch before a block is expanded with no
    // current row, then the block's body is expanded, and pos moves past the closing mark.
    // "A{{#rows t}}B{{/rows}}C" with two rows in t gives "ABBC".
    QString Render(const QString &text) const
    {
        static const QRegularExpression block(
            u"\\{\\{#(rows|fields)\\s+([A-Za-z0-9_]+)\\s*\\}\\}"_s);
        QString out;
        qsizetype pos = 0;
        while (true) {
            const QRegularExpressionMatch open = block.match(text, pos);
            if (!open.hasMatch()) {
                out += codes(text.mid(pos), nullptr, -1);
                return out;
            }
            out += codes(text.mid(pos, open.capturedStart() - pos), nullptr, -1);
            const QString kind = open.captured(1);
            const QString close = u"{{/"_s + kind + u"}}"_s;
            // Takes the first closing mark of the same kind, spelled exactly, without spaces.
            const qsizetype end = text.indexOf(close, open.capturedEnd());
            if (end < 0)
                throw Exception(u"В шаблоне печатной формы не закрыт блок «%1»."_s.arg(
                    open.captured(0)));
            const QString body = text.mid(open.capturedEnd(), end - open.capturedEnd());
            const auto table = m_tables.constFind(open.captured(2).toLower());
            // A block of an unknown table disappears together with its body.
            if (table != m_tables.cend())
                out += kind == u"rows" ? rows(body, *table) : fields(body, *table);
            pos = end + close.size();
        }
    }

private:
    QString rows(const QString &body, const TReportTable &table) const
    {
        QString out;
        for (int row = 0; row < table.rows.size(); ++row)
            out += codes(body, &table, row);
        return out;
    }

    QString fields(const QString &body, const TReportTable &table) const
    {
        QString out;
        if (table.rows.isEmpty())
            return out;
        const QStringList &row = table.rows.first();
        for (int i = 0; i < table.fields.size(); ++i) {
            // A value of spaces alone counts as empty, and value(i) gives an empty text should the
            // row be shorter than the field list.
            if (row.value(i).trimmed().isEmpty())
                continue;
            QString item = body;
            item.replace(u"{{name}}"_s, table.fields[i].toHtmlEscaped());
            item.replace(u"{{value}}"_s, row.value(i).toHtmlEscaped());
            out += codes(item, nullptr, -1);
        }
        return out;
    }

    // Finds the raw text of a code; the caller formats and escapes it. "title" is tested first, so
    // it hides a field of that name inside a rows block. A code without a dot needs a current row
    // and is empty elsewhere.
    QString value(const QString &code, const TReportTable *current, int row) const
    {
        if (code == u"title")
            return m_title;
        const qsizetype dot = code.indexOf(u'.');
        if (dot < 0) {
            if (!current)
                return {};
            const int field = current->FieldIndex(code);
            return field < 0 ? QString() : current->rows[row].value(field);
        }
        const auto table = m_tables.constFind(code.left(dot).toLower());
        if (table == m_tables.cend() || table->rows.isEmpty())
            return {};
        const int field = table->FieldIndex(code.mid(dot + 1));
        // Inside {{#rows items}}, {{items.qty}} follows the current row while {{order.number}}
        // reads the first row of order. Comparing addresses works because current also points into
        // m_tables.
        const int at = current == &*table ? row : 0;
        return field < 0 ? QString() : table->rows[at].value(field);
    }

    // Copies the text between codes as it is, since it is the template's own HTML, and escapes
    // only the values. Anything the pattern does not match, such as {{a b}}, stays in the output.
    QString codes(const QString &text, const TReportTable *current, int row) const
    {
        static const QRegularExpression code(
            u"\\{\\{([A-Za-z0-9_]+(\\.[A-Za-z0-9_]+)?)(\\|date)?\\}\\}"_s);
        QString out;
        qsizetype pos = 0;
        for (auto it = code.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            out += text.mid(pos, match.capturedStart() - pos);
            // This text hides the parameter until the end of the loop body; the line after the
            // loop copies the template's tail from the parameter again.
            QString text = value(match.captured(1), current, row);
            if (match.capturedLength(3) > 0)
                text = reportDateText(text);
            out += text.toHtmlEscaped();
            pos = match.capturedEnd();
        }
        out += text.mid(pos);
        return out;
    }

    const TReportTables &m_tables;
    QString m_title;
};

} // namespace

QString RenderReportTemplate(const QString &templateText, const TReportTables &tables,
                             const QString &title)
{
    return TTemplateRun(tables, title).Render(templateText);
}

// A table of one record with more fields than a line of the page holds reads better as a list
// of its fields (the report's header); a table of rows reads as a table.
static constexpr int kFieldsInALine = 6;

// Seven fields in a single record make a list, six still make a table.
static bool reportShownAsList(const TReportTable &table)
{
    return table.rows.size() == 1 && table.fields.size() > kFieldsInALine;
}

// The heading comes back already escaped, so callers insert it directly.
static QString reportColumnHeading(const TReportTable &table, int field)
{
    const QString caption = ReportColumnCaption(table.name, table.fields[field]);
    return (caption.isEmpty() ? table.fields[field] : caption).toHtmlEscaped();
}

// Tables shown as lists are passed over because their fields run down the page. A table without
// rows still counts by its columns.
bool ReportTablesAreWide(const TReportTables &tables)
{
    return std::any_of(tables.cbegin(), tables.cend(), [](const TReportTable &table) {
        return !reportShownAsList(table) && table.fields.size() > kFieldsInALine;
    });
}

QString RenderReportTablesHtml(const TReportTables &tables, const QString &title)
{
    QString html = u"<html><head><style>body { font-size: 9pt; } "
                   "th { background-color: #e0e0e0; }</style></head><body>"
                   "<h2 align=\"center\">%1</h2>"_s.arg(title.toHtmlEscaped());
    static const QString tableStart =
        u"<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"_s;
    QList<const TReportTable *> shown;
    // The header table goes to the front whenever it is met; the others are appended and keep the
    // map's order. The pointers refer to the caller's map, which stays unchanged meanwhile.
    for (const TReportTable &table : tables)
        shown.insert(table.name == QStringView(kReportHeaderTable) ? 0 : shown.size(), &table);
    for (const TReportTable *each : shown) {
        const TReportTable &table = *each;
        const QString caption = ReportTableCaption(table.name);
        html += u"<h3>%1</h3>"_s.arg((caption.isEmpty() ? table.name : caption).toHtmlEscaped()) +
                tableStart;
        if (reportShownAsList(table)) {
            const QStringList &row = table.rows.first();
            for (int i = 0; i < table.fields.size(); ++i)
                html += u"<tr><th align=\"left\">%1</th><td>%2</td></tr>"_s.arg(
                    reportColumnHeading(table, i), row.value(i).toHtmlEscaped());
        } else {
            // QTextDocument repeats the rows of thead on each page the table runs over to.
            html += u"<thead><tr>"_s;
            for (int i = 0; i < table.fields.size(); ++i)
                html += u"<th>%1</th>"_s.arg(reportColumnHeading(table, i));
            html += u"</tr></thead>"_s;
            for (const QStringList &row : table.rows) {
                html += u"<tr>"_s;
                for (const QString &value : row)
                    html += u"<td>%1</td>"_s.arg(value.toHtmlEscaped());
                html += u"</tr>"_s;
            }
        }
        html += u"</table>"_s;
    }
    return html + u"</body></html>"_s;
}

} // namespace tarn
