// Loading a batch order of 20,000 body sub-blocks of 10 fields: LoadDocumentFromXML through
// the order's templates (the file parsed, every block mapped, values converted and checked,
// names checked against the catalog, one prepared statement bound per row, one transaction)
// against a bare loop that reads the same elements with libxml2 and inserts them with one
// prepared QSqlQuery in one transaction. Runs both side by side, prints both figures, and fails
// when the loader takes more than twice as long.

#include <xml/templates/order_loader.h>

#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>

#include <tests/bench/bench_ratio.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QSqlQuery>

#include <libxml/parser.h>
#include <libxml/tree.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The generator writes this many rows and BareLoop compares its own count with it, so a parse that
// loses rows ends the run instead of giving a flattering figure.
constexpr int kBlocks = 20000;
constexpr int kFields = 10;

void benchExec(QSqlQuery &query, const QString &sql)
{
    if (!query.exec(sql))
        qFatal("%s failed", qPrintable(sql));
}

QString fieldName(int i)
{
    return u"f%1"_s.arg(i);
}

// Makes the target table and what the loader looks up: the descriptor of QVT01, the type orderText
// puts into the header, and two templates. The field columns are named f1 to f10 by fieldName,
// which the row template and the bare insert use as well.
void prepareDatabase(QSqlDatabase db)
{
    QStringList columns{u"doc_id integer"_s, u"line_no integer"_s};
    for (int i = 1; i <= kFields; ++i)
        columns << fieldName(i) + u" varchar(40)"_s;
    if (!tarn::test::CreateScratchTable(db, u"bench_items"_s, columns.join(u", "_s)).isEmpty())
        qFatal("bench_items not made");
    QSqlQuery query(db);
    benchExec(query, u"insert into order_descriptors (order_desc_id, order_type_id, isactive, "
                     "body_table, xml_template_id) values (10, 'QVT01', 'Y', 'bench_items', 1)"_s);
    QString row = u"<ROW>"_s;
    for (int i = 1; i <= kFields; ++i)
        row += u"<#"_s + fieldName(i) + u'>';
    QSqlQuery templates(db);
    templates.prepare(
        u"insert into xml_templates (xml_template_id, xml_template_name, "
        "xml_version, xml_template_version, xml_template) values (?, ?, '1', 1, ?)"_s);
    const QList<std::pair<QString, QString>> texts{
        {u"ORD"_s, u"<ROWS><#TEMPLATE name=ROW node=ROW table=bench_items key=line_no>"_s},
        {u"ROW"_s, row},
    };
    // Ids follow the order of the list: ORD gets 1, the xml_template_id stored in the descriptor
    // above, and ROW gets 2. Reordering the list would point the descriptor at the row template.
    int id = 0;
    for (const auto &[name, text] : texts) {
        templates.addBindValue(++id);
        templates.addBindValue(name);
        templates.addBindValue(text);
        if (!templates.exec())
            qFatal("template not stored");
    }
}

QByteArray orderText()
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Batch><Documents_amount>1"
                      "</Documents_amount><Document version=\"1\"><ORDER_HEADER><order_t_id>QVT01"
                      "</order_t_id><contr_d_id>B-1</contr_d_id><createdate>2024-03-01"
                      "</createdate></ORDER_HEADER><ROWS>";
    // Field 2 of block 3 reads "Value 3 & 2" once parsed; the escaped ampersand puts an entity
    // into every value. The fields follow each other without whitespace, which BareLoop's field
    // loop relies on, while the newline after each row gives it a text node to skip.
    for (int block = 1; block <= kBlocks; ++block) {
        text += "<ROW>";
        for (int i = 1; i <= kFields; ++i)
            text += QStringLiteral("<f%1>Value %2 &amp; %1</f%1>").arg(i).arg(block).toUtf8();
        text += "</ROW>\n";
    }
    return text + "</ROWS></Document></Batch>\n";
}

struct TBenchState
{
    tarn::test::TempProgramDir home;
    tarn::test::TempSqliteDatabase database;
    QString file;

    TBenchState()
    {
        prepareDatabase(database.db());
        file = home.writeFile(u"order.xml"_s, orderText());
        tarn::InitThreadDU(database.connectionName());
        tarn::SetCurrentDBKind(tarn::TDBKind::SQLite);
    }
    // The body runs before the members are destroyed, so the data module is released while the
    // database is still there.
    ~TBenchState() { tarn::FreeThreadDU(); }
};

TBenchState &benchState()
{
    static TBenchState *state = new TBenchState;
    return *state;
}

QString nodeText(xmlNodePtr node)
{
    // The returned buffer is a new copy owned by the caller, so it is freed once the QString has
    // taken its text.
    xmlChar *content = xmlNodeGetContent(node);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return text;
}

void BareLoop(benchmark::State &state)
{
    const QSqlDatabase db = benchState().database.db();
    const QByteArray fileName = benchState().file.toLocal8Bit();
    QString sql = u"insert into bench_items (doc_id, line_no"_s;
    for (int i = 1; i <= kFields; ++i)
        sql += u", "_s + fieldName(i);
    // Two placeholders for doc_id and line_no plus ten for the fields: twelve, bound below as
    // positions 0 to 11.
    sql += u") values (?, ?"_s + QString(u", ?"_s).repeated(kFields) + u')';
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadFile(fileName.constData(), nullptr, XML_PARSE_NONET);
        // transaction() is not const, so it is called on a temporary copy, which shares its
        // connection with db.
        QSqlDatabase(db).transaction();
        QSqlQuery insert(db);
        insert.prepare(sql);
        xmlNodePtr rows = xmlDocGetRootElement(doc)->children;
        while (rows && !xmlStrEqual(rows->name, BAD_CAST "Document"))
            rows = rows->next;
        // orderText puts no whitespace between these elements, so the next sibling is ROWS itself
        // and not a text node.
        rows = rows->children->next; // ORDER_HEADER, then ROWS
        int line = 0;
        for (xmlNodePtr row = rows->children; row; row = row->next) {
            if (row->type != XML_ELEMENT_NODE)
                continue;
            insert.bindValue(0, -1);
            insert.bindValue(1, ++line);
            int i = 2;
            for (xmlNodePtr field = row->children; field; field = field->next)
                insert.bindValue(i++, nodeText(field));
            if (!insert.exec())
                qFatal("row not stored");
        }
        QSqlDatabase(db).commit();
        xmlFreeDoc(doc);
        if (line != kBlocks)
            qFatal("%d blocks read", line);
    }
}

void TemplateLoader(benchmark::State &state)
{
    for (auto _ : state) {
        if (tarn::LoadXMLDocument(benchState().file, false) <= 0)
            qFatal("not loaded");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Builds the database and the file before any timing starts; the benchmarks then get the same
    // object back.
    benchState();
    tarn::bench::RegisterFastestOf("BareLoop", BareLoop, 3, 0, 1);
    tarn::bench::RegisterFastestOf("TemplateLoader", TemplateLoader, 3, 0, 1);
    const int code =
        tarn::bench::RunRatio(argc, argv,
                              {"BareLoop", "TemplateLoader", "libxml2 and one prepared insert",
                               "LoadDocumentFromXML through the order's templates", 2.0});
    // Destroyed here, while app still exists, because Qt's SQL connections need the application
    // object. benchState() must not be called after this, since its static pointer is not reset.
    delete &benchState();
    return code;
}
