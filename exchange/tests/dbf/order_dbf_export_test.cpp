// Orders written into a DBF file of their layout, read back by python's dbfread and dbf modules
// and by the loader of orders from DBF files.

#include <exchange/outgoing/order_reader_writer.h>

#include <documents/dbf/dbf_order_loader.h>
#include <documents/tests/dbf_test_files.h>
#include <documents/tests/doc_test_database.h>
#include <foundation/dm/system_settings.h>
#include <platform/core/exceptions.h>
#include <tests/support/peer_tools.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// The layout of orders 01 and 11 (format 1) and of orders 07 (format 13), in python's dbf terms.
const QString kOrderLayout =
    u"ID N(10,0); SEC_ID N(10,0); ORDER_T_ID C(8); CONTR_D_ID C(25); CREATEDATE D; "
    "CONTRAG_C C(12); SECURITY_C C(12); SECURITY_Q N(19,2); SIGNATUR C(98); EXECUTE_DT C(19); "
    "EXPIRAT_DT D; CONTR_NUM C(25)"_s;
// ID, DEP_ID and SEC_ID have no column in kOrder07Rows: the export numbers them itself. DEP_ID is
// the one numbering field that the other layout lacks.
const QString kOrder07Layout =
    u"ID N(10,0); DEP_ID N(10,0); SEC_ID N(10,0); ORDER_T_ID C(8); CONTR_D_ID C(25); "
    "CREATEDATE D; CONTRAG_C C(12); PAY_REQ_ID N(5,0); PROP_CURR C(1); ADD_INFO C(50); "
    "SECURITY_C C(12); DEPO_ACC_C C(20); SECTION_CO C(20)"_s;

// The columns carry the names of layout fields, and %d takes the document's id. The left join
// keeps an order without securities as one row, while the join to order01 drops an order that has
// no body row. Sorting by order_sec_id fixes which security shares the row with the order's own
// fields.
const QString kOrderRows =
    u"select od.order_type_id as order_t_id, o.contr_d_id, o.createdate, o.contrag_c, "
    "o.signatur, o.execute_dt, o.expirat_dt, b.contr_num, s.sec_code as security_c, "
    "s.quantity as security_q from orders o "
    "join order_descriptors od on od.order_desc_id = o.order_desc_id "
    "join order01 b on b.doc_id = o.doc_id "
    "left join order_sec s on s.doc_id = o.doc_id where o.doc_id = %d order by s.order_sec_id"_s;
// A payment request without securities still gives one row, through the left join. The sort by
// pay_req_id keeps the rows of one request together; the export compares a row only with the last
// request it remembered, so unsorted rows could split a request into several groups.
const QString kOrder07Rows =
    u"select od.order_type_id as order_t_id, o.contr_d_id, o.createdate, o.contrag_c, "
    "r.pay_req_id, r.prop_curr, r.add_info, s.security_c, s.depo_acc_c, s.section_co "
    "from orders o join order_descriptors od on od.order_desc_id = o.order_desc_id "
    "join o07_payment_req r on r.doc_id = o.doc_id "
    "left join o07_pay_req_sec s on s.doc_id = r.doc_id and s.pay_req_id = r.pay_req_id "
    "where o.doc_id = %d order by r.pay_req_id, s.pay_req_sec_id"_s;

} // namespace

