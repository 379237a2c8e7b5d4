// Exporting 10,000 orders of two securities into a DBF file of their layout:
// TOrderReaderWriter::ExportToDBF (the layout found and written out, each order's stored
// statement run, its rows copied field by field) against TDbfWriter writing the same rows read
// by one query. Prints both figures and fails when the export takes more than twice as long.

#include "order_dbf_bench.h"

#include <exchange/outgoing/order_reader_writer.h>

#include <tests/bench/bench_ratio.h>

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace {

// The statement stored for the export, with %d in the place of one order's doc_id. Its aliases are
// the layout's field names in lower case; ID and SEC_ID have no column here. The left join still
// gives an order without securities one row, with null security fields.
const QString kRows =
    u"select od.order_type_id as order_t_id, o.contr_d_id, o.createdate, o.contrag_c, "
    "b.contr_num, s.sec_code as security_c, s.quantity as security_q from orders o "
    "join order_descriptors od on od.order_desc_id = o.order_desc_id "
    "join order01 b on b.doc_id = o.doc_id "
    "left join order_sec s on s.doc_id = o.doc_id where o.doc_id = %d order by s.order_sec_id"_s;

// Fills the database through LoadOrdersFromDBF, whose returned ids are later handed to the export,
// and ties the stored statement to descriptor 9101 through the key D01.
struct TExportWorld
{
    tarn::bench::TOrderDbfWorld world{true};
    QList<int> ids;

    TExportWorld()
    {
        const tarn::TOrderLoadLog silent{[] {}, [](const QString &) {}};
        ids = tarn::LoadOrdersFromDBF(world.File(), silent);
        QSqlQuery query(world.Db());
        query.prepare(u"insert into sqls (sql_id, sql_str, description, sec_id) "
                      "values ('D01', ?, 'security_c;security_q', 'SEC_ID')"_s);
        query.addBindValue(kRows);
        if (!query.exec())
            qFatal("statement not stored");
        tarn::bench::OrderDbfExec(query, u"insert into sql_descriptors (order_desc_id, sql_id, "
                                         "sql_type, num) values (9101, 'D01', 'DBF', 1)"_s);
    }
};

TExportWorld &exportWorld()
{
    // On the heap so that main can delete it while the application object still lives; a static
    // object would be destroyed only after main returns. No call may follow that delete.
    static auto *world = new TExportWorld;
    return *world;
}

void BareWriter(benchmark::State &state)
{
    TExportWorld &world = exportWorld();
    const QString file = world.world.Path(u"bare.dbf"_s);
    for (auto _ : state) {
        QSqlQuery query(world.world.Db());
        // The rows are read once, in order, so the query need not keep those already passed.
        query.setForwardOnly(true);
        if (!query.exec(u"select o.doc_id, od.order_type_id, o.contr_d_id, o.createdate, "
                        "o.contrag_c, b.contr_num, s.sec_code, s.quantity from orders o "
                        "join order_descriptors od on od.order_desc_id = o.order_desc_id "
                        "join order01 b on b.doc_id = o.doc_id "
                        "left join order_sec s on s.doc_id = o.doc_id "
                        "order by o.doc_id, s.order_sec_id"_s))
            qFatal("rows not read");
        tarn::TDbfWriter writer(file, tarn::bench::OrderDbfLayout());
        int row = 0;
        int first = 0;
        int lastDoc = -1;
        while (query.next()) {
            writer.Append();
            ++row;
            const int docId = query.value(0).toInt();
            // The sort by doc_id keeps an order's rows together, so a changed id means a new
            // order. The order's fields are set on its first record only, ID and SEC_ID on both:
            // rows 3 and 4, the second order, get SEC_ID 3.
            if (docId != lastDoc) {
                lastDoc = docId;
                first = row;
                writer.SetValue(2, query.value(1));
                writer.SetValue(3, query.value(2));
                writer.SetValue(4, query.value(3).toDateTime());
                writer.SetValue(5, query.value(4));
                writer.SetValue(8, query.value(5));
            }
            writer.SetValue(0, row);
            writer.SetValue(1, first);
            writer.SetValue(6, query.value(6));
            writer.SetValue(7, query.value(7));
            writer.Post();
        }
        writer.Close();
        // A short file would make the bare side look faster than it is, so a count other than
        // 20,000 ends the run.
        if (row != tarn::bench::TOrderDbfWorld::kOrders * 2)
            qFatal("%d rows written", row);
    }
}

void OrderExport(benchmark::State &state)
{
    TExportWorld &world = exportWorld();
    const QString file = world.world.Path(u"export.dbf"_s);
    for (auto _ : state) {
        // Each pass writes to the same path with a new TOrderReaderWriter.
        if (!tarn::TOrderReaderWriter().ExportToDBF(file, world.ids))
            qFatal("not exported");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Built before the benchmarks are registered, so loading the orders is not counted in either
    // figure.
    exportWorld();
    tarn::bench::RegisterFastestOf("BareWriter", BareWriter, 3, 0, 1);
    tarn::bench::RegisterFastestOf("OrderExport", OrderExport, 3, 0, 1);
    const int code = tarn::bench::RunRatio(
        argc, argv,
        {"BareWriter", "OrderExport", "TDbfWriter over one query",
         "TOrderReaderWriter::ExportToDBF of 10,000 orders", 2.0});
    delete &exportWorld();
    return code;
}
