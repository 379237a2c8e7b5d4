#include "dbf_order_loader.h"

#include "dbf_table_writer.h"
#include "dbf_template_file.h"

#include <documents/codes/doc_codes.h>
#include <documents/lookups/text_helpers.h>
#include <documents/manager/stored_statement.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dbf_export.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/log_viewer.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/field_type_name.h>
#include <foundation/text/text_utils.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_types.h>

#include <QSqlQuery>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TOrderLoadLog ActionLogOfLoad()
{
    return {[] { ClearLogViewer(); }, [](const QString &line) { ShowLogLine(line); }};
}

// ---- the formats --------------------------------------------------------------------------------

namespace {

// What each record of a format writes beside the order's own rows.
enum class TDbfDetail {
    None,
    OrderSec,     // a securities row (BuildOrderSecInsert)
    Sections,     // a questionnaire and up to four sections in order_sec
    Anket,        // a questionnaire
    PayReq,       // a payment request unless the record continues one, and its security
    AnketSection, // a questionnaire and a section of order 90
};

// One registered format: the field whose change starts an order (none: every record is one),
// the detail rows of a record, and the securities columns for OrderSec.
struct TDbfSecColumn
{
    const char16_t *Column;
    const char16_t *Field; // null: the fixed value
    const char16_t *Fixed;
};

struct TDbfOrderFormat
{
    int Id;
    const char16_t *Key;
    TDbfDetail Detail;
    QList<TDbfSecColumn> SecColumns; // OrderSec, or the pledged list of a pledge format
    QList<TDbfSecColumn> FreeColumns; // a pledge format's record whose PAWN_LIST is "N"
    const char16_t *FOrP = nullptr;   // the questionnaire's kind, when the format fixes it
};

// A pledge format's securities: pledged ones unless PAWN_LIST says "N".
const QList<TDbfSecColumn> kPledgedColumns{{u"sec_code", u"SECURITY_C", nullptr},
                                           {u"sec_dir", nullptr, u"Y"},
                                           {u"max_cost", u"MAX_COST", nullptr},
                                           {u"discount_o", u"DISCOUNT_O", nullptr},
                                           {u"discount_i", u"DISCOUNT_I", nullptr}};
const QList<TDbfSecColumn> kFreeColumns{{u"sec_code", u"SECURITY_C", nullptr},
                                        {u"quantity", u"SECURITY_Q", nullptr},
                                        {u"sec_dir", nullptr, u"N"}};

const QList<TDbfOrderFormat> &dbfOrderFormats()
{
    static const QList<TDbfOrderFormat> formats{
        {1, u"sec_id", TDbfDetail::OrderSec,
         {{u"sec_code", u"SECURITY_C", nullptr}, {u"quantity", u"SECURITY_Q", nullptr}}, {}},
        {2, u"dep_id", TDbfDetail::OrderSec,
         {{u"sec_code", u"SECURITY_C", nullptr},
          {u"quantity", u"AMOUNT", nullptr},
          {u"depo_acc_c", u"DEPO_ACC_C", nullptr}},
         {}},
        {7, nullptr, TDbfDetail::OrderSec, kPledgedColumns, kFreeColumns},
        {8, u"sec_id", TDbfDetail::OrderSec,
         {{u"sec_code", u"SECURITY_C", nullptr},
          {u"quantity", u"SECURITY_Q", nullptr},
          {u"sec_dir", u"SEC_DIR", nullptr}},
         {}},
        {10, nullptr, TDbfDetail::Sections, {}, {}},
        {12, nullptr, TDbfDetail::Anket, {}, {}},
        {13, u"dep_id", TDbfDetail::PayReq, {}, {}},
        {14, nullptr, TDbfDetail::Anket, {}, {}, u"J"},
        {15, nullptr, TDbfDetail::Anket, {}, {}, u"I"},
        {16, u"dep_id", TDbfDetail::AnketSection, {}, {}},
        {17, u"sec_id", TDbfDetail::OrderSec, kPledgedColumns, kFreeColumns},
        {18, u"dep_id", TDbfDetail::None, {}, {}},
        {21, u"sec_id", TDbfDetail::OrderSec, kPledgedColumns, kFreeColumns},
    };
    return formats;
}

// The formats the loader takes; those of 1 to 23 without a row of their own write no detail.
constexpr int kFirstFormat = 1;
constexpr int kLastFormat = 23;

const TDbfOrderFormat &dbfOrderFormat(int id)
{
    static const TDbfOrderFormat plain{0, nullptr, TDbfDetail::None, {}, {}};
    for (const TDbfOrderFormat &format : dbfOrderFormats()) {
        if (format.Id == id)
            return format;
    }
    return plain;
}

// The record's text of a field; empty when the file has no such field.
QString fieldText(const TField *field)
{
    return field ? field->AsString() : QString();
}

QString dbfText(const TDataSet &dbf, const QString &name)
{
    return fieldText(dbf.FindField(name));
}

QVariant dbfTextOrNull(const TDataSet &dbf, const QString &name)
{
    const QString text = dbfText(dbf, name);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The greatest value of a column over the order's rows of a table (code constants), 0 for none.
int dbfMaxOf(const QString &column, const QString &table, int docId,
             const QString &extraWhere = {}, const QVariantMap &extraBinds = {})
{
    QVariantMap binds = extraBinds;
    binds.insert(u"doc_id"_s, docId);
    const QVariant value =
        GetSQLValueFmt(u"select max(%1) as id from %2 where doc_id = :doc_id%3"_s.arg(
                           column, table, extraWhere),
                       binds);
    return value.isNull() ? 0 : qMax(0, value.toInt());
}

// The newest descriptor of the type in the format; null when there is none.
QVariant orderDescOf(const QString &orderType, int format)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select order_desc_id from order_descriptors "
                                 "where order_type_id = :type and template_id = :format "
                                 "order by order_desc_id desc"_s,
                                 {{u"type"_s, orderType}, {u"format"_s, format}});
    return query.Eof() ? QVariant() : QVariant(query.Field(0)->AsInteger());
}

