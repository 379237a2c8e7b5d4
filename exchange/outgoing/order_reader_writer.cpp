#include "order_reader_writer.h"

#include <documents/dbf/dbf_template_file.h>
#include <documents/lookups/text_helpers.h>
#include <documents/manager/stored_statement.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/log_viewer.h>
#include <foundation/services/exchange_services.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_writer.h>

#include <QDateTime>

#include <functional>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The fields a row that starts a new payment request of an order 07 does not repeat.
const QStringList kPayReqExcept{u"deposit_c"_s,  u"contrag_c"_s, u"contr_d_id"_s, u"createdate"_s,
                                u"execute_dt"_s, u"expirat_dt"_s, u"reg_n"_s,     u"reg_dt"_s,
                                u"rejected"_s,   u"signatur"_s,   u"change"_s,    u"person_cod"_s,
                                u"destinatio"_s, u"order_t_id"_s};
const QStringList kPayReqSecFields{u"security_c"_s, u"depo_acc_c"_s, u"section_co"_s};

// An order's "DBF" statement: its text and what it says of the rows.
struct TDbfStatement
{
    QString Sql;
    QStringList Repeated; // fields written again on each further row
    QString BackField;    // the field that points back to the order's first row
    QString OrderType;
};

TDbfStatement dbfStatementOf(int docId)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(
        u"select sd.num, ss.sql_str, ss.description, ss.sec_id, od.order_type_id "
        "from sql_descriptors sd, sqls ss, orders o, order_descriptors od "
        "where o.doc_id = :doc_id and o.order_desc_id = sd.order_desc_id "
        "and sd.sql_id = ss.sql_id and sd.sql_type = 'DBF' "
        "and od.order_desc_id = o.order_desc_id order by sd.num"_s,
        {{u"doc_id"_s, docId}});
    if (query.Eof())
        throw Exception(u"Для поручения не определен способ выгрузки в dbf-файл"_s);
    TDbfStatement statement;
    statement.Sql = FormatStoredStatement(query.FieldByName(u"sql_str"_s).AsString(), {docId});
    for (const QString &name :
         query.FieldByName(u"description"_s).AsString().split(u';', Qt::SkipEmptyParts))
        statement.Repeated << name.trimmed().toLower();
    statement.BackField = query.FieldByName(u"sec_id"_s).AsString().trimmed();
    statement.OrderType = query.FieldByName(u"order_type_id"_s).AsString().trimmed();
    return statement;
}

// A zero date of the old engines (30.12.1899) or none.
bool isZeroDate(const QDateTime &value)
{
    return !value.isValid() || value.date().year() <= 1899;
}

// Writes the rows of one export into the layout's fields.
class TOrderDbfRows
{
public:
    TOrderDbfRows(TDbfWriter &writer)
        : m_writer(writer)
    {
        for (const char16_t *name : {u"execute_dt", u"expirat_dt"}) {
            const int index = writer.FieldIndex(QString::fromUtf16(name));
            if (index >= 0 && writer.Fields().at(index).Type == 'C')
                m_dateAsText << index;
        }
        m_signature = -1;
        for (int i = 0; i < writer.Fields().size(); ++i) {
            if (writer.Fields().at(i).Name == u"SIGNATUR"_s)
                m_signature = i;
        }
    }

    // The fields of the query row that the layout has and accept takes.
    void CopyRow(const TDataSet &row, const std::function<bool(const QString &)> &accept)
    {
        for (int i = 0; i < row.FieldCount(); ++i) {
            const TField &field = *row.Field(i);
            const QString name = field.FieldName().toLower();
            const int target = m_writer.FieldIndex(name);
            if (target < 0 || !accept(name))
                continue;
            m_writer.SetValue(target, valueFor(target, field));
        }
    }

    void SetNumber(const QString &name, qint64 value)
    {
        if (!name.isEmpty() && m_writer.FieldIndex(name) >= 0)
            m_writer.SetValue(name, value);
    }

private:
    QVariant valueFor(int target, const TField &field) const
    {
        if (field.IsNull())
            return {};
        if (target == m_signature)
            return HexToStr(field.AsString());
        if (!IsDateTimeType(field.DataType()))
            return field.Value();
        const QDateTime value = field.AsDateTime();
        if (isZeroDate(value))
            return {};
        if (m_dateAsText.contains(target) || m_writer.Fields().at(target).Type == 'C')
            return value.toString(u"dd.MM.yyyy hh:mm:ss"_s);
        return value;
    }

