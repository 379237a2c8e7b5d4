/*
 * Converts element values, collects them into database rows and sums the loaded quantities by
 * security. A TDBUpdater gathers the values of one node, and its Apply hands them to the reading,
 * where they join a row still pending from BeginRow or, if there is none, become an UPDATE.
 * FlushRows writes the pending rows as INSERTs in the order they were begun. The reading also
 * caches INSERT texts and column limits for its lifetime. TAmountCalculator fills up during a
 * reading, so its own Apply has to come afterwards.
 */
#include "register_reading.h"

#include <documents/manager/doc_transition_run.h>
#include <documents/store/doc_rows.h>
#include <foundation/data/column_info.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_library.h>

#include <QDate>
#include <QSqlDatabase>

#include <libxml/tree.h>

#include <algorithm>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---- amounts -----------------------------------------------------------------------------------

TAmmountCalcItem &TAmountCalculator::item(const QString &securityCode)
{
    // Codes match regardless of case, and a new code gets an item with default sums. The returned
    // reference points into m_items, and a later call that appends may move the items, so it must
    // be used at once.
    for (TAmmountCalcItem &existing : m_items) {
        if (existing.SecurityCode.compare(securityCode, Qt::CaseInsensitive) == 0)
            return existing;
    }
    m_items.append({securityCode, {}, {}, {}});
    return m_items.last();
}

const TAmmountCalcItem *TAmountCalculator::FindItem(const QString &securityCode) const
{
    for (const TAmmountCalcItem &existing : m_items) {
        if (existing.SecurityCode.compare(securityCode, Qt::CaseInsensitive) == 0)
            return &existing;
    }
    return nullptr;
}

void TAmountCalculator::AddUnits(const QString &text)
{
    item(CurrentSecurity);
    // Text that gives no number adds a default TBcd. The security still has its item then, so
    // Apply treats it as found.
    Add(TBcd::FromText(text.trimmed()).value_or(TBcd()), CurrentAccountType);
}

void TAmountCalculator::Add(const TBcd &value, const QString &accountType)
{
    TAmmountCalcItem &sums = item(CurrentSecurity);
    // OpenRest takes every value, and the account type decides whether a second sum grows as well.
    // 100 under 01, 50 under 02 and 5 under a type not listed here give OpenRest 155, OpenHRest
    // 100 and OpenNRest 50.
    sums.OpenRest += value;
    if (accountType == u"01" || accountType == u"03" || accountType == u"04")
        sums.OpenHRest += value;
    else if (accountType == u"02" || accountType == u"07")
        sums.OpenNRest += value;
}

// Gives each rest of type '5' the sums of its security and the difference, rest minus OpenRest: a
// rest of 100 against 90 loaded units stores 10. One difference other than zero is enough to
// request the document transition at the end.
void TAmountCalculator::Apply(int corpActionId)
{
    struct TRestRow
    {
        int Id;
        QString Security;
        TBcd Rest;
    };
    // The rows are copied out first, so this query is no longer in use when the loop below updates
    // the same table.
    QList<TRestRow> rows;
    {
        TQuerySlot slot;
        slot.Open(u"select ol_carest_id, security_c, rest from ol_corp_action_rests "
                  "where corp_action_id = :id and rest_type = '5' order by ol_carest_id"_s,
                  {{u"id"_s, corpActionId}});
        for (; !slot->Eof(); slot->Next())
            rows.append({slot->FieldByName(u"ol_carest_id"_s).AsInteger(),
                         slot->FieldByName(u"security_c"_s).AsString(),
                         slot->FieldByName(u"rest"_s).AsBcd()});
    }
    bool differs = false;
    for (const TRestRow &row : rows) {
        const TAmmountCalcItem *sums = FindItem(row.Security);
        // A security without an item counts as zero loaded units, so its whole rest is the
        // difference.
        if (sums == nullptr) {
            ExecSQLFmt(u"update ol_corp_action_rests set open_rest = 0, open_hrest = 0, "
                       "open_nrest = 0, diff_rest = rest where ol_carest_id = :id"_s,
                       {{u"id"_s, row.Id}});
            differs = differs || !row.Rest.IsZero();
            continue;
        }
        // The rest gives way to that of the type '1' row only if exactly one row matches; with
        // none or several the old value stays and the log says so.
        TBcd rest = row.Rest;
        {
            TQuerySlot slot;
            slot.Open(u"select rest from ol_corp_action_rests where corp_action_id = :id and "
                      "rest_type = '1' and security_c = :security and "
                      "substr(depo_acc_c, 2, 1) = 'L'"_s,
                      {{u"id"_s, corpActionId}, {u"security"_s, row.Security}});
            if (slot->RecordCount() == 1)
                rest = slot->FieldByName(u"rest"_s).AsBcd();
            else
                WriteLog(u"Остаток счета депо по бумаге %1 корпоративного действия %2 не найден "
                         "или не единственный (строк: %3); остаток не изменен."_s
                             .arg(row.Security)
                             .arg(corpActionId)
                             .arg(slot->RecordCount()));
        }
        // Rounded before the zero test, so a remainder beyond the 14th decimal does not count as a
        // difference.
        const TBcd diff = (rest - sums->OpenRest).RoundedTo(14);
        differs = differs || !diff.IsZero();
        ExecSQLFmt(u"update ol_corp_action_rests set open_rest = :open_rest, open_hrest = "
                   ":open_hrest, open_nrest = :open_nrest, rest = :rest, diff_rest = :diff "
                   "where ol_carest_id = :id"_s,
                   {{u"open_rest"_s, sums->OpenRest.RoundedTo(14).ToText()},
                    {u"open_hrest"_s, sums->OpenHRest.RoundedTo(14).ToText()},
                    {u"open_nrest"_s, sums->OpenNRest.RoundedTo(14).ToText()},
                    {u"rest"_s, rest.RoundedTo(14).ToText()},
                    {u"diff"_s, diff.ToText()},
                    {u"id"_s, row.Id}});
    }
    if (!differs)
        return;
    const QVariant docId = GetSQLValueFmt(
        u"select doc_id from ol_corp_actions where corp_action_id = :id"_s, {{u"id"_s, corpActionId}});
    // If no row was found, the null QVariant converts to 0 and no transition is requested.
    if (docId.toInt() > 0)
        RunDocTransition(docId.toInt(), TDocTransition::CorpActionListInProgress).LogRefusal();
}

