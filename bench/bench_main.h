// SPDX-License-Identifier: MIT
#pragma once
// What the benchmark programs share: the main with an offscreen
// application, a teardown hook, and a summary printed after the run from
// that run's own results.

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include <QString>

namespace bench {

// Runs before the application object goes, after the last benchmark: for
// widgets a benchmark keeps between runs.
void AtTeardown(std::function<void()> f);

// A folder of the benchmarks' own for the files they write, removed at the
// end of the run.
const QString& ScratchDir();

// One benchmark's outcome: seconds of real time per iteration and its
// counters as reported (rates already per second).
struct Result {
    double seconds = 0;
    // CPU time per iteration: of the process for benchmarks that measure
    // it (MeasureProcessCPUTime), of the benchmark's thread otherwise.
    double cpuSeconds = 0;
    std::map<std::string, double> counters;
    double Counter(const std::string& name) const
    {
        const auto it = counters.find(name);
        return it == counters.end() ? 0.0 : it->second;
    }
};
// By benchmark name; with repetitions, the median.
using Results = std::map<std::string, Result>;

// A part of the summary: a Markdown section written to `out` from the
// results of this run. Parts run in the order they were added; a part whose
// benchmarks were filtered out should print nothing.
void AtSummary(int order, std::function<void(const Results&, std::FILE* out)> f);

// Rows of the targets table, "| target | figure | met |", one call per
// target, from this run's results. The table comes before the sections, or
// its rows go to the file VELUMBRA_BENCH_TARGETS names (for a caller that
// adds rows of its own).
void AtTargets(int order, std::function<void(const Results&, std::FILE* out)> f);
void TargetRow(std::FILE* out, const std::string& target, const std::string& figure, bool met);

// The three picture sizes every benchmark runs at: one that fits in L2, a
// screen, and a large picture.
struct Size {
    int w, h;
    std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
    std::string Label() const { return std::to_string(w) + "\u00D7" + std::to_string(h); }
};
inline constexpr Size kSizes[] = {{256, 256}, {1920, 1080}, {4096, 4096}};

// Formatting for the summary tables.
std::string Fixed(double v, int decimals);
// A rate in pixels per second as "123 Mpx/s" or "1.23 Gpx/s".
std::string PixelRate(double perSecond);
// A time as "12.3 µs", "4.56 ms" or "1.23 s".
std::string Duration(double seconds);
// "yes"/"**no**" for a target.
std::string Met(bool ok);

} // namespace bench
