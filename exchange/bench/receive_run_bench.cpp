// Packages of one incompressible file received through ReceiveDocuments from the exchange
// folder on the file database (hash, journal, decryption, unpacking, storing, the depository's
// signature, an importer that takes it).
// Time: the 50 MB package against the outside tools doing the core of that work: openssl cms
// -decrypt, unzip, openssl cms -verify and a prepared insert of the zlib-compressed body; the
// run may take at most twice as long.
// Memory: the 50 MB and the 400 MB package, each received once by a fresh process of this
// program, whose peak resident memory (its own VmHWM) may be at most twice the package plus
// 100 MB; then, with the program's own importers asking each file whether it is theirs, a
// package of one 300 MB RTF letter and one of a 300 MB file no importer knows, within the same
// limit. Printed as the peak against the package's size, the limit as the same ratio; the
// 300 MB unknown file's line next. Last, in the process that received that unknown file, its
// stored body opened ("Открыть файл" writes it into a private folder for the viewer) and saved
// ("Сохранить файл на диске"), as the file's page does both: the growth of the process's peak
// resident memory over what it held before, which may be at most 64 MB whatever the file's
// size (the body is read from the database in pieces), printed with the time both took.

#include <exchange/importers/doc_importers.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/file_list.h>
#include <exchange/incoming/receive_run.h>

#include <documents/filestore/file_store.h>
#include <foundation/dm/data_module.h>

#include "bench_world.h"
#include "receive_bench.h"

#include <crypto/tests/crypto_test_env.h>
#include <tests/bench/bench_ratio.h>
#include <tests/support/test_pki.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>
#include <cstring>
#include <tuple>

#include <malloc.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr char kChildSwitch[] = "--receive-child";
constexpr char kPeakLine[] = "peak resident bytes:";
constexpr char kRealImporters[] = "--real-importers";
constexpr char kOpenSave[] = "--open-save";
constexpr char kOpenSaveLine[] = "open and save peak growth bytes:";
constexpr char kOpenSaveTimeLine[] = "open and save milliseconds:";
constexpr qint64 kOpenSaveLimit = 64 * kMiB;

class TBenchImporter final : public tarn::TDocImporter
{
public:
    bool CanImport(const tarn::TFileList &) override { return true; }
    QString GetCaption() override { return u"Тест"_s; }
};

bool Tool(const QString &program, const QStringList &arguments)
{
    const tarn::test::TestPki &pki = tarn::bench::ReceiveState().env->Pki();
    if (program == u"openssl"_s)
        return pki.Openssl(arguments) == 0;
    return QProcess::execute(program, arguments) == 0;
}

bool ToolsRound()
{
    tarn::bench::TReceiveBenchState &s = tarn::bench::ReceiveState();
    const tarn::test::TestPki &pki = s.env->Pki();
    const QString dir = s.env->File(u"tools"_s);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString zip = dir + u"/package.zip"_s;
    if (!Tool(u"openssl"_s, {u"cms"_s, u"-decrypt"_s, u"-binary"_s, u"-inform"_s, u"DER"_s,
                            u"-in"_s, s.package, u"-recip"_s, pki.File(u"own.pem"_s),
                            u"-inkey"_s, pki.File(u"own.key"_s), u"-out"_s, zip})
        || !Tool(u"unzip"_s, {u"-q"_s, u"-o"_s, zip, u"-d"_s, dir + u"/out"_s})
        || !Tool(u"openssl"_s, {u"cms"_s, u"-verify"_s, u"-binary"_s, u"-inform"_s, u"DER"_s,
                               u"-in"_s, dir + u"/out/big.SGN"_s, u"-content"_s,
                               dir + u"/out/big.dat"_s, u"-CAfile"_s, pki.File(u"root.pem"_s),
                               u"-out"_s, u"/dev/null"_s}))
        return false;
    QFile body(dir + u"/out/big.dat"_s);
    if (!body.open(QIODevice::ReadOnly))
        return false;
    const QByteArray compressed = qCompress(body.readAll());
    QSqlQuery insert(QSqlDatabase::database(s.connection));
    return insert.prepare(u"insert into files (file_type, file_name, file_body) "
                          "values (?, ?, ?)"_s)
        && (insert.addBindValue(u"BENCH"_s), insert.addBindValue(u"big.dat"_s),
            insert.addBindValue(compressed), insert.exec());
}