// ---- the body tables' rules ---------------------------------------------------------------------

struct TBodyRow
{
    const TDataSet &Dbf;
    TDbfTableWriter &Row;
    int DocId;
    bool NewOrder;
    int Format;
    QString OrderType;
    QVariant OrderDescId; // the descriptor of the order type in the file's format
    QByteArray Signature; // the record's signature bytes as the file keeps them
};

using TBodyRule = void (*)(TBodyRow &);

struct TBodyTableRule
{
    const char16_t *Table;
    TBodyRule Before;
    TBodyRule After;
};

void setRowValue(TBodyRow &row, const QString &column, const QVariant &value)
{
    row.Row.Set(column, value);
}

void order142Before(TBodyRow &row)
{
    setRowValue(row, u"section_code"_s, dbfTextOrNull(row.Dbf, u"Section_CO"_s));
}

void o90SectionsBefore(TBodyRow &row)
{
    const int anket = row.NewOrder ? 1 : dbfMaxOf(u"anket_id"_s, u"o90_sections"_s, row.DocId) + 1;
    const int section =
        row.NewOrder ? 1 : dbfMaxOf(u"section_id"_s, u"o90_sections"_s, row.DocId) + 1;
    setRowValue(row, u"anket_id"_s, anket);
    setRowValue(row, u"section_id"_s, section);
}

void anketsBefore(TBodyRow &row)
{
    setRowValue(row, u"anket_id"_s,
                row.NewOrder ? 1 : dbfMaxOf(u"anket_id"_s, u"ankets"_s, row.DocId) + 1);
    if (const char16_t *kind = dbfOrderFormat(row.Format).FOrP)
        setRowValue(row, u"f_or_p"_s, QString::fromUtf16(kind));
}

void payReqBefore(TBodyRow &row)
{
    setRowValue(row, u"pay_req_id"_s,
                dbfMaxOf(u"pay_req_id"_s, u"o07_payment_req"_s, row.DocId) + 1);
}

