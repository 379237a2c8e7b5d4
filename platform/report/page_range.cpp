/*
 * Turns a 1-based inclusive page range into a 0-based half-open span, refusing an empty one.
 */
#include "page_range.h"

#include <platform/core/exceptions.h>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TPageSpan PagesToPrint(const TPageRange &range, int count)
{
    if (range.IsAll())
        return {0, std::max(0, count)};
    // A last below first counts as first: first 3, last 0 gives span {2, 3}.
    const int last = std::max(range.first, range.last);
    const TPageSpan span{range.first - 1, std::min(last, count)};
    if (span.Count() <= 0)
        throw ERefusal(u"Страниц с %1 по %2 в документе нет: в нем %3 стр."_s.arg(range.first)
                           .arg(last)
                           .arg(count));
    return span;
}

} // namespace tarn
