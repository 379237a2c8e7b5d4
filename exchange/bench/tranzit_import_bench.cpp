// The recipient's side of the transit road: one package of 20 files of 5 MB forwarded by the
// depository (each file signed by the originator and by the depository, the covering letter
// QVT_TO_RECIP, zipped, encrypted for the own certificate) received through ReceiveDocuments
// from the exchange folder on the file database with the program's importers (the transit
// importer registers every file, takes the number, writes and sends the receipt), against the
// outside tools doing the core of that work: openssl cms -decrypt, unzip, openssl cms -verify
// of every file and prepared inserts of the zlib-compressed bodies. Prints both figures; fails
// when the run takes more than twice as long.

#include <exchange/importers/doc_importers.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/receive_run.h>
#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/outgoing/order_sender.h>

#include "bench_world.h"
#include "receive_bench.h"

#include <crypto/tests/crypto_test_env.h>
#include <documents/manager/document_manager.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>

#include <tests/bench/bench_ratio.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kFiles = 20;

// 5 MB; TARN_BENCH_FILE_KB makes the files smaller for a run under callgrind, whose instruction
// counts do not depend on the machine's load but take an hour at full size.
qint64 FileSize()
{
    bool ok = false;
    const qint64 kb = qEnvironmentVariable("TARN_BENCH_FILE_KB").toLongLong(&ok);
    return (ok && kb > 0 ? kb : 5 * 1024) * 1024;
}

QString FileName(int i)
{
    return u"T%1.DAT"_s.arg(i, 7, 10, QChar(u'0'));
}

bool Openssl(const QStringList &arguments)
{
    return tarn::bench::ReceiveState().env->Pki().Openssl(arguments) == 0;
}

bool ToolsRound()
{
    tarn::bench::TReceiveBenchState &s = tarn::bench::ReceiveState();
    const tarn::test::TestPki &pki = s.env->Pki();
    const QString dir = s.env->File(u"tools"_s);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString zip = dir + u"/package.zip"_s;
    if (!Openssl({u"cms"_s, u"-decrypt"_s, u"-binary"_s, u"-inform"_s, u"DER"_s, u"-in"_s,
                  s.package, u"-recip"_s, pki.File(u"own.pem"_s), u"-inkey"_s,
                  pki.File(u"own.key"_s), u"-out"_s, zip})
        || QProcess::execute(u"unzip"_s, {u"-q"_s, u"-o"_s, zip, u"-d"_s, dir + u"/out"_s}) != 0)
        return false;
    QSqlQuery insert(QSqlDatabase::database(s.connection));
    if (!insert.prepare(u"insert into files (file_type, file_name, file_body) values (?, ?, ?)"_s))
        return false;
    for (int i = 1; i <= kFiles; ++i) {
        const QString file = dir + u"/out/"_s + FileName(i);
        if (!Openssl({u"cms"_s, u"-verify"_s, u"-binary"_s, u"-inform"_s, u"DER"_s, u"-in"_s,
                      file.chopped(4) + u".SGN"_s, u"-content"_s, file, u"-CAfile"_s,
                      pki.File(u"root.pem"_s), u"-out"_s, u"/dev/null"_s}))
            return false;
        QFile body(file);
        if (!body.open(QIODevice::ReadOnly))
            return false;
        insert.addBindValue(u"BENCH"_s);
        insert.addBindValue(FileName(i));
        insert.addBindValue(qCompress(body.readAll()));
        if (!insert.exec())
            return false;
    }
    return true;
}

// The covering letter of the forwarded package, as the depository hands it on.
QByteArray Letter()
{
    QString docs;
    for (int i = 1; i <= kFiles; ++i)
        docs += u"<DOC CONTR_DOC_ID=\"%1\" STORE_IN_QVT=\"NO\" ENCRYPTED=\"NO\" "
                "DELIVERY_TIMED_OUT=\"NO\"><FILE_NAME>%2</FILE_NAME><DOC_TYPE>TRZT</DOC_TYPE>"
                "<ORIGINAL_FILE_NAME>file%1.dat</ORIGINAL_FILE_NAME></DOC>"_s.arg(i).arg(
                    FileName(i));
    const QString stamp = u"<DATETIME><DATE>%1</DATE><TIME>10:00:00</TIME></DATETIME>"_s.arg(
        QDate::currentDate().toString(u"dd.MM.yyyy"_s));
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><COVERING_LETTER PROCESSING_MODE=\"LIVE\" "
            "STATE=\"QVT_TO_RECIP\" TRANSIT=\"YES\"><ORIGINATOR><CONTRAGENT><CONTRAGENT_CODE>"
            "DEP000000002</CONTRAGENT_CODE></CONTRAGENT></ORIGINATOR><RECIPIENT><CONTRAGENT>"
            "<CONTRAGENT_CODE>DEP000000001</CONTRAGENT_CODE></CONTRAGENT></RECIPIENT>"
            "<DEPOSITARY><CONTRAGENT><CONTRAGENT_CODE>QVT000000000</CONTRAGENT_CODE>"
            "</CONTRAGENT></DEPOSITARY><SERVICE_MARKS><LETTER_ID>{B0000000-0000-0000-0000-"
            "000000000001}</LETTER_ID><CONTR_LETTER_ID>N-1</CONTR_LETTER_ID><LETTER_TYPE>"
            "QVT0STND</LETTER_TYPE><CREATE_TIME>"_s +
            stamp + u"</CREATE_TIME><QVT_RECEPT_TIME>"_s + stamp +
            u"</QVT_RECEPT_TIME><QVT_LETTER_ID>Q-1</QVT_LETTER_ID><QVT_CHECKING/>"
            "</SERVICE_MARKS>"_s +
            docs + u"</COVERING_LETTER>"_s)
        .toUtf8();
}