// The securities of a payment request are numbered from 2 within it.
void payReqSecBefore(TBodyRow &row)
{
    const int request = dbfMaxOf(u"pay_req_id"_s, u"o07_payment_req"_s, row.DocId);
    const int last = dbfMaxOf(u"pay_req_sec_id"_s, u"o07_pay_req_sec"_s, row.DocId,
                              u" and pay_req_id = :pay_req_id"_s, {{u"pay_req_id"_s, request}});
    setRowValue(row, u"pay_req_id"_s, request);
    setRowValue(row, u"pay_req_sec_id"_s, last == 0 ? 2 : last + 1);
}

void order40After(TBodyRow &row)
{
    if (dbfText(row.Dbf, u"open_close"_s).isEmpty())
        setRowValue(row, u"open_close"_s, 0);
}

void order70After(TBodyRow &row)
{
    setRowValue(row, u"contr_d_id"_s, QString(u""_s));
}

void order170After(TBodyRow &row)
{
    setRowValue(row, u"rep_form"_s, dbfText(row.Dbf, u"sum_credit"_s).isEmpty() ? 1 : 2);
}

// The signature of the text as the file keeps it: its first 98 bytes as hexadecimal digits.
// The blanks that pad the field are not part of it.
void ordersAfter(TBodyRow &row)
{
    setRowValue(row, u"order_desc_id"_s, row.OrderDescId);
    setRowValue(row, u"signatur"_s, QVariant());
    const QByteArray &signature = row.Signature;
    if (signature.isEmpty() || signature.front() == ' ')
        return;
    setRowValue(row, u"signatur"_s, QString::fromLatin1(signature.left(98).toHex().toUpper()));
}

const TBodyTableRule *bodyTableRule(const QString &table)
{
    static const TBodyTableRule rules[] = {
        {u"order142", order142Before, nullptr},
        {u"o90_sections", o90SectionsBefore, nullptr},
        {u"ankets", anketsBefore, nullptr},
        {u"o07_payment_req", payReqBefore, nullptr},
        {u"o07_pay_req_sec", payReqSecBefore, nullptr},
        {u"order40", nullptr, order40After},
        {u"order70", nullptr, order70After},
        {u"order170", nullptr, order170After},
        {u"orders", nullptr, ordersAfter},
    };
    for (const TBodyTableRule &rule : rules) {
        if (table.compare(QString::fromUtf16(rule.Table), Qt::CaseInsensitive) == 0)
            return &rule;
    }
    return nullptr;
}

} // namespace

// ---- checking a file against the layouts ----------------------------------------------------

// The stored width of a field: characters of a text, digits of a number.
static int dbfLoadFieldWidth(const TField &field)
{
    return field.Size() != 0 ? field.Size() : field.Precision();
}

static const QString kNoLayoutText = u"dbf - формата уже нет."_s;

QString CheckDBFAgainstTemplate(const TDataSet &dbf, int templateId)
{
    std::unique_ptr<TDbfDataSet> layout;
    std::unique_ptr<TDbfTemplateFile> file;
    try {
        file = std::make_unique<TDbfTemplateFile>(templateId);
        layout = OpenDBFFile(file->FileName(), TDbfCodePage::Windows1251);
    } catch (const Exception &) {
        return kNoLayoutText;
    }
    if (!layout)
        return kNoLayoutText;
    if (dbf.IsEmpty())
        return u"Входной файл пуст!#"_s;
    if (dbf.FieldCount() != layout->FieldCount()) {
        return u"Количество полей исходного файла не совпадает с ожидаемым по операции %1.#"_s
            .arg(dbfText(dbf, u"order_t_id"_s));
    }
    for (int i = 0; i < dbf.FieldCount(); ++i) {
        const TField &input = *dbf.Field(i);
        const TField &expected = *layout->Field(i);
        if (input.DataType() != expected.DataType()) {
            return u"Поле %1 должно иметь тип %2.#"_s.arg(input.FieldName(),
                                                          GetFieldTypeName(expected));
        }
        if (input.FieldName() != expected.FieldName()) {
            return u"Поле № %1 с названием %2 должно иметь название %3.#"_s.arg(
                QString::number(i), input.FieldName(), expected.FieldName());
        }
        if (dbfLoadFieldWidth(input) != dbfLoadFieldWidth(expected)) {
            return u"Поле %1 должно иметь размер %2.#"_s.arg(input.FieldName())
                .arg(dbfLoadFieldWidth(expected));
        }
    }
    return {};
}

