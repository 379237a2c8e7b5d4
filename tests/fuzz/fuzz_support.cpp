/*
 * Puts fuzzer inputs on disk for readers that take a path, and cuts one input into two. The file
 * helpers build their paths on WorkDir(), whose first call makes the folder. A file or folder that
 * can't be made aborts the process, so it never passes for a handled input.
 */
#include "fuzz_support.h"

#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace tarn::fuzz {

using namespace Qt::Literals::StringLiterals;

const QString &WorkDir()
{
    // A crash ends the process without destructors; the folder is then left for inspection.
    static const QTemporaryDir dir(QDir::tempPath() + u"/tarn-fuzz-XXXXXX"_s);
    static const QString path = [] {
        if (!dir.isValid())
            std::abort();
        // Set once, during the first call; a target that never asks for the folder leaves the
        // variable alone.
        qputenv("TARN_HOME", QFile::encodeName(dir.path()));
        return dir.path();
    }();
    return path;
}

QString WriteInputFile(const QString &name, const QByteArray &bytes)
{
    const QString path = WorkDir() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

QString FreshFolder(const QString &name)
{
    const QString path = WorkDir() + u'/' + name;
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path))
        std::abort();
    return path;
}

std::pair<QByteArray, QByteArray> SplitInput(const QByteArray &bytes, const QByteArray &separator)
{
    const qsizetype at = bytes.indexOf(separator);
    if (at < 0)
        return {bytes, {}};
    // Only the first separator cuts: "a|b|c" at "|" gives "a" and "b|c".
    return {bytes.left(at), bytes.mid(at + separator.size())};
}

} // namespace tarn::fuzz
