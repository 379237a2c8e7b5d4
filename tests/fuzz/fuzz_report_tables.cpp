// The tables of the depository's corporate-action notice and check report: the input is taken
// in turn as the notice's requisites ("loadreg.dbf"), its rests ("crprests.dbf") and the
// report's checked rests ("shhckiss.dbf"), zipped with the other tables of the archive and
// imported by the real importers into a scratch SQLite database built from the schema, with a
// corporate action the rests and the report belong to. Every input runs in a transaction that
// is rolled back, so each starts from the same database.
#include "fuzz_support.h"

#include <exchange/importers/corp_action_reports.h>
#include <exchange/importers/ol_advise_importer.h>
#include <exchange/importers/report_importers.h>
#include <exchange/incoming/file_list.h>

#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_writer.h>
#include <schema/schema.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kReference = u"FUZZ-CA"_s;

void writeTable(const QString &path, const QList<tarn::TDbfFieldDef> &fields,
                const QVariantList &record)
{
    tarn::TDbfWriter writer(path, fields);
    writer.Append();
    for (int i = 0; i < record.size(); ++i)
        writer.SetValue(i, record[i]);
    writer.Close();
}

QString header(const QString &folder, const QString &form)
{
    const QString path = folder + u"/ReportH.dbf"_s;
    writeTable(path,
               {{u"OUT_FORM"_s, 'C', 10, 0},
                {u"REPORT_ID"_s, 'N', 10, 0},
                {u"REG_NO"_s, 'C', 30, 0},
                {u"REG_DATE"_s, 'D', 8, 0}},
               {form, 100, u"R-1"_s, QDate(2026, 3, 5)});
    return path;
}

// The database, the thread's data module and a corporate action with a rest, made once.
void prepareDatabase()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    const QString file = tarn::fuzz::WorkDir() + u"/reports.db"_s;
    tarn::CreateSqliteDatabaseFile(file);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fuzz"_s);
    db.setDatabaseName(file);
    if (!db.open())
        qFatal("the scratch database does not open");
    tarn::RegisterSqliteFunctions(db);
    QSqlQuery query(db);
    query.exec(u"insert into documents (doc_id, doc_date, doc_type, doc_status, keep_status, "
               "doc_num, doc_read) values (1, '2026-03-01 00:00:00', 'CORPACT', 'OLNEW', 'WORK', "
               "'FUZZ-CA', 'N')"_s);
    query.exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values "
               "(1, 1, 'FUZZ-CA')"_s);
    query.exec(u"insert into ol_corp_action_rests (ol_corp_action_rest_id, corp_action_id, "
               "rest_type, depo_acc_c, security_c, rest) values (1, 1, '1', 'MS01', 'S1', '10')"_s);
    tarn::InitThreadDU(u"fuzz"_s);
    tarn::SetCurrentDBKind(tarn::TDBKind::SQLite);
    // The receive run's caps of unpacking are settings (the program folder is the work folder).
    tarn::CreateSettingsStore();
    // Made before the first transaction: it opens a connection of its own.
    tarn::GetCounterList(u"fuzz"_s);
    tarn::RegisterCorpActionReportForms();
}

// The archive of the files in a fresh folder, as the receive run hands it over.
void import(tarn::TReportImporter &importer, const QStringList &files)
{
    const QString zip = tarn::fuzz::FreshFolder(u"package"_s) + u"/rep.zip"_s;
    if (tarn::ZipFiles(files, zip) != 0)
        return;
    tarn::TFileList list;
    const int index = list.Add(zip);
    list.SetFileID(index, 1);
    list.SetImpFileID(index, 1);
    tarn::TTransactionScope transaction; // never committed: every input is taken back
    try {
        if (importer.CanImport(list))
            importer.Import(list);
    } catch (const tarn::Exception &) {
    }
}

} // namespace

// The schema is built before the first input, outside the time an input may take.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    prepareDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    prepareDatabase();
    const QByteArray input = tarn::fuzz::InputBytes(data, size);
    const auto tables = [&input](const QString &form, const QString &inputName,
                                 const QList<std::pair<QString, QVariantList>> &others) {
        const QString folder = tarn::fuzz::FreshFolder(u"tables"_s);
        QStringList files{header(folder, form)};
        QFile file(folder + u'/' + inputName);
        if (file.open(QIODevice::WriteOnly))
            file.write(input);
        file.close();
        files << file.fileName();
        for (const auto &[name, record] : others) {
            const QString path = folder + u'/' + name;
            if (name.endsWith(u".rpt"_s)) {
                QFile marker(path);
                if (marker.open(QIODevice::WriteOnly))
                    marker.close();
            } else if (name == u"loadreg.dbf"_s) {
                writeTable(path, {{u"REFERENCE"_s, 'C', 30, 0}, {u"PROVISION"_s, 'C', 1, 0}},
                           record);
            } else {
                writeTable(path, {{u"REFERENCE"_s, 'C', 30, 0}}, record);
            }
            files << path;
        }
        return files;
    };
    static tarn::TOLAdviseImporter notices;
    static tarn::TReportImporter reports;
    import(notices, tables(u"GS161"_s, u"loadreg.dbf"_s, {{u"loadreg.rpt"_s, {}}}));
    import(notices, tables(u"GS161"_s, u"crprests.dbf"_s,
                           {{u"loadreg.rpt"_s, {}}, {u"loadreg.dbf"_s, {kReference, u"M"_s}}}));
    import(reports, tables(u"GS062"_s, u"shhckiss.dbf"_s, {{u"shhckres.dbf"_s, {kReference}}}));
    return 0;
}