// Fixture with a document database, two layouts and three order descriptors. The add methods
// insert orders straight into the tables, the export turns them into a file, and the other helpers
// read that file through python or the tables after a load.
class OrderDbfExport : public test::DocStoreTest
{
protected:
    // Descriptors 9101 and 9111 share template 1 and statement D01, so orders of types 01 and 11
    // may go into one file. Descriptor 9107 has template 13, which is what makes a mixed list of
    // orders fail.
    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        addTemplate(1, kOrderLayout);
        addTemplate(13, kOrder07Layout);
        addDescriptor(9101, u"01"_s, 1, u"order01"_s, u"D01"_s);
        addDescriptor(9111, u"11"_s, 1, u"order01"_s, u"D01"_s);
        addDescriptor(9107, u"07"_s, 13, u"order07"_s, u"D07"_s);
        // D01 lists security_c and security_q in its description, the same two fields that an
        // order's further rows still carry in the exported file. D07 leaves that list empty.
        Exec(u"insert into sqls (sql_id, sql_str, description, sec_id) values "
             "('D01', :rows, 'security_c;security_q', 'SEC_ID'), "
             "('D07', :rows07, '', 'SEC_ID')"_s,
             {{u"rows"_s, kOrderRows}, {u"rows07"_s, kOrder07Rows}});
        SetControlVar(u"SYS"_s, u"IMPORT_STATE"_s, u"IMPORT"_s);
    }

    // The template is the image of a DBF file without records, made by python. The file itself
    // stays in m_dir as well, and the first test reads layout1.dbf again to compare header and
    // fields.
    void addTemplate(int id, const QString &layout)
    {
        const QByteArray image = test::WriteDbfWithPython(
            m_dir.filePath(u"layout%1.dbf"_s.arg(id)), layout, {});
        Exec(u"insert into dbf_templates (template_id, dbf_template) values (:id, :image)"_s,
             {{u"id"_s, id}, {u"image"_s, image}});
    }

    // The descriptor reaches its layout through template_id and its statement through a
    // sql_descriptors row of type DBF. Without that second row the export refuses the order, as
    // AFailedExportLeavesTheEarlierFile shows by deleting it.
    void addDescriptor(int id, const QString &type, int templateId, const QString &body,
                       const QString &sqlId)
    {
        Exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, "
             "template_id, body_table) values (:id, :type, 'Y', :template, :body)"_s,
             {{u"id"_s, id}, {u"type"_s, type}, {u"template"_s, templateId}, {u"body"_s, body}});
        Exec(u"insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) "
             "values (:id, :sql, 'DBF', 1)"_s,
             {{u"id"_s, id}, {u"sql"_s, sqlId}});
    }

    // An order 01 (or another type of the descriptor) with its securities.
    int addOrder(int descId, const QString &number, const QStringList &securities,
                 const QVariantMap &columns = {})
    {
        const int docId = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit, TDocKeepStatus::dksWork,
                                 number);
        // A column the caller left out of the map comes back from value() as an invalid QVariant,
        // which stands for null, so by default an order has no signature, execution time or expiry
        // date.
        QVariantMap binds{{u"doc"_s, docId}, {u"desc"_s, descId}, {u"number"_s, number},
                          {u"signatur"_s, columns.value(u"signatur"_s)},
                          {u"execute_dt"_s, columns.value(u"execute_dt"_s)},
                          {u"expirat_dt"_s, columns.value(u"expirat_dt"_s)}};
        Exec(u"insert into orders (doc_id, order_desc_id, contr_d_id, createdate, contrag_c, "
             "signatur, execute_dt, expirat_dt) values (:doc, :desc, :number, "
             "'2024-03-01 00:00:00', 'Контр', :signatur, :execute_dt, :expirat_dt)"_s,
             binds);
        Exec(u"insert into order01 (doc_id, contr_num) values (:doc, :n)"_s,
             {{u"doc"_s, docId}, {u"n"_s, QString(u"Договор "_s + number)}});
        for (const QString &security : securities) {
            // A=10.50 is cut at the equals sign into code A and quantity 10.50. The quantity is
            // bound as text, so a test can hand over 24 digits without a numeric conversion in
            // between.
            Exec(u"insert into order_sec (doc_id, sec_code, quantity) values (:doc, :code, :q)"_s,
                 {{u"doc"_s, docId},
                  {u"code"_s, security.section(u'=', 0, 0)},
                  {u"q"_s, security.section(u'=', 1, 1)}});
        }
        return docId;
    }

    // An order 07 with its payment requests ("request:security", security empty for none).
    int addOrder07(const QString &number, const QStringList &lines)
    {
        const int docId = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit, TDocKeepStatus::dksWork,
                                 number);
        Exec(u"insert into orders (doc_id, order_desc_id, contr_d_id, createdate, contrag_c) "
             "values (:doc, 9107, :number, '2024-03-01 00:00:00', 'C1')"_s,
             {{u"doc"_s, docId}, {u"number"_s, number}});
        Exec(u"insert into order07 (doc_id) values (:doc)"_s, {{u"doc"_s, docId}});
        QList<int> requests;
        // The counter is raised before use and runs on across the requests: for 1:A, 1:B, 2: and
        // 3:C the securities get 2, 3 and 4, so no id is repeated within the order.
        int secId = 1;
        for (const QString &line : lines) {
            const int request = line.section(u':', 0, 0).toInt();
            // A request may be named on several lines, but its own row is inserted at the first of
            // them only; a second one would double the rows that the joins return.
            if (!requests.contains(request)) {
                requests << request;
                Exec(u"insert into o07_payment_req (doc_id, pay_req_id, prop_curr, add_info) "
                     "values (:doc, :r, 'R', :info)"_s,
                     {{u"doc"_s, docId}, {u"r"_s, request}, {u"info"_s, u"Запрос %1"_s.arg(request)}});
            }
            const QString security = line.section(u':', 1, 1);
            // The request's row is already in place here, so a line such as 2: leaves a request
            // with no security, the case that the left joins have to keep.
            if (security.isEmpty())
                continue;
            Exec(u"insert into o07_pay_req_sec (doc_id, pay_req_id, pay_req_sec_id, security_c, "
                 "depo_acc_c) values (:doc, :r, :s, :code, 'ACC')"_s,
                 {{u"doc"_s, docId}, {u"r"_s, request}, {u"s"_s, ++secId}, {u"code"_s, security}});
        }
        return docId;
    }

    // The file as python's dbfread reads it: the fields (name, type, length, decimals), the
    // language-driver byte and the records with their texts in Windows-1251.
    QJsonObject readWithDbfread(const QString &path)
    {
        // With -c python puts the path into sys.argv[1]. The driver byte is not among dbfread's
        // fields, so the 32-byte header is read separately. Dates have no JSON form and become ISO
        // text, and json.dumps escapes Cyrillic by default, so the output does not depend on the
        // console's encoding.
        static const char script[] = R"(
import sys, json, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1251', raw=False)
with open(sys.argv[1], 'rb') as f:
    head = f.read(32)
rows = []
for r in t:
    rows.append({k: (v.isoformat() if hasattr(v, 'isoformat') else v) for k, v in r.items()})
print(json.dumps({'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
                  'driver': head[29], 'rows': rows}))
)";
        // Output that is no valid JSON gives an empty object instead of an error, so a failed
        // script shows up in the tests as missing rows or fields.
        return QJsonDocument::fromJson(
                   test::RunPeer(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(script), path}))
            .object();
    }

    // Numbers lose their trailing zeros on the way through JSON, so 10.50 is compared as 10.5. A
    // null and a name that the row does not have both come out as empty text.
    QString rowText(const QJsonObject &row, const QStringList &names)
    {
        QStringList parts;
        for (const QString &name : names)
            parts << row.value(name).toVariant().toString();
        return parts.join(u'|');
    }

    QString securitiesOf(int docId)
    {
        QStringList lines;
        QSqlQuery query(m_db->db());
        query.prepare(u"select sec_code, quantity from order_sec where doc_id = :d "
                      "order by order_sec_id"_s);
        query.bindValue(u":d"_s, docId);
        query.exec();
        while (query.next())
            lines << query.value(0).toString() + u'=' + query.value(1).toString();
        return lines.join(u';');
    }

    // Gives parts such as 1/Запрос 1/A, and 2/Запрос 2/ for a request without securities.
    // pay_req_sec_id is used for sorting but not shown, so a load may number the securities
    // differently as long as their order is kept.
    QString requestsOf(int docId)
    {
        QStringList lines;
        QSqlQuery query(m_db->db());
        query.prepare(u"select r.pay_req_id, r.add_info, s.security_c from o07_payment_req r "
                      "left join o07_pay_req_sec s on s.doc_id = r.doc_id and "
                      "s.pay_req_id = r.pay_req_id where r.doc_id = :d "
                      "order by r.pay_req_id, s.pay_req_sec_id"_s);
        query.bindValue(u":d"_s, docId);
        query.exec();
        while (query.next()) {
            lines << query.value(0).toString() + u'/' + query.value(1).toString() + u'/' +
                         query.value(2).toString();
        }
        return lines.join(u';');
    }

    int docOf(const QString &number)
    {
        return Value(u"select doc_id from documents where doc_num = :n"_s, {{u"n"_s, number}})
            .toInt();
    }

    // Detail tables are emptied before orders, and orders before documents. Templates, descriptors
    // and statements stay, so the layouts are still known when the files are loaded back.
    void emptyOrders()
    {
        for (const QString &table : {u"order_sec"_s, u"order01"_s, u"order07"_s,
                                     u"o07_payment_req"_s, u"o07_pay_req_sec"_s, u"orders"_s,
                                     u"s_change_log"_s, u"documents"_s})
            Exec(u"delete from "_s + table);
    }

    QList<int> loadBack(const QString &path)
    {
        const TOrderLoadLog log{[] {}, [](const QString &) {}};
        return LoadOrdersFromDBF(path, log);
    }
};

