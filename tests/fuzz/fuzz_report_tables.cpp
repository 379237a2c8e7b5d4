// The tables of the depository's corporate-action notice and check report. The input's first
// byte chooses how the rest is taken (its value modulo 3: "0", "1" and "2" in the seeds): as the
// notice's requisites ("loadreg.dbf"), its rests ("crprests.dbf") or the report's checked rests
// ("shhckiss.dbf"). It is packed with the other tables of that archive and imported by the real
// importer into a scratch SQLite database built from the schema, with a corporate action the
// rests and the report belong to. Every input runs in a transaction that is rolled back, so
// each starts from the same database.
#include "fuzz_support.h"

#include <exchange/importers/corp_action_reports.h>
#include <exchange/importers/ol_advise_importer.h>
#include <exchange/importers/report_importers.h>
#include <exchange/incoming/file_list.h>

#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_writer.h>
#include <schema/schema.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <memory>

#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kReference = u"FUZZ-CA"_s;

// One file of an archive: its entry name and bytes.
struct TReportEntry
{
    QString Name;
    QByteArray Bytes;
};

// One way of taking the input: the importer (of the notice or of a report), the input's entry
// name and the entries beside it.
struct TReportCase
{
    bool Notice = false;
    QString InputName;
    QList<TReportEntry> Others;
};

// A one-record table as the real DBF writer makes it.
QByteArray tableBytes(const QString &name, const QList<tarn::TDbfFieldDef> &fields,
                      const QVariantList &record)
{
    const QString path = tarn::fuzz::FreshFolder(u"tables"_s) + u'/' + name;
    tarn::TDbfWriter writer(path, fields);
    writer.Append();
    for (int i = 0; i < record.size(); ++i)
        writer.SetValue(i, record[i]);
    writer.Close();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the fixed table does not read back");
    return file.readAll();
}

TReportEntry header(const QString &form)
{
    return {u"ReportH.dbf"_s, tableBytes(u"ReportH.dbf"_s,
                                         {{u"OUT_FORM"_s, 'C', 10, 0},
                                          {u"REPORT_ID"_s, 'N', 10, 0},
                                          {u"REG_NO"_s, 'C', 30, 0},
                                          {u"REG_DATE"_s, 'D', 8, 0}},
                                         {form, 100, u"R-1"_s, QDate(2026, 3, 5)})};
}

void putLittleEndian(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// The entries as a zip archive of stored (uncompressed) entries, as a package may carry them.
// The archive writer of the program deflates every entry, which under the sanitizers took a
// third of an input's time and tells nothing about the readers.
QByteArray storedZip(const QList<TReportEntry> &entries)
{
    QByteArray archive;
    QByteArray directory;
    for (const TReportEntry &entry : entries) {
        const QByteArray name = entry.Name.toLatin1();
        const quint32 offset = quint32(archive.size());
        // From "version needed" to "extra length": the same in both headers.
        QByteArray common;
        putLittleEndian(common, 10, 2);   // version needed
        putLittleEndian(common, 0, 2);    // flags
        putLittleEndian(common, 0, 2);    // stored
        putLittleEndian(common, 0, 2);    // time
        putLittleEndian(common, 0x21, 2); // 1 January 1980
        const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(entry.Bytes.constData()),
                                uInt(entry.Bytes.size()));
        putLittleEndian(common, quint32(crc), 4);
        putLittleEndian(common, quint32(entry.Bytes.size()), 4);
        putLittleEndian(common, quint32(entry.Bytes.size()), 4);
        putLittleEndian(common, quint32(name.size()), 2);
        putLittleEndian(common, 0, 2);
        putLittleEndian(archive, 0x04034b50, 4);
        archive += common + name + entry.Bytes;
        putLittleEndian(directory, 0x02014b50, 4);
        putLittleEndian(directory, 20, 2); // made by
        directory += common;
        putLittleEndian(directory, 0, 2); // comment length
        putLittleEndian(directory, 0, 2); // disk
        putLittleEndian(directory, 0, 2); // internal attributes
        putLittleEndian(directory, 0, 4); // external attributes
        putLittleEndian(directory, offset, 4);
        directory += name;
    }
    const quint32 directoryOffset = quint32(archive.size());
    archive += directory;
    putLittleEndian(archive, 0x06054b50, 4);
    putLittleEndian(archive, 0, 2);
    putLittleEndian(archive, 0, 2);
    putLittleEndian(archive, quint32(entries.size()), 2);
    putLittleEndian(archive, quint32(entries.size()), 2);
    putLittleEndian(archive, quint32(directory.size()), 4);
    putLittleEndian(archive, directoryOffset, 4);
    putLittleEndian(archive, 0, 2);
    return archive;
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
    // Every input opens and rolls back a transaction: a journal in memory and no syncs keep
    // that from weighing more than the import (the database is thrown away with the process).
    query.exec(u"pragma journal_mode = memory"_s);
    query.exec(u"pragma synchronous = off"_s);
    query.exec(u"insert into documents (doc_id, doc_date, doc_type, doc_status, keep_status, "
               "doc_num, doc_read) values (1, '2026-03-01 00:00:00', 'CORPACT', 'OLNEW', 'WORK', "
               "'FUZZ-CA', 'N')"_s);
    query.exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values "
               "(1, 1, 'FUZZ-CA')"_s);
    query.exec(u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, "
               "rest_type, depo_acc_c, security_c, rest) values (1, 1, '1', 'MS01', 'S1', '10')"_s);
    tarn::InitThreadDU(u"fuzz"_s);
    tarn::SetCurrentDBKind(tarn::TDBKind::SQLite);
    // The receive run's caps of unpacking are settings (the program folder is the work folder).
    tarn::CreateSettingsStore();
    // Made before the first transaction: it opens a connection of its own.
    tarn::GetCounterList(u"fuzz"_s);
    tarn::RegisterCorpActionReportForms();
    // The setting a report's import creates when missing, made once: made inside an input's
    // transaction it is taken back and made again by the next input that gets that far.
    tarn::SetControlVar(u"SYS"_s, u"OL_REP_XML_CODE"_s, u"GS062"_s,
                        u"Форма отчета с xml-списком владельцев"_s);
}

