/*
 * Runs two callables in turn within one process and compares the smallest processor time of each.
 * RunInterleavedRatio passes each side to irTimed, which reads the process clock and the steady
 * clock around the call, and hands the two minima to PrintRatioLine for the exit code.
 */
#include "interleaved_ratio.h"

#include "ratio_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#include <time.h>

namespace tarn::bench {

namespace {

struct TTimes
{
    double cpuMs;
    double wallMs;
};

double irProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Seconds and nanoseconds both become milliseconds: 2 s and 500,000,000 ns give 2000 + 500 =
    // 2500.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

TTimes irTimed(const std::function<void()> &side)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = irProcessCpuMs();
    side();
    const double cpu = irProcessCpuMs() - cpuStart;
    const std::chrono::duration<double, std::milli> wall =
        std::chrono::steady_clock::now() - wallStart;
    return {cpu, wall.count()};
}

} // namespace

int RunInterleavedRatio(const TInterleavedRatio &ratio)
{
    ratio.baseline();
    ratio.measured();
    // The largest double lets the first counted run replace it, so runs has to be at least 1 for
    // either figure to be a measurement.
    double baselineBest = std::numeric_limits<double>::max();
    double measuredBest = std::numeric_limits<double>::max();
    for (int run = 1; run <= ratio.runs; ++run) {
        const TTimes baseline = irTimed(ratio.baseline);
        const TTimes measured = irTimed(ratio.measured);
        baselineBest = std::min(baselineBest, baseline.cpuMs);
        measuredBest = std::min(measuredBest, measured.cpuMs);
        std::printf("run %2d: %s %.1f ms (wall %.1f ms), %s %.1f ms (wall %.1f ms)\n", run,
                    ratio.baselineLabel, baseline.cpuMs, baseline.wallMs, ratio.measuredLabel,
                    measured.cpuMs, measured.wallMs);
    }
    std::printf("processor time of the fastest run of each side:\n");
    return PrintRatioLine(ratio.baselineLabel, baselineBest, ratio.measuredLabel, measuredBest,
                          ratio.limit);
}

} // namespace tarn::bench
