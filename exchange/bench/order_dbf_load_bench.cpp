// Loading a format 1 file of 20,000 records (10,000 orders of two securities):
// LoadOrdersFromDBF (the layout recognised, every record's rows appended through the datasets,
// duplicates looked up, one transaction) against a bare loop of TDbfReader over the same file
// with prepared inserts of the same rows (documents, change log, orders, body, securities) in
// one transaction. Prints both figures and fails when the loader takes more than twice as long.

#include "order_dbf_bench.h"

#include <platform/dbf/dbf_reader.h>

#include <tests/bench/bench_ratio.h>

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both sides share this world and its file. main deletes it before the application object goes,
// and nothing may ask for it after that.
tarn::bench::TOrderDbfWorld &loadWorld()
{
    static auto *world = new tarn::bench::TOrderDbfWorld(true);
    return *world;
}

QSqlQuery prepared(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        qFatal("%s not prepared", qPrintable(sql));
    return query;
}

// Values are bound by position, so before each call the caller adds one for every placeholder, in
// the statement's order.
void execPrepared(QSqlQuery &query)
{
    if (!query.exec())
        qFatal("%s failed", qPrintable(query.lastQuery()));
}

// Starts a new order at each change of SEC_ID and stores a security from every record, so 20,000
// records give 10,000 documents and 20,000 securities. Opening the file and preparing the
// statements are timed too.
void BareLoop(benchmark::State &state)
{
    tarn::bench::TOrderDbfWorld &world = loadWorld();
    const QSqlDatabase db = world.Db();
    for (auto _ : state) {
        state.PauseTiming();
        world.EmptyOrders();
        state.ResumeTiming();
        // transaction() is not const, hence the copy; copies of a QSqlDatabase share one
        // connection, so the commit below, made on another copy, ends this transaction.
        QSqlDatabase(db).transaction();
        // The returning clause hands back the new doc_id that the other four inserts need, without
        // a second query.
        QSqlQuery document = prepared(
            db, u"insert into documents (doc_type, doc_num, doc_status, keep_status, doc_date, "
                "doc_read) values ('ORDER', ?, 'IMPORT', 'WORK', ?, 'N') returning doc_id"_s);
        QSqlQuery log = prepared(db, u"insert into s_change_log (doc_id, user_id, event_id, "
                                     "event_time) values (?, 0, 'CREATEDOC', ?)"_s);
        QSqlQuery order = prepared(db, u"insert into orders (doc_id, order_desc_id, contr_d_id, "
                                       "createdate, contrag_c) values (?, 9101, ?, ?, ?)"_s);
        QSqlQuery body = prepared(db, u"insert into order01 (doc_id, contr_num) values (?, ?)"_s);
        QSqlQuery security = prepared(
            db, u"insert into order_sec (doc_id, sec_code, quantity) values (?, ?, ?)"_s);
        tarn::TDbfReader reader(world.File());
        // Field positions are looked up once, outside the record loop.
        const int secId = reader.FieldIndex(u"sec_id"_s);
        const int number = reader.FieldIndex(u"contr_d_id"_s);
        const int date = reader.FieldIndex(u"createdate"_s);
        const int contragent = reader.FieldIndex(u"contrag_c"_s);
        const int code = reader.FieldIndex(u"security_c"_s);
        const int quantity = reader.FieldIndex(u"security_q"_s);
        const int contract = reader.FieldIndex(u"contr_num"_s);
        QString lastKey;
        int docId = 0;
        int orders = 0;
        while (reader.Next()) {
            const QString key = reader.Text(secId);
            // Records 1 and 2 have key 1, records 3 and 4 key 3; lastKey starts empty, so the
            // first record opens an order. This relies on an order's records standing next to each
            // other in the file.
            if (key != lastKey) {
                lastKey = key;
                const QString day =
                    reader.Value(date).toDate().toString(u"yyyy-MM-dd 00:00:00"_s);
                document.addBindValue(reader.Text(number));
                document.addBindValue(day);
                execPrepared(document);
                document.next();
                docId = document.value(0).toInt();
                // Only the one returned row is read, so finish() ends the statement; otherwise the
                // last order's insert would still be active at the commit.
                document.finish();
                log.addBindValue(docId);
                log.addBindValue(day);
                execPrepared(log);
                order.addBindValue(docId);
                order.addBindValue(reader.Text(number));
                order.addBindValue(day);
                order.addBindValue(reader.Text(contragent));
                execPrepared(order);
                body.addBindValue(docId);
                body.addBindValue(reader.Text(contract));
                execPrepared(body);
                ++orders;
            }
            security.addBindValue(docId);
            security.addBindValue(reader.Text(code));
            security.addBindValue(reader.NumberText(quantity));
            execPrepared(security);
        }
        if (!QSqlDatabase(db).commit())
            qFatal("not committed");
        if (orders != tarn::bench::TOrderDbfWorld::kOrders)
            qFatal("%d orders stored", orders);
    }
}

void OrderLoader(benchmark::State &state)
{
    tarn::bench::TOrderDbfWorld &world = loadWorld();
    const tarn::TOrderLoadLog silent{[] {}, [](const QString &) {}};
    for (auto _ : state) {
        state.PauseTiming();
        // Every pass loads the same file and the loader looks up duplicates, so orders left from
        // the pass before must be gone first.
        world.EmptyOrders();
        state.ResumeTiming();
        // One id is expected per order, not per record: 10,000 for the 20,000 records.
        if (tarn::LoadOrdersFromDBF(world.File(), silent).size() !=
            tarn::bench::TOrderDbfWorld::kOrders)
            qFatal("not every order loaded");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Writes the DBF file before anything is measured.
    loadWorld();
    tarn::bench::RegisterFastestOf("BareLoop", BareLoop, 3, 0, 1);
    tarn::bench::RegisterFastestOf("OrderLoader", OrderLoader, 3, 0, 1);
    const int code = tarn::bench::RunRatio(
        argc, argv,
        {"BareLoop", "OrderLoader", "TDbfReader and prepared inserts",
         "LoadOrdersFromDBF of 20,000 records", 2.0});
    delete &loadWorld();
    return code;
}
