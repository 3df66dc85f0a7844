// SPDX-License-Identifier: MIT
// Keying by rule as the tolerance slider moves: the re-mask of a whole
// picture into the three rasters it reuses, at 16 and 64 MP, against memcpy
// of the same bytes (the picture read once, three pictures written) through
// the same runs on the same threads (KeyRule/Memcpy3). Also the pass alone
// into its one-byte classes, and the border rule's flood.

#include "bench_main.h"
#include "maskbuild/classify.h"
#include "maskbuild/keyedrasters.h"
#include "maskbuild/keyrule.h"
#include "toolkit/color.h"
#include "toolkit/picture.h"
#include "toolkit/pixelruns.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace tk;
using ModBitmap::Edges;
using ModBitmap::KeyRule;
using ModBitmap::Reach;

struct Sz {
    int w, h;
    std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
    std::string Label() const { return std::to_string(w) + "\u00D7" + std::to_string(h); }
};
constexpr Sz k16{4096, 4096}, k64{8192, 8192};

// A sprite sheet on white: dark sprites on a 96-pixel grid with a white eye
// each and a pale rim, so that the background runs round every sprite, the
// eyes are walled in and the tolerance has near-white to take.
QImage SheetPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        const int dy = y % 96 - 48;
        for (int x = 0; x < w; ++x) {
            const int dx = x % 96 - 48;
            const int r2 = dx * dx + dy * dy;
            const int ex = dx - 10, ey = dy + 8;
            Color c = kWhite;
            if (ex * ex + ey * ey < 8 * 8)
                c = kWhite; // the eye
            else if (r2 < 28 * 28)
                c = 0x203040 + Color((x ^ y) & 15);
            else if (r2 < 31 * 31)
                c = 0xE0E0E0 + 0x010101u * Color((r2 - 28 * 28) * 30 / (31 * 31 - 28 * 28)); // the rim
            row[x] = ToStored(c);
        }
    }
    return img;
}

const StdPicture& Picture(Sz s)
{
    static std::map<std::string, StdPicture> cache;
    static const bool registered = (bench::AtTeardown([] { cache.clear(); }), true);
    (void)registered;
    StdPicture& p = cache[s.Name()];
    if (p.IsEmpty())
        p = StdPicture(SheetPicture(s.w, s.h));
    return p;
}

void Rate(benchmark::State& state, Sz s)
{
    state.counters["px/s"] =
        benchmark::Counter(double(std::int64_t(s.w) * s.h), benchmark::Counter::kIsIterationInvariantRate);
}

// The slider moving: a new tolerance each frame, the rasters written where
// they are.
void ReMask(benchmark::State& state, Sz s, Reach reach)
{
    const StdPicture& p = Picture(s);
    ModBitmap::KeyedRasters out = ModBitmap::MakeKeyedRasters(p, KeyRule());
    if (out.IsNull()) {
        state.SkipWithError("no memory");
        return;
    }
    KeyRule rule;
    rule.reach = reach;
    int frame = 0;
    for (auto _ : state) {
        rule.tolerance = frame++ % 40;
        ModBitmap::MakeKeyedRasters(p, rule, out);
        benchmark::DoNotOptimize(out.counts.key);
        benchmark::ClobberMemory();
    }
    Rate(state, s);
}

// The same into new images each time: what the first re-mask costs, page
// faults and all.
void ReMaskFresh(benchmark::State& state, Sz s)
{
    const StdPicture& p = Picture(s);
    KeyRule rule;
    int frame = 0;
    for (auto _ : state) {
        rule.tolerance = frame++ % 40;
        const ModBitmap::KeyedRasters out = ModBitmap::MakeKeyedRasters(p, rule);
        benchmark::DoNotOptimize(out.counts.key);
    }
    Rate(state, s);
}

// The classes alone (one byte a pixel), with and without the border rule:
// the difference is the flood.
void Classify(benchmark::State& state, Sz s, Reach reach, Edges edges)
{
    const StdPicture& p = Picture(s);
    KeyRule rule;
    rule.reach = reach;
    rule.edges = edges;
    rule.tolerance = 8;
    std::int64_t reached = 0;
    ModBitmap::KeyClasses c; // kept, as a live re-mask keeps it
    for (auto _ : state) {
        ModBitmap::Classify(p, rule, c);
        reached = c.Counts().key;
        benchmark::DoNotOptimize(reached);
    }
    state.counters["transparent"] = double(reached);
    Rate(state, s);
}

