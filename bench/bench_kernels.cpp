// SPDX-License-Identifier: MIT
// The raster kernels against memcpy of the same bytes on the same threads:
// AND, XOR and NOT of a whole panel and the copy one pixel to the right, at
// 16 and 64 MP, on one thread and on all the pool has.
//
// The reference is memcpy of one picture's bytes in pieces of one tile,
// dealt over the pool as a transfer deals its tiles and held to the same
// number of threads (Memcpy/...). A second, one contiguous run a thread
// (MemcpyRuns/...), lets the library choose its own stores for the large
// blocks; a third copies between tile buffers of the program's own
// (MemcpyTileBlocks/...). The others are shown beside the first.

#include "alignedbuffer.h"
#include "bench_main.h"
#include "pictures.h"
#include "registration.h"
#include "toolkit/gdi.h"
#include "toolkit/internal/parallel.h"
#include "toolkit/internal/tiledimage.h"
#include "toolkit/panel.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <chrono>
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
#include <vector>

namespace {

using namespace tk;
using bench::AlignedBuffer;
using bench::Register;
using bench::Size;

constexpr Size kKernelSizes[] = {{4096, 4096}, {8192, 8192}};

struct Op {
    const char* name;
    std::uint32_t rop;
    int dx; // where the block lands: 1 moves every pixel one to the right
};
const Op kOps[] = {
    {"SRCAND", SRCAND, 0},
    {"SRCINVERT", SRCINVERT, 0},
    {"NOTSRCCOPY", NOTSRCCOPY, 0},
    {"SRCCOPY+1px", SRCCOPY, 1},
};

// One thread, or all of the machine's the pool uses (0).
const int kThreadCounts[] = {1, 0};

std::string ThreadsName(int threads)
{
    return threads == 1 ? "1t" : "all";
}

// Holds the pool to `threads` for one benchmark.
class HeldThreads {
public:
    explicit HeldThreads(int threads) { HoldThreadsTo(threads); }
    ~HeldThreads() { HoldThreadsTo(0); }
    HeldThreads(const HeldThreads&) = delete;
    HeldThreads& operator=(const HeldThreads&) = delete;
};

// How many threads a large batch runs on just now: each piece waits a
// little for the others to arrive, so that no thread takes them all before
// the rest wake.
double ThreadsTakingPart()
{
    const int expected = BatchThreads();
    std::mutex m;
    std::set<std::thread::id> ids;
    ForEachInParallel(std::size_t(expected), std::int64_t(1) << 30, [&](std::size_t) {
        {
            const std::lock_guard<std::mutex> lock(m);
            ids.insert(std::this_thread::get_id());
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        while (std::chrono::steady_clock::now() < until) {
            const std::lock_guard<std::mutex> lock(m);
            if (int(ids.size()) >= expected)
                break;
        }
    });
    return double(ids.size());
}

std::string Name(const std::string& what, Size s, int threads)
{
    return "Kernel/" + what + "/" + s.Name() + "/" + ThreadsName(threads);
}

void Report(benchmark::State& state, std::int64_t pixels)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * pixels * 4);
    state.counters["px/s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsIterationInvariantRate);
}

enum class Pieces { Tiles, OneRunAThread };

void Memcpy(benchmark::State& state, Size s, int threads, Pieces pieces)
{
    const HeldThreads held(threads);
    const std::size_t n = std::size_t(s.w) * std::size_t(s.h);
    AlignedBuffer src(n, 0xFF123456u), dst(n, 0xFF000000u);
    if (!src.p || !dst.p) {
        state.SkipWithError("no memory");
        return;
    }
    const std::size_t piece =
        pieces == Pieces::Tiles ? std::size_t(kTileSide) * kTileSide : (n + BatchThreads() - 1) / BatchThreads();
    const std::size_t count = (n + piece - 1) / piece;
    const auto copy = [&](std::size_t i) {
        const std::size_t from = i * piece;
        std::memcpy(dst.p + from, src.p + from, std::min(piece, n - from) * sizeof(std::uint32_t));
    };
    for (auto _ : state) {
        ForEachInParallel(count, std::int64_t(n), copy);
        benchmark::DoNotOptimize(dst.p);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = ThreadsTakingPart();
    Report(state, std::int64_t(n));
}

// The same bytes copied between tile buffers of the program's own, had as
// a panel's tiles are (each 128 x 128 in a block of its own, at its own
// offset within a page, from the kept blocks), one tile at a time over the
// pool: what the memory layout of tiles alone costs a copy, beside the
// contiguous buffers of Memcpy.
void MemcpyTileBlocks(benchmark::State& state, Size s, int threads)
{
    const HeldThreads held(threads);
    const std::size_t count = std::size_t(s.w / kTileSide) * std::size_t(s.h / kTileSide);
    std::vector<TileBuffer> src, dst;
    for (std::vector<TileBuffer>* v : {&src, &dst})
        for (std::size_t i = 0; i < count; ++i) {
            v->push_back(TileBuffer::Make(kTileSide, kTileSide));
            if (v->back().IsNull()) {
                state.SkipWithError("no memory");
                return;
            }
            v->back().Written();
            std::fill_n(v->back().Bits(), kTileSide * kTileSide, v == &src ? 0xFF123456u : 0xFF000000u);
        }
    const std::size_t bytes = std::size_t(kTileSide) * kTileSide * sizeof(std::uint32_t);
    const std::int64_t n = std::int64_t(count) * kTileSide * kTileSide;
    for (auto _ : state) {
        ForEachInParallel(count, n, [&](std::size_t i) { std::memcpy(dst[i].Bits(), src[i].Bits(), bytes); });
        benchmark::ClobberMemory();
    }
    Report(state, n);
}

// Two panels of one size holding different pictures, each with pixels of
// its own; made once a size and kept, the larger first let go.
struct Panels {
    std::unique_ptr<Panel> a, b;
    explicit Panels(Size s)
    {
        const QImage first = bench::ScenePicture(s.w, s.h);
        QImage second = first.copy();
        for (int y = 0; y < second.height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(second.scanLine(y));
            for (int x = 0; x < second.width(); ++x)
                row[x] ^= 0x00A5C3E1u;
        }
        a = NewPanel();
        b = NewPanel();
        for (Panel* p : {a.get(), b.get()})
            p->SetAutoSize(true);
        a->SetPicture(StdPicture(first));
        b->SetPicture(StdPicture(second));
        // No first write in the timed loop pays for leaving a shared picture.
        BitBlt(a->hDC(), 0, 0, s.w, s.h, b->hDC(), 0, 0, SRCINVERT);
        BitBlt(b->hDC(), 0, 0, s.w, s.h, a->hDC(), 0, 0, SRCINVERT);
        WorkOut(*a);
        WorkOut(*b);
    }
    static void WorkOut(const Panel& p)
    {
        const StdPicture image = p.Image();
        image.Tiles().Realise(image.Tiles().Rect());
    }
};

Panels& PanelsFor(Size s)
{
    static std::unique_ptr<Panels> panels;
    static Size made{0, 0};
    static const bool registered = (bench::AtTeardown([] { panels.reset(); }), true);
    (void)registered;
    if (!panels || made.w != s.w || made.h != s.h) {
        panels.reset(); // two 64 MP panels are 512 MiB: one size at a time
        panels = std::make_unique<Panels>(s);
        made = s;
    }
    return *panels;
}

// Panel b combined into panel a and the pixels worked out, as the screen
// or a snapshot would read them.
void Kernel(benchmark::State& state, Size s, Op op, int threads)
{
    Panels& p = PanelsFor(s);
    const HeldThreads held(threads);
    // The transfer's own share: planning, taking the tiles and writing
    // down how each is made, before any pixel is worked out.
    double transfer = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BitBlt(p.a->hDC(), op.dx, 0, s.w - op.dx, s.h, p.b->hDC(), 0, 0, op.rop));
        transfer += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Panels::WorkOut(*p.a);
        benchmark::ClobberMemory();
    }
    state.counters["transfer_ms"] =
        1e3 * transfer / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["threads"] = ThreadsTakingPart();
    Report(state, std::int64_t(s.w - op.dx) * s.h);
}

