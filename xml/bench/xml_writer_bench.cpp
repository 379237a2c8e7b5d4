// Writing a batch order of 20,000 body rows: DocToXMLFile through the order's templates (the
// templater over the dataset building the Windows-1251 bytes as it renders, the file replaced
// whole) against libxml2's xmlTextWriter writing the same elements from the same QSqlQuery rows
// into a Windows-1251 file. Runs both side by side, prints both figures, and fails when the
// writer takes more than one and a half times as long.

#include <xml/templates/doc_to_xml_file.h>

#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>

#include <tests/bench/bench_ratio.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlQuery>

#include <libxml/xmlwriter.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 20000;
// The inserts in fillOrder spell this id as a literal 1, so a change here has to be made there
// too.
constexpr int kDocId = 1;

void benchExec(QSqlQuery &query, const QString &sql)
{
    if (!query.exec(sql))
        qFatal("%s failed", qPrintable(sql));
}

// Stores one order and the chain that leads from it to its output: document 1 has an orders row
// with descriptor 10, and descriptor 10 names template 2 and, through sql_descriptors, the
// statement ROWS, which reads bench_rows. An id changed in one insert has to change in the others.
void fillOrder(QSqlDatabase db)
{
    if (!tarn::test::CreateScratchTable(db, u"bench_rows"_s,
                                        u"doc_id integer, line_no integer, acc varchar(20), "
                                        "name varchar(100), amount decimal_text(18, 2) "
                                        "collate decimal, op_date datetime, kind integer"_s)
             .isEmpty())
        qFatal("bench_rows not made");
    QSqlQuery query(db);
    benchExec(query, u"insert into documents (doc_id, doc_date, doc_type, doc_status, "
                     "keep_status, doc_num) values (1, '2024-03-01 10:00:00', 'ORDER', 'EDIT', "
                     "'WORK', 'B-1')"_s);
    benchExec(query, u"insert into orders (doc_id, order_desc_id, contr_d_id) values "
                     "(1, 10, 'B-1')"_s);
    benchExec(query, u"insert into order_descriptors (order_desc_id, order_type_id, isactive, "
                     "xml_template_id) values (10, 'QVT01', 'Y', 2)"_s);
    // The same selection and order as TextWriter's own statement, with %d where that one binds
    // :doc_id, so that both sides are given equal rows.
    benchExec(query, u"insert into sqls (sql_id, sql_str) values ('ROWS', 'select * from "
                     "bench_rows where doc_id = %d order by line_no')"_s);
    benchExec(query, u"insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) "
                     "values (10, 'ROWS', 'XML', 1)"_s);
    QSqlQuery templates(db);
    templates.prepare(
        u"insert into xml_templates (xml_template_id, xml_template_name, "
        "xml_version, xml_template_version, xml_template) values (?, ?, '1', 1, ?)"_s);
    const QList<std::pair<QString, QString>> texts{
        {u"BATCH"_s, u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n<Batch>"
                     "<Documents_amount>1</Documents_amount><Document version=\"%d\">%s"
                     "</Document></Batch>"_s},
        {u"ORD"_s, u"<ORDER_HEADER><contr_d_id>B-1</contr_d_id></ORDER_HEADER><ROWS>"
                   "<#TEMPLATE name=ROW allrecord=TRUE></ROWS>"_s},
        {u"ROW"_s, u"<ROW><#line_no><#acc><#name><#amount type=NUMBER><#op_date type=DATE>"
                   "<#kind></ROW>"_s},
    };
    // Ids count up in list order: BATCH 1, ORD 2, ROW 3. The descriptor above refers to ORD by its
    // 2, so a template inserted before it would break that link.
    int id = 0;
    for (const auto &[name, text] : texts) {
        templates.addBindValue(++id);
        templates.addBindValue(name);
        templates.addBindValue(text);
        if (!templates.exec())
            qFatal("template not stored");
    }
    // One transaction for all the rows; otherwise SQLite would commit each of the 20,000 inserts
    // by itself.
    db.transaction();
    QSqlQuery row(db);
    row.prepare(u"insert into bench_rows values (1, ?, ?, ?, ?, ?, ?)"_s);
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    for (int line = 1; line <= kRows; ++line) {
        row.addBindValue(line);
        row.addBindValue(u"MS%1"_s.arg(line % 9000 + 1000));
        // The quotes, ampersand and angle brackets bring in XML's special characters, and the
        // Cyrillic text exercises the conversion to Windows-1251.
        row.addBindValue(u"Счёт депо \"%1\" & Ко <ООО>"_s.arg(line % 700));
        row.addBindValue(u"%1.%2"_s.arg(line * 37).arg(line % 100, 2, 10, QChar(u'0')));
        // Every tenth row has no date: the writer leaves the element out.
        row.addBindValue(
            line % 10 == 0
                ? QVariant()
                : QVariant(start.addDays(line % 365).toString(u"yyyy-MM-dd HH:mm:ss"_s)));
        row.addBindValue(line % 3);
        if (!row.exec())
            qFatal("row not stored");
    }
    db.commit();
}

// The program folder and the database with the data module on it: made once.
struct TBenchState
{
    tarn::test::TempProgramDir home;
    tarn::test::TempSqliteDatabase database;