int FindDBFTemplate(const TDataSet &dbf, const TOrderLoadLog &log)
{
    int found = -1;
    QString reasons;
    try {
        TQuerySlot slot;
        TQVTQuery &descriptors =
            slot.Open(u"select template_id from order_descriptors where order_type_id = :type "
                      "order by isactive, order_desc_id desc"_s,
                      {{u"type"_s, dbfText(dbf, u"order_t_id"_s)}});
        PreScan(&descriptors);
        while (Scan(descriptors)) {
            const TField &templateField = descriptors.FieldByName(u"template_id"_s);
            const int templateId = templateField.IsNull() ? -1 : templateField.AsInteger();
            const QString reason = CheckDBFAgainstTemplate(dbf, templateId);
            if (reason.isEmpty())
                found = templateId;
            reasons += reason;
        }
    } catch (const Exception &) {
        return -1;
    }
    if (found == -1)
        log.Line(u"[Ошибка] "_s + reasons.section(u'#', 0, 0));
    return found;
}

QString GetDBFBodyTable(int templateId, const QString &orderTypeId)
{
    TQuerySlot slot;
    TQVTQuery &tables = slot.Open(u"select distinct body_table from order_descriptors "
                                  "where template_id = :format and order_type_id = :type"_s,
                                  {{u"format"_s, templateId}, {u"type"_s, orderTypeId}});
    if (tables.RecordCount() != 1) {
        throw Exception(u"Для поручения %1 формата %2 не определена единственная таблица"_s.arg(
            orderTypeId, QString::number(templateId)));
    }
    const QString table = tables.FieldByName(u"body_table"_s).AsString().trimmed();
    if (!IsPlainSqlIdentifier(table))
        throw Exception(u"Недопустимое имя таблицы поручения: %1"_s.arg(table));
    return table;
}

// A securities column's value: numbers as their exact decimal text with "." (as order_sec keeps
// quantities and costs), other fields as text; null for a blank or a field the file lacks.
static QVariant dbfSecValue(const TField *field)
{
    if (!field || field->IsNull())
        return {};
    const QString text =
        IsNumericType(field->DataType()) ? field->Value().toString() : field->AsString();
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text);
}

// The securities insert of a list of columns, made once per list.
static const QString &orderSecInsertText(const QList<TDbfSecColumn> &list)
{
    thread_local std::map<const TDbfSecColumn *, QString> texts;
    QString &text = texts[list.constData()];
    if (text.isEmpty()) {
        QStringList columns{u"doc_id"_s};
        QStringList values{u":doc_id"_s};
        for (const TDbfSecColumn &column : list) {
            const QString name = QString::fromUtf16(column.Column);
            columns << name;
            values << u':' + name;
        }
        text = u"insert into order_sec (%1) values (%2)"_s.arg(columns.join(u", "_s),
                                                               values.join(u", "_s));
    }
    return text;
}

namespace {

// The securities rows of a file in a format that writes them: the file's fields of each list of
// columns looked up once, so a record's row only reads their values.
class TOrderSecRows final
{
public:
    TOrderSecRows(const TDataSet &dbf, int templateId)
        : m_format(dbfOrderFormat(templateId))
        , m_pawnList(dbf.FindField(u"PAWN_LIST"_s))
        , m_pledged(plan(dbf, m_format.SecColumns))
        , m_free(plan(dbf, m_format.FreeColumns))
    {}

