// Block transfers between panels and monochrome bitmaps, against memcpy of
// the same number of bytes. Run headless: the panels are widgets.

#include "bench_main.h"
#include "toolkit/gdi.h"
#include "toolkit/picturebox.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace tk;

constexpr std::uint32_t kRops[] = {SRCCOPY, SRCAND, SRCINVERT, NOTSRCCOPY};
const char* const kRopNames[] = {"SRCCOPY", "SRCAND", "SRCINVERT", "NOTSRCCOPY"};

QImage RandomPicture(int n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    QImage img(n, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < n; ++x)
            row[x] = ToStored(rng() % 4 == 0 ? kWhite : (rng() & 0xFFFFFFu));
    }
    return img;
}

// Two n x n panels and an n x n monochrome bitmap, made once per size.
struct Devices {
    std::unique_ptr<PictureBox> a, b;
    HDC mono = 0;
    HBITMAP bmp = 0;
    HGDIOBJ old = 0;

    explicit Devices(int n)
    {
        for (auto* p : {&a, &b}) {
            *p = std::make_unique<PictureBox>();
            (*p)->SetAutoSize(true);
            (*p)->SetPicture(StdPicture(RandomPicture(n, p == &a ? 1u : 2u)));
        }
        mono = CreateCompatibleDC(a->hDC());
        bmp = CreateBitmap(n, n, 1, 1, nullptr);
        old = SelectObject(mono, bmp);
        // Give every destination its own pixels before timing starts.
        BitBlt(a->hDC(), 0, 0, n, n, b->hDC(), 0, 0, SRCINVERT);
        BitBlt(b->hDC(), 0, 0, n, n, a->hDC(), 0, 0, SRCINVERT);
        BitBlt(mono, 0, 0, n, n, a->hDC(), 0, 0, SRCCOPY);
    }
    ~Devices()
    {
        SelectObject(mono, old);
        DeleteObject(bmp);
        DeleteDC(mono);
    }
};

// Emptied before the application object goes: panels are widgets.
std::map<int, std::unique_ptr<Devices>>& Cache()
{
    static std::map<int, std::unique_ptr<Devices>> cache;
    static const bool registered = (bench::AtTeardown([] { cache.clear(); }), true);
    (void)registered;
    return cache;
}

Devices& DevicesFor(int n)
{
    auto& d = Cache()[n];
    if (!d)
        d = std::make_unique<Devices>(n);
    return *d;
}

void Report(benchmark::State& state, int n)
{
    const auto pixels = std::int64_t(n) * n;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * pixels * 4);
    state.counters["pixels"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsIterationInvariantRate);
}

// Colour to colour between two panels; bytes are those of one block.
void BM_BitBltColour(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::uint32_t rop = kRops[state.range(1)];
    Devices& d = DevicesFor(n);
    state.SetLabel(kRopNames[state.range(1)]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BitBlt(d.a->hDC(), 0, 0, n, n, d.b->hDC(), 0, 0, rop));
        benchmark::ClobberMemory();
    }
    Report(state, n);
}

// The floor: copying the same bytes with memcpy.
void BM_Memcpy(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<std::uint32_t> src(std::size_t(n) * n, 0xFF123456u), dst(std::size_t(n) * n, 0xFF000000u);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    Report(state, n);
}

// Bytes here are those of the colour side.
void BM_ColourToMono(benchmark::State& state)
{
    const int n = int(state.range(0));
    Devices& d = DevicesFor(n);
    SetBkColor(d.a->hDC(), kWhite);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BitBlt(d.mono, 0, 0, n, n, d.a->hDC(), 0, 0, SRCCOPY));
        benchmark::ClobberMemory();
    }
    Report(state, n);
}

void BM_MonoToColour(benchmark::State& state)
{
    const int n = int(state.range(0));
    Devices& d = DevicesFor(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BitBlt(d.b->hDC(), 0, 0, n, n, d.mono, 0, 0, SRCCOPY));
        benchmark::ClobberMemory();
    }
    Report(state, n);
}

void BM_MonoToMono(benchmark::State& state)
{
    const int n = int(state.range(0));
    Devices& d = DevicesFor(n);
    const HDC other = CreateCompatibleDC(0);
    const HBITMAP bmp = CreateBitmap(n, n, 1, 1, nullptr);
    const HGDIOBJ old = SelectObject(other, bmp);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BitBlt(other, 0, 0, n, n, d.mono, 0, 0, NOTSRCCOPY));
        benchmark::ClobberMemory();
    }
    SelectObject(other, old);
    DeleteObject(bmp);
    DeleteDC(other);
    // Bytes here are those of the bitmap.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n) * n / 8);
    state.counters["pixels"] =
        benchmark::Counter(double(std::int64_t(n) * n), benchmark::Counter::kIsIterationInvariantRate);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {1024, 4096})
        b->Arg(n);
}

void SizesAndOps(benchmark::internal::Benchmark* b)
{
    for (int n : {1024, 4096})
        for (int op = 0; op < 4; ++op)
            b->Args({n, op});
}

} // namespace

BENCHMARK(BM_Memcpy)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitBltColour)->Apply(SizesAndOps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColourToMono)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonoToColour)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonoToMono)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