// ---- one reading --------------------------------------------------------------------------------

TRegisterReading::TRegisterReading(TAmountCalculator *calculator)
    : m_calculator(calculator)
    , m_statements(std::make_unique<TKeptStatementsScope>())
    , m_ids(std::make_unique<TIdBlockScope>(TIdBlockScope::TKind::InCallerTransaction))
{}

// Rows begun but not flushed vanish with the reading, so the half-filled rows of a failed record
// are not written.
TRegisterReading::~TRegisterReading() = default;

int TRegisterReading::NextId(const QString &counter)
{
    return GetCounterList(DU()->Connection()).NextId(counter);
}

void TRegisterReading::Exec(const QString &sql, const QVariantMap &args) const
{
    m_statements->Exec(sql, args);
}

void TRegisterReading::BeginRow(const TBodyRow &row,
                                const QList<std::pair<QString, QVariant>> &values)
{
    m_rows.append({row, values});
}

bool TRegisterReading::AddToRow(const TBodyRow &row,
                                const QList<std::pair<QString, QVariant>> &values)
{
    // The search starts at the newest row, the likeliest target. A column already present takes
    // the new value in place instead of being listed a second time. False tells the caller that no
    // such row is pending and that the table itself has to be updated.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        TNewRow &pending = m_rows[i];
        if (pending.Row.Key != row.Key || pending.Row.Table != row.Table)
            continue;
        for (const auto &value : values) {
            auto same = std::find_if(pending.Values.begin(), pending.Values.end(),
                                     [&](const auto &v) { return v.first == value.first; });
            if (same != pending.Values.end())
                same->second = value.second;
            else
                pending.Values.append(value);
        }
        return true;
    }
    return false;
}

// The INSERT of a begun row: the same for every row of its table and columns, made once. A
// copy of the kept text, so the kept statement finds it by its address.
QString TRegisterReading::insertText(const TBodyRow &row,
                                     const QList<std::pair<QString, QVariant>> &values)
{
    qsizetype size = row.Table.size() + 1 + row.KeyColumn.size();
    for (const auto &value : values)
        size += 1 + value.first.size();
    // The cache key, for example
    // "ol_shareholders.ol_shareholder_id,ol_register_id,shareholder_category". The order of the
    // columns is part of it because FlushRows binds the values by position.
    QString shape;
    shape.reserve(size);
    shape += row.Table;
    shape += u'.';
    shape += row.KeyColumn;
    for (const auto &value : values) {
        shape += u',';
        shape += value.first;
    }
    QString &text = m_inserts[shape];
    if (text.isEmpty()) {
        QString columns = row.KeyColumn;
        QString marks = u":key"_s;
        for (qsizetype i = 0; i < values.size(); ++i) {
            columns += u", "_s + QuoteDictIdentifier(values[i].first);
            marks += u", :v"_s + QString::number(i);
        }
        text = u"insert into "_s + row.Table + u" ("_s + columns + u") values ("_s + marks + u')';
    }
    return text;
}