    // The row of the current record; nothing when the format writes none.
    std::optional<TBoundStatement> Of(int docId) const
    {
        if (m_format.Detail != TDbfDetail::OrderSec)
            return std::nullopt;
        const bool free = !m_format.FreeColumns.isEmpty() && fieldText(m_pawnList) == u"N"_s;
        const QList<TDbfSecColumn> &list = free ? m_format.FreeColumns : m_format.SecColumns;
        TBoundStatement statement{orderSecInsertText(list), {{u"doc_id"_s, docId}}};
        for (const TColumn &column : free ? m_free : m_pledged)
            statement.Binds.insert(column.Name, column.Fixed ? *column.Fixed
                                                             : dbfSecValue(column.Field));
        return statement;
    }

private:
    struct TColumn
    {
        QString Name;
        const TField *Field; // null: the file lacks it, or the value is fixed
        std::optional<QVariant> Fixed;
    };

    static std::vector<TColumn> plan(const TDataSet &dbf, const QList<TDbfSecColumn> &list)
    {
        std::vector<TColumn> columns;
        for (const TDbfSecColumn &column : list) {
            columns.push_back(
                column.Field
                    ? TColumn{QString::fromUtf16(column.Column),
                              dbf.FindField(QString::fromUtf16(column.Field)), std::nullopt}
                    : TColumn{QString::fromUtf16(column.Column), nullptr,
                              QVariant(QString::fromUtf16(column.Fixed))});
        }
        return columns;
    }

    const TDbfOrderFormat &m_format;
    const TField *m_pawnList;
    std::vector<TColumn> m_pledged;
    std::vector<TColumn> m_free;
};

} // namespace

std::optional<TBoundStatement> BuildOrderSecInsert(const TDataSet &dbf, int docId, int templateId)
{
    return TOrderSecRows(dbf, templateId).Of(docId);
}

// ---- the load -------------------------------------------------------------------------------

namespace {

// One file's load: the file's records walked once, the rows appended through one writer per
// table. What a load looks up once per order type (the descriptor, the body table) and the
// import status are read once. Every statement an order repeats is kept prepared in the load's
// scope.
class TDbfOrderLoad
{
public:
    TDbfOrderLoad(TDataSet &dbf, int format, const TOrderLoadLog &log,
                  QList<QByteArray> signatures, TKeptStatementsScope &kept)
        : m_dbf(dbf)
        , m_format(format)
        , m_log(log)
        , m_signatures(std::move(signatures))
        , m_kept(kept)
        , m_typeField(dbf.FindField(u"order_t_id"_s))
        , m_numberField(dbf.FindField(u"contr_d_id"_s))
        , m_contragentField(dbf.FindField(u"contrag_c"_s))
        , m_secRows(dbf, format)
    {}

    QList<int> Run();

private:
    bool startOrder(int recordNo);
    bool skipExisting(const QString &number);
    bool numberRefused(const QString &number);
    struct TTable
    {
        std::unique_ptr<TDbfTableWriter> Writer;
        const TBodyTableRule *Rule;
    };

    void appendRow(const QString &table, int docId, bool newOrder);
    void appendDetailRows(bool newOrder, bool samePayReq, int docId);
    void execBound(const TBoundStatement &statement);
    const QVariant &orderDesc();
    const QString &bodyTable();
    const TField &createDate();

