// The benchmarks' main: an offscreen application, since panels are widgets.
#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <vector>

namespace bench {

namespace {
std::vector<std::function<void()>>& Teardowns()
{
    static std::vector<std::function<void()>> fs;
    return fs;
}
} // namespace

void AtTeardown(std::function<void()> f)
{
    Teardowns().push_back(std::move(f));
}

} // namespace bench

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& f : bench::Teardowns())
        f();
    return 0;
}