void TRegisterReading::FlushRows()
{
    // The queue is emptied before the first INSERT, so if one throws, a later flush does not send
    // these rows again. Rows leave in the order they were begun; a row that others refer to should
    // therefore be begun first.
    const QList<TNewRow> rows = std::exchange(m_rows, {});
    QVariantList values;
    for (const TNewRow &pending : rows) {
        // In the order of the text's placeholders: the key, then each value.
        values.clear();
        values.reserve(pending.Values.size() + 1);
        values.append(pending.Row.Key);
        for (const auto &value : pending.Values)
            values.append(value.second);
        m_statements->ExecInOrder(insertText(pending.Row, pending.Values), values);
    }
}

const TRegisterReading::TColumn &TRegisterReading::column(const QString &table,
                                                           const QString &name)
{
    // Each spelling its own entry: the code names the same few columns the same way thousands
    // of times, and the lookup below ignores case anyway.
    const std::pair<QString, QString> key{table, name};
    auto found = m_columns.constFind(key);
    if (found != m_columns.constEnd())
        return *found;
    // A column that is not found, or that is neither text nor BCD with a precision, keeps the
    // defaults of TColumn. That result is cached too, so the table's columns are not searched
    // again for it.
    TColumn info;
    const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    for (const TColumnInfo &column : TableColumns(db, table)) {
        if (column.Name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (column.DataType == TFieldType::String || column.DataType == TFieldType::FixedChar)
            info.Width = column.Size;
        if (column.DataType == TFieldType::BCD && column.Precision > 0)
            info.Scale = column.Scale;
    }
    return *m_columns.insert(key, info);
}

int TRegisterReading::ColumnWidth(const QString &table, const QString &name)
{
    return column(table, name).Width;
}

int TRegisterReading::ColumnScale(const QString &table, const QString &name)
{
    return column(table, name).Scale;
}

int TRegisterReading::TextWidth(const QString &table, const QString &name, int maxLength)
{
    const int width = column(table, name).Width;
    // The tighter limit wins, and a limit of zero or less does not count: width 35 with maxLength
    // 4 gives 4, width 3 with maxLength 35 gives 3, width 35 with maxLength 0 gives 35.
    return maxLength > 0 && (width <= 0 || maxLength < width) ? maxLength : width;
}

void TRegisterReading::LogCutText(const QString &element, const TBodyRow &row,
                                  const QString &column, int width, const QString &text)
{
    // All values go into one arg call, which substitutes in a single pass; with chained calls a
    // "%3" inside the received text would be taken for a placeholder.
    WriteLog(u"Реестр владельцев: значение элемента %1 (%2 симв.) обрезано до %3 симв. поля "
             "%4.%5 (%6 = %7), получено: «%8»"_s.arg(element, QString::number(text.size()),
                                                      QString::number(width), row.Table, column,
                                                      row.KeyColumn, QString::number(row.Key),
                                                      text));
}

void TRegisterReading::LogUnreadElements(const QString &record, const TBodyRow &row,
                                         const QStringList &unread)
{
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    WriteLog(u"Реестр владельцев: запись %1 (%2.%3 = %4) прочитана не полностью: элемент %5 "
             "стоит не на своем месте или неизвестен; не прочитаны: %6"_s.arg(
                 record, row.Table, row.KeyColumn, QString::number(row.Key), unread.value(0),
                 unread.join(u", "_s)));
}

// ---- element groups ------------------------------------------------------------------------------

// Called for every child a record's groups look at: plain ASCII names, the usual case, are
// compared on libxml2's bytes without making a string.
bool ElementNamed(TXMLNode element, QStringView name)
{
    // The element must exist, since its node is read directly; the loops over children below pass
    // only existing ones.
    const xmlNodePtr node = XmlNodePtr<xmlNode>(element);
    const auto *bytes = reinterpret_cast<const unsigned char *>(node->name);
    const bool prefixed = node->ns != nullptr && node->ns->prefix != nullptr;
    const QChar *wanted = name.constData();
    const qsizetype size = name.size();
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    // A prefixed name skips the loop and is compared through NodeName. Otherwise "ID" against a
    // wanted "id" matches at i = 0 and 1, and at i = 2 the zero byte confirms that the element's
    // name is no longer than the wanted one.
    for (qsizetype i = 0; !prefixed; ++i) {
        if (i == size)
            return bytes[i] == 0;
        const char16_t have = bytes[i];
        if (have == 0)
            return false;
        const char16_t want = wanted[i].unicode();
        if (have >= 0x80 || want >= 0x80)
            break; // beyond ASCII: Unicode case folding decides
        if (lower(have) != lower(want))
            return false;
    }
    return element.NodeName().compare(name, Qt::CaseInsensitive) == 0;
}

TXMLNode FirstChildNamed(TXMLNode node, const QString &name)
{
    // A null parent gives a null node, so lookups can be chained without a test after each step.
    if (node.IsNull())
        return {};
    for (TXMLNode child = node.FirstChildElement(); child; child = child.NextSiblingElement()) {
        if (ElementNamed(child, name))
            return child;
    }
    return {};
}

QList<TXMLNode> ChildrenNamed(TXMLNode node, const QString &name)
{
    QList<TXMLNode> nodes;
    // Only the first unbroken run is collected: for the children id, id, name, id the result holds
    // two nodes.
    for (TXMLNode child = FirstChildNamed(node, name); child; child = child.NextSiblingElement()) {
        if (!ElementNamed(child, name))
            break;
        nodes.append(child);
    }
    return nodes;
}

TDBUpdater::TDBUpdater(TRegisterReading &reading, const TXMLDocHelper &doc, TBodyRow row,
                       TXMLNode node)
    : m_reading(reading)
    , m_doc(doc)
    , m_row(std::move(row))
    , m_node(node)
{}

TXMLNode TDBUpdater::FindNode(const QString &path) const
{
    if (m_node.IsNull())
        return {};
    // A record's nodes have a few children each: a walk is cheaper than an index. No element
    // is named with a "/".
    if (path.contains(u'/'))
        return m_doc.SelectNode(m_node, path);
    return FirstChildNamed(m_node, path);
}

void TDBUpdater::AddField(const QString &xmlName, const QString &fieldName, int maxLength,
                          TNodeFieldKind kind)
{
    const TXMLNode node = FindNode(xmlName);
    // A missing element adds no value, and neither does empty text in AddValue, so neither of them
    // overwrites what the column holds.
    if (node.IsNull())
        return;
    AddValue(node.Text(), fieldName, maxLength, kind, m_node, xmlName);
}

void TDBUpdater::AddValue(const QString &value, const QString &fieldName, int maxLength,
                          TNodeFieldKind kind, TXMLNode pathParent, const QString &pathName)
{
    // A lambda, so the path text is built only when it is called for. A value that comes without a
    // path name is reported by its field name.
    const auto where = [&] {
        return pathName.isEmpty() ? fieldName
                                  : TXMLDocHelper::GetNodePathText(pathParent, pathName);
    };
    if (value.isEmpty())
        return;
    TNodeFieldItem item{{}, fieldName, kind, maxLength};
    switch (kind) {
    case TNodeFieldKind::Text: {
        QString text = m_reading.FitText(value, m_row, fieldName, maxLength, where);
        // Each line break character becomes one space, which leaves the fitted length unchanged;
        // CR LF gives two spaces.
        item.Value = text.replace(u'\r', u' ').replace(u'\n', u' ');
        break;
    }
    case TNodeFieldKind::Number: {
        TBcd number;
        try {
            number = XmlTextToBCD(value, fieldName);
        } catch (const EConvertError &) {
            number = XmlTextToBCD(value, where()); // throws again, naming the element
        }
        const int scale = m_reading.ColumnScale(m_row.Table, fieldName);
        // Rounded to the decimals of the column: with a scale of 2, 1.234 is stored as the text of
        // 1.23. A negative scale leaves the number as it was read.
        item.Value = scale >= 0 ? number.RoundedTo(scale).ToText() : number.ToText();
        break;
    }
    case TNodeFieldKind::Date: {
        const QDate date = XmlTextToDate(value);
        if (!date.isValid())
            throw EConvertError(u"'%1' is not a valid date (%2)"_s.arg(
                value, where()));
        item.Value = date;
        break;
    }
    case TNodeFieldKind::YesNo:
        // The match is exact, case included. Other text yields a null QString that is still queued
        // for the column, unlike an empty value, which returned above.
        item.Value = value == u"Yes" ? u"Y"_s : value == u"No" ? u"N"_s : QString();
        break;
    }
    m_items.append(item);
}

void TDBUpdater::Apply()
{
    if (m_items.isEmpty())
        return;
    QList<std::pair<QString, QVariant>> values;
    for (const TNodeFieldItem &item : m_items)
        values.append({item.FieldName, item.Value});
    // Values that join a pending row need no statement of their own and reach the table with
    // FlushRows. The items are cleared on both paths, so a second Apply does not store them again.
    if (m_reading.AddToRow(m_row, values)) {
        m_items.clear();
        return;
    }
    // For two items with the fields A and B in table T with key column K, the text says: update T
    // set A = :v0, B = :v1 where K = :key, apart from any quoting of the field names.
    QString sql = u"update "_s + m_row.Table + u" set "_s;
    QVariantMap args;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QString name = u"v"_s + QString::number(i);
        if (i > 0)
            sql += u", "_s;
        sql += QuoteDictIdentifier(m_items[i].FieldName) + u" = :"_s + name;
        args.insert(name, m_items[i].Value);
    }
    sql += u" where "_s + m_row.KeyColumn + u" = :key"_s;
    args.insert(u"key"_s, m_row.Key);
    m_reading.Exec(sql, args);
    m_items.clear();
}

} // namespace tarn
