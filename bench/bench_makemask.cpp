// SPDX-License-Identifier: MIT
// The mask builder on a whole picture at 1, 16 and 64 MP, as a multiple of
// one memcpy of that picture's bytes spread over the same threads in the
// same tile-sized pieces (MakeMaskMemcpy/WxH). MakeMask/WxH is the one pass
// on the scene (discs of key over smooth colour: many tiles wholly key or
// wholly not); MakeMaskMixed/WxH the same with a key pixel in every tile,
// so that no tile can be shared or one colour; MakeMaskByTransfers/WxH the
// six whole-picture transfers through two monochrome bitmaps the pass
// stands for. Each call's outputs are worked out whole, the inverse too, as
// a read of all three would.

#include "alloccount.h"
#include "bench_main.h"
#include "maskbuild/modbitmap.h"
#include "pictures.h"
#include "toolkit/internal/parallel.h"
#include "toolkit/internal/tiledimage.h"
#include "toolkit/panel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace tk;
using bench::Size;

constexpr Size kMaskSizes[] = {{1024, 1024}, {4096, 4096}, {8192, 8192}};

enum class Scene { Discs, KeyInEveryTile };

QImage PictureOf(Size s, Scene scene)
{
    QImage image = bench::ScenePicture(s.w, s.h).convertToFormat(QImage::Format_RGB32);
    if (scene == Scene::KeyInEveryTile)
        for (int y = 61; y < s.h; y += kTileSide) {
            auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            for (int x = 67; x < s.w; x += kTileSide)
                row[x] = 0xFFFFFFFFu;
        }
    return image;
}

// The source and the three outputs, coloured as the window colours them.
struct Panels {
    const std::unique_ptr<Panel> source_ = NewPanel();
    const std::unique_ptr<Panel> mask_ = NewPanel(kWhite, kBlack);
    const std::unique_ptr<Panel> inverse_ = NewPanel(kWhite, kBlack);
    const std::unique_ptr<Panel> image_ = NewPanel(kBlack, kBlack);
    Panel& source = *source_;
    Panel& mask = *mask_;
    Panel& inverse = *inverse_;
    Panel& image = *image_;

    Panels(Size s, Scene scene)
    {
        source.SetAutoSize(true);
        source.SetPicture(StdPicture(PictureOf(s, scene)));
        ModBitmap::MakeMask(source, kWhite, mask, inverse, image); // sizes the outputs
    }
};

// One set of panels at a time: at 64 MP they hold gigabytes.
Panels& PanelsFor(Size s, Scene scene)
{
    static std::unique_ptr<Panels> held;
    static std::string name;
    static const bool registered = (bench::AtTeardown([] { held.reset(); }), true);
    (void)registered;
    const std::string want = s.Name() + (scene == Scene::Discs ? "d" : "k");
    if (!held || name != want) {
        held.reset();
        held = std::make_unique<Panels>(s, scene);
        name = want;
    }
    return *held;
}

enum class Path { OnePass, Transfers };

void Build(benchmark::State& state, Size s, Scene scene, Path path)
{
    Panels& p = PanelsFor(s, scene);
    const std::int64_t before = bench::LargeAllocations();
    const TileAllocations tilesBefore = TileAllocationsSoFar();
    for (auto _ : state) {
        if (path == Path::OnePass)
            ModBitmap::MakeMask(p.source, kWhite, p.mask, p.inverse, p.image);
        else
            ModBitmap::MakeMaskByTransfers(p.source, kWhite, p.mask, p.inverse, p.image);
        // The outputs' pixels, worked out as a read of them would.
        for (const Panel* out : {&p.mask, &p.inverse, &p.image}) {
            const StdPicture image = out->Image();
            image.Tiles().Realise(image.Tiles().Rect());
        }
        benchmark::ClobberMemory();
    }
    state.counters["big_allocs"] =
        double(bench::LargeAllocations() - before) / double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["tile_MiB"] = double(TileAllocationsSoFar().bytes - tilesBefore.bytes) / double(1 << 20) /
                                 double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["px/s"] =
        benchmark::Counter(double(std::int64_t(s.w) * s.h), benchmark::Counter::kIsIterationInvariantRate);
}

