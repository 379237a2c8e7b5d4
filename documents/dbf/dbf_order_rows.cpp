/*
 * Turns the dataset's current record into inserted rows without moving through the file, so the
 * caller must be on the right record before each call. One path fills a whole table row through a
 * writer cached by table name, together with that table's rules. The other picks the detail tables
 * from the format's detail kind, and sends its order_sec rows as bound statements through the kept
 * statements instead of a writer.
 */
#include "dbf_order_rows.h"

#include "dbf_body_rules.h"
#include "dbf_record_values.h"
#include "dbf_table_writer.h"

#include <foundation/data/dataset.h>
#include <foundation/dm/data_module.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDbfOrderRows::TDbfOrderRows(const TDataSet &dbf, int format, QList<QByteArray> signatures,
                             TKeptStatementsScope &kept)
    : m_dbf(dbf)
    , m_format(format)
    , m_signatures(std::move(signatures))
    , m_kept(kept)
    , m_secRows(dbf, format)
{}

TDbfOrderRows::~TDbfOrderRows() = default;

void TDbfOrderRows::Append(const QString &table, const TOrder &order, bool newOrder)
{
    auto it = m_tables.find(table);
    if (it == m_tables.end()) {
        it = m_tables
                 .emplace(table, TTable{std::make_unique<TDbfTableWriter>(table, m_dbf),
                                        DbfBodyTableRule(table)})
                 .first;
    }
    TDbfTableWriter &writer = *it->second.Writer;
    const TDbfBodyTableRule *rule = it->second.Rule;
    // Record numbers start at 1 and the signature list at 0, so record 3 takes signature 2. An
    // index outside the list, as when the file has no signature field, gives empty bytes.
    const qsizetype record = m_dbf.RecNo() - 1;
    // The writer is reused between records: without this reset, columns the file lacks would keep
    // the previous row's values.
    writer.StartRow();
    TDbfBodyRow row{m_dbf,
                    writer,
                    order.DocId,
                    newOrder,
                    m_format,
                    order.OrderType,
                    order.OrderDescId,
                    record >= 0 && record < m_signatures.size() ? m_signatures.at(record)
                                                                : QByteArray()};
    writer.CopyFromDbf();
    // The row belongs to the order, and is numbered within it, whatever the file's same-named
    // fields say: a further record of a payment request leaves its pay_req_id blank.
    writer.Set(u"doc_id"_s, order.DocId);
    // The rules run after the copy and doc_id, so what they set replaces both. A table may have no
    // rule, or only one of the two steps.
    if (rule && rule->Before)
        rule->Before(row);
    if (rule && rule->After)
        rule->After(row);
    writer.WriteRow();
}

void TDbfOrderRows::execBound(const TBoundStatement &statement)
{
    m_kept.Run(statement.Sql, statement.Binds);
}

void TDbfOrderRows::AppendDetails(const TOrder &order, bool newOrder, bool samePayReq)
{
    switch (DbfOrderFormatOf(m_format).Detail) {
    case TDbfDetail::None:
        return;
    case TDbfDetail::OrderSec:
        if (const auto statement = m_secRows.Of(order.DocId))
            execBound(*statement);
        return;
    case TDbfDetail::Sections:
        Append(u"ankets"_s, order, newOrder);
        // The section's position becomes its sec_id, and an empty section leaves a gap: with only
        // SECTION_1 and SECTION_3 filled, the rows get 1 and 3.
        for (int n = 1; n <= 4; ++n) {
            const QString section = DbfRecordText(m_dbf, u"SECTION_%1"_s.arg(n));
            if (section.isEmpty())
                continue;
            execBound({u"insert into order_sec (doc_id, section_code, sec_id) "
                       "values (:doc_id, :section, :n)"_s,
                       {{u"doc_id"_s, order.DocId}, {u"section"_s, section}, {u"n"_s, n}}});
        }
        return;
    case TDbfDetail::Anket:
        Append(u"ankets"_s, order, newOrder);
        return;
    case TDbfDetail::PayReq:
        // Records continuing one payment request share its single row, but each may still add a
        // security row below.
        if (!samePayReq)
            Append(u"o07_payment_req"_s, order, newOrder);
        // One filled field is enough. A field the file lacks reads as empty, so a file with none
        // of the three adds no security rows.
        if (!DbfRecordText(m_dbf, u"security_c"_s).isEmpty() ||
            !DbfRecordText(m_dbf, u"depo_acc_c"_s).isEmpty() ||
            !DbfRecordText(m_dbf, u"section_co"_s).isEmpty())
            Append(u"o07_pay_req_sec"_s, order, newOrder);
        return;
    case TDbfDetail::AnketSection:
        Append(u"ankets"_s, order, newOrder);
        Append(u"o90_sections"_s, order, newOrder);
        return;
    }
}

} // namespace tarn
