// SPDX-License-Identifier: MIT
// Block transfers between panels, with each of the four operations, against
// memcpy of the same bytes and against QPainter's matching composition mode
// on the same images; and the transfers to and from monochrome bitmaps.
//
// A whole-panel transfer of a large picture runs on the toolkit's threads,
// so its memcpy reference does too (MemcpyPool/WxH: the same bytes in
// tile-sized pieces through the same pool, which picks the same number of
// threads for the same block). Memcpy/WxH is one memcpy on one thread, the
// reference for work that stays on the calling thread.

#include "alignedbuffer.h"
#include "alloccount.h"
#include "bench_main.h"
#include "pictures.h"
#include "toolkit/gdi.h"
#include "toolkit/internal/parallel.h"
#include "toolkit/internal/tiledimage.h"
#include "toolkit/panel.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace tk;
using bench::AlignedBuffer;
using bench::Size;

struct Op {
    const char* name;
    std::uint32_t rop;
    QPainter::CompositionMode mode;
};
const Op kOps[] = {
    {"SRCCOPY", SRCCOPY, QPainter::CompositionMode_Source},
    {"SRCAND", SRCAND, QPainter::RasterOp_SourceAndDestination},
    {"SRCINVERT", SRCINVERT, QPainter::RasterOp_SourceXorDestination},
    {"NOTSRCCOPY", NOTSRCCOPY, QPainter::RasterOp_NotSource},
};

QImage Shifted(const QImage& img)
{
    // A second picture, different from the first in every pixel.
    QImage out = img.copy();
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] ^= 0x00A5C3E1u;
    }
    return out;
}

// A transfer onto a tiled panel works its pixels out when they are read;
// the benchmarks read them after each one, on the pool's threads, so that
// every figure includes the work and not only its bookkeeping.
void WorkOut(const Panel& p)
{
    const StdPicture image = p.Image();
    image.Tiles().Realise(image.Tiles().Rect());
}

// Two panels and a monochrome bitmap of one size, made once.
struct Devices {
    std::unique_ptr<Panel> a, b;
    HDC mono = 0;
    HBITMAP bmp = 0;
    HGDIOBJ old = 0;

    explicit Devices(Size s)
    {
        const QImage first = bench::ScenePicture(s.w, s.h);
        a = NewPanel();
        b = NewPanel();
        for (Panel* p : {a.get(), b.get()})
            p->SetAutoSize(true);
        a->SetPicture(StdPicture(first));
        b->SetPicture(StdPicture(Shifted(first)));
        mono = CreateCompatibleDC(a->hDC());
        bmp = CreateBitmap(s.w, s.h, 1, 1, nullptr);
        old = SelectObject(mono, bmp);
        // Every destination gets pixels of its own before timing starts, so
        // that no first write pays for leaving a shared picture.
        BitBlt(a->hDC(), 0, 0, s.w, s.h, b->hDC(), 0, 0, SRCINVERT);
        BitBlt(b->hDC(), 0, 0, s.w, s.h, a->hDC(), 0, 0, SRCINVERT);
        BitBlt(mono, 0, 0, s.w, s.h, a->hDC(), 0, 0, SRCCOPY);
        WorkOut(*a);
        WorkOut(*b);
    }
    ~Devices()
    {
        SelectObject(mono, old);
        DeleteObject(bmp);
        DeleteDC(mono);
    }
};

// Emptied before the application object goes: panels are widgets.
std::map<std::string, std::unique_ptr<Devices>>& Cache()
{
    static std::map<std::string, std::unique_ptr<Devices>> cache;
    static const bool registered = (bench::AtTeardown([] { cache.clear(); }), true);
    (void)registered;
    return cache;
}

Devices& DevicesFor(Size s)
{
    auto& d = Cache()[s.Name()];
    if (!d)
        d = std::make_unique<Devices>(s);
    return *d;
}

