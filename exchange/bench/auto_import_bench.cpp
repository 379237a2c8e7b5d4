// The automatic import of 100 outbox folders, each a covering letter and one order 10 as the
// program writes it: one run of TAutoImport loads every folder, brings it through the
// workflow's three moves, sends it through the exchange folder and moves the folder to SENT.
// Compared with a bare loop over the same files: LoadDocumentFromXML, PrepareToSend and
// SendDocuments of each, on the same file database and transport. Each side's round is checked:
// every order loaded and handed over, or the benchmark fails. Prints both figures; fails when
// the import takes more than 1.5 times as long.
// TARN_AUTO_IMPORT_BENCH_FOLDERS sets another number of folders (a short run under callgrind).

#include <exchange/exchange_registration.h>
#include <exchange/online/auto_ie_engine.h>
#include <exchange/online/auto_import.h>
#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/tests/road/road_orders.h>

#include "bench_world.h"

#include <crypto/tests/crypto_test_env.h>
#include <documents/manager/document_manager.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>
#include <workflow/doc_workflow.h>
#include <workflow/workstation_parts.h>
#include <xml/document_loader.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/templates/order_loader.h>

#include <tests/bench/bench_ratio.h>

#include <QDate>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

int Folders()
{
    const int count = qEnvironmentVariableIntValue("TARN_AUTO_IMPORT_BENCH_FOLDERS");
    return count > 0 ? count : 100;
}

struct BenchState
{
    tarn::test::TCryptoTestEnv *env = nullptr;
    int folders = 0;
    QString root;
    QStringList sources; // the orders' XML files, one a folder
    std::unique_ptr<tarn::TDirOrderSender> sender;
    std::unique_ptr<tarn::TAutoIEEngine> engine;
    std::unique_ptr<tarn::TAutoImport> import;
    QStringList errors;
};

BenchState &State()
{
    static BenchState state;
    return state;
}

QString CoveringLetter(const QString &file)
{
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<COVERING_LETTER><RECIPIENT>"
           "<CONTRAGENT><CONTRAGENT_CODE>DEP000000002</CONTRAGENT_CODE></CONTRAGENT>"
           "</RECIPIENT><DOC><DOC_TYPE>10</DOC_TYPE><ORIGINAL_FILE_NAME>"_s +
           file + u"</ORIGINAL_FILE_NAME></DOC></COVERING_LETTER>"_s;
}

bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// What a round left behind goes out of the way of the next: the loaded orders get outgoing
// numbers of their own (the loader refuses a second order of a number and date) and leave
// WCONF, the transport's folder and the import's folders are emptied.
void ResetRound()
{
    BenchState &s = State();
    tarn::ExecSQL(u"update orders set contr_d_id = 'R' || doc_id where contr_d_id <> 'SOURCE'"_s);
    tarn::ExecSQL(u"update documents set doc_status = 'ARCHIVE' where doc_num <> 'SOURCE'"_s);
    for (const QString &folder : QStringList{s.env->File(u"out"_s), s.root + u"SENT"_s,
                                  s.root + u"ERRORS"_s, s.root + u"OUTBOX"_s}) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
}

qint64 HandedOver()
{
    return tarn::GetSQLValueFmt(u"select count(*) as id from documents where doc_status = "
                                "'WCONF' and doc_num <> 'SOURCE'"_s,
                                {})
        .toLongLong();
}

// The outbox of the round: a folder per order with its letter and its file.
bool FillOutbox()
{
    BenchState &s = State();
    for (int i = 0; i < s.folders; ++i) {
        const QString folder = s.root + u"OUTBOX/f%1"_s.arg(i, 3, 10, QChar(u'0'));
        QDir().mkpath(folder);
        if (!QFile::copy(s.sources[i], folder + u"/order.xml"_s) ||
            !WriteFile(folder + u"/winf.xml"_s, CoveringLetter(u"order.xml"_s).toUtf8()))
            return false;
    }
    return true;
}