// What the file of a package holds: random bytes, or the text of an RTF letter (its words as
// the escaped Windows-1251 characters a word processor writes, compressing as a letter does).
enum class TPackageContent { Random, RtfLetter };

// One MiB block of the content; an RTF letter's first block opens the document.
QByteArray PackageBlock(TPackageContent content, bool first)
{
    QByteArray block(kMiB, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()),
                                          block.size() / 4);
    if (content == TPackageContent::Random)
        return block;
    QByteArray text = first ? QByteArray("{\\rtf1\\ansi\\ansicpg1251 ") : QByteArray();
    text.reserve(kMiB);
    // Each escape "\'xx" stands for one letter of the upper half of the code page.
    for (qsizetype i = 0; text.size() + 5 <= kMiB; ++i) {
        text += "\\'";
        text += QByteArray::number(0xC0 + (uchar(block[i]) & 0x3F), 16);
        if (uchar(block[i]) % 7 == 0)
            text += ' ';
    }
    return text;
}

// A file fileName of size bytes of content, signed by the depository, zipped and encrypted for
// the own certificate as the package "<name>.cry" in its own folder of the kit; its path, empty
// when a tool failed.
QString MakePackage(tarn::test::TCryptoTestEnv &env, const QString &name, qint64 size,
                    const QString &fileName = u"big.dat"_s,
                    TPackageContent content = TPackageContent::Random)
{
    const QString dir = env.File(u"kit/"_s + name);
    QDir().mkpath(dir);
    QFile file(dir + u'/' + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (qint64 written = 0; written < size;) {
        const QByteArray block = PackageBlock(content, written == 0);
        const qint64 part = qMin<qint64>(block.size(), size - written);
        file.write(block.constData(), part);
        written += part;
    }
    if (content == TPackageContent::RtfLetter)
        file.write("}");
    file.close();
    const tarn::test::TestPki &pki = env.Pki();
    const QString package = dir + u'/' + name + u".cry"_s;
    const QString sign = dir + u'/' + QFileInfo(fileName).completeBaseName() + u".SGN"_s;
    const bool made =
        pki.Openssl({u"cms"_s, u"-sign"_s, u"-binary"_s, u"-in"_s, file.fileName(), u"-signer"_s,
                     pki.File(u"depo.pem"_s), u"-inkey"_s, pki.File(u"depo.key"_s),
                     u"-outform"_s, u"DER"_s, u"-out"_s, sign})
            == 0
        && QProcess::execute(u"zip"_s, {u"-q"_s, u"-j"_s, dir + u"/package.zip"_s,
                                        file.fileName(), sign})
               == 0
        && pki.Openssl({u"cms"_s, u"-encrypt"_s, u"-binary"_s, u"-gost89"_s, u"-in"_s,
                        dir + u"/package.zip"_s, u"-outform"_s, u"DER"_s, u"-out"_s, package,
                        pki.File(u"own.pem"_s)})
               == 0;
    // Only the package is needed from here on: the kit's copies would fill the disk.
    QFile::remove(file.fileName());
    QFile::remove(sign);
    QFile::remove(dir + u"/package.zip"_s);
    return made ? package : QString();
}

// A figure of this process's memory from /proc/self/status ("VmHWM:" the high-water mark of
// its resident memory, "VmRSS:" what it holds now), in bytes; -1 when unknown. Read from the
// process itself: the rusage its parent gets counts what the process held before it became
// this program, and a spawned process held its parent's memory until then.
qint64 OwnMemory(const char *key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const qsizetype length = qsizetype(std::strlen(key));
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(length).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

qint64 OwnPeakResident()
{
    return OwnMemory("VmHWM:");
}

// What opening and saving the stored file took: the growth of the peak resident memory over
// what the process held before (the mark reset first through /proc/self/clear_refs) and the
// time; -1 each when it cannot be told.
struct TOpenSave
{
    qint64 Growth = -1;
    qint64 Milliseconds = -1;
};

// Opens and saves the received unknown file's stored body as the file's page does.
TOpenSave OpenAndSave(tarn::test::TCryptoTestEnv &env)
{
    const qint64 fileId =
        tarn::GetSQLValue(u"select max(file_id) as id from files where file_type = 'IMP_DOC'"_s)
            .toLongLong();
    if (fileId <= 0)
        return {};
    // What the receive freed goes back to the system first, so that the growth is what the
    // opening and saving take, not what they find free in the heap.
    ::malloc_trim(0);
    QFile clear(u"/proc/self/clear_refs"_s);
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return {};
    clear.close();
    const qint64 before = OwnMemory("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    try {
        tarn::SaveStoredFileAs(fileId, env.File(u"opened/data.bin"_s));
        tarn::SaveStoredFileAs(fileId, env.File(u"saved/data.bin"_s), true);
    } catch (const tarn::Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return {};
    }
    const qint64 elapsed = clock.elapsed();
    const qint64 peak = OwnPeakResident();
    if (before < 0 || peak < 0 || QFileInfo(env.File(u"saved/data.bin"_s)).size() != 300 * kMiB)
        return {};
    QFile::remove(env.File(u"opened/data.bin"_s));
    QFile::remove(env.File(u"saved/data.bin"_s));
    return {peak - before, elapsed};
}

// The measured process: receives the one package, prints its peak resident memory and ends;
// 0 when the package was imported. With the program's importers (real) every one of them asks
// the package's file whether it is theirs, the letter's and the catch-all's files it.
int ReceiveOnce(int argc, char **argv, const QString &package, bool real, bool openSave)
{
    int code = 2;
    qint64 receivePeak = -1;
    {
        tarn::bench::TExchangeBenchWorld world(argc, argv);
        if (!world.Ready())
            return 2;
        tarn::test::TCryptoTestEnv &env = world.Env();
        tarn::bench::TReceiveBenchState &s = tarn::bench::ReceiveState();
        s.env = &env;
        tarn::bench::SetReceiveFolders(env);
        if (real) {
            tarn::RegisterDocImporters(s.importers);
            // The catch-all files an unknown file as a document of this type.
            tarn::ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, "
                          "isactive) values (300, 'EXT_FILE', 'Y')"_s);
            QDir().mkpath(env.File(u"letters"_s));
            tarn::SettingsStore()->SetStr(u"InfoLettersDir"_s, env.File(u"letters"_s));
        } else {
            s.importers.AddImporter(std::make_unique<TBenchImporter>());
        }
        tarn::bench::MakeReceiver(s);
        if (!QFile::copy(package, env.File(u"in/package.cry"_s)))
            return 2;
        try {
            const tarn::TReceiveResult result = tarn::ReceiveDocuments(*s.receiver);
            code = result.ImportedPackages == 1 ? 0 : 1;
            // What the run said, for the line that reports the process as failed.
            if (code != 0)
                std::fprintf(stderr, "%s\n", qPrintable(result.LogLines.join(u'\n')));
        } catch (const tarn::Exception &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        }
        s.receiver.reset();
        if (code == 0 && openSave) {
            // The receive's own peak, before the measurement of the opening resets the mark.
            receivePeak = OwnPeakResident();
            const TOpenSave figures = OpenAndSave(env);
            std::printf("%s %lld\n%s %lld\n", kOpenSaveLine,
                        static_cast<long long>(figures.Growth), kOpenSaveTimeLine,
                        static_cast<long long>(figures.Milliseconds));
        }
    }
    std::printf("%s %lld\n", kPeakLine,
                static_cast<long long>(receivePeak >= 0 ? receivePeak : OwnPeakResident()));
    return code;
}

// What a receiving process printed: its peak resident memory, and with the opening and saving
// of the file the growth of its peak that took; -1 each when not told.
struct TChildFigures
{
    qint64 Peak = -1;
    qint64 OpenSaveGrowth = -1;
    qint64 OpenSaveMilliseconds = -1;
};

qint64 ChildFigure(const QByteArray &output, const char *key)
{
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().toLongLong();
    }
    return -1;
}

