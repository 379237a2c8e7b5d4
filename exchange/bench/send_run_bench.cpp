// A send run of 20 orders of 1 MB XML each through SendDocuments and a folder transport on the
// file database, against the same files signed (attached), zipped and encrypted for the
// depository by the crypto layer's entry points and libzip directly, without database. Prints
// both figures; fails when the run takes more than 1.5 times as long.

#include <exchange/outgoing/order_sender.h>

#include "bench_world.h"

#include <crypto/tests/crypto_test_env.h>
#include <crypto/vcert_library.h>
#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>

#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>

#include <tests/bench/bench_ratio.h>
#include <tests/support/test_databases.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <zip.h>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Compares a full send run from the database with the bare signing, zipping and encrypting of the
// same XML files. AddOrders creates the orders and notes each source path in a shared static
// state: DirectRound reads those files from disk, while SendRun puts the documents back to SEND
// and passes them to SendDocuments with a sender that copies its packages into a folder. main
// fills the state before the benchmarks run, and releases the session and the sender while the
// test environment still exists.
constexpr int kOrders = 20;

class TBenchSender final : public tarn::TOrderSender
{
public:
    explicit TBenchSender(QString folder)
        : TOrderSender(tarn::TTransportType::CommFolders)
        , m_folder(std::move(folder))
    {
        ShowResult = false;
    }
    void SaveParams() override {}
    // Runs the base step first, then copies each package into m_folder and reports it through
    // PackageLeft.
    void TransmitFiles(const QStringList &files) override
    {
        TOrderSender::TransmitFiles(files);
        for (const QString &file : files) {
            const QString target = m_folder + u'/' + QFileInfo(file).fileName();
            // QFile::copy does not overwrite, so a package of the same name from an earlier round
            // would make the copy fail.
            QFile::remove(target);
            QFile::copy(file, target);
            PackageLeft(file);
        }
    }

private:
    QString m_folder;
};

// Shared by both benchmarks and main. env is borrowed from the bench world, and the static object
// outlives that world, so main has to close direct and reset sender itself.
struct BenchState
{
    tarn::test::TCryptoTestEnv *env = nullptr;
    QStringList sources;
    tarn::test::TDirectVcertSession direct;
    std::unique_ptr<TBenchSender> sender;
};

BenchState &State()
{
    static BenchState state;
    return state;
}

// Gives the bytes that the C interfaces take as a file name. A constData() pointer into the
// returned temporary lasts until the end of the full expression, which covers the call it is
// passed to.
QByteArray BenchPath(const QString &path)
{
    return QFile::encodeName(path);
}