void Report(benchmark::State& state, std::int64_t pixels, std::int64_t bytesPerPixel = 4)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * pixels * bytesPerPixel);
    state.counters["px/s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsIterationInvariantRate);
}

// Large allocations per iteration, counted over the timed loop.
void ReportAllocations(benchmark::State& state, std::int64_t before)
{
    state.counters["big_allocs"] =
        double(bench::LargeAllocations() - before) / double(std::max<std::int64_t>(1, state.iterations()));
}

std::string Name(const char* what, const char* op, Size s)
{
    return std::string(what) + (op ? std::string("/") + op : std::string()) + "/" + s.Name();
}

// The floor: memcpy of one picture's bytes between two page-aligned
// buffers.
void Memcpy(benchmark::State& state, Size s)
{
    const std::size_t n = std::size_t(s.w) * std::size_t(s.h);
    AlignedBuffer src(n, 0xFF123456u), dst(n, 0xFF000000u);
    if (!src.p || !dst.p) {
        state.SkipWithError("no memory");
        return;
    }
    for (auto _ : state) {
        std::memcpy(dst.p, src.p, n * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(dst.p);
        benchmark::ClobberMemory();
    }
    Report(state, std::int64_t(n));
}

// The same bytes in pieces of one tile's size, spread over the pool exactly
// as a block transfer of that many pixels spreads its tiles. Counter
// "threads": how many threads took part.
void MemcpyPool(benchmark::State& state, Size s)
{
    const std::size_t n = std::size_t(s.w) * std::size_t(s.h);
    AlignedBuffer src(n, 0xFF123456u), dst(n, 0xFF000000u);
    if (!src.p || !dst.p) {
        state.SkipWithError("no memory");
        return;
    }
    constexpr std::size_t kPiece = std::size_t(kTileSide) * kTileSide;
    const std::size_t pieces = (n + kPiece - 1) / kPiece;
    const auto copy = [&](std::size_t i) {
        const std::size_t from = i * kPiece;
        std::memcpy(dst.p + from, src.p + from, std::min(kPiece, n - from) * sizeof(std::uint32_t));
    };
    for (auto _ : state) {
        ForEachInParallel(pieces, std::int64_t(n), copy);
        benchmark::DoNotOptimize(dst.p);
        benchmark::ClobberMemory();
    }
    std::mutex m;
    std::set<std::thread::id> ids;
    ForEachInParallel(pieces, std::int64_t(n), [&](std::size_t i) {
        copy(i);
        const std::lock_guard<std::mutex> lock(m);
        ids.insert(std::this_thread::get_id());
    });
    state.counters["threads"] = double(ids.size());
    Report(state, std::int64_t(n));
}

// The whole of panel b combined into panel a. The two panels hold different
// pictures and the destination is written every time.
void Colour(benchmark::State& state, Size s, Op op)
{
    Devices& d = DevicesFor(s);
    const std::int64_t before = bench::LargeAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BitBlt(d.a->hDC(), 0, 0, s.w, s.h, d.b->hDC(), 0, 0, op.rop));
        WorkOut(*d.a);
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, before);
    Report(state, std::int64_t(s.w) * s.h);
}

// A copy one pixel to the right: no block of the destination lines up with
// the source, so every pixel is really moved whatever the storage shares.
void CopyOffset(benchmark::State& state, Size s)
{
    Devices& d = DevicesFor(s);
    const std::int64_t before = bench::LargeAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BitBlt(d.a->hDC(), 1, 0, s.w - 1, s.h, d.b->hDC(), 0, 0, SRCCOPY));
        WorkOut(*d.a);
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, before);
    Report(state, std::int64_t(s.w - 1) * s.h);
}

