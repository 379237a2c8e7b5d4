/*
 * Sets up order 500 and its surroundings in the test database, writes dBASE tables through a
 * Python process and opens the order's model for the tests. SetUp inserts parents before children,
 * and TearDown frees the counter list before the base class takes its turn. WriteDbfWithPython
 * touches no database: the rows travel as JSON in an argument. OpenImportOrderList relies on the
 * rows SetUp inserted and returns header dataset and model together.
 */
#include "owner_list_dbf_fixture.h"

#include <ownerlists/model/order62_model.h>

#include <foundation/data/client_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <tests/support/peer_tools.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace tarn::test {

void WriteDbfWithPython(const QString &path, const QString &codePage, const QString &fields,
                        const QList<QStringList> &rows)
{
    // Everything variable arrives through sys.argv, so no row text is spliced into the source.
    // kinds keeps the first letter of each field's type: "qty N(10,2)" gives N. Blank dates and
    // numbers become None, a blank text stays ''.
    static const char script[] = R"(
import sys, json, datetime, decimal, dbf
path, codepage, fields, rows = sys.argv[1], sys.argv[2], sys.argv[3], json.loads(sys.argv[4])
table = dbf.Table(path, fields, codepage=codepage, dbf_type='db3')
kinds = [part.split()[1][0].upper() for part in fields.split(';')]
table.open(dbf.READ_WRITE)
for row in rows:
    values = []
    for kind, text in zip(kinds, row):
        if kind == 'D':
            values.append(datetime.date.fromisoformat(text) if text else None)
        elif kind == 'N':
            values.append(float(text) if text else None)
        else:
            values.append(text)
    table.append(tuple(values))
table.close()
)";
    QJsonArray array;
    for (const QStringList &row : rows)
        array.append(QJsonArray::fromStringList(row));
    RunPeer(u"/usr/bin/python3"_s,
            {u"-c"_s, QString::fromUtf8(script), path, codePage, fields,
             QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))});
}

void ImportOrderTest::SetUp()
{
    DocStoreTest::SetUp();
    if (!m_ready)
        return;
    const auto exec = [this](const QString &sql, const QVariantMap &binds) { Exec(sql, binds); };
    exec(u"insert into documents (doc_id, doc_type, doc_num) values (500, 'ORDER', '62-1')"_s, {});
    exec(u"insert into ol_order62 (doc_id, message_function, currency_code, record_date) "
         "values (500, 'NEWM', 'RUB', :d)"_s,
         {{u"d"_s, QDateTime(QDate(2024, 5, 1), QTime(0, 0))}});
    exec(u"insert into ol_order62_rest (ol_order62_rest_id, doc_id, security_code, short_name, "
         "rest) values (1, 500, 'SEC1', 'Бумага 1', 100), (2, 500, 'SEC2', 'Бумага 2', 50), "
         "(3, 500, 'SEC0', 'Бумага 0', 0)"_s,
         {});
    exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
         "values (1, 500, 'ADD')"_s,
         {});
    exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
         "shareholder_category, name) values (11, 1, 'OLD1', 'ADD', 'Старый')"_s,
         {});
    int id = 1;
    // DIRX_9 fits the SQL pattern DIR_% and AXB_7 fits A_B_%, so a key taken as a pattern would
    // catch another owner's codes.
    for (const char *code : {"DIR_4", "DIRX_9", "AXB_7", "A%B_3"})
        exec(u"insert into rd_owner_list (owner_list_id, person_code, person_type, name) "
             "values (:id, :code, 'INDV', 'Справочник')"_s,
             {{u"id"_s, id++}, {u"code"_s, QString::fromLatin1(code)}});
    // 1000 lies above the ids inserted by hand, so generated ids do not collide with them.
    for (const char *key : {"ol_shareholder_id", "ol_register_id", "ol_sec_balance_id",
                            "ol_blocked_id", "ol_tax_exempt_id", "person_reg_doc_id", "phone_id",
                            "bank_prop_id", "ol_order62_rest_id"})
        exec(u"insert into s_counters (counter_id, counter_value, system) values (:k, 1000, "
             "'Y')"_s,
             {{u"k"_s, QString::fromLatin1(key)}});
}

void ImportOrderTest::TearDown()
{
    FreeCounterList();
    DocStoreTest::TearDown();
}

// Defined here because the header only forward-declares the two classes, and unique_ptr needs them
// complete to delete them. Model is declared after Header, so it is destroyed first, while the
// dataset it points to still exists.
TImportOrderList::TImportOrderList() = default;
TImportOrderList::~TImportOrderList() = default;
TImportOrderList::TImportOrderList(TImportOrderList &&) noexcept = default;

TImportOrderList OpenImportOrderList()
{
    TImportOrderList list;
    list.Header = std::make_unique<TQVTADOClientDataSet>();
    list.Header->SetCachedUpdates(true);
    list.Header->OpenSQL(u"select * from ol_order62 where doc_id = 500"_s, DU()->Connection(),
                         {u"doc_id"_s});
    list.Model = std::make_unique<TDBOrder62>(500);
    // The model gets a plain pointer. Moving the list on return leaves the dataset where it is, so
    // the pointer stays valid.
    list.Model->SetOrderDataSet(list.Header.get());
    return list;
}

} // namespace tarn::test
