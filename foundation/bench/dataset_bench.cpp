// Reading a large query: the dataset against a bare QSqlQuery loop over the same rows.
// Runs both side by side, prints both figures, and fails when the dataset takes more than
// twice as long as the bare loop.

#include <foundation/data/sql_dataset.h>

#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QDateTime>
#include <QSqlRecord>

#include <tests/bench/bench_ratio.h>


using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 100000;
constexpr char16_t kSelect[] = u"select * from wide order by id";

tarn::test::TempSqliteDatabase &benchDatabase()
{
    static tarn::test::TempSqliteDatabase *database = [] {
        auto *db = new tarn::test::TempSqliteDatabase;
        QSqlQuery query(db->db());
        query.exec(u"create table wide (id integer primary key, name varchar(40), code char(6), "
                   "qty integer, price double precision, amount numeric(15,2), note varchar(100), "
                   "created datetime, region integer, flag boolean)"_s);
        db->db().transaction();
        query.prepare(u"insert into wide (name, code, qty, price, amount, note, created, region, flag) "
                      "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        for (int i = 0; i < kRows; ++i) {
            query.addBindValue(u"Клиент %1"_s.arg(i));
            query.addBindValue(u"C%1"_s.arg(i % 1000));
            query.addBindValue(i % 97);
            query.addBindValue(i * 1.25);
            query.addBindValue(u"%1.%2"_s.arg(i).arg(i % 100, 2, 10, QChar(u'0')));
            query.addBindValue(u"Примечание к строке номер %1"_s.arg(i));
            query.addBindValue(QDateTime(QDate(2024, 1, 1), QTime(9, 0)).addSecs(i * 37)
                                   .toString(u"yyyy-MM-dd HH:mm:ss"_s));
            query.addBindValue(i % 85);
            query.addBindValue(i % 2);
            query.exec();
        }
        db->db().commit();
        return db;
    }();
    return *database;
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
                                  "dataset open and walk", 2.0});
}