// QPainter drawing the same two pictures with the matching composition
// mode; the painter stays open, as Qt's fastest use of it.
void Painter(benchmark::State& state, Size s, Op op)
{
    Devices& d = DevicesFor(s);
    QImage dst = d.a->Image().image().copy();
    const QImage src = d.b->Image().image().copy();
    QPainter p(&dst);
    p.setCompositionMode(op.mode);
    for (auto _ : state) {
        p.drawImage(0, 0, src);
        benchmark::DoNotOptimize(dst.constBits());
        benchmark::ClobberMemory();
    }
    p.end();
    Report(state, std::int64_t(s.w) * s.h);
}

// Colour to monochrome, and back; bytes are those of the colour side.
void ColourToMono(benchmark::State& state, Size s)
{
    Devices& d = DevicesFor(s);
    SetBkColor(d.a->hDC(), kWhite);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BitBlt(d.mono, 0, 0, s.w, s.h, d.a->hDC(), 0, 0, SRCCOPY));
        benchmark::ClobberMemory();
    }
    Report(state, std::int64_t(s.w) * s.h);
}

void MonoToColour(benchmark::State& state, Size s)
{
    Devices& d = DevicesFor(s);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BitBlt(d.b->hDC(), 0, 0, s.w, s.h, d.mono, 0, 0, SRCCOPY));
        WorkOut(*d.b);
        benchmark::ClobberMemory();
    }
    Report(state, std::int64_t(s.w) * s.h);
}

void MonoToMono(benchmark::State& state, Size s)
{
    Devices& d = DevicesFor(s);
    const HDC other = CreateCompatibleDC(0);
    const HBITMAP bmp = CreateBitmap(s.w, s.h, 1, 1, nullptr);
    const HGDIOBJ old = SelectObject(other, bmp);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BitBlt(other, 0, 0, s.w, s.h, d.mono, 0, 0, NOTSRCCOPY));
        benchmark::ClobberMemory();
    }
    SelectObject(other, old);
    DeleteObject(bmp);
    DeleteDC(other);
    // Bytes here are those of the bitmap.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(s.w) * s.h / 8);
    state.counters["px/s"] =
        benchmark::Counter(double(std::int64_t(s.w) * s.h), benchmark::Counter::kIsIterationInvariantRate);
}

