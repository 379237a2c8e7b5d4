// The road of 500 orders 10 on the file database, both ends timed: one send run
// (SendDocuments over the folder transport, the orders' signed XML stored) hands them to the
// depository peer, which answers each with a registration notice; one receive run
// (ReceiveFromConfiguredTransports over the exchange folder, the program's importers) imports
// the 500 answers. Each run is checked as the road's test checks its few orders: every order in
// exactly one package and waiting, each answered ACCEPT once, then accepted with its notice
// linked and nothing left in the incoming or the bad folder; a run that breaks one fails the
// benchmark. Compared with a bare script of the outside tools over the same files
// (order_road_bare.sh): each order signed, zipped, encrypted; each answer decrypted, unzipped,
// verified. The peer's own work is not timed. Prints both figures; fails over the limit.

#include <exchange/exchange_registration.h>
#include <exchange/importers/doc_importers.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/order_receiver.h>
#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/tests/road/road_orders.h>

#include "bench_world.h"

#include <crypto/crypto_services.h>
#include <crypto/tests/crypto_test_env.h>
#include <documents/manager/document_manager.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>
#include <xml/templates/doc_to_xml_file.h>

#include <tests/bench/ratio_line.h>
#include <tests/support/build_paths.h>
#include <tests/support/depository_peer.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kOrders = 500;
// The road's runs may take up to this many times as long as the bare tools. The tools start a
// process per file, so the road is well below them; a run that turns quadratic in its
// packages or documents at this scale goes over.
constexpr double kLimit = 1.0;

qint64 Count(const QString &from)
{
    return tarn::GetSQLValueFmt(u"select count(*) as id from "_s + from, {}).toLongLong();
}

// Stops the benchmark with what went wrong.
[[noreturn]] void Fail(const QString &what)
{
    std::printf("%s\n", qPrintable(what));
    std::fflush(stdout);
    std::exit(2);
}

void Expect(qint64 actual, qint64 expected, const char *what)
{
    if (actual != expected)
        Fail(u"%1: %2 instead of %3"_s.arg(QString::fromLatin1(what)).arg(actual).arg(expected));
}

QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files);
}

// The road's settings of the exchange folder, as the road's test sets them.
void SetRoadSettings(tarn::test::TCryptoTestEnv &env)
{
    tarn::TParamStore &settings = *tarn::SettingsStore();
    settings.SetStr(u"ComputerName"_s, u"WS1"_s);
    settings.SetStr(u"BadDocumentsDir"_s, env.File(u"Bad"_s));
    settings.SetStr(u"UnknownFilesDir"_s, env.File(u"Unknown"_s));
    settings.SetStr(u"ExportReportDir"_s, env.File(u"Reports"_s));
    settings.SetStr(u"OrdersImportDir"_s, env.File(u"Notices"_s));
    settings.SetStr(u"COMMFOLDERS_EXPORTDIR"_s, env.File(u"out"_s));
    settings.SetStr(u"COMMFOLDERS_IMPORTDIR"_s, env.File(u"in"_s));
    settings.SetStr(u"ExchangeMethod"_s, u"CommFolders"_s);
    for (const QString &folder : {u"in"_s, u"out"_s})
        QDir().mkpath(env.File(folder));
}

// The orders in SEND with their signed files stored, and the same XML files for the script.
void AddOrders(const QSqlDatabase &db, tarn::test::TCryptoTestEnv &env)
{
    const QString seeded = tarn::test::RunSchemaScript(db, u"201_transfer_order_types.sql"_s);
    if (!seeded.isEmpty())
        Fail(seeded);
    tarn::SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
    tarn::test::AddSignedOrders10(env.Manager(), env.File(u"src"_s), 1, kOrders);
    QDir().mkpath(env.File(u"bare"_s));
    for (int i = 1; i <= kOrders; ++i) {
        QFile file(env.File(u"bare/o%1.xml"_s.arg(i)));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(tarn::test::Order10Xml(u"B%1"_s.arg(i))) < 0)
            Fail(u"cannot write "_s + file.fileName());
    }
}

