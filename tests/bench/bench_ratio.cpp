#include "bench_ratio.h"

#include "ratio_line.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tarn::bench {

static double fastestOfRuns(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

void RegisterFastestOf(const char *name, void (*function)(benchmark::State &), int repetitions,
                       double minTime, int iterations)
{
    benchmark::internal::Benchmark *bench = benchmark::RegisterBenchmark(name, function);
    bench->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(repetitions)
        ->ComputeStatistics("min", fastestOfRuns)
        ->ReportAggregatesOnly(true);
    if (iterations > 0)
        bench->Iterations(iterations);
    else
        bench->MinTime(minTime);
}

namespace {

// Keeps the fastest real time per iteration of each benchmark.
class TRatioReporter final : public benchmark::ConsoleReporter
{
public:
    // No colour codes: scripts/bench reads the output from a file.
    TRatioReporter()
        : ConsoleReporter(OO_Tabular)
    {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (!run.error_occurred && run.aggregate_name == "min")
                fastest[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> fastest;
};

} // namespace

int RunRatio(int argc, char **argv, const TRatio &ratio)
{
    // The two sides' repetitions run in a random order among each other, so that a change in
    // the machine's load (or the host's, on a virtual machine) during the run reaches both
    // sides' fastest figures alike, not one side only. A flag given on the command line after
    // it still decides.
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + std::min(argc, 1), interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double baseline = reporter.fastest[ratio.baseline];
    const double measured = reporter.fastest[ratio.measured];
    if (baseline <= 0 || measured <= 0) {
        std::printf("benchmarks did not run\n");
        return 1;
    }
    return PrintRatioLine(ratio.baselineLabel, baseline, ratio.measuredLabel, measured,
                          ratio.limit);
}

} // namespace tarn::bench