// The picture's bytes copied once, in pieces of one tile's size spread over
// the pool as the pass spreads its tiles.
void Memcpy(benchmark::State& state, Size s)
{
    const std::size_t n = std::size_t(s.w) * std::size_t(s.h);
    const std::size_t bytes = (n * 4 + 4095) / 4096 * 4096;
    auto* src = static_cast<std::uint32_t*>(std::aligned_alloc(4096, bytes));
    auto* dst = static_cast<std::uint32_t*>(std::aligned_alloc(4096, bytes));
    if (!src || !dst) {
        std::free(src);
        std::free(dst);
        state.SkipWithError("no memory");
        return;
    }
    std::fill(src, src + n, 0xFF123456u);
    std::fill(dst, dst + n, 0xFF000000u);
    constexpr std::size_t kPiece = std::size_t(kTileSide) * kTileSide;
    const std::size_t pieces = (n + kPiece - 1) / kPiece;
    for (auto _ : state) {
        ForEachInParallel(pieces, std::int64_t(n), [&](std::size_t i) {
            const std::size_t from = i * kPiece;
            std::memcpy(dst + from, src + from, std::min(kPiece, n - from) * sizeof(std::uint32_t));
        });
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    std::free(src);
    std::free(dst);
}

std::string Name(const char* what, Size s)
{
    return std::string(what) + "/" + s.Name();
}

double Ratio(const bench::Results& r, const char* what, Size s)
{
    const auto mm = r.find(Name(what, s));
    const auto mc = r.find(Name("MakeMaskMemcpy", s));
    if (mm == r.end() || mc == r.end() || mc->second.seconds <= 0)
        return -1;
    return mm->second.seconds / mc->second.seconds;
}

std::string Cell(const bench::Results& r, const char* what, Size s)
{
    const auto mm = r.find(Name(what, s));
    const double ratio = Ratio(r, what, s);
    if (mm == r.end() || ratio < 0)
        return "";
    return bench::Duration(mm->second.seconds) + " (" + bench::Fixed(ratio, 2) + "\u00D7)";
}

void Summary(const bench::Results& r, std::FILE* out)
{
    bool any = false;
    for (const Size& s : kMaskSizes)
        any = any || r.count(Name("MakeMask", s));
    if (!any)
        return;
    std::fprintf(
        out, "\n#### MakeMask\n\nTarget: at most 2\u00D7 one memcpy of the picture's bytes at 1, 16 and 64 MP, "
             "the memcpy on the same threads in tile-sized pieces; linear in the pixels. The outputs are "
             "worked out whole, the inverse too.\n\n");
    std::fprintf(out, "| Size | memcpy | MakeMask | key in every tile | six transfers | Big allocs per call |\n");
    std::fprintf(out, "|---|---:|---:|---:|---:|---:|\n");
    for (const Size& s : kMaskSizes) {
        const auto mc = r.find(Name("MakeMaskMemcpy", s));
        const auto mm = r.find(Name("MakeMask", s));
        if (mc == r.end())
            continue;
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s |\n", s.Label().c_str(),
                     bench::Duration(mc->second.seconds).c_str(), Cell(r, "MakeMask", s).c_str(),
                     Cell(r, "MakeMaskMixed", s).c_str(), Cell(r, "MakeMaskByTransfers", s).c_str(),
                     mm == r.end() ? "" : bench::Fixed(mm->second.Counter("big_allocs"), 0).c_str());
    }
}

void Targets(const bench::Results& r, std::FILE* out)
{
    for (const Size& s : kMaskSizes) {
        const double scene = Ratio(r, "MakeMask", s), mixed = Ratio(r, "MakeMaskMixed", s);
        if (scene < 0)
            continue;
        std::string figure = bench::Fixed(scene, 2) + "\u00D7";
        if (mixed >= 0)
            figure += ", key in every tile " + bench::Fixed(mixed, 2) + "\u00D7";
        bench::TargetRow(out, "MakeMask \u2264 2\u00D7 memcpy at " + s.Label(), figure,
                         scene <= 2 && (mixed < 0 || mixed <= 2));
    }
}

const bool registered = [] {
    for (const Size& s : kMaskSizes) {
        const int iterations = s.w >= 8192 ? 5 : s.w >= 4096 ? 10 : 50;
        benchmark::RegisterBenchmark(Name("MakeMaskMemcpy", s).c_str(), Memcpy, s)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(Name("MakeMask", s).c_str(), Build, s, Scene::Discs, Path::OnePass)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations);
        benchmark::RegisterBenchmark(Name("MakeMaskMixed", s).c_str(), Build, s, Scene::KeyInEveryTile,
                                     Path::OnePass)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations);
        benchmark::RegisterBenchmark(Name("MakeMaskByTransfers", s).c_str(), Build, s, Scene::Discs,
                                     Path::Transfers)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(std::max(2, iterations / 2));
    }
    bench::AtSummary(20, Summary);
    bench::AtTargets(20, Targets);
    return true;
}();

} // namespace