// The road's send run, the peer's answers and the road's receive run; the time of both runs.
qint64 RunRoad(tarn::test::TCryptoTestEnv &env, tarn::test::ScopedScriptedMessages &messages)
{
    tarn::TDirOrderSender sender;
    sender.SetCryptoManager(&env.Manager());
    sender.ShowResult = false;
    tarn::TDocImporters importers;
    tarn::RegisterDocImporters(importers);
    tarn::TReceiverCollection receivers;
    tarn::TOrderReceiver &receiver = receivers.Add(std::make_unique<tarn::TDirOrderReceiver>());
    receiver.SetCryptoManager(&env.Manager());
    receiver.SetImporters(&importers);
    receiver.ShowResults = false;

    QElapsedTimer timer;
    timer.start();
    tarn::TDocumentCollection docs;
    tarn::GetDocumentsToSend(docs);
    tarn::SendDocuments(&sender, docs, {}, false);
    qint64 elapsed = timer.elapsed();
    Expect(Count(u"documents where doc_status = 'WCONF'"_s), kOrders, "orders sent");
    Expect(Count(u"(select df.doc_id from file_file ff join files p on p.file_id = ff.file1_id "
                 "join doc_file df on df.file_id = ff.file2_id "
                 "where p.file_type = 'PACKAGE' and ff.file_file_rel_type = 'PED' "
                 "and df.relation_type = 'ORDER_XML' group by df.doc_id "
                 "having count(*) = 1) once"_s),
           kOrders, "orders in exactly one package");

    tarn::test::TDepositoryPeer peer(env.Pki(), env.File(u"out"_s), env.File(u"in"_s));
    peer.Xsd = tarn::test::SourcePath(u"exchange/tests/road/order10.xsd");
    peer.TimeLimitMs = 30 * 60 * 1000;
    if (!peer.Answer())
        Fail(u"the depository peer failed: "_s + peer.Error());
    QSet<QString> accepted;
    for (const QString &line : peer.Lines()) {
        if (line.section(u' ', 1, 1) != u"ACCEPT")
            Fail(u"the depository did not accept: "_s + line);
        accepted.insert(line.section(u' ', 0, 0));
    }
    Expect(accepted.size(), kOrders, "orders answered once");
    // The bare script reads the same answers.
    QDir().mkpath(env.File(u"answers"_s));
    for (const QString &name : FilesIn(env.File(u"in"_s)))
        QFile::copy(env.File(u"in/"_s + name), env.File(u"answers/"_s + name));

    timer.restart();
    tarn::ReceiveFromConfiguredTransports(receivers);
    elapsed += timer.elapsed();
    const QString shown = messages->Shown().join(u'\n');
    Expect(Count(u"documents where doc_status = 'ACCEPT'"_s), kOrders,
           qPrintable(u"orders accepted "_s + shown));
    Expect(Count(u"imp_packages where imported = 'Y'"_s), kOrders, "answer packages imported");
    Expect(Count(u"doc_file where relation_type = 'ANS_ORDER'"_s), kOrders, "notices linked");
    Expect(FilesIn(env.File(u"in"_s)).size(), 0, "files left in the incoming folder");
    Expect(FilesIn(env.File(u"Bad"_s)).size(), 0, "files in the bad folder");
    return elapsed;
}

qint64 RunBareScript(tarn::test::TCryptoTestEnv &env)
{
    QElapsedTimer timer;
    timer.start();
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(u"/bin/sh"_s, {tarn::test::SourcePath(u"exchange/bench/order_road_bare.sh"), env.Pki().Dir(),
                                env.File(u"bare"_s), env.File(u"answers"_s),
                                env.File(u"bare-work"_s)});
    if (!script.waitForFinished(-1) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0)
        Fail(u"the bare script failed: "_s + QString::fromLocal8Bit(script.readAll()));
    return timer.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    tarn::bench::TExchangeBenchWorld world(argc, argv);
    if (!world.Ready())
        return 2;
    tarn::test::TCryptoTestEnv &env = world.Env();
    tarn::test::ScopedScriptedMessages messages;
    SetRoadSettings(env);
    tarn::RegisterDocumentManager();
    tarn::RegisterExchangeServices();
    env.InstallInProgram();
    AddOrders(world.Database().db(), env);
    std::printf("road of %d orders 10: send run, the depository's answers, receive run\n",
                kOrders);
    std::fflush(stdout);
    const qint64 road = RunRoad(env, messages);
    const qint64 bare = RunBareScript(env);
    tarn::CryptoServices().CryptoManager.reset();
    return tarn::bench::PrintRatioLine("openssl cms + zip scripts", double(std::max<qint64>(bare, 1)),
                                       "send and receive runs", double(road), kLimit);
}
