/*
 * Fills a test database with what a depository order of type 10 needs to travel the exchange road,
 * and produces signed orders ready to be sent. SeedOrderRoad comes first: it lays down the
 * directories, the templates, the statement and the clerk's rights that everything else refers to
 * by fixed ids. StoreLoadableOrder10 then rewrites some of those rows into a fuller form that can
 * be read back, while AddSignedOrders10 adds documents whose files are built by Order10Xml. All
 * state lives in the database and in the folder the caller names.
 */
#include "road_orders.h"

#include <crypto/crypto_manager.h>
#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <platform/core/exceptions.h>
#include <tests/support/test_databases.h>
#include <xml/tests/batch_envelope.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// What the depository reads of an order in the batch envelope: its number, its initiator and
// its date (the keys of the registration notice), and the transfer itself.
const char16_t kOrder10Template[] =
    u"<ORDER10><#doc_num><#contrag_c><#createdate type=DATE><#deponent_c><#dep_acc_c>"
    u"<#corr_code><#cor_acc_c><#base_on></ORDER10>";
// The column names match the fields of kOrder10Template, and %d is the place of the document's id.
const char16_t kOrder10Sql[] =
    u"select d.doc_num, o.contrag_c, o.createdate, b.deponent_c, b.dep_acc_c, b.corr_code, "
    u"b.cor_acc_c, b.base_on from documents d, orders o, order10 b where d.doc_id = %d "
    u"and o.doc_id = d.doc_id and b.doc_id = d.doc_id";

// The columns of order 10's body, in the order the file carries them.
const char16_t *const kBodyColumns[] = {
    u"deponent_c", u"dep_acc_c",  u"sec_c",      u"corr_code",  u"cor_acc_c", u"cor_sec_c",
    u"loro_depon", u"loro_depos", u"loro_acc_c", u"loro_sec_c", u"ben_code",  u"ben_acc_c",
    u"ben_sec_c",  u"garb",       u"base_on",    u"based_numb", u"based_date"};

// An order 10 written the way the loader reads it back: the header, the body whose keys of
// the notice are not columns of the body table, and the securities lines under a statement of
// their own (the last part: the lines' statement replaces the order's rows).
struct TStoredTemplate
{
    // 911 to 913 here; SeedOrderRoad has already taken 901 and 910.
    int Id;
    const char16_t *Name;
    const char16_t *SqlId; // null: the rows in effect
    QString Text;
};

// Pulls in the other parts by name: O10_HDR before the order's own fields, O10_SECS after them.
QString BodyTemplate()
{
    QString text = u"<#TEMPLATE name=O10_HDR node=NONE><ORDER10><#doc_num skip=TRUE>"
                   "<#contrag_c skip=TRUE><#createdate type=DATE skip=TRUE>"_s;
    for (const char16_t *column : kBodyColumns) {
        const QString name = QString::fromUtf16(column);
        // sec_c becomes <#sec_c>, while based_date, the one date in the list, becomes <#based_date
        // type=DATE>.
        text += u"<#"_s + name + (name == u"based_date"_s ? u" type=DATE>"_s : u">"_s);
    }
    return text + u"<#TEMPLATE name=O10_SECS></ORDER10>"_s;
}

// The joins are inner: an order without its order10 row yields no rows at all. AddSignedOrders10
// inserts no such row itself.
QString BodyStatement()
{
    QString columns;
    // The comma leads each name, so the list attaches straight after expirat_dt and leaves nothing
    // trailing before "from": ", b.deponent_c, b.dep_acc_c" and so on.
    for (const char16_t *column : kBodyColumns)
        columns += u", b."_s + QString::fromUtf16(column);
    return u"select d.doc_num, od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, "
           "o.contr_d_id, o.createdate, o.execute_dt, o.expirat_dt"_s +
           columns +
           u" from documents d, orders o, order_descriptors od, order10 b where d.doc_id = %d "
           "and o.doc_id = d.doc_id and od.order_desc_id = o.order_desc_id "
           "and b.doc_id = d.doc_id"_s;
}

} // namespace

