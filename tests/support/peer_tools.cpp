#include "peer_tools.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

QByteArray RunPeer(const QString &program, const QStringList &args, const QString &workDir)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// Arguments "<method>:<flag>:<name hex>:<content hex>": method "d" deflated or "s" stored,
// flag "u" sets the UTF-8 flag. zipfile would encode a name itself and set the flag for any
// name outside ASCII, so its encoder is replaced by one that writes the bytes as they are.
static constexpr char kTestZipWriter[] = R"(
import sys, zipfile
utf8 = set()
zipfile.ZipInfo._encodeFilenameFlags = lambda self: (
    self.filename.encode('latin-1'), self.flag_bits | (0x800 if self.filename in utf8 else 0))
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for arg in sys.argv[2:]:
        method, flag, name, data = arg.split(':')
        info = zipfile.ZipInfo(bytes.fromhex(name).decode('latin-1'))
        if flag == 'u':
            utf8.add(info.filename)
        info.compress_type = zipfile.ZIP_DEFLATED if method == 'd' else zipfile.ZIP_STORED
        z.writestr(info, bytes.fromhex(data))
)";

QByteArray WriteTestZip(const QString &path, const QList<TestZipEntry> &entries)
{
    QStringList args{u"-c"_s, QString::fromUtf8(kTestZipWriter), path};
    for (const TestZipEntry &e : entries) {
        args << QString::fromLatin1(QByteArray(e.stored ? "s:" : "d:") +
                                    QByteArray(e.utf8Flag ? "u:" : "-:") + e.rawName.toHex() + ':' +
                                    e.content.toHex());
    }
    // Debian's own interpreter: the first python3 on PATH may be a pyenv shim.
    RunPeer(u"/usr/bin/python3"_s, args);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

} // namespace tarn::test
