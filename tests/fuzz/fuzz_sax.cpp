// The streaming reader of large XML files (owner registers), with a descendant that cuts a
// record out of the rebuilt text at each element end, as the real readers do.
#include "fuzz_support.h"

#include <platform/core/exceptions.h>
#include <xml/sax_reader.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class TFuzzSaxReader final : public tarn::TSAXCommonReader
{
protected:
    void DoElement(const QString &name, bool isEnd) override
    {
        if (isEnd && name.size() == 1)
            XMLText().truncate(0);
        if (name == u"throw"_s)
            throw tarn::Exception(u"stop"_s);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = tarn::fuzz::WriteInputFile(u"input.xml"_s, tarn::fuzz::InputBytes(data, size));
    TFuzzSaxReader reader;
    try {
        reader.Parse(path);
    } catch (const tarn::Exception &) {
    }
    return 0;
}