// One row per permission, all for object 1. SeedOrderRoad ends with this call, so a test that
// seeds the road has these rights already.
void GrantOrderRoadRights()
{
    for (const QString &permission :
         {u"DONEEDIT"_s, u"DONECHECKING"_s, u"SIGNING"_s, u"POSTSEND"_s, u"SENDRECIEVEDOCS"_s})
        ExecSQLFmt(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                   "values (1, :p, 1)"_s,
                   {{u"p"_s, permission}});
}

// Returns an empty string on success, or the schema script's error text.
QString SeedOrderRoad(const QSqlDatabase &db)
{
    // The seeded transfer types, and the directory the clerk fills the order from.
    const QString seeded = RunSchemaScript(db, u"201_transfer_order_types.sql"_s);
    // Nothing below is inserted after a failed script, since the later rows build on its order
    // types.
    if (!seeded.isEmpty())
        return seeded;
    // The same code is the first person below, the contrag_c of the orders and the deponent in
    // Order10Xml; they have to change together.
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
    ExecSQL(u"insert into persons (person_code, short_name, is_deponent) values "
            "('DEP000000001', 'Свой депонент', 'Y'), ('DEP000000002', 'Другой депонент', 'Y')"_s);
    ExecSQL(u"insert into accounts (person_code, account_type, account_code) values "
            "('DEP000000001', 'S', 'MS0000000022'), ('DEP000000002', 'S', 'MS0000000044')"_s);
    ExecSQL(u"insert into securities (security_c, short_name, dc) values "
            "('RU0001', 'Акции А', 'QVT')"_s);
    ExecSQLFmt(u"insert into bases (base) values (:b)"_s,
               {{u"b"_s, u"Договор купли-продажи № 5"_s}});
    // Order 10 as the depository's directory update describes it: its template and statement.
    ExecSQLFmt(u"insert into xml_templates (xml_template_id, xml_template_name, xml_version, "
               "xml_template_version, xml_template) values (901, 'BATCH', '1', 1, :t)"_s,
               {{u"t"_s, QString::fromUtf16(kBatchEnvelope)}});
    ExecSQLFmt(u"insert into xml_templates (xml_template_id, xml_template_name, xml_version, "
               "xml_template_version, xml_template) values (910, 'ORDER10', '1', 1, :t)"_s,
               {{u"t"_s, QString::fromUtf16(kOrder10Template)}});
    ExecSQLFmt(u"insert into sqls (sql_id, sql_str) values ('O10XML', :s)"_s,
               {{u"s"_s, QString::fromUtf16(kOrder10Sql)}});
    ExecSQL(u"insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) "
            "values (10100, 'O10XML', 'XML', 1)"_s);
    // An update, not an insert: descriptor 10100 must already exist, as without it the statement
    // would change nothing and raise no error.
    ExecSQL(u"update order_descriptors set xml_template_id = 910 where order_desc_id = 10100"_s);
    // The clerk may do every step of the road.
    GrantOrderRoadRights();
    return {};
}

// Call after SeedOrderRoad, once per database: it updates template 910 and statement O10XML in
// place, and inserts its own parts under fixed ids.
void StoreLoadableOrder10()
{
    // The parts are reached by name: 910 names O10_HDR and O10_SECS, and O10_SECS names O10_SEC
    // for the securities lines.
    const TStoredTemplate templates[] = {
        {911, u"O10_HDR", nullptr,
         u"<ORDER_HEADER><#order_t_id><#deposit_c><#contrag_c><#contr_d_id>"
         "<#createdate type=DATE><#execute_dt type=DATETIME><#expirat_dt type=DATETIME>"
         "</ORDER_HEADER>"_s},
        {912, u"O10_SECS", u"O10SEC",
         u"<#TEMPLATE name=O10_SEC node=SEC table=order_sec allrecord=TRUE>"_s},
        {913, u"O10_SEC", nullptr, u"<SEC><#sec_dir><#sec_code><#quantity></SEC>"_s},
    };
    // A null SqlId is stored as SQL NULL, not as an empty string.
    for (const TStoredTemplate &stored : templates)
        ExecSQLFmt(u"insert into xml_templates (xml_template_id, xml_template_name, "
                   "xml_version, xml_template_version, xml_template, sql_id) "
                   "values (:id, :name, '1', 1, :text, :sql)"_s,
                   {{u"id"_s, stored.Id},
                    {u"name"_s, QString::fromUtf16(stored.Name)},
                    {u"text"_s, stored.Text},
                    {u"sql"_s,
                     stored.SqlId ? QVariant(QString::fromUtf16(stored.SqlId)) : QVariant()}});
    ExecSQLFmt(u"update xml_templates set xml_template = :t where xml_template_id = 910"_s,
               {{u"t"_s, BodyTemplate()}});
    ExecSQLFmt(u"update sqls set sql_str = :s where sql_id = 'O10XML'"_s,
               {{u"s"_s, BodyStatement()}});
    // Sorting by order_sec_id gives the securities lines a fixed order, so that repeated reads
    // agree.
    ExecSQL(u"insert into sqls (sql_id, sql_str) values ('O10SEC', 'select sec_dir, "
            "sec_code, quantity from order_sec where doc_id = %d order by order_sec_id')"_s);
}

