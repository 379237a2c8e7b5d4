#include "order_reader_writer.h"

#include <documents/dbf/dbf_template_image.h>
#include <documents/lookups/text_helpers.h>
#include <documents/manager/stored_statement.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/log_viewer.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_writer.h>

#include <QDateTime>

#include <QHash>
#include <QSet>

#include <map>
#include <optional>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The fields a row that starts a new payment request of an order 07 does not repeat.
const QStringList kPayReqExcept{u"deposit_c"_s,  u"contrag_c"_s, u"contr_d_id"_s, u"createdate"_s,
                                u"execute_dt"_s, u"expirat_dt"_s, u"reg_n"_s,     u"reg_dt"_s,
                                u"rejected"_s,   u"signatur"_s,   u"change"_s,    u"person_cod"_s,
                                u"destinatio"_s, u"order_t_id"_s};
const QStringList kPayReqSecFields{u"security_c"_s, u"depo_acc_c"_s, u"section_co"_s};

// Orders are looked up this many bound ids to a statement; a shorter last slice repeats its
// last id, so that one prepared text serves every slice.
constexpr qsizetype kIdsPerStatement = 64;

// The orders' descriptors and the layouts they name, read a slice of bound ids at a time.
class TOrderLayouts
{
public:
    explicit TOrderLayouts(const QList<int> &docIds)
    {
        QStringList marks;
        for (qsizetype i = 0; i < kIdsPerStatement; ++i)
            marks << u"id%1"_s.arg(i);
        const QString sql = u"select o.doc_id, o.order_desc_id, od.template_id "
                            "from order_descriptors od, orders o "
                            "where od.order_desc_id = o.order_desc_id and o.doc_id in (:%1)"_s.arg(
                                marks.join(u", :"_s));
        TKeptStatementsScope kept;
        for (qsizetype from = 0; from < docIds.size(); from += kIdsPerStatement) {
            TQVTQuery &query = kept.Query(sql);
            for (qsizetype i = 0; i < kIdsPerStatement; ++i)
                query.SetParam(marks.at(i), docIds.at(qMin(from + i, docIds.size() - 1)));
            query.Open();
            read(query);
            query.Close();
        }
    }

    // The one layout of the orders found; throws when they have several or none.
    int TemplateId() const
    {
        if (m_templates.size() != 1 || m_nullTemplate) {
            throw Exception(
                u"Поручения имеют разный формат!\rСохранение в один DBF-файл невозможно."_s);
        }
        return *m_templates.cbegin();
    }

    std::optional<int> DescriptorOf(int docId) const
    {
        const auto found = m_descriptors.constFind(docId);
        return found == m_descriptors.cend() ? std::nullopt : std::optional<int>(*found);
    }

private:
    void read(TQVTQuery &query)
    {
        for (; !query.Eof(); query.Next()) {
            m_descriptors.insert(query.Field(0)->AsInteger(), query.Field(1)->AsInteger());
            if (query.Field(2)->IsNull())
                m_nullTemplate = true;
            else
                m_templates.insert(query.Field(2)->AsInteger());
        }
    }

    QHash<int, int> m_descriptors;
    QSet<int> m_templates;
    bool m_nullTemplate = false;
};

// A descriptor's "DBF" statement: its text and what it says of the rows.
struct TDbfStatement
{
    QString Text;         // a stored statement over the order's id
    QStringList Repeated; // fields written again on each further row
    QString BackField;    // the field that points back to the order's first row
    QString OrderType;
};

TDbfStatement dbfStatementOf(int orderDescId)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(
        u"select ss.sql_str, ss.description, ss.sec_id, od.order_type_id "
        "from sql_descriptors sd, sqls ss, order_descriptors od "
        "where sd.order_desc_id = :desc_id and sd.sql_id = ss.sql_id and sd.sql_type = 'DBF' "
        "and od.order_desc_id = sd.order_desc_id order by sd.num"_s,
        {{u"desc_id"_s, orderDescId}});
    if (query.Eof())
        throw Exception(u"Для поручения не определен способ выгрузки в dbf-файл"_s);
    TDbfStatement statement;
    statement.Text = query.FieldByName(u"sql_str"_s).AsString();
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

// Which of a statement's columns a row of the file takes.
enum class TRowPart {
    Whole,       // an order's first row
    Repeated,    // a further row: the statement's repeated fields
    NewRequest,  // order 07, a row that starts a payment request: all but the order's own
    RequestLine, // order 07, a further row of the same request: the security's fields
};

// A statement's columns matched once to the layout's fields, by name.
class TRowPlan
{
public:
    TRowPlan(const TDataSet &row, const TDbfWriter &writer, const TDbfStatement &statement)
    {
        for (int i = 0; i < row.FieldCount(); ++i) {
            const QString name = row.Field(i)->FieldName().toLower();
            if (name == u"pay_req_id"_s)
                m_payRequest = i;
            const int target = writer.FieldIndex(name);
            if (target < 0)
                continue;
            m_columns.push_back({i, target, statement.Repeated.contains(name),
                                 !kPayReqExcept.contains(name), kPayReqSecFields.contains(name)});
        }
        m_backField = statement.BackField.isEmpty() ? -1 : writer.FieldIndex(statement.BackField);
    }

    struct TColumn
    {
        int Source;
        int Target;
        bool Repeated;
        bool InRequest;
        bool InRequestLine;