// memcpy of the bytes a re-mask moves: each run of the picture copied into
// three pictures, through the same runs on the same threads.
void Memcpy3(benchmark::State& state, Sz s)
{
    const StdPicture& p = Picture(s);
    QImage out[3] = {QImage(s.w, s.h, QImage::Format_RGB32), QImage(s.w, s.h, QImage::Format_RGB32),
                     QImage(s.w, s.h, QImage::Format_RGB32)};
    std::uint32_t* dst[3];
    for (int i = 0; i < 3; ++i) {
        if (out[i].isNull()) {
            state.SkipWithError("no memory");
            return;
        }
        out[i].fill(0u);
        dst[i] = reinterpret_cast<std::uint32_t*>(out[i].bits());
    }
    const QRect all(0, 0, s.w, s.h);
    const auto copy = [&](std::size_t, const PixelRun& run) {
        const std::size_t at = std::size_t(run.y) * std::size_t(s.w) + std::size_t(run.x);
        for (std::uint32_t* d : dst)
            std::memcpy(d + at, run.words, std::size_t(run.n) * 4);
    };
    for (auto _ : state) {
        ForEachRun(p, all, Spread::OverThreads, copy);
        benchmark::ClobberMemory();
    }
    std::mutex m;
    std::set<std::thread::id> ids;
    ForEachRun(p, all, Spread::OverThreads, [&](std::size_t k, const PixelRun& run) {
        copy(k, run);
        const std::lock_guard<std::mutex> lock(m);
        ids.insert(std::this_thread::get_id());
    });
    state.counters["threads"] = double(ids.size());
    Rate(state, s);
}

std::string Name(const char* what, Sz s)
{
    return std::string("KeyRule/") + what + "/" + s.Name();
}

void Summary(const bench::Results& r, std::FILE* out)
{
    if (!r.count(Name("ReMask", k16)))
        return;
    std::fprintf(out, "\n#### Keying by rule\n\nTarget: a 16 MP picture re-masks within one frame (16 ms) as the "
                      "tolerance moves. The memcpy reads the picture once and writes three pictures, through the "
                      "same runs on the same threads.\n\n");
    std::fprintf(out, "| Size | Re-mask | memcpy \u00D73 | \u00D7 memcpy | First re-mask | Met |\n");
    std::fprintf(out, "|---|---:|---:|---:|---:|---|\n");
    for (const Sz s : {k16, k64}) {
        const auto rm = r.find(Name("ReMask", s));
        const auto mc = r.find(Name("Memcpy3", s));
        const auto fr = r.find(Name("ReMaskFresh", s));
        if (rm == r.end() || mc == r.end())
            continue;
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s |\n", s.Label().c_str(),
                     bench::Duration(rm->second.seconds).c_str(), bench::Duration(mc->second.seconds).c_str(),
                     bench::Fixed(rm->second.seconds / mc->second.seconds, 2).c_str(),
                     fr == r.end() ? "" : bench::Duration(fr->second.seconds).c_str(),
                     s.w == k16.w ? bench::Met(rm->second.seconds <= 0.016).c_str() : "");
    }
    const auto fromBorder = r.find(Name("ReMaskFromBorder", k16));
    if (fromBorder != r.end())
        std::fprintf(out, "\nRe-mask with the border rule at %s: %s.\n", k16.Label().c_str(),
                     bench::Duration(fromBorder->second.seconds).c_str());
    const auto plain = r.find(Name("Classify", k16));
    const auto border = r.find(Name("ClassifyFromBorder", k16));
    if (plain != r.end() && border != r.end())
        std::fprintf(out, "\nClasses alone at %s: %s; with the border flood %s (the flood %s).\n",
                     k16.Label().c_str(), bench::Duration(plain->second.seconds).c_str(),
                     bench::Duration(border->second.seconds).c_str(),
                     bench::Duration(border->second.seconds - plain->second.seconds).c_str());
}

void Targets(const bench::Results& r, std::FILE* out)
{
    const auto rm = r.find(Name("ReMask", k16));
    if (rm == r.end())
        return;
    bench::TargetRow(out, "Re-mask of 16 MP as the tolerance moves \u2264 16 ms",
                     bench::Duration(rm->second.seconds), rm->second.seconds <= 0.016);
}

const bool registered = [] {
    const auto add = [](const std::string& name, auto&& f) {
        benchmark::RegisterBenchmark(name.c_str(), f)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (const Sz s : {k16, k64}) {
        add(Name("ReMask", s), [s](benchmark::State& st) { ReMask(st, s, Reach::Everywhere); });
        add(Name("ReMaskFresh", s), [s](benchmark::State& st) { ReMaskFresh(st, s); });
        add(Name("Memcpy3", s), [s](benchmark::State& st) { Memcpy3(st, s); });
    }
    add(Name("ReMaskFromBorder", k16), [](benchmark::State& st) { ReMask(st, k16, Reach::FromBorder); });
    add(Name("Classify", k16), [](benchmark::State& st) { Classify(st, k16, Reach::Everywhere, Edges::Keep); });
    add(Name("ClassifyFromBorder", k16),
        [](benchmark::State& st) { Classify(st, k16, Reach::FromBorder, Edges::Keep); });
    add(Name("ClassifyFromBorderEdges", k16),
        [](benchmark::State& st) { Classify(st, k16, Reach::FromBorder, Edges::ToKey); });
    bench::AtSummary(25, Summary);
    bench::AtTargets(25, Targets);
    return true;
}();

} // namespace