// Receives the package in a fresh process of this program (and with openSave opens and saves
// its file from the database); its figures, -1 when the process failed.
TChildFigures ReceivingProcess(const QString &package, bool real, bool openSave = false)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QString::fromLatin1(kChildSwitch), package};
    if (real)
        arguments << QString::fromLatin1(kRealImporters);
    if (openSave)
        arguments << QString::fromLatin1(kOpenSave);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(3600000) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0)
        return {};
    const QByteArray output = child.readAllStandardOutput();
    return {ChildFigure(output, kPeakLine), ChildFigure(output, kOpenSaveLine),
            ChildFigure(output, kOpenSaveTimeLine)};
}

// The line of the stored file opened and saved: the growth against the file's size, within
// 64 MB, and the time both took.
int OpenSaveLine(qint64 growth, qint64 milliseconds, qint64 fileSize)
{
    if (growth < 0) {
        std::printf("300 MB unknown file opened and saved: the growth could not be measured\n");
        return 1;
    }
    const double ratio = double(growth) / double(fileSize);
    const double limit = double(kOpenSaveLimit) / double(fileSize);
    std::printf("300 MB unknown file opened and saved from the database (%lld ms): peak "
                "resident growth %.1f MB, ratio %.3f (limit %.3f: 64 MB)\n",
                static_cast<long long>(milliseconds), double(growth) / kMiB, ratio, limit);
    std::fflush(stdout);
    return ratio <= limit ? 0 : 1;
}

