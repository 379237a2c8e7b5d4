// A received package once decrypted: an archive from outside unpacked under the receive run's
// caps. Whatever it declares, nothing lands beside the package's folder and no more than the
// cap (plus one buffer) is written.
#include "fuzz_support.h"

#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kMaxBytes = 1 << 20;
constexpr qint64 kMaxEntries = 64;
// What one write may add past the cap before it is stopped.
constexpr qint64 kSlack = 1 << 20;

qint64 BytesBelow(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString zip = tarn::fuzz::WriteInputFile(u"package.zip"_s, tarn::fuzz::InputBytes(data, size));
    const QString root = tarn::fuzz::FreshFolder(u"recv"_s);
    const QString target = root + u"/pkg-1"_s;
    try {
        tarn::UnzipAllLimited(zip, target, {}, tarn::TUnzipLimits{kMaxBytes, kMaxEntries});
    } catch (const tarn::Exception &) {
    }
    const QStringList beside =
        QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (beside.size() > 1 || (beside.size() == 1 && beside.first() != u"pkg-1"_s))
        std::abort();
    if (BytesBelow(target) > kMaxBytes + kSlack)
        std::abort();
    return 0;
}