// The three ways of taking the input, with the fixed tables beside it written once.
const QList<TReportCase> &reportCases()
{
    static const QList<TReportCase> cases = [] {
        const TReportEntry marker{u"loadreg.rpt"_s, {}};
        const TReportEntry notice{u"loadreg.dbf"_s, tableBytes(u"loadreg.dbf"_s,
                                                               {{u"REFERENCE"_s, 'C', 30, 0},
                                                                {u"PROVISION"_s, 'C', 1, 0}},
                                                               {kReference, u"M"_s})};
        const TReportEntry checked{
            u"shhckres.dbf"_s,
            tableBytes(u"shhckres.dbf"_s, {{u"REFERENCE"_s, 'C', 30, 0}}, {kReference})};
        const TReportEntry noticeHeader = header(u"GS161"_s);
        return QList<TReportCase>{
            {true, u"loadreg.dbf"_s, {noticeHeader, marker}},
            {true, u"crprests.dbf"_s, {noticeHeader, marker, notice}},
            {false, u"shhckiss.dbf"_s, {header(u"GS062"_s), checked}},
        };
    }();
    return cases;
}

// The archive written where the receive run leaves a package, handed over as it does.
void import(const TReportCase &report, const QByteArray &input)
{
    QList<TReportEntry> entries = report.Others;
    entries.append({report.InputName, input});
    const QString zip = tarn::fuzz::WriteInputFile(u"rep.zip"_s, storedZip(entries));
    tarn::TFileList list;
    const int index = list.Add(zip);
    list.SetFileID(index, 1);
    list.SetImpFileID(index, 1);
    // An importer of its own per input: one kept between inputs holds the last one's header,
    // names and tables until the next, so the counts of allocations and frees of an input
    // differ and libFuzzer runs it again and searches the heap for leaks after nearly every one.
    const std::unique_ptr<tarn::TReportImporter> importer =
        report.Notice ? std::make_unique<tarn::TOLAdviseImporter>()
                      : std::make_unique<tarn::TReportImporter>();
    tarn::TTransactionScope transaction; // never committed: every input is taken back
    try {
        if (importer->CanImport(list))
            importer->Import(list);
    } catch (const tarn::Exception &) {
    }
    // The thread's command and value queries keep their last statement with its values until
    // the next; the same statements after every input leave the same behind each time.
    tarn::ExecSQLFmt(u"delete from documents where doc_id = :id"_s, {{u"id"_s, 0}});
    (void)tarn::GetSQLValueFmt(u"select doc_id from documents where doc_id = :id"_s,
                               {{u"id"_s, 1}});
}

} // namespace

// The schema and the fixed tables are made before the first input, outside the time an input
// may take.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    prepareDatabase();
    (void)reportCases();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    prepareDatabase();
    if (size == 0)
        return 0;
    // One import per input, not all three: an import takes tens of milliseconds under the
    // sanitizers. A table past the cap only adds records like those before it, each a few SQL
    // statements, and would slow every input grown from it.
    constexpr std::size_t kMaxTableBytes = 16 * 1024;
    const QList<TReportCase> &cases = reportCases();
    const TReportCase &report = cases.at(data[0] % cases.size());
    import(report, tarn::fuzz::InputBytes(data + 1, std::min(size - 1, kMaxTableBytes)));
    return 0;
}