    TDataSet &m_dbf;
    int m_format;
    const TOrderLoadLog &m_log;
    QString m_orderType;
    QList<QByteArray> m_signatures;
    TKeptStatementsScope &m_kept;
    // The record's fields every order reads, looked up once; null when the file lacks one.
    const TField *m_typeField;
    const TField *m_numberField;
    const TField *m_contragentField;
    const TField *m_createDateField = nullptr; // on the first order's lookup
    const TOrderSecRows m_secRows;
    // The writer of each table with its rules, made on its first row.
    std::map<QString, TTable> m_tables;
    std::map<QString, QVariant> m_orderDescs;
    std::map<QString, QString> m_bodyTables;
    std::optional<TDocStatus> m_importStatus;
    QList<int> m_made;
};

const QVariant &TDbfOrderLoad::orderDesc()
{
    auto it = m_orderDescs.find(m_orderType);
    if (it == m_orderDescs.end())
        it = m_orderDescs.emplace(m_orderType, orderDescOf(m_orderType, m_format)).first;
    return it->second;
}

const QString &TDbfOrderLoad::bodyTable()
{
    auto it = m_bodyTables.find(m_orderType);
    if (it == m_bodyTables.end())
        it = m_bodyTables.emplace(m_orderType, GetDBFBodyTable(m_format, m_orderType)).first;
    return it->second;
}

const TField &TDbfOrderLoad::createDate()
{
    if (!m_createDateField)
        m_createDateField = &m_dbf.FieldByName(u"createdate"_s);
    return *m_createDateField;
}

void TDbfOrderLoad::appendRow(const QString &table, int docId, bool newOrder)
{
    auto it = m_tables.find(table);
    if (it == m_tables.end()) {
        it = m_tables
                 .emplace(table, TTable{std::make_unique<TDbfTableWriter>(table, m_dbf),
                                        bodyTableRule(table)})
                 .first;
    }
    TDbfTableWriter &writer = *it->second.Writer;
    const TBodyTableRule *rule = it->second.Rule;
    const qsizetype record = m_dbf.RecNo() - 1;
    writer.StartRow();
    TBodyRow row{m_dbf,
                 writer,
                 docId,
                 newOrder,
                 m_format,
                 m_orderType,
                 orderDesc(),
                 record >= 0 && record < m_signatures.size() ? m_signatures.at(record)
                                                             : QByteArray()};
    writer.CopyFromDbf();
    // The row belongs to the order, and is numbered within it, whatever the file's same-named
    // fields say: a further record of a payment request leaves its pay_req_id blank.
    writer.Set(u"doc_id"_s, docId);
    if (rule && rule->Before)
        rule->Before(row);
    if (rule && rule->After)
        rule->After(row);
    writer.WriteRow();
}

void TDbfOrderLoad::execBound(const TBoundStatement &statement)
{
    m_kept.Run(statement.Sql, statement.Binds);
}

void TDbfOrderLoad::appendDetailRows(bool newOrder, bool samePayReq, int docId)
{
    switch (dbfOrderFormat(m_format).Detail) {
    case TDbfDetail::None:
        return;
    case TDbfDetail::OrderSec:
        if (const auto statement = m_secRows.Of(docId))
            execBound(*statement);
        return;
    case TDbfDetail::Sections:
        appendRow(u"ankets"_s, docId, newOrder);
        for (int n = 1; n <= 4; ++n) {
            const QString section = dbfText(m_dbf, u"SECTION_%1"_s.arg(n));
            if (section.isEmpty())
                continue;
            execBound({u"insert into order_sec (doc_id, section_code, sec_id) "
                       "values (:doc_id, :section, :n)"_s,
                       {{u"doc_id"_s, docId}, {u"section"_s, section}, {u"n"_s, n}}});
        }
        return;
    case TDbfDetail::Anket:
        appendRow(u"ankets"_s, docId, newOrder);
        return;
    case TDbfDetail::PayReq:
        if (!samePayReq)
            appendRow(u"o07_payment_req"_s, docId, newOrder);
        if (!dbfText(m_dbf, u"security_c"_s).isEmpty() ||
            !dbfText(m_dbf, u"depo_acc_c"_s).isEmpty() ||
            !dbfText(m_dbf, u"section_co"_s).isEmpty())
            appendRow(u"o07_pay_req_sec"_s, docId, newOrder);
        return;
    case TDbfDetail::AnketSection:
        appendRow(u"ankets"_s, docId, newOrder);
        appendRow(u"o90_sections"_s, docId, newOrder);
        return;
    }
}

// An order already there is not loaded again; a registration in the file is carried over to it.
bool TDbfOrderLoad::skipExisting(const QString &number)
{
    const QDate day = createDate().AsDateTime().date();
    QSqlQuery &orders = m_kept.Run(
        u"select doc_id from orders where contr_d_id = :number and createdate >= :day "
        "and createdate < :next_day and coalesce(contrag_c, '') = :contragent"_s,
        {{u"number"_s, number},
         {u"day"_s, LocalWallTime(day, QTime(0, 0))},
         {u"next_day"_s, LocalWallTime(day.addDays(1), QTime(0, 0))},
         {u"contragent"_s, fieldText(m_contragentField)}});
    QList<int> found;
    while (orders.next())
        found << orders.value(0).toInt();
    orders.finish();
    if (found.size() != 1)
        return false;
    const int docId = found.first();
    const TField &regDate = m_dbf.FieldByName(u"reg_dt"_s);
    if (regDate.IsNull() || regDate.AsString().trimmed().isEmpty()) {
        m_log.Line(u"[Предупреждение] Поручение с номером "_s + number +
                   u" уже существует. Поручение пропущено."_s);
        return true;
    }
    ExecSQLFmt(u"update orders set reg_dt = :reg_dt, reg_n = :reg_n, rejected = :rejected "
               "where doc_id = :doc_id"_s,
               {{u"reg_dt"_s, regDate.AsDateTime()},
                {u"reg_n"_s, dbfTextOrNull(m_dbf, u"reg_n"_s)},
                {u"rejected"_s, dbfTextOrNull(m_dbf, u"rejected"_s)},
                {u"doc_id"_s, docId}});
    m_log.Line(u"По поручению "_s + dbfText(m_dbf, u"order_t_id"_s) + u" c номером "_s + number +
               u" регистрационные номера перенесены."_s);
    const QString storedType =
        GetSQLValueFmt(u"select od.order_type_id from orders o, order_descriptors od "
                       "where o.doc_id = :doc_id and od.order_desc_id = o.order_desc_id"_s,
                       {{u"doc_id"_s, docId}})
            .toString();
    if (storedType != m_orderType)
        m_log.Line(u"[Ошибка] У поручения c номером "_s + number + u" изменен тип операции!"_s);
    return true;
}

bool TDbfOrderLoad::numberRefused(const QString &number)
{
    const QString head = u"[Ошибка] Поручение № "_s + number + u" не загружено. \r"_s;
    if (!IsValidDocNumber(number)) {
        m_log.Line(head +
                   u"Исходящий номер документа может содержать только следующие символы: \r"
                   "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-()'+:?\r\n"_s);
        return true;
    }
    if (number.size() > 15) {
        m_log.Line(head + u"Номер поручения должен содержать не более 15-и символов."_s);
        return true;
    }
    return false;
}

// The first record of an order: its documents, orders and body rows, unless the order is
// skipped (false).
bool TDbfOrderLoad::startOrder(int recordNo)
{
    m_orderType = fieldText(m_typeField);
    if (orderDesc().isNull()) {
        AbortWithMessage(u"Несоответствие кода операции "_s + m_orderType +
                         u" и формата файла!"_s);
    }
    const QString number = fieldText(m_numberField);
    if (number.isEmpty()) {
        m_log.Line(u"[Ошибка] Отсутствует исходящий номер у поручения, сохраненного в записи № "_s +
                   QString::number(recordNo) + u" Поручение пропущено."_s);
        return false;
    }
    if (skipExisting(number))
        return false;
    if (m_format < kFirstFormat || m_format > kLastFormat) {
        AbortWithMessage(u"В данный момент поручение с форматом "_s + QString::number(m_format) +
                         u" не загружается!"_s);
    }
    if (!m_importStatus)
        m_importStatus = GetImportDocStatus();
    const TDocStatus status = *m_importStatus;
    if (status != TDocStatus::dsImport && numberRefused(number))
        return false;
    const int docId = InsertDocument(u"ORDER"_s, number, status,
                                     createDate().AsDateTime());
    AddChangeLog(docId, SettingsStore() ? SettingsStore()->GetInt(u"UserID"_s) : 0,
                 u"CREATEDOC"_s, {}, {}, {}, {}, {});
    appendRow(u"orders"_s, docId, true);
    appendRow(bodyTable(), docId, true);
    m_made << docId;
    return true;
}

QList<int> TDbfOrderLoad::Run()
{
    const TDbfOrderFormat &format = dbfOrderFormat(m_format);
    const TField *key = format.Key ? m_dbf.FindField(QString::fromUtf16(format.Key)) : nullptr;
    const bool payRequests = format.Detail == TDbfDetail::PayReq;
    QString lastKey;
    QString requestSecId;
    bool skipped = false;
    int recordNo = 0;
    for (m_dbf.First(); !m_dbf.Eof(); m_dbf.Next()) {
        ++recordNo;
        bool newOrder = recordNo == 1;
        if (key) {
            const QString keyText = key->AsString();
            newOrder = newOrder || keyText != lastKey;
            lastKey = keyText;
        } else {
            newOrder = true;
        }
        bool samePayReq = false;
        const QString secId = payRequests ? dbfText(m_dbf, u"sec_id"_s) : QString();
        if (newOrder) {
            skipped = !startOrder(recordNo);
            requestSecId = secId;
        } else if (payRequests) {
            // A record goes on with the current payment request when it names the record that
            // opened it, as the export writes "Sec_ID".
            samePayReq = secId == requestSecId;
            if (!samePayReq)
                requestSecId = secId;
        }
        if (skipped)
            continue;
        appendDetailRows(newOrder, samePayReq, m_made.last());
        if (newOrder) {
            m_log.Line(u"Поручение с кодом операции "_s + fieldText(m_typeField) +
                       u" загружено под номером "_s + fieldText(m_numberField) + u'.');
        }
    }
    m_log.Line(u"Обработка файла завершена."_s);
    return m_made;
}

} // namespace