void Summary(const bench::Results& r, std::FILE* out)
{
    auto find = [&](const std::string& name) -> const bench::Result* {
        const auto it = r.find(name);
        return it == r.end() ? nullptr : &it->second;
    };
    auto rate = [&](const std::string& name) {
        const bench::Result* res = find(name);
        return res ? res->Counter("px/s") : 0.0;
    };
    bool any = false;
    for (const Size& s : bench::kSizes)
        for (const Op& op : kOps)
            any = any || find(Name("BitBlt", op.name, s));
    if (!any)
        return;
    std::vector<std::string> notes;
    std::fprintf(out, "\n#### Raster operations (BitBlt, whole panel)\n\n");
    std::fprintf(out,
                 "Targets: at least 0.8\u00D7 memcpy at every size and 2.5\u00D7 QPainter's raster-op mode. "
                 "Ratios are of pixel rates in wall time; QPainter spreads large images over threads, so its CPU "
                 "time is shown too. The memcpy runs on as many threads as the transfer (column "
                 "\"threads\").\n\n");
    std::fprintf(out,
                 "| Operation | Size | BitBlt | memcpy | threads | \u00D7 memcpy | QPainter | \u00D7 QPainter | "
                 "\u00D7 QPainter in CPU time | Big allocs | Met |\n");
    std::fprintf(out, "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    auto row = [&](const char* label, const std::string& bb, const Size& s, const char* painterOp) {
        const bench::Result* mine = find(bb);
        const bench::Result* qp = painterOp ? find(Name("QPainter", painterOp, s)) : nullptr;
        if (!mine)
            return;
        const double mem = rate(Name("MemcpyPool", nullptr, s));
        const bench::Result* pool = find(Name("MemcpyPool", nullptr, s));
        const double threads = pool ? pool->Counter("threads") : 0;
        const double px = mine->Counter("px/s");
        const double vsMem = mem > 0 ? px / mem : 0;
        const double vsQp = qp ? px / qp->Counter("px/s") : 0;
        // Both rates are per pixel of the same block: CPU seconds compare directly.
        const double vsQpCpu = qp && mine->cpuSeconds > 0 ? qp->cpuSeconds / mine->cpuSeconds : 0;
        std::string met = bench::Met(vsMem >= 0.8 && (!painterOp || vsQp >= 2.5));
        // Faster than memory can move the bytes: nothing was copied.
        if (mem > 0 && px > 3 * mem) {
            met = "shared, not copied";
            notes.push_back("The whole-panel SRCCOPY at " + s.Label() + " runs at " + bench::Fixed(vsMem, 1) +
                            "\u00D7 memcpy: the destination shares the source's pixels instead of copying them. "
                            "The copy one pixel to the right is the real copy.");
        }
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", label, s.Label().c_str(),
                     bench::PixelRate(px).c_str(), bench::PixelRate(mem).c_str(), bench::Fixed(threads, 0).c_str(),
                     bench::Fixed(vsMem, 2).c_str(), qp ? bench::PixelRate(qp->Counter("px/s")).c_str() : "",
                     qp ? bench::Fixed(vsQp, 2).c_str() : "", qp ? bench::Fixed(vsQpCpu, 2).c_str() : "",
                     bench::Fixed(mine->Counter("big_allocs"), 0).c_str(), met.c_str());
    };
    for (const Op& op : kOps)
        for (const Size& s : bench::kSizes)
            row(op.name, Name("BitBlt", op.name, s), s, op.name);
    for (const Size& s : bench::kSizes)
        row("SRCCOPY one pixel right", Name("BitBlt", "SRCCOPY+1px", s), s, nullptr);
    if (!notes.empty())
        std::fprintf(out, "\n");
    for (const std::string& n : notes)
        std::fprintf(out, "%s\n", n.c_str());

    bool mono = false;
    for (const Size& s : bench::kSizes)
        mono = mono || rate(Name("ColourToMono", nullptr, s)) > 0;
    if (!mono)
        return;
    std::fprintf(out, "\n#### Monochrome transfers (BitBlt)\n\n");
    std::fprintf(out, "Transfers to and from colour run on the pool, mono to mono on one thread; each is set "
                      "against memcpy on the same threads.\n\n");
    std::fprintf(out, "| Transfer | Size | Rate | \u00D7 memcpy of the colour bytes |\n|---|---|---:|---:|\n");
    struct Kind {
        const char* key;
        const char* label;
        const char* reference;
    };
    const Kind kinds[] = {
        {"ColourToMono", "colour \u2192 mono, SRCCOPY", "MemcpyPool"},
        {"MonoToColour", "mono \u2192 colour, SRCCOPY", "MemcpyPool"},
        {"MonoToMono", "mono \u2192 mono, NOTSRCCOPY", "Memcpy"},
    };
    for (const auto& [key, label, reference] : kinds)
        for (const Size& s : bench::kSizes) {
            const double mine = rate(Name(key, nullptr, s)), mem = rate(Name(reference, nullptr, s));
            if (mine > 0)
                std::fprintf(out, "| %s | %s | %s | %s |\n", label, s.Label().c_str(),
                             bench::PixelRate(mine).c_str(), bench::Fixed(mem > 0 ? mine / mem : 0, 2).c_str());
        }
}

