// Zip archives on disk and their entry names: packages arrive as archives whose names decide
// where their files land. Whatever the names, extraction writes inside its target folder only.
#include "fuzz_support.h"

#include <foundation/system/file_utils.h>
#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>

#include <QDir>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString zip = tarn::fuzz::WriteInputFile(u"input.zip"_s, tarn::fuzz::InputBytes(data, size));
    const QString root = tarn::fuzz::FreshFolder(u"unzip"_s);
    const QString target = root + u"/target"_s;
    try {
        QStringList names;
        tarn::GetZipFullNames(zip, names);
        // An entry's name reduced as attachment and package names are: never a path.
        for (const QString &name : std::as_const(names)) {
            const QString plain = tarn::PlainFileName(name);
            if (plain.contains(u'/') || plain.contains(u'\\') || plain.contains(QChar(0)) ||
                plain.contains(u':') || plain == u"."_s || plain == u".."_s)
                std::abort();
        }
        tarn::GetZipFileNames(zip, names);
        tarn::UnzipAll(zip, target);
        if (!names.isEmpty())
            tarn::UnzipFile(zip, names.first(), target);
    } catch (const tarn::Exception &) {
    }
    // Nothing but the target folder may have appeared beside it.
    const QStringList beside = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (beside.size() > 1 || (beside.size() == 1 && beside.first() != u"target"_s))
        std::abort();
    return 0;
}
