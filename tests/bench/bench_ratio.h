#pragma once

#include <benchmark/benchmark.h>

namespace tarn::bench {

// Registers a benchmark measured in real time as the fastest of several repetitions: the figure
// that other load on the machine disturbs least. iterations 0: as many as minTime needs.
void RegisterFastestOf(const char *name, void (*function)(benchmark::State &),
                       int repetitions = 4, double minTime = 0.5, int iterations = 0);

// What a side-by-side benchmark compares: the measured side may take at most limit times as
// long as the baseline. The labels name both sides in the printed line.
struct TRatio
{
    const char *baseline;
    const char *measured;
    const char *baselineLabel;
    const char *measuredLabel;
    double limit;
};

// Runs the registered benchmarks, prints both figures and their ratio, and answers the exit
// code: 0 within the limit, 1 above it or when a side did not run.
int RunRatio(int argc, char **argv, const TRatio &ratio);

} // namespace tarn::bench