// The worst ratio over the four operations on a whole panel, the targets'
// own terms. A whole-panel SRCCOPY shares tiles instead of copying, so the
// copy one pixel right, which must move every pixel, is shown beside them.
void Targets(const bench::Results& r, std::FILE* out)
{
    auto find = [&](const std::string& name) -> const bench::Result* {
        const auto it = r.find(name);
        return it == r.end() ? nullptr : &it->second;
    };
    struct Worst {
        double ratio = 1e300;
        std::string where;
        void Take(double v, const std::string& w)
        {
            if (v < ratio)
                ratio = v, where = w;
        }
    } mem, qp, qpCpu, offsetMem;
    bool shared = false;
    for (const Size& s : bench::kSizes) {
        const bench::Result* m = find(Name("MemcpyPool", nullptr, s));
        if (!m)
            continue;
        const double memRate = m->Counter("px/s");
        for (const Op& op : kOps) {
            const bench::Result* mine = find(Name("BitBlt", op.name, s));
            const bench::Result* painter = find(Name("QPainter", op.name, s));
            if (!mine)
                continue;
            shared = shared || (op.rop == SRCCOPY && mine->Counter("px/s") > 3 * memRate);
            const std::string where = std::string(op.name) + ", " + s.Label();
            mem.Take(mine->Counter("px/s") / memRate, where);
            if (painter) {
                qp.Take(mine->Counter("px/s") / painter->Counter("px/s"), where);
                const double perPixelMine = mine->cpuSeconds / mine->Counter("px/s") / mine->seconds;
                const double perPixelQp = painter->cpuSeconds / painter->Counter("px/s") / painter->seconds;
                qpCpu.Take(perPixelQp / perPixelMine, where);
            }
        }
        if (const bench::Result* copy = find(Name("BitBlt", "SRCCOPY+1px", s)))
            offsetMem.Take(copy->Counter("px/s") / memRate, s.Label());
    }
    if (mem.where.empty())
        return;
    std::string figure = "worst " + bench::Fixed(mem.ratio, 2) + "\u00D7 (" + mem.where + ")";
    if (shared)
        figure += "; the whole-panel SRCCOPY shares the source's tiles instead of copying";
    if (!offsetMem.where.empty())
        figure += "; the real copy one pixel right: worst " + bench::Fixed(offsetMem.ratio, 2) + "\u00D7 (" +
                  offsetMem.where + ")";
    bench::TargetRow(out, "Raster operations \u2265 0.8\u00D7 memcpy on as many threads, at every size", figure,
                     mem.ratio >= 0.8);
    if (!qp.where.empty())
        bench::TargetRow(out, "Raster operations \u2265 2.5\u00D7 QPainter's raster-op modes",
                         "worst " + bench::Fixed(qp.ratio, 2) + "\u00D7 in wall time (" + qp.where + "); worst " +
                             bench::Fixed(qpCpu.ratio, 2) + "\u00D7 in CPU time (" + qpCpu.where +
                             "): QPainter uses several threads",
                         qp.ratio >= 2.5);
}

// Rates are per second of real time: QPainter works on several threads.
template <typename... Args>
benchmark::internal::Benchmark* Register(const std::string& name, Args&&... args)
{
    return benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
}

const bool registered = [] {
    for (const Size& s : bench::kSizes) {
        Register(Name("Memcpy", nullptr, s), Memcpy, s);
        Register(Name("MemcpyPool", nullptr, s), MemcpyPool, s);
        for (const Op& op : kOps) {
            // Process CPU time, to show how many cores QPainter kept busy.
            Register(Name("BitBlt", op.name, s), Colour, s, op)->MeasureProcessCPUTime();
            Register(Name("QPainter", op.name, s), Painter, s, op)->MeasureProcessCPUTime();
        }
        Register(Name("BitBlt", "SRCCOPY+1px", s), CopyOffset, s);
        Register(Name("ColourToMono", nullptr, s), ColourToMono, s);
        Register(Name("MonoToColour", nullptr, s), MonoToColour, s);
        Register(Name("MonoToMono", nullptr, s), MonoToMono, s);
    }
    // The reference for the whole-picture drag at 64 MP.
    Register(Name("MemcpyPool", nullptr, Size{8192, 8192}), MemcpyPool, Size{8192, 8192});
    bench::AtSummary(10, Summary);
    bench::AtTargets(10, Targets);
    return true;
}();

} // namespace
