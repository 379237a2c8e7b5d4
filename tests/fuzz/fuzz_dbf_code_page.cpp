// The DBF code-page converter over tables from other programs: the output is the input's
// length with the header kept but for the language-driver byte, or no output at all.
#include "fuzz_support.h"

#include <ownerlists/dbfimport/dbf_code_page.h>

#include <QFile>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = tarn::fuzz::InputBytes(data, size);
    const QString source = tarn::fuzz::WriteInputFile(u"input.dbf"_s, input);
    const QString output = source + u".out"_s;
    for (const bool oemToAnsi : {true, false}) {
        QFile::remove(output);
        tarn::TDbfCodePageConverter converter;
        const bool converted = converter.ConvertDbfCodePage(source, output, oemToAnsi);
        QFile file(output);
        if (!converted) {
            if (file.exists())
                std::abort(); // a failure leaves no output
            continue;
        }
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray result = file.readAll();
        if (result.size() != input.size() || result.left(29) != input.left(29) || result.at(29) != 0)
            std::abort();
    }
    return 0;
}
