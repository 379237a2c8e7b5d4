// The INI reader: settings, layout and connection files are edited by hand and by other programs.
#include "fuzz_support.h"

#include <platform/core/exceptions.h>
#include <foundation/settings/ini_file.h>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = tarn::fuzz::WriteInputFile(u"input.ini"_s, tarn::fuzz::InputBytes(data, size));
    tarn::TIniFile ini(path);
    const QStringList sections = ini.SectionNames();
    // Walks the names taken before any write. Each value goes back with a line break added, "x"
    // becoming "x\n", so that writing meets values that span lines.
    for (const QString &section : sections)
        for (const auto &item : ini.ReadSection(section))
            ini.WriteString(section, item.key, item.value + u"\n"_s);
    // first() and last() need a non-empty list; with a single section both calls hit the same one.
    if (!sections.isEmpty()) {
        ini.DeleteKey(sections.first(), u"a"_s);
        ini.EraseSection(sections.last());
    }
    try {
        ini.UpdateFile();
    } catch (const tarn::Exception &) {
    }
    return 0;
}