// False, with the benchmark stopped, when the round did not hand over every order.
bool Check(benchmark::State &state, const char *side)
{
    BenchState &s = State();
    if (HandedOver() == s.folders)
        return true;
    std::fprintf(stderr, "%s: %lld of %d orders handed over\n%s\n", side, HandedOver(),
                 s.folders, qPrintable(s.errors.join(u'\n')));
    state.SkipWithError("not every order was handed over");
    return false;
}

void Bare(benchmark::State &state)
{
    BenchState &s = State();
    for (auto _ : state) {
        state.PauseTiming();
        ResetRound();
        state.ResumeTiming();
        try {
            for (const QString &file : std::as_const(s.sources)) {
                const int docId = tarn::LoadDocumentFromXML(file, true);
                if (!tarn::DocWorkflow().PrepareToSend(docId)) {
                    s.errors << tarn::DocumentManager().GetLastError();
                    continue;
                }
                tarn::TDocumentCollection docs;
                docs.Add(docId);
                tarn::SendDocuments(s.sender.get(), docs, {}, false);
            }
        } catch (const std::exception &e) {
            s.errors << QString::fromUtf8(e.what());
        }
        state.PauseTiming();
        if (!Check(state, "bare loop"))
            break;
        state.ResumeTiming();
    }
}

void AutoImport(benchmark::State &state)
{
    BenchState &s = State();
    for (auto _ : state) {
        state.PauseTiming();
        ResetRound();
        if (!FillOutbox()) {
            state.SkipWithError("cannot fill the outbox");
            break;
        }
        state.ResumeTiming();
        s.import->Execute();
        state.PauseTiming();
        if (!Check(state, "automatic import"))
            break;
        if (!QDir(s.root + u"OUTBOX"_s).isEmpty()) {
            state.SkipWithError("folders were left in the outbox");
            break;
        }
        state.ResumeTiming();
    }
}

// One order 10 filled as the clerk fills it, written by the program as one file per folder
// under numbers of their own; the order itself keeps the number "SOURCE" and stays in input.
void AddSources()
{
    BenchState &s = State();
    const int docId = tarn::InsertDocument(tarn::TDocType::dtOrder, u"SOURCE"_s,
                                           tarn::TDocStatus::dsEdit, QDateTime::currentDateTime());
    tarn::ExecSQLFmt(u"insert into orders (doc_id, order_desc_id, deposit_c, contrag_c, "
                     "contr_d_id, createdate, execute_dt) values (:d, 10100, 'QVT000000000', "
                     "'DEP000000001', 'SOURCE', :c, :c)"_s,
                     {{u"d"_s, docId}, {u"c"_s, QDate::currentDate()}});
    tarn::ExecSQLFmt(u"insert into order10 (doc_id, deponent_c, dep_acc_c, sec_c, corr_code, "
                     "cor_acc_c, base_on) values (:d, 'DEP000000001', 'MS0000000022', 'RU0001', "
                     "'DEP000000002', 'MS0000000044', :b)"_s,
                     {{u"d"_s, docId}, {u"b"_s, u"Договор купли-продажи № 5"_s}});
    QDir().mkpath(s.env->File(u"src"_s));
    for (int i = 0; i < s.folders; ++i) {
        for (const QString &table : {u"documents set doc_num"_s, u"orders set contr_d_id"_s})
            tarn::ExecSQLFmt(u"update "_s + table + u" = :n where doc_id = :d"_s,
                             {{u"n"_s, u"A%1"_s.arg(i)}, {u"d"_s, docId}});
        const QString file = s.env->File(u"src/order%1.xml"_s.arg(i));
        tarn::DocToXMLFile(docId, file, false);
        s.sources << file;
    }
    for (const QString &table : {u"documents set doc_num"_s, u"orders set contr_d_id"_s})
        tarn::ExecSQLFmt(u"update "_s + table + u" = 'SOURCE' where doc_id = :d"_s,
                         {{u"d"_s, docId}});
}

