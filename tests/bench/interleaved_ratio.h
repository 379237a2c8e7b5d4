#pragma once

#include <functional>

namespace tarn::bench {

// A side-by-side comparison run outside Google Benchmark: the two sides take turns, run by run
// (baseline, measured, baseline, ...), after one run each that is not counted (first touches of
// the page cache, statements prepared once, memory first mapped). Each side's figure is the
// processor time of its fastest run: the work the run did, on every thread of the process, in
// the kernel too, but not the time it waited for a core. On a machine shared with builds the
// wall-clock time of a side moves with the neighbours' load (by half and more between runs),
// its processor time by a few per cent; taking turns gives what load remains (memory traffic,
// the clock rate) to both sides alike. For work that waits on a peer or a disk, which
// processor time does not see, keep to wall-clock time (RegisterFastestOf).
struct TInterleavedRatio
{
    const char *baselineLabel;
    std::function<void()> baseline;
    const char *measuredLabel;
    std::function<void()> measured;
    int runs;     // counted runs of each side
    double limit; // the measured side may take at most limit times the baseline's time
};

// Prints every run's times (milliseconds: processor and wall-clock time) and then the ratio line
// of the fastest runs' processor times (PrintRatioLine); answers its exit code.
int RunInterleavedRatio(const TInterleavedRatio &ratio);

} // namespace tarn::bench
