/*
 * Supplies the values that a DBF record does not carry itself when its row is written to an
 * order's body table. A rule is a table name with an optional function before and after, found
 * through the registry, and the functions write into the row through TDbfBodyRow. Numbering is
 * taken from the greatest number already stored for the document, so rows have to be written one
 * at a time and a payment request before its securities.
 */
#include "dbf_body_rules.h"

#include "dbf_order_formats.h"
#include "dbf_record_values.h"
#include "dbf_table_writer.h"

#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The greatest value of a column over the order's rows of a table (code constants), 0 for none.
int dbfMaxOf(const QString &column, const QString &table, int docId, const QString &extraWhere = {},
             const QVariantMap &extraBinds = {})
{
    QVariantMap binds = extraBinds;
    binds.insert(u"doc_id"_s, docId);
    // Column, table and the extra condition become part of the statement text; only values are
    // bound.
    const QVariant value = GetSQLValueFmt(
        u"select max(%1) as id from %2 where doc_id = :doc_id%3"_s.arg(column, table, extraWhere),
        binds);
    // max() over no rows is null, which becomes 0, so callers can add 1 to get the first number. A
    // negative maximum also counts as 0.
    return value.isNull() ? 0 : qMax(0, value.toInt());
}

void setRowValue(TDbfBodyRow &row, const QString &column, const QVariant &value)
{
    row.Row.Set(column, value);
}

void order142Before(TDbfBodyRow &row)
{
    setRowValue(row, u"section_code"_s, DbfRecordTextOrNull(row.Dbf, u"Section_CO"_s));
}

void o90SectionsBefore(TDbfBodyRow &row)
{
    // A new order has no rows yet, so both numbers start at 1 without a query. If the greatest
    // stored anket_id is 2, the next row gets 3; section_id is counted separately in the same way.
    const int anket = row.NewOrder ? 1 : dbfMaxOf(u"anket_id"_s, u"o90_sections"_s, row.DocId) + 1;
    const int section =
        row.NewOrder ? 1 : dbfMaxOf(u"section_id"_s, u"o90_sections"_s, row.DocId) + 1;
    setRowValue(row, u"anket_id"_s, anket);
    setRowValue(row, u"section_id"_s, section);
}

void anketsBefore(TDbfBodyRow &row)
{
    setRowValue(row, u"anket_id"_s,
                row.NewOrder ? 1 : dbfMaxOf(u"anket_id"_s, u"ankets"_s, row.DocId) + 1);
    // Formats 14 and 15 fix the kind as "J" and "I"; for other formats the column is left as it
    // stands.
    if (const char16_t *kind = DbfOrderFormatOf(row.Format).FOrP)
        setRowValue(row, u"f_or_p"_s, QString::fromUtf16(kind));
}

void payReqBefore(TDbfBodyRow &row)
{
    setRowValue(row, u"pay_req_id"_s,
                dbfMaxOf(u"pay_req_id"_s, u"o07_payment_req"_s, row.DocId) + 1);
}

// The securities of a payment request are numbered from 2 within it.
void payReqSecBefore(TDbfBodyRow &row)
{
    // The security joins the request with the greatest number, that is the one written last.
    const int request = dbfMaxOf(u"pay_req_id"_s, u"o07_payment_req"_s, row.DocId);
    const int last = dbfMaxOf(u"pay_req_sec_id"_s, u"o07_pay_req_sec"_s, row.DocId,
                              u" and pay_req_id = :pay_req_id"_s, {{u"pay_req_id"_s, request}});
    setRowValue(row, u"pay_req_id"_s, request);
    // The first security of a request gets 2, the following one 3. The count restarts for another
    // request because the query is limited to pay_req_id.
    setRowValue(row, u"pay_req_sec_id"_s, last == 0 ? 2 : last + 1);
}

void order40After(TDbfBodyRow &row)
{
    if (DbfRecordText(row.Dbf, u"open_close"_s).isEmpty())
        setRowValue(row, u"open_close"_s, 0);
}

void order70After(TDbfBodyRow &row)
{
    setRowValue(row, u"contr_d_id"_s, QString(u""_s));
}

void order170After(TDbfBodyRow &row)
{
    // The choice depends on whether the field has text, not on the amount: empty gives 1, anything
    // else 2.
    setRowValue(row, u"rep_form"_s, DbfRecordText(row.Dbf, u"sum_credit"_s).isEmpty() ? 1 : 2);
}

// The signature of the text as the file keeps it: its first 98 bytes as hexadecimal digits.
// The blanks that pad the field are not part of it.
void ordersAfter(TDbfBodyRow &row)
{
    setRowValue(row, u"order_desc_id"_s, row.OrderDescId);
    // Cleared first, so that the early return below leaves null and not a value set earlier.
    setRowValue(row, u"signatur"_s, QVariant());
    const QByteArray &signature = row.Signature;
    if (signature.isEmpty() || signature.front() == ' ')
        return;
    // At most 98 bytes are kept, two digits each, so the text has no more than 196 characters.
    setRowValue(row, u"signatur"_s, QString::fromLatin1(signature.left(98).toHex().toUpper()));
}

} // namespace

const TDbfBodyTableRule &DbfBodyRuleOf(TDbfBodyRuleKind kind)
{
    // Indexed by TDbfBodyRuleKind, so the rows must stay in the order of its enumerators. Being
    // static, they keep their addresses, which the registry stores.
    static const TDbfBodyTableRule rules[] = {
        {u"order40", nullptr, order40After},
        {u"order70", nullptr, order70After},
        {u"order170", nullptr, order170After},
    };
    return rules[size_t(kind)];
}

TDbfBodyRules::TDbfBodyRules()
{
    // order142 is the body of no type in the catalogue: the loader keeps its rule itself.
    static const TDbfBodyTableRule loaderRules[] = {
        {u"order142", order142Before, nullptr},
        {u"o90_sections", o90SectionsBefore, nullptr},
        {u"ankets", anketsBefore, nullptr},
        {u"o07_payment_req", payReqBefore, nullptr},
        {u"o07_pay_req_sec", payReqSecBefore, nullptr},
        {u"orders", nullptr, ordersAfter},
    };
    for (const TDbfBodyTableRule &rule : loaderRules)
        m_rules.push_back(&rule);
}

void TDbfBodyRules::Register(const TDbfBodyTableRule &rule)
{
    const QString table = QString::fromUtf16(rule.Table);
    if (const TDbfBodyTableRule *present = Find(table)) {
        // Sameness is judged by address: an equal copy of a registered rule is still refused.
        if (present == &rule)
            return;
        throw EArgumentError(
            u"Правило таблицы %1 при загрузке DBF уже зарегистрировано"_s.arg(table));
    }
    m_rules.push_back(&rule);
}

const TDbfBodyTableRule *TDbfBodyRules::Find(const QString &table) const
{
    for (const TDbfBodyTableRule *rule : m_rules) {
        if (table.compare(QString::fromUtf16(rule->Table), Qt::CaseInsensitive) == 0)
            return rule;
    }
    return nullptr;
}

TDbfBodyRules &DbfBodyRules()
{
    // Built on first call, so the loader's own rules are present before any registration can reach
    // the registry.
    static TDbfBodyRules rules;
    return rules;
}

const TDbfBodyTableRule *DbfBodyTableRule(const QString &table)
{
    return DbfBodyRules().Find(table);
}

} // namespace tarn