// The program's services the road needs, as its entry registers them.
void RegisterServices(tarn::test::TCryptoTestEnv &env)
{
    tarn::RegisterXmlLoader();
    tarn::RegisterDocumentManager();
    tarn::SetDocWorkflow(std::make_unique<tarn::TDocWorkflow>(
        tarn::DocumentManager(),
        tarn::MakeWorkstationWorkflowParts([](tarn::TOrderSender &sender, const QStringList &files) {
            tarn::TDocumentCollection noDocuments;
            tarn::SendDocuments(&sender, noDocuments, files, true);
        })));
    tarn::RegisterExchangeServices();
    env.InstallInProgram();
}

void SetUpImport(tarn::test::TCryptoTestEnv &env)
{
    BenchState &s = State();
    tarn::TParamStore &settings = *tarn::SettingsStore();
    settings.SetStr(u"ExportReportDir"_s, env.File(u"Reports"_s));
    settings.SetStr(u"COMMFOLDERS_EXPORTDIR"_s, env.File(u"out"_s));
    settings.SetStr(u"COMMFOLDERS_IMPORTDIR"_s, env.File(u"in"_s));
    settings.SetStr(u"ExchangeMethod"_s, u"CommFolders"_s);
    QDir().mkpath(env.File(u"in"_s));
    s.sender = std::make_unique<tarn::TDirOrderSender>();
    s.sender->SetCryptoManager(&env.Manager());
    s.sender->ShowResult = false;

    s.root = env.File(u"autoie"_s) + u'/';
    QDir().mkpath(s.root);
    s.engine = std::make_unique<tarn::TAutoIEEngine>();
    s.engine->SetSentFolder(s.root + u"SENT"_s);
    s.engine->SetErrorsFolder(s.root + u"ERRORS"_s);
    s.engine->SetSemaphoreFileName(s.root + u"Semaphore.lck"_s);
    s.import = std::make_unique<tarn::TAutoImport>(
        nullptr,
        tarn::TAutoImportParts{
            .DoneEdit = [](int docId) { return tarn::DocWorkflow().DoneEdit(docId); },
            .DoneChecking = [](int docId) { return tarn::DocWorkflow().DoneChecking(docId); },
            .SignDocument = [](int docId) { return tarn::DocWorkflow().SignDocument(docId); }},
        *s.engine);
    s.import->SetOutboxFolder(s.root + u"OUTBOX"_s);
    s.import->SetSender(s.sender.get());
    s.import->Events().OnError = [](const QString &, const QString &text, int) {
        State().errors << text;
    };
    s.import->SetActive(true);
}

} // namespace

int main(int argc, char **argv)
{
    tarn::bench::TExchangeBenchWorld world(argc, argv);
    if (!world.Ready())
        return 2;
    int code = 2;
    {
        tarn::test::TCryptoTestEnv &env = world.Env();
        BenchState &s = State();
        s.env = &env;
        s.folders = Folders();
        const QString seeded = tarn::test::SeedOrderRoad(world.Database().db());
        if (!seeded.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(seeded));
            return 2;
        }
        tarn::test::StoreLoadableOrder10();
        RegisterServices(env);
        AddSources();
        SetUpImport(env);
        // Held while the mode runs, as the window holds it: the loaded orders start in input.
        std::unique_ptr<tarn::TLock> running;
        if (!tarn::AcquireLock(running, tarn::TLockType::AUTO_IE)) {
            std::fprintf(stderr, "cannot take the lock of the mode\n");
            return 2;
        }
        std::printf("%d outbox folders of one order 10 each: load, check, sign, send\n",
                    s.folders);
        tarn::bench::RegisterFastestOf("Bare", Bare, 3, 0, 1);
        tarn::bench::RegisterFastestOf("AutoImport", AutoImport, 3, 0, 1);
        code = tarn::bench::RunRatio(
            argc, argv,
            {"Bare", "AutoImport", "LoadDocumentFromXML + PrepareToSend + SendDocuments",
             "TAutoImport", 1.5});
        s.import.reset();
        s.engine.reset();
        s.sender.reset();
    }
    return code;
}