const bench::Result* Find(const bench::Results& r, const std::string& name)
{
    const auto it = r.find(name);
    return it == r.end() ? nullptr : &it->second;
}

struct Row {
    const Op* op;
    Size size;
    int threads;
    double rate, memcpy, runs, blocks, count, transferMs;
    double Ratio() const { return memcpy > 0 ? rate / memcpy : 0; }
};

std::vector<Row> Rows(const bench::Results& r)
{
    std::vector<Row> rows;
    for (const Size& s : kKernelSizes)
        for (const int t : kThreadCounts) {
            const bench::Result* mem = Find(r, Name("Memcpy", s, t));
            const bench::Result* runs = Find(r, Name("MemcpyRuns", s, t));
            const bench::Result* blocks = Find(r, Name("MemcpyTileBlocks", s, t));
            for (const Op& op : kOps)
                if (const bench::Result* mine = Find(r, Name(op.name, s, t)))
                    rows.push_back(Row{&op, s, t, mine->Counter("px/s"), mem ? mem->Counter("px/s") : 0,
                                       runs ? runs->Counter("px/s") : 0, blocks ? blocks->Counter("px/s") : 0,
                                       mine->Counter("threads"), mine->Counter("transfer_ms")});
        }
    return rows;
}

constexpr double kTarget = 0.9;

