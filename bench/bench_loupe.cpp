// SPDX-License-Identifier: MIT
// The loupe's costs: the near-white counts at open, against the open of the
// same picture (Open/WxH, registered with the gestures), and one repaint of
// the magnified view.

#include "bench_main.h"
#include "editor/view/loupeview.h"
#include "maskbuild/keycounts.h"
#include "pictures.h"
#include "toolkit/panel.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace tk;
using bench::Size;

// Holds one panel per size name, shared by the counting and repaint benchmarks, so a picture is
// built on first use and reused by later runs.
std::map<std::string, std::unique_ptr<Panel>>& Panels()
{
    static std::map<std::string, std::unique_ptr<Panel>> cache;
    // The comma expression registers the clearing once, on the first call. Teardowns run at the
    // end of main while the QApplication still exists; left to static destruction, the panels,
    // which are widgets, would outlive it.
    static const bool registered = (bench::AtTeardown([] { cache.clear(); }), true);
    (void)registered;
    return cache;
}

Panel& PanelOf(Size s)
{
    // A reference to the map's slot: an unseen size gets a null pointer there, and the assignment
    // below fills the cache itself.
    auto& p = Panels()[s.Name()];
    if (!p) {
        p = NewPanel();
        p->SetAutoSize(true);
        p->SetPicture(StdPicture(bench::ScenePicture(s.w, s.h)));
    }
    return *p;
}

void KeyCounts(benchmark::State& state, Size s)
{
    // Fetched before the loop, so building the picture is not timed.
    Panel& panel = PanelOf(s);
    for (auto _ : state) {
        const ModBitmap::KeyCounts c = ModBitmap::CountKeyPixels(panel, kWhite);
        benchmark::DoNotOptimize(c.nearKey);
    }
    // The rate multiplies the pixels of one pass by the iterations and divides by the time: 4096 ×
    // 4096 is 16,777,216 pixels, so a pass of 8 ms gives about 2.1 Gpx/s.
    state.counters["px/s"] =
        benchmark::Counter(double(std::int64_t(s.w) * s.h), benchmark::Counter::kIsIterationInvariantRate);
}

// The whole view repainted, as after a move to another point: the cells
// read from the panel, magnified, the grid and the outline drawn, the
// near-white marks on.
void LoupeRepaint(benchmark::State& state, int zoom)
{
    Panel& panel = PanelOf(bench::kSizes[2]);
    LoupeView view;
    view.SetZoom(zoom);
    view.SetHighlight(true);
    view.Show(&panel, QPoint(2000, 2000));
    QImage screen(LoupeView::kSide, LoupeView::kSide, QImage::Format_RGB32);
    for (auto _ : state) {
        // The painter begins and ends within each iteration, so its setup is part of the measured
        // time, and drawing is finished before the pixels are handed to DoNotOptimize.
        QPainter p(&screen);
        view.Render(p, view.rect());
        p.end();
        benchmark::DoNotOptimize(screen.constBits());
        benchmark::ClobberMemory();
    }
}

// Registration and the tables' lookups both build names here; a result is found only if the two
// strings agree exactly.
std::string Name(const char* what, Size s)
{
    return std::string(what) + "/" + s.Name();
}

std::string ZoomName(int zoom)
{
    return "LoupeRepaint/" + std::to_string(zoom) + "x";
}

constexpr double kCountsShare = 0.05;
// In seconds, as Result holds them: the reporter has already divided out each benchmark's own
// unit.
constexpr double kRepaintGoal = 1e-3;

void Summary(const bench::Results& r, std::FILE* out)
{
    bool any = false;
    for (const Size& s : bench::kSizes)
        any = any || r.count(Name("KeyCounts", s));
    // A filtered run with neither a count nor the 32× repaint prints no section.
    if (!any && !r.count(ZoomName(32)))
        return;
    std::fprintf(out, "\n#### The loupe\n\nTargets: the near-white counts add at most 5 %% to the open of a 16 MP "
                      "picture (one pass on the mask builder's threads); one repaint of the magnified view at "
                      "32\u00D7 within 1 ms.\n\n");
    std::fprintf(out, "| Size | Counts | Open (painted) | counts / open | Met |\n|---|---:|---:|---:|---|\n");
    for (const Size& s : bench::kSizes) {
        const auto c = r.find(Name("KeyCounts", s));
        if (c == r.end())
            continue;
        const auto o = r.find(Name("Open", s));
        // Without a usable open time the row still appears, with "n/a" for the open and the share
        // and an empty verdict, and nothing is divided by zero.
        const bool have = o != r.end() && o->second.seconds > 0;
        // For example, counts of 4 ms against an open of 100 ms give 0.04, printed as "4.0 %" and
        // within the 0.05 limit.
        const double share = have ? c->second.seconds / o->second.seconds : 0;
        std::fprintf(out, "| %s | %s | %s | %s | %s |\n", s.Label().c_str(),
                     bench::Duration(c->second.seconds).c_str(),
                     have ? bench::Duration(o->second.seconds).c_str() : "n/a",
                     have ? (bench::Fixed(100 * share, 1) + " %").c_str() : "n/a",
                     have && s.w == 4096 ? bench::Met(share <= kCountsShare).c_str() : "");
    }
    std::fprintf(out, "\n| Zoom | Repaint of the whole view (%d\u00D7%d) | Met |\n|---|---:|---|\n",
                 LoupeView::kSide, LoupeView::kSide);
    // Zooms that were not run or not registered have no result and are skipped.
    for (const int z : LoupeView::kZooms) {
        const auto it = r.find(ZoomName(z));
        if (it == r.end())
            continue;
        std::fprintf(out, "| %d\u00D7 | %s | %s |\n", z, bench::Duration(it->second.seconds).c_str(),
                     z == 32 ? bench::Met(it->second.seconds <= kRepaintGoal).c_str() : "");
    }
}

void Targets(const bench::Results& r, std::FILE* out)
{
    // The row's text below says 4096×4096, so this index must keep naming that size.
    const Size s = bench::kSizes[2];
    const auto c = r.find(Name("KeyCounts", s));
    const auto o = r.find(Name("Open", s));
    if (c != r.end() && o != r.end() && o->second.seconds > 0) {
        const double share = c->second.seconds / o->second.seconds;
        bench::TargetRow(out, "Near-white counts \u2264 5 % of the open at 4096\u00D74096",
                         bench::Fixed(100 * share, 1) + " % (" + bench::Duration(c->second.seconds) + " of " +
                             bench::Duration(o->second.seconds) + ")",
                         share <= kCountsShare);
    }
    const auto z = r.find(ZoomName(32));
    if (z != r.end())
        bench::TargetRow(out, "Loupe repaint at 32\u00D7 \u2264 1 ms", bench::Duration(z->second.seconds),
                         z->second.seconds <= kRepaintGoal);
}

// Runs during static initialization, so the benchmarks and table writers are in place before main
// starts the run.
const bool registered = [] {
    for (const Size& s : bench::kSizes)
        benchmark::RegisterBenchmark(Name("KeyCounts", s).c_str(), KeyCounts, s)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    for (const int z : {2, 8, 32})
        benchmark::RegisterBenchmark(ZoomName(z).c_str(), LoupeRepaint, z)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    // The tables are written in ascending order of this number.
    bench::AtSummary(50, Summary);
    bench::AtTargets(50, Targets);
    return true;
}();

} // namespace
