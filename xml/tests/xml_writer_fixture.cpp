/*
 * Prepares a database for the XML writer's tests and inserts the rows those tests ask for. SetUp
 * selects the database kind and creates the scratch table, and TearDown puts the kind back. The
 * Add and Link methods are thin inserts over Run, or over Value where the new row's key is needed.
 * They use the connection opened by the base class, so SetUp has to succeed first.
 */
#include "xml_writer_fixture.h"

#include <foundation/dm/sql_dialect.h>

#include <QSqlError>
#include <QSqlQuery>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// A skipped test returns before the database kind is changed, so m_ready stays false and TearDown
// leaves the kind alone.
void XmlWriterTest::SetUp()
{
    OnBothDatabasesWithDataModule::SetUp();
    if (IsSkipped())
        return;
    SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
    m_ready = true;
    createScratchTable(u"tst_order_rows"_s,
                       u"doc_id integer, line_no integer, kind integer, acc varchar(20), "
                       "name varchar(100), amount decimal_text(18, 2) collate decimal, "
                       "op_date datetime, flag varchar(1)"_s);
}

// The base class is torn down first, while the current kind still matches its database. Only then
// does the kind go back to SQLite for the tests that follow.
void XmlWriterTest::TearDown()
{
    OnBothDatabasesWithDataModule::TearDown();
    if (m_ready)
        SetCurrentDBKind(TDBKind::SQLite);
}

// Bind names are given without the colon, which is added here: the key "d" fills :d. A failed
// assertion ends this method but not its caller.
void XmlWriterTest::Run(const QString &sql, const QVariantMap &binds) const
{
    if (binds.isEmpty()) {
        exec(sql);
        return;
    }
    QSqlQuery query(m_db->db());
    ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(u':' + it.key(), it.value());
    ASSERT_TRUE(query.exec()) << sql.toStdString() << ": "
                              << query.lastError().text().toStdString();
}

QVariant XmlWriterTest::Value(const QString &sql, const QVariantMap &binds) const
{
    return value(sql, binds);
}

// The key comes back from the insert itself through "returning", so no second query is needed. A
// result that is no number would become 0.
int XmlWriterTest::AddDocument(TDocType type, const QString &number)
{
    return Value(u"insert into documents (doc_date, doc_type, doc_status, keep_status, doc_num, "
                 "doc_read) values ('2024-03-01 10:00:00', :t, 'EDIT', 'WORK', :n, 'N') "
                 "returning doc_id"_s,
                 {{u"t"_s, DocTypeToStr(type)}, {u"n"_s, number}})
        .toInt();
}

// The documents row goes first because its generated doc_id is the key of the orders row. The
// number is stored twice, as doc_num and as contr_d_id.
int XmlWriterTest::AddOrder(int orderDescId, const QString &number)
{
    const int docId = AddDocument(TDocType::dtOrder, number);
    Run(u"insert into orders (doc_id, order_desc_id, contr_d_id, createdate) "
        "values (:d, :od, :n, '2024-03-01 00:00:00')"_s,
        {{u"d"_s, docId}, {u"od"_s, orderDescId}, {u"n"_s, number}});
    return docId;
}

// Only inserts: the current flag of a version added earlier for the same document is not cleared
// here.
int XmlWriterTest::AddTranzitVersion(int docId, int orderDescId)
{
    return Value(u"insert into tranzit_docs (doc_id, order_desc_id, is_current) "
                 "values (:d, :od, 'Y') returning tranzit_doc_id"_s,
                 {{u"d"_s, docId}, {u"od"_s, orderDescId}})
        .toInt();
}

// The descriptor is inserted as active; xmlTemplateId is the id given to AddTemplate.
void XmlWriterTest::AddDescriptor(int orderDescId, const QString &orderTypeId, int xmlTemplateId)
{
    Run(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, "
        "xml_template_id) values (:od, :t, 'Y', :x)"_s,
        {{u"od"_s, orderDescId}, {u"t"_s, orderTypeId}, {u"x"_s, xmlTemplateId}});
}

// An empty sqlId is stored as null and not as an empty string, so a template made without that
// argument names no statement.
void XmlWriterTest::AddTemplate(int id, const QString &name, const QString &xmlVersion,
                                int templateVersion, const QString &text, const QString &sqlId)
{
    Run(u"insert into xml_templates (xml_template_id, xml_template_name, xml_version, "
        "xml_template_version, xml_template, sql_id) values (:id, :n, :v, :tv, :t, :s)"_s,
        {{u"id"_s, id},
         {u"n"_s, name},
         {u"v"_s, xmlVersion},
         {u"tv"_s, templateVersion},
         {u"t"_s, text},
         {u"s"_s, sqlId.isEmpty() ? QVariant() : QVariant(sqlId)}});
}

void XmlWriterTest::AddStatement(const QString &sqlId, const QString &text)
{
    Run(u"insert into sqls (sql_id, sql_str) values (:id, :t)"_s,
        {{u"id"_s, sqlId}, {u"t"_s, text}});
}

// The type is fixed to XML and the number to 1, so a second call for the same descriptor would
// repeat that number.
void XmlWriterTest::LinkStatement(int orderDescId, const QString &sqlId)
{
    Run(u"insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) "
        "values (:od, :id, 'XML', 1)"_s,
        {{u"od"_s, orderDescId}, {u"id"_s, sqlId}});
}

void XmlWriterTest::AddOrderRows(int docId)
{
    struct Row
    {
        int kind;
        const char16_t *acc;
        const char16_t *name;
        const char16_t *amount;
        const char16_t *date;
        const char16_t *flag;
    };
    const Row rows[] = {
        {1, u"A1", u"Ivan \"O'Neil\" <&> Иванов", u"1234.50", u"2024-03-05 00:00:00", u"Y"},
        {2, u"B2", u"Петров", u"0.10", u"2024-03-06 14:07:09", u"N"},
        {1, u"A1", u"Сидоров", nullptr, nullptr, u"Y"},
        {3, u"C'3", u"Smith", u"-7.00", u"2024-12-31 23:59:59", u"N"},
    };
    int line = 0;
    for (const Row &row : rows) {
        // A null pointer becomes an invalid QVariant, which is bound as SQL null; the third row
        // uses this for its amount and date.
        auto text = [](const char16_t *value) {
            return value ? QVariant(QString::fromUtf16(value)) : QVariant();
        };
        // Lines are numbered 1 to 4 within one call, so calling again for the same document
        // repeats those numbers.
        Run(u"insert into tst_order_rows (doc_id, line_no, kind, acc, name, amount, op_date, "
            "flag) values (:d, :l, :k, :a, :n, :m, :o, :f)"_s,
            {{u"d"_s, docId},
             {u"l"_s, ++line},
             {u"k"_s, row.kind},
             {u"a"_s, text(row.acc)},
             {u"n"_s, text(row.name)},
             {u"m"_s, text(row.amount)},
             {u"o"_s, text(row.date)},
             {u"f"_s, text(row.flag)}});
    }
}

} // namespace tarn::test