void Summary(const bench::Results& r, std::FILE* out)
{
    const std::vector<Row> rows = Rows(r);
    if (rows.empty())
        return;
    std::fprintf(out, "\n#### Raster kernels against memcpy on the same threads\n\n");
    std::fprintf(out,
                 "Target: at least %.1f\u00D7 memcpy of the same bytes on the same number of threads, on one "
                 "thread and on all, at 16 and 64 MP. The transfer's pixels are worked out in each iteration. "
                 "memcpy copies the bytes in tile-sized pieces dealt over the pool as the tiles are; "
                 "\"memcpy, a run a thread\" copies one contiguous run a thread, where the library may choose "
                 "streaming stores; \"memcpy, tile blocks\" copies the same bytes between tile buffers had as "
                 "a panel's are, one tile at a time over the pool: what the tiles' layout in memory alone costs a "
                 "copy (the target stays on the first memcpy). \"Transfer\" is the time the call itself takes on "
                 "the calling thread, planning and writing down how each tile is made, before any pixel is "
                 "worked out.\n\n",
                 kTarget);
    std::fprintf(out, "| Operation | Size | Threads | Rate | memcpy | \u00D7 memcpy | memcpy, a run a thread | "
                      "\u00D7 that | memcpy, tile blocks | \u00D7 that | Transfer | Met |\n"
                      "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    auto ratio = [](double rate, double of) { return bench::Fixed(of > 0 ? rate / of : 0, 2); };
    for (const Row& row : rows)
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", row.op->name,
                     row.size.Label().c_str(), bench::Fixed(row.count, 0).c_str(),
                     bench::PixelRate(row.rate).c_str(), bench::PixelRate(row.memcpy).c_str(),
                     bench::Fixed(row.Ratio(), 2).c_str(), bench::PixelRate(row.runs).c_str(),
                     ratio(row.rate, row.runs).c_str(), bench::PixelRate(row.blocks).c_str(),
                     ratio(row.rate, row.blocks).c_str(), bench::Duration(row.transferMs / 1e3).c_str(),
                     bench::Met(row.Ratio() >= kTarget).c_str());
}

void Targets(const bench::Results& r, std::FILE* out)
{
    const std::vector<Row> rows = Rows(r);
    if (rows.empty())
        return;
    const Row* worst = &rows[0];
    double most = 0;
    for (const Row& row : rows) {
        if (row.Ratio() < worst->Ratio())
            worst = &row;
        most = std::max(most, row.count);
    }
    bench::TargetRow(out,
                     "AND / XOR / NOT / shifted copy \u2265 0.9\u00D7 memcpy on the same threads (one and all, 16 "
                     "and 64 MP)",
                     "worst " + bench::Fixed(worst->Ratio(), 2) + "\u00D7 (" + worst->op->name + ", " +
                         worst->size.Label() + ", " + bench::Fixed(worst->count, 0) + " threads)",
                     worst->Ratio() >= kTarget);
    const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    bench::TargetRow(out, "The pool uses the machine's threads",
                     bench::Fixed(most, 0) + " of " + std::to_string(machine) + " threads",
                     most >= std::min(64.0, double(machine)));
}

const bool registered = [] {
    for (const Size& s : kKernelSizes)
        for (const int t : kThreadCounts) {
            Register(Name("Memcpy", s, t), Memcpy, s, t, Pieces::Tiles);
            Register(Name("MemcpyRuns", s, t), Memcpy, s, t, Pieces::OneRunAThread);
            Register(Name("MemcpyTileBlocks", s, t), MemcpyTileBlocks, s, t);
            for (const Op& op : kOps)
                Register(Name(op.name, s, t), Kernel, s, op, t);
        }
    bench::AtSummary(11, Summary);
    bench::AtTargets(11, Targets);
    return true;
}();

} // namespace
