// SPDX-License-Identifier: MIT
// The mask builder on a whole picture, as a multiple of one memcpy of that
// picture on as many threads as the builder's transfers use (MemcpyPool/WxH,
// registered with the raster operations).

#include "alloccount.h"
#include "bench_main.h"
#include "maskbuild/modbitmap.h"
#include "pictures.h"
#include "toolkit/internal/tiledimage.h"
#include "toolkit/panel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace tk;
using bench::Size;

// The source and the three outputs, coloured as the window colours them.
struct Panels {
    const std::unique_ptr<Panel> source_ = NewPanel();
    const std::unique_ptr<Panel> mask_ = NewPanel(kWhite, kBlack);
    const std::unique_ptr<Panel> inverse_ = NewPanel(kBlack, kWhite);
    const std::unique_ptr<Panel> image_ = NewPanel(kBlack, kWhite);
    Panel& source = *source_;
    Panel& mask = *mask_;
    Panel& inverse = *inverse_;
    Panel& image = *image_;

    explicit Panels(Size s)
    {
        source.SetAutoSize(true);
        source.SetPicture(StdPicture(bench::ScenePicture(s.w, s.h)));
        ModBitmap::MakeMask(source, kWhite, mask, inverse, image); // sizes the outputs
    }
};

std::map<std::string, std::unique_ptr<Panels>>& Cache()
{
    static std::map<std::string, std::unique_ptr<Panels>> cache;
    static const bool registered = (bench::AtTeardown([] { cache.clear(); }), true);
    (void)registered;
    return cache;
}

void MakeMask(benchmark::State& state, Size s)
{
    auto& p = Cache()[s.Name()];
    if (!p)
        p = std::make_unique<Panels>(s);
    const std::int64_t before = bench::LargeAllocations();
    for (auto _ : state) {
        ModBitmap::MakeMask(p->source, kWhite, p->mask, p->inverse, p->image);
        // The outputs' pixels, worked out as a read of them would.
        for (const Panel* out : {&p->mask, &p->inverse, &p->image}) {
            const StdPicture image = out->Image();
            image.Tiles().Realise(image.Tiles().Rect());
        }
        benchmark::ClobberMemory();
    }
    state.counters["big_allocs"] =
        double(bench::LargeAllocations() - before) / double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["px/s"] =
        benchmark::Counter(double(std::int64_t(s.w) * s.h), benchmark::Counter::kIsIterationInvariantRate);
}

std::string Name(const char* what, Size s)
{
    return std::string(what) + "/" + s.Name();
}

void Summary(const bench::Results& r, std::FILE* out)
{
    if (!r.count(Name("MakeMask", bench::kSizes[0])) && !r.count(Name("MakeMask", bench::kSizes[2])))
        return;
    std::fprintf(
        out,
        "\n#### MakeMask\n\nTarget: at most 6\u00D7 one memcpy of the picture at 4096\u00D74096, the memcpy on "
        "as many threads as the builder's transfers.\n\n");
    std::fprintf(out, "| Size | MakeMask | memcpy of the picture | \u00D7 memcpy | Big allocs per call | Met |\n");
    std::fprintf(out, "|---|---:|---:|---:|---:|---|\n");
    for (const Size& s : bench::kSizes) {
        const auto mm = r.find(Name("MakeMask", s));
        const auto mc = r.find(Name("MemcpyPool", s));
        if (mm == r.end() || mc == r.end())
            continue;
        const double ratio = mm->second.seconds / mc->second.seconds;
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s |\n", s.Label().c_str(),
                     bench::Duration(mm->second.seconds).c_str(), bench::Duration(mc->second.seconds).c_str(),
                     bench::Fixed(ratio, 2).c_str(), bench::Fixed(mm->second.Counter("big_allocs"), 0).c_str(),
                     s.w == 4096 ? bench::Met(ratio <= 6).c_str() : "");
    }
}

void Targets(const bench::Results& r, std::FILE* out)
{
    const Size s = bench::kSizes[2];
    const auto mm = r.find(Name("MakeMask", s));
    const auto mc = r.find(Name("MemcpyPool", s));
    if (mm == r.end() || mc == r.end())
        return;
    const double ratio = mm->second.seconds / mc->second.seconds;
    bench::TargetRow(out, "MakeMask \u2264 6\u00D7 memcpy at 4096\u00D74096",
                     bench::Fixed(ratio, 2) + "\u00D7 (" + bench::Duration(mm->second.seconds) + ")", ratio <= 6);
}

const bool registered = [] {
    for (const Size& s : bench::kSizes) {
        benchmark::RegisterBenchmark(Name("MakeMask", s).c_str(), MakeMask, s)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    bench::AtSummary(20, Summary);
    bench::AtTargets(20, Targets);
    return true;
}();

} // namespace