    TBenchState()
    {
        fillOrder(database.db());
        tarn::InitThreadDU(database.connectionName());
        tarn::SetCurrentDBKind(tarn::TDBKind::SQLite);
    }
    // Runs ahead of the members' own destructors, so the data module lets go of the connection
    // before the database is removed.
    ~TBenchState() { tarn::FreeThreadDU(); }
};

TBenchState &benchState()
{
    static TBenchState *state = new TBenchState;
    return *state;
}

void checkWritten(const QString &file)
{
    // At least 1,200,000 bytes for the 20,000 rows. TextWriter ignores the return codes of its
    // xmlTextWriter calls, so this is where a failed write shows; a missing file has size 0 and
    // fails too.
    if (QFileInfo(file).size() < kRows * 60)
        qFatal("%s is too small", qPrintable(file));
}

// xmlTextWriter's calls take UTF-8 and write the file in the encoding the document declares.
void writeElement(xmlTextWriterPtr writer, const char *name, const QString &text)
{
    // Leaves out the element of an empty value, as the template writer does for a missing date;
    // otherwise the two files would differ in every tenth row.
    if (text.isEmpty())
        return;
    // The temporary UTF-8 buffer lives until the end of this statement, long enough for the call,
    // which also escapes the special characters.
    xmlTextWriterWriteElement(writer, BAD_CAST name, BAD_CAST text.toUtf8().constData());
}

void TextWriter(benchmark::State &state)
{
    const QSqlDatabase db = benchState().database.db();
    const QString file = benchState().home.filePath(u"writer.xml"_s);
    const QByteArray fileName = file.toLocal8Bit();
    for (auto _ : state) {
        QSqlQuery query(db);
        // Has to be set before the statement is executed; the rows are read once in order, so Qt
        // need not keep the earlier ones.
        query.setForwardOnly(true);
        query.prepare(u"select * from bench_rows where doc_id = :doc_id order by line_no"_s);
        query.bindValue(u":doc_id"_s, kDocId);
        if (!query.exec())
            qFatal("the statement failed");
        xmlTextWriterPtr writer = xmlNewTextWriterFilename(fileName.constData(), 0);
        // A null version means 1.0. The encoding given here is written into the declaration and
        // also selects the conversion of the output.
        xmlTextWriterStartDocument(writer, nullptr, "Windows-1251", nullptr);
        xmlTextWriterStartElement(writer, BAD_CAST "Batch");
        xmlTextWriterWriteElement(writer, BAD_CAST "Documents_amount", BAD_CAST "1");
        xmlTextWriterStartElement(writer, BAD_CAST "Document");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "version", BAD_CAST "1");
        xmlTextWriterStartElement(writer, BAD_CAST "ORDER_HEADER");
        xmlTextWriterWriteElement(writer, BAD_CAST "contr_d_id", BAD_CAST "B-1");
        xmlTextWriterEndElement(writer);
        xmlTextWriterStartElement(writer, BAD_CAST "ROWS");
        while (query.next()) {
            xmlTextWriterStartElement(writer, BAD_CAST "ROW");
            // Positions follow the column list in fillOrder, because the statement selects *: 0 is
            // doc_id, which is not written, and 1 to 6 are line_no to kind. A column added in the
            // middle would shift them.
            writeElement(writer, "line_no", query.value(1).toString());
            writeElement(writer, "acc", query.value(2).toString());
            writeElement(writer, "name", query.value(3).toString());
            writeElement(writer, "amount", query.value(4).toString());
            // Keeps the date alone: "2024-01-02 00:00:00" becomes "2024-01-02". A null date stays
            // empty, and writeElement skips it.
            writeElement(writer, "op_date", query.value(5).toString().left(10));
            writeElement(writer, "kind", query.value(6).toString());
            xmlTextWriterEndElement(writer);
        }
        // Closes the elements still open, which are ROWS, Document and Batch; ORDER_HEADER and
        // each ROW were ended explicitly above.
        xmlTextWriterEndDocument(writer);
        // Freeing the writer closes the file, so the size is checked only after it.
        xmlFreeTextWriter(writer);
        checkWritten(file);
    }
}

void TemplateWriter(benchmark::State &state)
{
    benchState();
    const QString file = benchState().home.filePath(u"template.xml"_s);
    for (auto _ : state) {
        tarn::DocToXMLFile(kDocId, file, false);
        checkWritten(file);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Fills the database ahead of the timed runs, so that neither side is charged for the 20,000
    // inserts.
    benchState();
    tarn::bench::RegisterFastestOf("TextWriter", TextWriter, 3, 0, 1);
    tarn::bench::RegisterFastestOf("TemplateWriter", TemplateWriter, 3, 0, 1);
    const int code = tarn::bench::RunRatio(argc, argv,
                                           {"TextWriter", "TemplateWriter",
                                            "xmlTextWriter over the order's rows",
                                            "DocToXMLFile through the order's templates", 1.5});
    // The explicit delete runs the destructor before app goes out of scope; a static pointer alone
    // would never release the temporary folder and database.
    delete &benchState();
    return code;
}