// Two descriptors of one layout in one file: the row numbers run on across the orders, each
// order's rows point back to its first; dates, texts and the signature's bytes as the layout
// has them; python's readers see the layout's fields and code page.
TEST_P(OrderDbfExport, OrdersOfOneLayoutGoIntoOneFile)
{
    // The columns cover three conversions: the hex text 41424344 is expected as the bytes ABCD,
    // the date and time as 02.03.2024 09:05:07 in a text field, and 30.12.1899 as an empty date
    // field.
    const int first = addOrder(9101, u"N1"_s, {u"A=10.50"_s, u"B=2"_s},
                               {{u"signatur"_s, u"41424344"_s},
                                {u"execute_dt"_s, QDateTime(QDate(2024, 3, 2), QTime(9, 5, 7))},
                                {u"expirat_dt"_s, QDateTime(QDate(1899, 12, 30), QTime())}});
    const int second = addOrder(9111, u"N2"_s, {u"C=3"_s});
    const QString path = m_dir.filePath(u"out.dbf"_s);
    ASSERT_TRUE(TOrderReaderWriter().ExportToDBF(path, {first, second}));

    const QJsonObject read = readWithDbfread(path);
    const QByteArray layout = [&] {
        QFile file(m_dir.filePath(u"layout1.dbf"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // at() returns a char, which may be signed; without the cast a driver byte above 127 would
    // turn negative and could not equal the number python printed.
    EXPECT_EQ(read.value(u"driver"_s).toInt(), quint8(layout.at(29)));
    EXPECT_EQ(QJsonDocument(read.value(u"fields"_s).toArray()).toJson(QJsonDocument::Compact),
              QJsonDocument(readWithDbfread(m_dir.filePath(u"layout1.dbf"_s))
                                .value(u"fields"_s)
                                .toArray())
                  .toJson(QJsonDocument::Compact));
    const QJsonArray rows = read.value(u"rows"_s).toArray();
    ASSERT_EQ(rows.size(), 3);
    const QStringList names{u"ID"_s,         u"SEC_ID"_s,     u"ORDER_T_ID"_s, u"CONTR_D_ID"_s,
                            u"CREATEDATE"_s, u"CONTRAG_C"_s,  u"SECURITY_C"_s, u"SECURITY_Q"_s,
                            u"SIGNATUR"_s,   u"EXECUTE_DT"_s, u"EXPIRAT_DT"_s, u"CONTR_NUM"_s};
    // ID counts rows through the whole file and SEC_ID holds the ID of the order's first row. N1
    // fills rows 1 and 2 and N2 begins at row 3, so the pairs are 1|1, 2|1 and 3|3.
    EXPECT_EQ(rowText(rows.at(0).toObject(), names),
              u"1|1|01|N1|2024-03-01|Контр|A|10.5|ABCD|02.03.2024 09:05:07||Договор N1"_s);
    // A further row of an order repeats only its securities.
    EXPECT_EQ(rowText(rows.at(1).toObject(), names), u"2|1|||||B|2||||"_s);
    EXPECT_EQ(rowText(rows.at(2).toObject(), names),
              u"3|3|11|N2|2024-03-01|Контр|C|3||||Договор N2"_s);

    // Orders of two layouts are refused before any file is written.
    const int other = addOrder07(u"P1"_s, {u"1:X"_s});
    const QString refused = m_dir.filePath(u"refused.dbf"_s);
    try {
        TOrderReaderWriter().ExportToDBF(refused, {first, other});
        ADD_FAILURE() << "orders of two layouts were exported";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(),
                  u"Поручения имеют разный формат!\rСохранение в один DBF-файл невозможно."_s);
    }
    EXPECT_FALSE(QFile::exists(refused));
}

// A long list is looked up in slices: every order is written, and a second layout in the
// last, shorter slice is still refused.
TEST_P(OrderDbfExport, ALongListIsLookedUpInSlices)
{
    QList<int> orders;
    for (int i = 0; i < 70; ++i)
        orders << addOrder(9101, u"N%1"_s.arg(i), {u"A=1"_s});
    const QString path = m_dir.filePath(u"long.dbf"_s);
    ASSERT_TRUE(TOrderReaderWriter().ExportToDBF(path, orders));
    const QJsonArray rows = readWithDbfread(path).value(u"rows"_s).toArray();
    ASSERT_EQ(rows.size(), 70);
    EXPECT_EQ(rowText(rows.at(69).toObject(), {u"ID"_s, u"CONTR_D_ID"_s}), u"70|N69"_s);
    orders << addOrder07(u"P1"_s, {u"1:X"_s});
    EXPECT_THROW(TOrderReaderWriter().ExportToDBF(m_dir.filePath(u"refused.dbf"_s), orders),
                 Exception);
}

// Order 07: a row whose payment request differs from the last one remembered starts a group;
// requests 1, 1, 2, 1 give three groups, started by rows 1, 3 and 4.
TEST_P(OrderDbfExport, PaymentRequestsOfOrder07AreGroupedByTheLastRequest)
{
    // The statement is replaced by one that returns four fixed rows for this order. kOrder07Rows
    // sorts by pay_req_id and could not bring request 1 back after request 2, which is the case
    // under test.
    const int docId = addOrder07(u"P1"_s, {u"1:X"_s});
    Exec(u"update sqls set sql_str = :rows where sql_id = 'D07'"_s,
         {{u"rows"_s,
           u"select o.contr_d_id, o.createdate, x.pay_req_id, x.add_info, x.security_c "
           "from orders o, (select 1 as n, 1 as pay_req_id, 'r1' as add_info, 'S1' as security_c "
           "union all select 2, 1, 'r1', 'S2' union all select 3, 2, 'r2', 'S3' "
           "union all select 4, 1, 'r1b', 'S4') x where o.doc_id = %d order by x.n"_s}});
    const QString path = m_dir.filePath(u"o07.dbf"_s);
    ASSERT_TRUE(TOrderReaderWriter().ExportToDBF(path, {docId}));
    QStringList rows;
    for (const QJsonValue &row : readWithDbfread(path).value(u"rows"_s).toArray()) {
        // DEP_ID stays 1 for the whole order, while SEC_ID takes the ID of the row that started
        // the group: 1, 1, 3, 4. The fourth row opens a new group although request 1 was seen
        // before, because the last one remembered is 2.
        rows << rowText(row.toObject(), {u"ID"_s, u"DEP_ID"_s, u"SEC_ID"_s, u"PAY_REQ_ID"_s,
                                         u"ADD_INFO"_s, u"SECURITY_C"_s, u"CONTR_D_ID"_s});
    }
    // A row that starts a group repeats the request's fields but not the order's; any other
    // row only its security.
    EXPECT_EQ(rows, (QStringList{u"1|1|1|1|r1|S1|P1"_s, u"2|1|1|||S2|"_s, u"3|1|3|2|r2|S3|"_s,
                                 u"4|1|4|1|r1b|S4|"_s}));
}

// A failing export leaves the earlier file as it was.
TEST_P(OrderDbfExport, AFailedExportLeavesTheEarlierFile)
{
    const int docId = addOrder(9101, u"N1"_s, {u"A=1"_s});
    // The earlier content is plain text and not a DBF file, so any write by the export, even of a
    // valid header, shows in the comparison.
    const QString path = m_dir.writeFile(u"kept.dbf"_s, "earlier file");
    // A quantity wider than the layout's field fails at the second order's row.
    const int wide = addOrder(9101, u"N2"_s, {u"A=123456789012345678901234"_s});
    // SECURITY_Q is N(19,2) and the quantity has 24 digits. The order before it fits, so the
    // failure comes after a good row, when part of the output may already exist.
    EXPECT_THROW(TOrderReaderWriter().ExportToDBF(path, {docId, wide}), Exception);
    EXPECT_EQ(m_dir.readFile(u"kept.dbf"_s), QByteArray("earlier file"));
    // 9111 loses its DBF statement but still shares template 1 with 9101. The layouts therefore
    // agree, and the missing statement is what the refusal is about.
    Exec(u"delete from sql_descriptors where order_desc_id = 9111"_s);
    const int without = addOrder(9111, u"N3"_s, {u"A=1"_s});
    try {
        TOrderReaderWriter().ExportToDBF(path, {docId, without});
        ADD_FAILURE() << "an order without its statement was exported";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"Для поручения не определен способ выгрузки в dbf-файл"_s);
    }
    EXPECT_EQ(m_dir.readFile(u"kept.dbf"_s), QByteArray("earlier file"));
}

// Orders exported and loaded back into an emptied database are the same orders.
TEST_P(OrderDbfExport, ExportedOrdersLoadBack)
{
    // Quantities are given with two decimals, as SECURITY_Q holds them, because the loaded values
    // are compared as text, where 2 and 2.00 would differ.
    const QList<int> orders{addOrder(9101, u"N1"_s, {u"A=10.50"_s, u"B=2.00"_s}),
                            addOrder(9101, u"N2"_s, {u"C=3.00"_s})};
    const QString path = m_dir.filePath(u"round.dbf"_s);
    ASSERT_TRUE(TOrderReaderWriter().ExportToDBF(path, orders));
    const int order07 = addOrder07(u"P1"_s, {u"1:A"_s, u"1:B"_s, u"2:"_s, u"3:C"_s});
    const QString requests = requestsOf(order07);
    const QString path07 = m_dir.filePath(u"round07.dbf"_s);
    ASSERT_TRUE(TOrderReaderWriter().ExportToDBF(path07, {order07}));

    emptyOrders();
    EXPECT_EQ(loadBack(path).size(), 2);
    EXPECT_EQ(securitiesOf(docOf(u"N1"_s)), u"A=10.50;B=2.00"_s);
    EXPECT_EQ(securitiesOf(docOf(u"N2"_s)), u"C=3.00"_s);
    EXPECT_EQ(Value(u"select contr_num from order01 where doc_id = :d"_s,
                    {{u"d"_s, docOf(u"N2"_s)}})
                  .toString(),
              u"Договор N2"_s);
    EXPECT_EQ(Value(u"select contrag_c from orders where doc_id = :d"_s, {{u"d"_s, docOf(u"N1"_s)}})
                  .toString(),
              u"Контр"_s);
    EXPECT_EQ(loadBack(path07).size(), 1);
    EXPECT_EQ(requestsOf(docOf(u"P1"_s)), requests);
}

// Each test runs once per database kind, so the SQL above has to be valid for both SQLite and
// PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, OrderDbfExport,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