    TDbfWriter &m_writer;
    QList<int> m_dateAsText;
    int m_signature = -1;
};

} // namespace

int TOrderReaderWriter::FindTemplate(const QList<int> &docIds)
{
    QStringList marks;
    QVariantMap binds;
    for (qsizetype i = 0; i < docIds.size(); ++i) {
        marks << u":id%1"_s.arg(i);
        binds.insert(u"id%1"_s.arg(i), docIds.at(i));
    }
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(
        u"select distinct od.template_id from order_descriptors od, orders o "
        "where od.order_desc_id = o.order_desc_id and o.doc_id in (%1)"_s.arg(marks.join(u", "_s)),
        binds);
    if (query.RecordCount() != 1 || query.Field(0)->IsNull()) {
        throw Exception(
            u"Поручения имеют разный формат!\rСохранение в один DBF-файл невозможно."_s);
    }
    return query.Field(0)->AsInteger();
}

bool TOrderReaderWriter::ExportToDBF(const QString &fileName, const QList<int> &docIds)
{
    if (docIds.isEmpty())
        return false;
    const int templateId = FindTemplate(docIds);
    QList<TDbfFieldDef> fields;
    TDbfCodePage codePage = TDbfCodePage::Windows1251;
    {
        const TDbfTemplateFile layout(templateId);
        const TDbfReader reader(layout.FileName());
        fields = reader.Fields();
        codePage = reader.CodePage();
    }
    TDbfWriter writer(fileName, fields, codePage);
    TOrderDbfRows rows(writer);
    qint64 rowNo = 0;
    for (const int docId : docIds) {
        const TDbfStatement statement = dbfStatementOf(docId);
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(statement.Sql);
        const bool payRequests = statement.OrderType == u"07"_s;
        qint64 first = 0;
        qint64 requestStart = 0;
        QString lastRequest;
        PreScan(&query);
        while (Scan(query)) {
            writer.Append();
            ++rowNo;
            const bool firstRow = first == 0;
            if (firstRow)
                first = rowNo;
            if (!payRequests) {
                if (firstRow)
                    rows.CopyRow(query, [](const QString &) { return true; });
                else
                    rows.CopyRow(query, [&statement](const QString &name) {
                        return statement.Repeated.contains(name);
                    });
                rows.SetNumber(u"ID"_s, rowNo);
                rows.SetNumber(statement.BackField, first);
                writer.Post();
                continue;
            }
            // Order 07: a row whose payment request differs from the last one remembered
            // starts a new group of requisites.
            const TField *request = query.FindField(u"pay_req_id"_s);
            const QString requestText = request ? request->AsString() : QString();
            const bool startsRequest = firstRow || requestText != lastRequest;
            if (startsRequest) {
                lastRequest = requestText;
                requestStart = rowNo;
            }
            if (firstRow) {
                rows.CopyRow(query, [](const QString &) { return true; });
            } else if (startsRequest) {
                rows.CopyRow(query,
                             [](const QString &name) { return !kPayReqExcept.contains(name); });
            } else {
                rows.CopyRow(query,
                             [](const QString &name) { return kPayReqSecFields.contains(name); });
            }
            rows.SetNumber(u"ID"_s, rowNo);
            rows.SetNumber(u"Dep_ID"_s, first);
            rows.SetNumber(u"Sec_ID"_s, requestStart);
            writer.Post();
        }
    }
    writer.Close();
    ShowLogLine((docIds.size() == 1 ? u"Поручение успешно выгружено в dbf файл\r(%1)"_s
                                    : u"Поручения успешно выгружены в dbf файл\r(%1)"_s)
                    .arg(fileName));
    return true;
}

void RegisterOrderDbfExport()
{
    ExchangeServices().ExportToDBF = [](const QString &fileName, const QList<int> &docIds) {
        return TOrderReaderWriter().ExportToDBF(fileName, docIds);
    };
}

} // namespace tarn
