// The template tag scanner: templates are stored in the database and arrive with updates.
#include "fuzz_support.h"

#include <xml/templates/template_tags.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(tarn::fuzz::InputBytes(data, size));
    (void)tarn::ParseTemplate(text);
    qsizetype from = 0;
    while (const auto tag = tarn::FindTemplateTag(text, from)) {
        if (tag->End <= from)
            std::abort(); // the scan must move on
        (void)tarn::SplitTagAttributes(tag->RawAttributes, tarn::TTagQuotes::Keep);
        from = tag->End;
    }
    (void)tarn::DecodeFormValue(text);
    (void)tarn::StripQuotePairs(text);
    return 0;
}
