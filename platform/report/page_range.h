#pragma once

namespace tarn {

// The pages a print takes, numbered from 1 as the print dialog numbers them; first 0: every
// page.
struct TPageRange
{
    int first = 0;
    int last = 0;

    bool IsAll() const { return first <= 0; }
};

// Pages of a document counted from 0: begin up to, not including, end.
struct TPageSpan
{
    int begin = 0;
    int end = 0;

    int Count() const { return end - begin; }
};

// The pages of a document of count pages that range takes, cut at the document's end. Throws
// ERefusal when it takes none of them.
TPageSpan PagesToPrint(const TPageRange &range, int count);

} // namespace tarn