bool DirectRound()
{
    BenchState &s = State();
    const QString dir = s.env->File(u"direct"_s);
    // Each round starts from an empty folder; the clearing counts in the direct figure.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString zipPath = dir + u"/package.zip"_s;
    int error = 0;
    zip_t *archive = zip_open(BenchPath(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const QString &source : std::as_const(s.sources)) {
        // Same file name as the source but in another folder, so the source stays unchanged for
        // the next round.
        const QString signedFile = dir + u'/' + QFileInfo(source).fileName();
        VCERT_SIGN_PARAMS params = {};
        params.flags = VCERT_SIGN_CERT;
        params.own = s.direct.own;
        if (tarn::VcertSignFile(s.direct.context, &params, BenchPath(source).constData(), nullptr,
                                BenchPath(signedFile).constData()) != VCERT_OK)
            return false;
        // libzip reads the file only in zip_close, so the signed copy has to stay on disk until
        // then. Start 0 and length 0 take the whole file.
        zip_source_t *entry = zip_source_file(archive, BenchPath(signedFile).constData(), 0, 0);
        if (!entry || zip_file_add(archive, BenchPath(QFileInfo(source).fileName()).constData(),
                                   entry, ZIP_FL_OVERWRITE) < 0)
            return false;
    }
    // The archive is written here, so encryption can only follow a successful close.
    if (zip_close(archive) != 0)
        return false;
    return s.direct.EncryptForDepository(zipPath, dir + u"/package.CRY"_s);
}

void Direct(benchmark::State &state)
{
    for (auto _ : state) {
        if (!DirectRound())
            state.SkipWithError("a direct round failed");
    }
}

void SendRun(benchmark::State &state)
{
    BenchState &s = State();
    for (auto _ : state) {
        // A run changes the database, so its traces are cleared and the documents selected again
        // with the timer stopped; only SendDocuments is timed.
        state.PauseTiming();
        tarn::ExecSQL(u"update documents set doc_status = 'SEND'"_s);
        tarn::ExecSQL(u"delete from file_file"_s);
        tarn::ExecSQL(u"delete from files where file_type = 'PACKAGE'"_s);
        tarn::TDocumentCollection docs;
        tarn::GetDocumentsToSend(docs);
        state.ResumeTiming();
        try {
            tarn::SendDocuments(s.sender.get(), docs, {}, false);
        } catch (const tarn::Exception &e) {
            state.SkipWithError(qPrintable(e.Message()));
        }
    }
}

// kOrders orders in SEND, each with a 1 MB XML file stored with its detached signature.
void AddOrders(tarn::test::TCryptoTestEnv &env)
{
    // The id 7 is the one each order inserted below refers to.
    tarn::ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                  "values (7, '31', 'Y')"_s);
    QDir().mkpath(env.File(u"src"_s));
    for (int i = 0; i < kOrders; ++i) {
        const int docId =
            tarn::InsertDocument(tarn::TDocType::dtOrder, QString::number(i),
                                 tarn::TDocStatus::dsSend, QDateTime::currentDateTime());
        tarn::ExecSQLFmt(u"insert into orders (doc_id, order_desc_id) values (:d, 7)"_s,
                         {{u"d"_s, docId}});
        QByteArray xml = "<?xml version=\"1.0\"?><BATCH>";
        // Rows are added until the text reaches 1,048,576 bytes. The number depends on the current
        // length and the order: the opening is 28 bytes long, so the first row has n = 196 in
        // order 0 and 197 in order 1, and no two files are equal.
        while (xml.size() < 1024 * 1024)
            xml += "<ROW n=\"" + QByteArray::number(xml.size() * 7 + i) + "\">Поручение</ROW>";
        xml += "</BATCH>";
        const QString source = env.File(u"src/order%1.xml"_s.arg(i));
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        file.write(xml);
        file.close();
        // Signed before AddToFiles, which stores the file together with its signature.
        env.Manager().SignFile(source, false);
        const qint64 fileId = tarn::AddToFiles(source, u"XML"_s, true, true);
        tarn::ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
                         "values (:d, :f, 'ORDER_XML')"_s,
                         {{u"d"_s, docId}, {u"f"_s, fileId}});
        // DirectRound reads the file again from this path, so it has to stay in src for the whole
        // run.
        State().sources << source;
    }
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
        tarn::SettingsStore()->SetStr(u"ExportReportDir"_s, env.File(u"Reports"_s));
        QDir().mkpath(env.File(u"out"_s));
        AddOrders(env);
        s.sender = std::make_unique<TBenchSender>(env.File(u"out"_s));
        // The manager belongs to the environment and is only lent to the sender, which is why the
        // sender is reset before the block ends.
        s.sender->SetCryptoManager(&env.Manager());
        if (!s.direct.Open(env)) {
            std::fprintf(stderr, "cannot open the direct session\n");
            return 2;
        }
        std::printf("send run of %d orders of 1 MB: sign (attached), zip, encrypt\n", kOrders);
        tarn::bench::RegisterFastestOf("Direct", Direct, 3, 0, 1);
        tarn::bench::RegisterFastestOf("SendRun", SendRun, 3, 0, 1);
        // The first two names have to match the ones registered above.
        code = tarn::bench::RunRatio(
            argc, argv, {"Direct", "SendRun", "crypto layer + libzip", "SendDocuments", 1.5});
        s.direct.Close();
        s.sender.reset();
    }
    return code;
}
