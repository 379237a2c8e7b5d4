// Reading a large table: the DBF reader summing one numeric column against a plain read() loop
// over the same file's bytes. Runs both side by side, prints both figures, and fails when the
// reader takes more than 1.5 times as long as the plain read.
//
// Both sides read unbuffered in blocks of the reader's window, so they make the same system
// calls and the kernel copies the same bytes; the plain loop then looks at one byte a block,
// the least any reader of the file does. What the reader adds is its own work per record: the
// step to the record (its deleted flag was checked with its window), the field's place, and
// the parse of the number, inline in this loop (sixteen bytes classified at once, the digits
// summed by the field's weights in one register, one division; about 74 instructions a record
// in all, the column's sum kept in a register). The timed side is what a caller gets: every
// record framed and checked, every amount parsed and refused if it is no number.

#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_writer.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <tests/bench/bench_ratio.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 1000000;

struct BenchTable
{
    QTemporaryDir dir;
    QString path;
    double amountSum = 0;
};

// Ten fields of the widths exported tables have, 130 bytes a record: 130 MB, written once
// per run and removed with its folder when the program ends.
BenchTable &benchTable()
{
    static const std::unique_ptr<BenchTable> table = [] {
        auto t = std::make_unique<BenchTable>();
        t->path = t->dir.filePath(u"wide.dbf"_s);
        QElapsedTimer timer;
        timer.start();
        tarn::TDbfWriter writer(t->path, {{u"ID"_s, 'N', 10, 0},
                                          {u"NAME"_s, 'C', 40, 0},
                                          {u"CODE"_s, 'C', 12, 0},
                                          {u"QTY"_s, 'N', 12, 0},
                                          {u"PRICE"_s, 'N', 14, 2},
                                          {u"AMOUNT"_s, 'N', 16, 2},
                                          {u"DAY"_s, 'D', 8, 0},
                                          {u"FLAG"_s, 'L', 1, 0},
                                          {u"REGION"_s, 'N', 4, 0},
                                          {u"KIND"_s, 'C', 12, 0}});
        const QDate start(2024, 1, 1);
        const QString names[] = {u"ООО \"Клиент Альфа\""_s, u"АО \"Клиент Бета\""_s,
                                 u"Иванов Иван Иванович"_s};
        for (int i = 0; i < kRows; ++i) {
            // Amounts in whole kopecks, so the expected sum is exact.
            const qint64 kopecks = qint64(i % 100000) * 137 - 5000000;
            writer.Append();
            writer.SetValue(0, i);
            writer.SetValue(1, names[i % 3]);
            writer.SetValue(2, u"RU000A%1"_s.arg(i % 1000000, 6, 10, QChar(u'0')));
            writer.SetValue(3, i % 97);
            writer.SetValue(4, (i % 5000) * 1.25);
            writer.SetValue(5, double(kopecks) / 100);
            writer.SetValue(6, start.addDays(i % 365));
            writer.SetValue(7, i % 2 == 0);
            writer.SetValue(8, i % 85);
            writer.SetValue(9, u"Вид %1"_s.arg(i % 10));
            t->amountSum += double(kopecks);
        }
        writer.Close();
        t->amountSum /= 100;
        std::printf("generated %s: %lld bytes in %lld ms\n", qPrintable(t->path),
                    QFileInfo(t->path).size(), timer.elapsed());
        return t;
    }();
    return *table;
}

void PlainRead(benchmark::State &state)
{
    const QString path = benchTable().path;
    QByteArray buffer(tarn::kDbfReadWindow, Qt::Uninitialized);
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            state.SkipWithError("cannot open the table");
            return;
        }
        qint64 sum = 0;
        qint64 got = 0;
        while ((got = file.read(buffer.data(), buffer.size())) > 0)
            sum += uchar(buffer.at(got - 1));
        benchmark::DoNotOptimize(sum);
    }
}

void DbfReaderSum(benchmark::State &state)
{
    const BenchTable &table = benchTable();
    for (auto _ : state) {
        tarn::TDbfReader reader(table.path);
        const int amount = reader.FieldIndex(u"AMOUNT"_s);
        double sum = 0;
        while (reader.Next()) {
            if (const std::optional<double> value = reader.Number(amount))
                sum += *value;
        }
        if (qAbs(sum - table.amountSum) > 0.5) {
            state.SkipWithError("the reader's sum differs from the written one");
            return;
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchTable();
    // A hundred single reads of the table a side, interleaved with the other side's: the
    // fastest of many short runs is the steadiest figure on a shared machine, where a stretch
    // of the neighbours' memory traffic slows whatever runs during it (the mean of a longer
    // run takes in every such stretch it meets).
    tarn::bench::RegisterFastestOf("PlainRead", PlainRead, 100, 0, 1);
    tarn::bench::RegisterFastestOf("DbfReaderSum", DbfReaderSum, 100, 0, 1);
    return tarn::bench::RunRatio(argc, argv,
                                 {"PlainRead", "DbfReaderSum", "plain read() loop",
                                  "DBF reader summing a column", 1.5});
}