// One memory line: the peak against the package's size, within twice the package plus 100 MB;
// with openSave the opening and saving line after it.
int MemoryLine(const QString &label, const QString &package, bool real = false,
               bool openSave = false)
{
    const qint64 size = QFileInfo(package).size();
    const TChildFigures figures = ReceivingProcess(package, real, openSave);
    const qint64 peak = figures.Peak;
    if (peak <= 0) {
        std::printf("%s package: the receiving process failed\n", qPrintable(label));
        return 1;
    }
    const double ratio = double(peak) / double(size);
    const double limit = double(2 * size + 100 * kMiB) / double(size);
    std::printf("%s package (%.1f MB): peak resident %.1f MB, ratio %.2f (limit %.2f: twice the "
                "package and 100 MB)\n",
                qPrintable(label), double(size) / kMiB, double(peak) / kMiB, ratio, limit);
    std::fflush(stdout);
    const int code = ratio <= limit ? 0 : 1;
    return openSave ? code | OpenSaveLine(figures.OpenSaveGrowth, figures.OpenSaveMilliseconds,
                                          300 * kMiB)
                    : code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], kChildSwitch) == 0) {
        bool real = false;
        bool openSave = false;
        for (int i = 3; i < argc; ++i) {
            real = real || std::strcmp(argv[i], kRealImporters) == 0;
            openSave = openSave || std::strcmp(argv[i], kOpenSave) == 0;
        }
        return ReceiveOnce(argc, argv, QFile::decodeName(argv[2]), real, openSave);
    }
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
        const QString small = MakePackage(env, u"small"_s, 50 * kMiB);
        const QString large = MakePackage(env, u"large"_s, 400 * kMiB);
        if (small.isEmpty() || large.isEmpty()) {
            std::fprintf(stderr, "cannot make the packages\n");
            return 2;
        }
        s.package = small;
        s.importers.AddImporter(std::make_unique<TBenchImporter>());
        tarn::bench::MakeReceiver(s);
        std::printf("receive run of one package of a 50 MB incompressible file: decrypt, unzip, "
                    "verify, store\n");
        tarn::bench::RegisterFastestOf("Tools", tarn::bench::ToolsRounds<ToolsRound>, 2, 0, 1);
        tarn::bench::RegisterFastestOf("ReceiveRun", tarn::bench::ReceiveRun, 2, 0, 1);
        code = tarn::bench::RunRatio(
            argc, argv,
            {"Tools", "ReceiveRun", "openssl + unzip + insert", "ReceiveDocuments", 2.0});
        s.receiver.reset();
        // The processes receiving share the PKI: the packages are encrypted for its key.
        qputenv(tarn::test::kTestPkiDirVariable, QFile::encodeName(env.Pki().Dir()));
        code |= MemoryLine(u"50 MB"_s, small);
        code |= MemoryLine(u"400 MB"_s, large);
        // Made one at a time: the kit's folder holds one package of this size at once.
        for (const auto &[label, name, fileName, content, openSave] :
             {std::tuple{u"300 MB RTF letter"_s, u"letter"_s, u"i0001.rtf"_s,
                         TPackageContent::RtfLetter, false},
              std::tuple{u"300 MB unknown file"_s, u"unknown"_s, u"data.bin"_s,
                         TPackageContent::Random, true}}) {
            const QString package = MakePackage(env, name, 300 * kMiB, fileName, content);
            if (package.isEmpty()) {
                std::fprintf(stderr, "cannot make the package %s\n", qPrintable(name));
                return 2;
            }
            code |= MemoryLine(label, package, true, openSave);
            QFile::remove(package);
        }
    }
    return code;
}
