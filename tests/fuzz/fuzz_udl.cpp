// The ".udl" reader: a connection file another tool may have written.
#include "fuzz_support.h"

#include <platform/core/exceptions.h>
#include <foundation/db/udl_file.h>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = tarn::fuzz::WriteInputFile(u"input.udl"_s, tarn::fuzz::InputBytes(data, size));
    try {
        const tarn::TUDLFile udl(path);
        for (const QString &item : udl.Items())
            (void)udl.FindValue(item.section(u'=', 0, 0));
        (void)udl.FindValue(u"Password"_s);
        (void)tarn::IsUDLSQLAuthentication(path);
        // What was read must write back.
        udl.SaveToFile(tarn::fuzz::WorkDir() + u"/copy.udl"_s);
    } catch (const tarn::Exception &) {
    }
    return 0;
}