// Taken from the list that BodyTemplate and BodyStatement are built from, so a column added there
// appears here too.
QStringList Order10BodyColumns()
{
    QStringList columns;
    for (const char16_t *column : kBodyColumns)
        columns << QString::fromUtf16(column);
    return columns;
}

// The number is inserted unescaped, so it must hold no XML markup characters. With an ASCII number
// the whole text is ASCII, whose bytes are the same in the declared Windows-1251.
QByteArray Order10Xml(const QString &number)
{
    return "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><Batch><Documents_amount>1"
           "</Documents_amount><Document version=\"1\"><ORDER10><doc_num>" +
           number.toLatin1() + "</doc_num><contrag_c>DEP000000001</contrag_c><createdate>" +
           QDate::currentDate().toString(Qt::ISODate).toLatin1() +
           "</createdate><deponent_c>DEP000000001</deponent_c><dep_acc_c>MS0000000022"
           "</dep_acc_c><corr_code>DEP000000002</corr_code><cor_acc_c>MS0000000044</cor_acc_c>"
           "<base_on>Contract 5</base_on></ORDER10></Document></Batch>";
}

// Returns the document ids in the order of their numbers: first 3 and count 2 give B3 and B4. A
// count of zero gives an empty list, though the folder is still created. Overlapping ranges in one
// folder overwrite each other's source files. Needs the rows of SeedOrderRoad.
QList<int> AddSignedOrders10(TCryptoManager &crypto, const QString &folder, int first, int count,
                             bool packageEach)
{
    QDir().mkpath(folder);
    QList<int> docIds;
    for (int i = first; i < first + count; ++i) {
        const QString number = u"B%1"_s.arg(i);
        // The document starts in the status to be sent, without passing through the workflow's
        // steps.
        const int docId = InsertDocument(TDocType::dtOrder, number, TDocStatus::dsSend,
                                         QDateTime::currentDateTime());
        ExecSQLFmt(u"insert into orders (doc_id, order_desc_id, contrag_c, createdate, "
                   "deposit_c) values (:d, 10100, 'DEP000000001', :c, 'QVT000000000')"_s,
                   {{u"d"_s, docId}, {u"c"_s, QDate::currentDate()}});
        // For number 1 this is folder/o1/order.xml with packageEach, otherwise folder/o1.xml. In
        // the first form every order has the same file name and only its directory differs.
        const QString source = packageEach
                                   ? folder + u"/o"_s + QString::number(i) + u"/order.xml"_s
                                   : folder + u"/o"_s + QString::number(i) + u".xml"_s;
        // Opening a file for writing does not create its directory, which the packageEach form
        // needs for each order.
        QDir().mkpath(QFileInfo(source).path());
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(Order10Xml(number)) < 0)
            throw Exception(u"cannot write "_s + source);
        // Closing flushes the buffered text to disk; SignFile and AddToFiles below work from the
        // path and would otherwise find the file incomplete.
        file.close();
        // Signed before it is stored, so that AddToFiles takes in a file that already has its
        // signature.
        crypto.SignFile(source, false);
        const qint64 fileId = AddToFiles(source, u"XML"_s, true, true);
        // Ties the stored file to its document as the order's XML.
        ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
                   "values (:d, :f, 'ORDER_XML')"_s,
                   {{u"d"_s, docId}, {u"f"_s, fileId}});
        docIds << docId;
    }
    return docIds;
}

} // namespace tarn::test