// The signature field's bytes of every record the dataset shows (deleted ones left out), as
// stored: the dataset's texts lose a leading blank, which tells an unsigned record. The blanks
// and NULs that pad the field are not part of a signature.
static QList<QByteArray> dbfSignatures(const QString &fileName)
{
    QList<QByteArray> signatures;
    TDbfReader reader(fileName, TDbfCodePage::Windows1251);
    const int field = reader.FieldIndex(u"signatur"_s);
    if (field < 0)
        return signatures;
    while (reader.Next()) {
        if (reader.IsDeleted())
            continue;
        QByteArray bytes = reader.RawBytes(field);
        while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\0'))
            bytes.chop(1);
        signatures << bytes;
    }
    return signatures;
}

QList<int> LoadOrdersFromDBF(const QString &fileName, const TOrderLoadLog &log)
{
    if (log.Clear)
        log.Clear();
    TTransactionScope transaction;
    // The file is only read: a read-only one needs no change of its attributes.
    std::unique_ptr<TDbfDataSet> dbf;
    if (CanOpenDBFFile(fileName))
        dbf = OpenDBFFile(fileName, TDbfCodePage::Windows1251);
    if (!dbf)
        AbortWithMessage(u"Неверный формат файла!"_s);
    if (!dbf->FindField(u"order_t_id"_s))
        AbortWithMessage(u"Не найдено поле с кодом операции (order_t_id)!"_s);
    dbf->First();
    const int format = FindDBFTemplate(*dbf, log);
    if (format == -1)
        AbortWithMessage(u"Формат DBF файла не соответствует зарегистрированному!"_s);
    // Every order repeats the same few statements: each is prepared once for the file.
    QList<int> made;
    {
        TKeptStatementsScope keptStatements;
        made = TDbfOrderLoad(*dbf, format, log, dbfSignatures(fileName), keptStatements).Run();
    }
    transaction.Commit();
    return made;
}

} // namespace tarn
