// Reading a large query: the dataset against a bare QSqlQuery loop over the same rows.
// Runs both side by side, prints both figures, and fails when the dataset takes more than
// 1.2 times as long as the bare loop (it keeps every row, each value in its field's form; on
// the file database it reads them from the statement in SQLite's own forms, which saves about
// what keeping them costs).

#include <foundation/data/sql_dataset.h>

#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

#include <tests/bench/bench_ratio.h>
#include <tests/bench/wide_table.h>


using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char16_t kSelect[] = u"select * from wide order by id";

tarn::test::TempSqliteDatabase &benchDatabase()
{
    return tarn::bench::WideTableDatabase();
}

void BareQuery(benchmark::State &state)
{
    const QSqlDatabase db = benchDatabase().db();
    for (auto _ : state) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.exec(QString::fromUtf16(kSelect));
        const int columns = query.record().count();
        qint64 rows = 0;
        while (query.next()) {
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(query.value(i));
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
}

void DataSetOpenAndWalk(benchmark::State &state)
{
    for (auto _ : state) {
        tarn::TSqlDataSet set;
        set.SetConnectionName(benchDatabase().connectionName());
        set.SetSQL(QString::fromUtf16(kSelect));
        set.Open();
        qint64 rows = 0;
        for (set.First(); !set.Eof(); set.Next()) {
            for (int i = 0; i < set.FieldCount(); ++i)
                benchmark::DoNotOptimize(set.Field(i)->Value());
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tarn::bench::RegisterFastestOf("BareQuery", BareQuery);
    tarn::bench::RegisterFastestOf("DataSetOpenAndWalk", DataSetOpenAndWalk);
    return tarn::bench::RunRatio(argc, argv,
                                 {"BareQuery", "DataSetOpenAndWalk", "bare QSqlQuery loop",
                                  "dataset open and walk", 1.2});
}
