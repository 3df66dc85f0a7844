// SPDX-License-Identifier: MIT
// `velumbra --export` over one 16 MP PNG, each kind beside decoding the
// same file alone (counter ref_s, timed just before in the same loop): the
// command line's whole work, read, keyed, encoded and written, against the
// part no export can skip. With the default rule every kind is keyed
// while the picture decodes, its bands deflated or, for the icon, its
// sides reduced meanwhile: what is left after the decode is the last
// band's deflate (or the icon's small entries) and the write.

#include "app/exportcommand.h"
#include "bench_main.h"
#include "loader/loadpicture.h"
#include "pictures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr bench::Size k16{4096, 4096};

struct Kind {
    const char* name;
    ExportTarget target;
};
constexpr Kind kKinds[] = {{"transparent", ExportTarget::Transparent},
                           {"mask", ExportTarget::Mask},
                           {"cutout", ExportTarget::CutOut},
                           {"icon", ExportTarget::Icon}};

std::string Name(const Kind& k)
{
    return std::string("Export/") + k.name + "/" + k16.Name();
}

void Export(benchmark::State& state, const Kind& kind)
{
    const QString png = bench::ScenePng(bench::ScratchDir(), k16.w, k16.h);
    if (png.isEmpty()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    ExportRequest request;
    request.target = kind.target;
    if (kind.target == ExportTarget::Icon)
        request.sides = {16, 24, 32, 48, 64, 256};
    request.files = {QFile::encodeName(png)};
    request.output = QFile::encodeName(
        QDir(bench::ScratchDir()).filePath(kind.target == ExportTarget::Icon ? "out.ico" : "out.png"));
    std::FILE* lines = std::tmpfile();
    double refSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(tk::LoadPicture(png).Width());
        refSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
        if (RunExport(request, lines, lines) != 0)
            state.SkipWithError("the export failed");
    }
    std::fclose(lines);
    state.counters["ref_s"] = refSeconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void Summary(const bench::Results& r, std::FILE* out)
{
    if (!r.count(Name(kKinds[0])))
        return;
    std::fprintf(out,
                 "\n#### The command line's export\n\n`velumbra --export KIND` of one %s PNG (read, "
                 "keyed, encoded, written) beside decoding the same file alone, side by side. "
                 "Each kind is keyed, and encoded or reduced, while the picture decodes.\n\n"
                 "| Kind | Export | Decode | \u00D7 |\n|---|---:|---:|---:|\n",
                 k16.Label().c_str());
    for (const Kind& k : kKinds) {
        const auto it = r.find(Name(k));
        if (it == r.end())
            continue;
        const double ref = it->second.Counter("ref_s");
        std::fprintf(out, "| %s | %s | %s | %s |\n", k.name, bench::Duration(it->second.seconds).c_str(),
                     bench::Duration(ref).c_str(),
                     ref > 0 ? bench::Fixed(it->second.seconds / ref, 2).c_str() : "n/a");
    }
}

void Targets(const bench::Results& r, std::FILE* out)
{
    const auto it = r.find(Name(kKinds[0]));
    if (it == r.end() || it->second.Counter("ref_s") <= 0)
        return;
    const double ratio = it->second.seconds / it->second.Counter("ref_s");
    bench::TargetRow(out, "Command-line transparent export of 16 MP \u2264 1.5\u00D7 its decoding",
                     bench::Fixed(ratio, 2) + "\u00D7", ratio <= 1.5);
}

const bool registered = [] {
    for (const Kind& k : kKinds)
        benchmark::RegisterBenchmark(Name(k).c_str(), [&k](benchmark::State& st) { Export(st, k); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    bench::AtSummary(47, Summary);
    bench::AtTargets(47, Targets);
    return true;
}();

} // namespace
