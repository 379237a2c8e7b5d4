#pragma once

#include <foundation/text/bcd.h>

#include <QVariant>

#include <optional>

namespace tarn::o62 {

// A stored quantity as a decimal; null and unreadable values count as zero.
inline TBcd DecimalOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    return TBcd::FromText(value.toString().trimmed()).value_or(TBcd());
}

// A quantity as the list stores it: 14 places and at most 32 digits; nothing when it does not
// fit.
inline std::optional<TBcd> StoredTotal(const TBcd &value)
{
    const TBcd rounded = value.RoundedTo(14);
    if (rounded.Precision() > 32)
        return std::nullopt;
    return rounded;
}

} // namespace tarn::o62