// 20 files of 5 MB that compress about as documents do, each signed by the originator (the
// peer participant) with the depository's signature added, the letter signed by the
// depository, zipped and encrypted for the own certificate.
bool MakePackage(tarn::test::TCryptoTestEnv &env)
{
    const tarn::test::TestPki &pki = env.Pki();
    const QString dir = env.File(u"kit"_s);
    QDir().mkpath(dir);
    QByteArray block;
    for (int i = 0; block.size() < 1024 * 1024; ++i)
        block += "<ROW n=\"" + QByteArray::number(i * 7919 % 100003) + "\">Документ</ROW>\n";
    QStringList entries;
    const auto sign = [&](const QString &file, const QString &signer, const QStringList &extra) {
        return Openssl(QStringList{u"cms"_s, u"-binary"_s, u"-signer"_s,
                                   pki.File(signer + u".pem"_s), u"-inkey"_s,
                                   pki.File(signer + u".key"_s), u"-outform"_s, u"DER"_s}
                       + extra + QStringList{u"-out"_s, file});
    };
    for (int i = 1; i <= kFiles; ++i) {
        const QString path = dir + u'/' + FileName(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray::number(i));
        const qint64 size = FileSize();
        for (qint64 written = 0; written < size; written += block.size())
            file.write(block.left(int(qMin<qint64>(block.size(), size - written))));
        file.close();
        const QString sgn = path.chopped(4) + u".SGN"_s;
        const QString first = sgn + u"1"_s;
        if (!sign(first, u"peer"_s, {u"-sign"_s, u"-in"_s, path})
            || !sign(sgn, u"depo"_s, {u"-resign"_s, u"-inform"_s, u"DER"_s, u"-in"_s, first}))
            return false;
        QFile::remove(first);
        entries << path << sgn;
    }
    const QString letter = dir + u"/WINF.XML"_s;
    QFile file(letter);
    if (!file.open(QIODevice::WriteOnly) || file.write(Letter()) < 0)
        return false;
    file.close();
    if (!sign(dir + u"/WINF.SGN"_s, u"depo"_s, {u"-sign"_s, u"-in"_s, letter}))
        return false;
    entries << letter << dir + u"/WINF.SGN"_s;
    tarn::bench::ReceiveState().package = dir + u"/package.cry"_s;
    return QProcess::execute(u"zip"_s, QStringList{u"-q"_s, u"-j"_s, dir + u"/package.zip"_s}
                                           + entries)
            == 0
        && Openssl({u"cms"_s, u"-encrypt"_s, u"-binary"_s, u"-gost89"_s, u"-in"_s,
                    dir + u"/package.zip"_s, u"-outform"_s, u"DER"_s, u"-out"_s,
                    tarn::bench::ReceiveState().package, pki.File(u"own.pem"_s)});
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
        tarn::bench::TReceiveBenchState &s = tarn::bench::ReceiveState();
        s.env = &env;
        s.connection = world.Database().connectionName();
        tarn::bench::SetReceiveFolders(env);
        QDir().mkpath(env.File(u"out"_s));
        tarn::TParamStore &settings = *tarn::SettingsStore();
        settings.SetStr(u"COMMFOLDERS_EXPORTDIR"_s, env.File(u"out"_s));
        settings.SetStr(u"ExchangeMethod"_s, u"CommFolders"_s);
        tarn::SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
        tarn::ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                      "values (85, 'QVT0STND', 'Y')"_s);
        if (!MakePackage(env)) {
            std::fprintf(stderr, "cannot make the package\n");
            return 2;
        }
        tarn::RegisterDocumentManager();
        // The receipt the run queues leaves through the folder transport.
        tarn::TOrderSender &sender =
            tarn::SenderCollection().Add(std::make_unique<tarn::TDirOrderSender>());
        sender.SetCryptoManager(&env.Manager());
        sender.ShowResult = false;
        tarn::RegisterDocImporters(s.importers);
        tarn::bench::MakeReceiver(s);
        std::printf("transit package of 20 files of 5 MB received: decrypt, unzip, verify, "
                    "store, receipt\n");
        tarn::bench::RegisterFastestOf("Tools", tarn::bench::ToolsRounds<ToolsRound>, 2, 0, 1);
        tarn::bench::RegisterFastestOf("ReceiveRun", tarn::bench::ReceiveRun, 2, 0, 1);
        code = tarn::bench::RunRatio(
            argc, argv,
            {"Tools", "ReceiveRun", "openssl + unzip + inserts", "ReceiveDocuments", 2.0});
        sender.SetCryptoManager(nullptr);
        s.receiver.reset();
    }
    return code;
}
