/*
 * Runs the registered benchmarks with a console reporter that also remembers each benchmark's real
 * time and, at the end, prints the ratio for every requested (measured, reference) pair.
 * ReportRuns is called as results arrive and fills a map keyed by function name. Finalize reads
 * that map once every run has been reported. runWithRatios wires these together and is the only
 * entry point the benchmarks' main functions use.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

// Prints the usual console table and then, for each (measured, reference) pair, the ratio of
// their real times measured in this same run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Each pair is (measured, reference). Names must match the function names given to BENCHMARK
    // exactly, or the pair is never printed.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : pairs_(std::move(pairs)) {}

    // Only single runs and median aggregates are kept. With ReportAggregatesOnly only aggregates
    // arrive, so the median wins. A later entry with the same function name overwrites an earlier
    // one, and benchmarks with arguments share one key.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [measured, reference] : pairs_) {
            // A pair with either side missing, or with a zero reference, is skipped without a
            // message. Example: 12 ms measured over 4 ms reference prints "RATIO A / B = 3.00".
            if (times_.count(measured) && times_.count(reference) && times_[reference] > 0) {
                std::printf("RATIO %s / %s = %.2f\n", measured.c_str(), reference.c_str(),
                            times_[measured] / times_[reference]);
            }
        }
    }

  private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, double> times_;
};

// Always returns 0, even when benchmarks skip with an error. Initialize removes the benchmark
// flags it recognises from argv and lowers argc.
inline int runWithRatios(int argc, char** argv,
                         std::vector<std::pair<std::string, std::string>> pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchsupport
