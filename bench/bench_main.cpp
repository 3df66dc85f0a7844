// SPDX-License-Identifier: MIT
// The benchmarks' main: an offscreen application, since panels are widgets,
// and the heap kept as the program keeps it.
// The console shows every benchmark as it ends; the summary tables come
// after the last one, or go to the file VELUMBRA_BENCH_SUMMARY names; the
// targets table first, or its rows to VELUMBRA_BENCH_TARGETS.
#include "bench_main.h"
#include "toolkit/heap.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

namespace {

std::vector<std::function<void()>>& Teardowns()
{
    static std::vector<std::function<void()>> fs;
    return fs;
}

using Part = std::function<void(const Results&, std::FILE*)>;

std::multimap<int, Part>& Summaries()
{
    static std::multimap<int, Part> fs;
    return fs;
}

std::multimap<int, Part>& Targets()
{
    static std::multimap<int, Part> fs;
    return fs;
}

std::FILE* OpenNamed(const char* variable)
{
    const QByteArray path = qgetenv(variable);
    if (path.isEmpty())
        return stdout;
    if (std::FILE* f = std::fopen(path.constData(), "a"))
        return f;
    std::fprintf(stderr, "cannot write to %s\n", path.constData());
    return stdout;
}

// The console reporter, keeping what it reports. Rates are per second of
// real time: every benchmark runs with UseRealTime.
class Keeper : public benchmark::ConsoleReporter {
public:
    explicit Keeper(OutputOptions o) : ConsoleReporter(o) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median)
                continue;
            Result res;
            res.seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            res.cpuSeconds = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            for (const auto& [name, c] : r.counters)
                res.counters[name] = c.value;
            // Registered names carry everything; the suffixes that options
            // add ("/real_time", "/process_time") are left off.
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty())
                name += "/" + r.run_name.args;
            // A median replaces the single repetitions.
            if (median || !results.count(name))
                results[name] = std::move(res);
        }
    }

    Results results;
};

} // namespace

void AtTeardown(std::function<void()> f)
{
    Teardowns().push_back(std::move(f));
}

const QString& ScratchDir()
{
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        AtTeardown([d] { delete d; });
        return d;
    }();
    static const QString path = dir->path();
    return path;
}

void AtSummary(int order, std::function<void(const Results&, std::FILE*)> f)
{
    Summaries().emplace(order, std::move(f));
}

void AtTargets(int order, std::function<void(const Results&, std::FILE*)> f)
{
    Targets().emplace(order, std::move(f));
}

void TargetRow(std::FILE* out, const std::string& target, const std::string& figure, bool met)
{
    std::fprintf(out, "| %s | %s | %s |\n", target.c_str(), figure.c_str(), Met(met).c_str());
}

std::string Fixed(double v, int decimals)
{
    if (!std::isfinite(v))
        return "n/a";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string PixelRate(double perSecond)
{
    if (perSecond >= 1e9)
        return Fixed(perSecond / 1e9, 2) + " Gpx/s";
    return Fixed(perSecond / 1e6, 0) + " Mpx/s";
}

std::string Duration(double seconds)
{
    if (seconds < 1e-3)
        return Fixed(seconds * 1e6, 1) + " \u00B5s";
    if (seconds < 1)
        return Fixed(seconds * 1e3, seconds < 1e-2 ? 2 : 1) + " ms";
    return Fixed(seconds, 2) + " s";
}

std::string Met(bool ok)
{
    return ok ? "yes" : "**no**";
}

} // namespace bench

int main(int argc, char** argv)
{
    tk::KeepFreedHeap();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::Keeper keeper(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                               : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();

    // The summary goes to the named file, or else after the console output.
    std::FILE* out = bench::OpenNamed("VELUMBRA_BENCH_SUMMARY");
    std::FILE* targets = bench::OpenNamed("VELUMBRA_BENCH_TARGETS");
    if (targets == stdout && out != stdout)
        targets = out;
    if (targets == out)
        std::fprintf(out, "\n#### Targets\n\n| Target | Figure | Met |\n|---|---|---|\n");
    for (const auto& [order, f] : bench::Targets()) {
        (void)order;
        f(keeper.results, targets);
    }
    for (const auto& [order, f] : bench::Summaries()) {
        (void)order;
        f(keeper.results, out);
    }
    std::fflush(stdout);
    if (targets != stdout && targets != out)
        std::fclose(targets);
    if (out != stdout)
        std::fclose(out);

    for (const auto& f : bench::Teardowns())
        f();
    return 0;
}
