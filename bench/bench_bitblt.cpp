// Block transfers between panels, with each of the four operations, against
// memcpy of the same bytes and against QPainter's matching composition mode
// on the same images; and the transfers to and from monochrome bitmaps.

#include "alloccount.h"
#include "bench_main.h"
#include "pictures.h"
#include "toolkit/gdi.h"
#include "toolkit/picturebox.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tk;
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

// Two panels and a monochrome bitmap of one size, made once.
struct Devices {
    std::unique_ptr<PictureBox> a, b;
    HDC mono = 0;
    HBITMAP bmp = 0;
    HGDIOBJ old = 0;

    explicit Devices(Size s)
    {
        const QImage first = bench::ScenePicture(s.w, s.h);
        a = std::make_unique<PictureBox>();
        b = std::make_unique<PictureBox>();
        for (PictureBox* p : {a.get(), b.get()})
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

// The floor: memcpy of one picture's bytes between two buffers. Both are
// page-aligned: glibc's memcpy (rep movsb) on some AMD processors runs at a
// tenth of its speed when the destination sits a few bytes past a 4 KiB
// multiple from the source, which two ordinary heap blocks often do.
struct AlignedBuffer {
    std::uint32_t* p = nullptr;
    explicit AlignedBuffer(std::size_t words, std::uint32_t fill)
    {
        const std::size_t bytes = (words * sizeof(std::uint32_t) + 4095) / 4096 * 4096;
        p = static_cast<std::uint32_t*>(std::aligned_alloc(4096, bytes));
        if (p)
            std::fill(p, p + words, fill);
    }
    ~AlignedBuffer() { std::free(p); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
};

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

// The whole of panel b combined into panel a. The two panels hold different
// pictures and the destination is written every time.
void Colour(benchmark::State& state, Size s, Op op)
{
    Devices& d = DevicesFor(s);
    const std::int64_t before = bench::LargeAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BitBlt(d.a->hDC(), 0, 0, s.w, s.h, d.b->hDC(), 0, 0, op.rop));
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
    auto rate = [&](const std::string& name) {
        const auto it = r.find(name);
        return it == r.end() ? 0.0 : it->second.Counter("px/s");
    };
    bool any = false;
    for (const Size& s : bench::kSizes)
        any = any || rate(Name("BitBlt", "SRCCOPY", s)) > 0;
    if (!any)
        return;
    std::fprintf(out, "\n### Raster operations (BitBlt, whole panel)\n\n");
    std::fprintf(out, "Targets: at least 0.8\u00D7 memcpy at every size and 2.5\u00D7 QPainter's raster-op mode.\n\n");
    std::fprintf(out, "| Operation | Size | BitBlt | memcpy | \u00D7 memcpy | QPainter | \u00D7 QPainter | Big allocs | Met |\n");
    std::fprintf(out, "|---|---|---:|---:|---:|---:|---:|---:|---|\n");
    for (const Op& op : kOps) {
        for (const Size& s : bench::kSizes) {
            const std::string bb = Name("BitBlt", op.name, s);
            const double mine = rate(bb), mem = rate(Name("Memcpy", nullptr, s)),
                         qp = rate(Name("QPainter", op.name, s));
            if (mine <= 0)
                continue;
            const double vsMem = mem > 0 ? mine / mem : 0, vsQp = qp > 0 ? mine / qp : 0;
            const double allocs = r.at(bb).Counter("big_allocs");
            std::fprintf(out, "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", op.name, s.Label().c_str(),
                         bench::PixelRate(mine).c_str(), bench::PixelRate(mem).c_str(),
                         bench::Fixed(vsMem, 2).c_str(), bench::PixelRate(qp).c_str(),
                         bench::Fixed(vsQp, 2).c_str(), bench::Fixed(allocs, 0).c_str(),
                         bench::Met(vsMem >= 0.8 && vsQp >= 2.5).c_str());
        }
    }
    // A whole-panel copy that runs far past memory speed has not moved the
    // pixels: the storage shares them. The offset copy must move them.
    for (const Size& s : bench::kSizes) {
        const std::string off = Name("BitBlt", "SRCCOPY+1px", s);
        const double mine = rate(off), mem = rate(Name("Memcpy", nullptr, s)),
                     whole = rate(Name("BitBlt", "SRCCOPY", s));
        if (mine <= 0)
            continue;
        std::fprintf(out, "| SRCCOPY, one pixel right | %s | %s | %s | %s | | | %s | %s |\n", s.Label().c_str(),
                     bench::PixelRate(mine).c_str(), bench::PixelRate(mem).c_str(),
                     bench::Fixed(mem > 0 ? mine / mem : 0, 2).c_str(),
                     bench::Fixed(r.at(off).Counter("big_allocs"), 0).c_str(), bench::Met(mine >= 0.8 * mem).c_str());
        if (mem > 0 && whole > 3 * mem)
            std::fprintf(out, "\nThe whole-panel SRCCOPY at %s runs at %.1f\u00D7 memcpy: the panels share the "
                              "pixels instead of copying them; the one-pixel-right copy is the real copy.\n\n",
                         s.Label().c_str(), whole / mem);
    }

    std::fprintf(out, "\n### Monochrome transfers (BitBlt)\n\n");
    std::fprintf(out, "| Transfer | Size | Rate | \u00D7 memcpy of the colour bytes |\n|---|---|---:|---:|\n");
    const std::pair<const char*, const char*> kinds[] = {
        {"ColourToMono", "colour \u2192 mono, SRCCOPY"},
        {"MonoToColour", "mono \u2192 colour, SRCCOPY"},
        {"MonoToMono", "mono \u2192 mono, NOTSRCCOPY"},
    };
    for (const auto& [key, label] : kinds)
        for (const Size& s : bench::kSizes) {
            const double mine = rate(Name(key, nullptr, s)), mem = rate(Name("Memcpy", nullptr, s));
            if (mine > 0)
                std::fprintf(out, "| %s | %s | %s | %s |\n", label, s.Label().c_str(), bench::PixelRate(mine).c_str(),
                             bench::Fixed(mem > 0 ? mine / mem : 0, 2).c_str());
        }
}

const bool registered = [] {
    for (const Size& s : bench::kSizes) {
        benchmark::RegisterBenchmark(Name("Memcpy", nullptr, s).c_str(), Memcpy, s)->Unit(benchmark::kMicrosecond);
        for (const Op& op : kOps) {
            benchmark::RegisterBenchmark(Name("BitBlt", op.name, s).c_str(), Colour, s, op)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(Name("QPainter", op.name, s).c_str(), Painter, s, op)
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark(Name("BitBlt", "SRCCOPY+1px", s).c_str(), CopyOffset, s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(Name("ColourToMono", nullptr, s).c_str(), ColourToMono, s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(Name("MonoToColour", nullptr, s).c_str(), MonoToColour, s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(Name("MonoToMono", nullptr, s).c_str(), MonoToMono, s)
            ->Unit(benchmark::kMicrosecond);
    }
    bench::AtSummary(10, Summary);
    return true;
}();

} // namespace
