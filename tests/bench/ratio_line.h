#pragma once

#include <cstdio>

namespace tarn::bench {

// Prints the one line scripts/bench shows for a side-by-side benchmark, as the last line of the
// benchmark's output, and answers the exit code: 0 when the measured side took at most limit
// times as long as the baseline, 1 otherwise. Times in milliseconds.
inline int PrintRatioLine(const char *baselineLabel, double baselineMs, const char *measuredLabel,
                          double measuredMs, double limit)
{
    const double ratio = measuredMs / baselineMs;
    std::printf("%s: %.1f ms, %s: %.1f ms, ratio %.2f (limit %.2f)\n", baselineLabel, baselineMs,
                measuredLabel, measuredMs, ratio, limit);
    std::fflush(stdout);
    return ratio <= limit ? 0 : 1;
}

} // namespace tarn::bench
