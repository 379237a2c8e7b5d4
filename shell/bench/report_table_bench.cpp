// Building an operations report's working table: the report view's "rep.dbf" made from a
// 100,000-row "oprp.dbf" (every field copied, BASE_ON and SNAME computed, BALANCE_TU
// normalized) against a bare DBF reader to DBF writer copy of the same rows with the same two
// computed fields written in the simplest way. Prints both figures; fails when the view's
// build takes more than twice as long.

#include <shell/reports/report_tables.h>

#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_writer.h>

#include <tests/bench/bench_ratio.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 100000;

struct TBenchPackage
{
    QTemporaryDir dir;
    QString source;
};

TBenchPackage &benchPackage()
{
    static const std::unique_ptr<TBenchPackage> package = [] {
        auto p = std::make_unique<TBenchPackage>();
        p->source = p->dir.filePath(u"oprp.dbf"_s);
        const QStringList names{u"oprp_id"_s,    u"SECTION_CO"_s, u"SECURITY_C"_s, u"STATE_REGI"_s,
                                u"SECURITY_S"_s, u"ORDERS_TYP"_s, u"DEPO_OPER_"_s, u"OPERDAY"_s,
                                u"REGISTR_DA"_s, u"BALANCE_TU"_s, u"CORR_ACC_C"_s, u"CORR_SECT_"_s,
                                u"DEPOS_NAME"_s, u"SORT_ORDER"_s, u"CONTRAGENT"_s, u"CREATE_DAT"_s,
                                u"CVIT_CONTR"_s, u"CVIT_CREAT"_s, u"SHORT_NAME"_s, u"ACC_D"_s};
        QList<tarn::TDbfFieldDef> fields;
        for (const QString &name : names)
            fields << tarn::TDbfFieldDef{name, 'C', 30, 0};
        tarn::TDbfWriter writer(p->source, fields);
        for (int i = 0; i < kRows; ++i) {
            writer.Append();
            for (int f = 0; f < names.size(); ++f)
                writer.SetValue(f, u"Поле %1 строки %2"_s.arg(f).arg(i));
            writer.SetValue(9, u"%1 %2.5"_s.arg(i % 2 ? u"-1"_s : u"2"_s).arg(i % 1000));
            writer.SetValue(16, i % 3 ? u"К-%1"_s.arg(i) : QString());
            writer.SetValue(19, i % 5 ? QString() : u"Д"_s);
        }
        writer.Close();
        return p;
    }();
    return *package;
}

// The same rows and computed fields, straight from the reader to the writer by position.
void BareCopy(benchmark::State &state)
{
    TBenchPackage &package = benchPackage();
    const QString target = package.dir.filePath(u"bare.dbf"_s);
    for (auto _ : state) {
        tarn::TDbfReader reader(package.source);
        QList<tarn::TDbfFieldDef> fields = reader.Fields();
        fields << tarn::TDbfFieldDef{u"BASE_ON"_s, 'C', 160, 0}
               << tarn::TDbfFieldDef{u"SNAME"_s, 'C', 35, 0};
        tarn::TDbfWriter writer(target, fields);
        const int count = reader.FieldCount();
        while (reader.Next()) {
            writer.Append();
            for (int f = 0; f < count; ++f)
                writer.SetValue(f, reader.Value(f));
            writer.SetValue(count, QString(reader.Text(14) + u' ' + reader.Text(15)));
            writer.SetValue(count + 1, reader.Text(18));
            writer.Post();
        }
        writer.Close();
    }
}

void ReportViewBuild(benchmark::State &state)
{
    TBenchPackage &package = benchPackage();
    for (auto _ : state)
        tarn::BuildOperationsTable(package.dir.path());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchPackage();
    tarn::bench::RegisterFastestOf("BareCopy", BareCopy, 3, 0.5, 1);
    tarn::bench::RegisterFastestOf("ReportViewBuild", ReportViewBuild, 3, 0.5, 1);
    return tarn::bench::RunRatio(argc, argv,
                                 {"BareCopy", "ReportViewBuild", "bare DBF reader to writer copy",
                                  "report view building rep.dbf", 2.0});
}