        bool In(TRowPart part) const
        {
            switch (part) {
            case TRowPart::Whole:
                return true;
            case TRowPart::Repeated:
                return Repeated;
            case TRowPart::NewRequest:
                return InRequest;
            case TRowPart::RequestLine:
                return InRequestLine;
            }
            return false;
        }
    };

    const std::vector<TColumn> &Columns() const { return m_columns; }
    // The column of the payment request's id, or -1.
    int PayRequest() const { return m_payRequest; }
    int BackField() const { return m_backField; }

private:
    std::vector<TColumn> m_columns;
    int m_payRequest = -1;
    int m_backField = -1;
};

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
        for (int i = 0; i < writer.Fields().size(); ++i) {
            if (writer.Fields().at(i).Name == u"SIGNATUR"_s)
                m_signature = i;
        }
    }

    // The fields of the query row that the layout has and the part takes.
    void CopyRow(const TDataSet &row, const TRowPlan &plan, TRowPart part)
    {
        for (const TRowPlan::TColumn &column : plan.Columns()) {
            if (column.In(part))
                m_writer.SetValue(column.Target, valueFor(column.Target, *row.Field(column.Source)));
        }
    }

    void SetNumber(int field, qint64 value)
    {
        if (field >= 0)
            m_writer.SetValue(field, value);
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

// A descriptor's statement with its plan, made at its first order.
struct TDescriptorExport
{
    TDbfStatement Statement;
    std::optional<TRowPlan> Plan;
};

} // namespace

int TOrderReaderWriter::FindTemplate(const QList<int> &docIds)
{
    return TOrderLayouts(docIds).TemplateId();
}

bool TOrderReaderWriter::ExportToDBF(const QString &fileName, const QList<int> &docIds)
{
    if (docIds.isEmpty())
        return false;
    const TOrderLayouts layouts(docIds);
    const int templateId = layouts.TemplateId();
    QList<TDbfFieldDef> fields;
    TDbfCodePage codePage = TDbfCodePage::Windows1251;
    {
        const TDbfReader reader(ReadDBFTemplate(templateId), DBFTemplateName(templateId));
        fields = reader.Fields();
        codePage = reader.CodePage();
    }
    TDbfWriter writer(fileName, fields, codePage);
    TOrderDbfRows rows(writer);
    const int idField = writer.FieldIndex(u"ID"_s);
    const int depIdField = writer.FieldIndex(u"Dep_ID"_s);
    const int secIdField = writer.FieldIndex(u"Sec_ID"_s);
    // Every order is read from one state of the database, and the file database takes its
    // read lock once instead of once per statement. Nothing is written.
    TTransactionScope reading;
    // Each order runs its descriptor's statement with its own id: prepared once, run again.
    TKeptStatementsScope kept;
    std::map<int, TDescriptorExport> descriptors;
    qint64 rowNo = 0;
    for (const int docId : docIds) {
        const std::optional<int> descId = layouts.DescriptorOf(docId);
        if (!descId)
            throw Exception(u"Для поручения не определен способ выгрузки в dbf-файл"_s);
        auto found = descriptors.find(*descId);
        if (found == descriptors.end())
            found = descriptors.emplace(*descId, TDescriptorExport{dbfStatementOf(*descId), {}}).first;
        TDescriptorExport &descriptor = found->second;
        const TDbfStatement &statement = descriptor.Statement;
        const TBoundStoredStatement bound = BindStoredStatement(statement.Text, {docId});
        TQVTQuery &query = kept.Query(bound.Sql);
        for (auto bind = bound.Binds.cbegin(); bind != bound.Binds.cend(); ++bind)
            query.SetParam(bind.key(), bind.value());
        query.Open();
        if (!descriptor.Plan)
            descriptor.Plan.emplace(query, writer, statement);
        const TRowPlan &plan = *descriptor.Plan;
        const bool payRequests = statement.OrderType == u"07"_s;
        qint64 first = 0;
        qint64 requestStart = 0;
        QString lastRequest;
        for (; !query.Eof(); query.Next()) {
            writer.Append();
            ++rowNo;
            const bool firstRow = first == 0;
            if (firstRow)
                first = rowNo;
            if (!payRequests) {
                rows.CopyRow(query, plan, firstRow ? TRowPart::Whole : TRowPart::Repeated);
                rows.SetNumber(idField, rowNo);
                rows.SetNumber(plan.BackField(), first);
                writer.Post();
                continue;
            }
            // Order 07: a row whose payment request differs from the last one remembered
            // starts a new group of requisites.
            const QString requestText =
                plan.PayRequest() >= 0 ? query.Field(plan.PayRequest())->AsString() : QString();
            const bool startsRequest = firstRow || requestText != lastRequest;
            if (startsRequest) {
                lastRequest = requestText;
                requestStart = rowNo;
            }
            rows.CopyRow(query, plan,
                         firstRow        ? TRowPart::Whole
                         : startsRequest ? TRowPart::NewRequest
                                         : TRowPart::RequestLine);
            rows.SetNumber(idField, rowNo);
            rows.SetNumber(depIdField, first);
            rows.SetNumber(secIdField, requestStart);
            writer.Post();
        }
        query.Close();
    }
    writer.Close();
    reading.Commit();
    ShowLogLine((docIds.size() == 1 ? u"Поручение успешно выгружено в dbf файл\r(%1)"_s
                                    : u"Поручения успешно выгружены в dbf файл\r(%1)"_s)
                    .arg(fileName));
    return true;
}

} // namespace tarn
