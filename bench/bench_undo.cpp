// SPDX-License-Identifier: MIT
// What the undo history costs: the memory one step keeps for a 256 x 256
// move on a 4096 x 4096 picture, and the time of an undo or a redo of such
// a step, through the window's own commands.
//
// A drag step with a long history (LongHistoryDrag/steps:N): the mouse move
// of a piece lifted on a 512 x 512 picture after N earlier moves, each a
// step of the history. Every move runs whole or not at all; keeping the
// window and the history as they were must cost the same at 1 step as at
// 512.
//
// References: the bytes of one picture-sized panel (what a step would keep
// if it held a panel whole), and one drag step of the same piece
// (DragStep/WxH), which is what a user does at the speed of the mouse.

#include "alloccount.h"
#include "bench_main.h"
#include "editor/form1.h"
#include "pictures.h"
#include "toolkit/panel.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using bench::Size;

constexpr int kSelection = 256;
constexpr int kMoves = 8;
constexpr std::uint64_t kTileBytes = 128 * 128 * 4;

void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A window with the picture open and kMoves 256 x 256 moves done with the
// mouse, each marked, lifted, dragged 40 pixels and dropped.
struct UndoRig {
    Form1 w;
    bool ok = false;
    std::size_t steps = 0;
    std::uint64_t bytesPerStep = 0;

    explicit UndoRig(Size s)
    {
        const QString path = bench::ScenePng(bench::ScratchDir(), s.w, s.h);
        if (path.isEmpty())
            return;
        w.OpenFile(path);
        QWidget* p1 = w.Picture1->Widget();
        for (int i = 0; i < kMoves; ++i) {
            const double x = std::max(0, std::min(s.w - kSelection - 48, 64 + i * 400 % std::max(1, s.w - 400)));
            const double y = std::max(0, std::min(s.h - kSelection - 48, 64 + i * 300 % std::max(1, s.h - 400)));
            w.MenuItem(1)->trigger(); // "Markieren"
            Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {x, y});
            Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {x + kSelection, y + kSelection});
            Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {x + kSelection, y + kSelection});
            const QPointF grab(x + 10, y + 10), to(x + 50, y + 40);
            Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, grab);
            Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab);
            Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
            Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
            Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {1, 1});
            Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {1, 1});
            Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {1, 1});
        }
        const History& h = w.UndoHistory();
        // Smaller pictures keep fewer steps within the history's least
        // budget; each step kept counts.
        steps = h.Steps();
        ok = steps > 0;
        bytesPerStep = ok ? h.HeldBytes() / steps : 0;
    }
};

std::map<std::string, std::unique_ptr<UndoRig>>& Rigs()
{
    static std::map<std::string, std::unique_ptr<UndoRig>> rigs;
    static const bool registered = (bench::AtTeardown([] { rigs.clear(); }), true);
    (void)registered;
    return rigs;
}

UndoRig* RigFor(Size s)
{
    auto& rig = Rigs()[s.Name()];
    if (!rig)
        rig = std::make_unique<UndoRig>(s);
    return rig->ok ? rig.get() : nullptr;
}

// One undo or one redo per iteration, of the newest step, back and forth.
void UndoRedo(benchmark::State& state, Size s)
{
    UndoRig* rig = RigFor(s);
    if (!rig) {
        state.SkipWithError("could not make the moves");
        return;
    }
    bool undone = false;
    const std::int64_t before = bench::LargeAllocations();
    for (auto _ : state) {
        if (undone)
            rig->w.Redo();
        else
            rig->w.Undo();
        undone = !undone;
    }
    if (undone)
        rig->w.Redo();
    state.counters["big_allocs"] =
        double(bench::LargeAllocations() - before) / double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["bytes_per_step"] = double(rig->bytesPerStep);
    if (rig->w.UndoHistory().Undoable() != rig->steps)
        state.SkipWithError("the history lost its place");
}

// The press that lifts a marked 256 x 256 piece and the press that drops it
// again, each timed alone. Both rebuild the composite whole; the drop also
// closes the history's step, comparing the panels rebuilt with the state
// before the lift, so the difference is what the history adds to a drop.
void LiftAndDrop(benchmark::State& state, Size s, bool timeDrop)
{
    UndoRig* rig = RigFor(s);
    if (!rig) {
        state.SkipWithError("could not make the moves");
        return;
    }
    QWidget* p1 = rig->w.Picture1->Widget();
    const double x = std::max(0, (s.w - kSelection) / 2), y = std::max(0, (s.h - kSelection) / 2);
    const QPointF grab(x + 10, y + 10), to(x + 30, y + 20), outside(1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        rig->w.MenuItem(1)->trigger(); // "Markieren"
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {x, y});
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {x + kSelection, y + kSelection});
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {x + kSelection, y + kSelection});
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, grab);
        if (!timeDrop)
            state.ResumeTiming();
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab);
        if (!timeDrop)
            state.PauseTiming();
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, outside);
        if (timeDrop)
            state.ResumeTiming();
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, outside);
        if (timeDrop)
            state.PauseTiming();
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, outside);
        state.ResumeTiming();
    }
}

// Marks, lifts and drags a 64 x 64 piece at (x, y) by 8 pixels; `drop`:
// and lays it down again with a press outside it.
void MoveOnce(QWidget* p1, double x, double y, bool drop)
{
    Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {x, y});
    Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {x + 64, y + 64});
    Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {x + 64, y + 64});
    Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {x + 4, y + 4});
    Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {x + 4, y + 4});
    Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {x + 12, y + 12});
    if (!drop)
        return;
    Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {x + 12, y + 12});
    Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {1, 1});
    Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {1, 1});
    Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {1, 1});
}

// A 512 x 512 picture with `steps` moves in its history, and one more piece
// lifted and held, the mouse button down.
struct LongHistoryRig {
    Form1 w;
    bool ok = false;

    explicit LongHistoryRig(int steps)
    {
        const QString path = bench::ScenePng(bench::ScratchDir(), 512, 512);
        if (path.isEmpty())
            return;
        w.OpenFile(path);
        QWidget* p1 = w.Picture1->Widget();
        for (int i = 0; i < steps; ++i) {
            w.MenuItem(1)->trigger(); // "Markieren"
            MoveOnce(p1, 40 + (i * 37) % 360, 40 + (i * 53) % 360, true);
        }
        ok = w.UndoHistory().Steps() == std::size_t(steps);
        w.MenuItem(1)->trigger();
        MoveOnce(p1, 200, 200, false);
        ok = ok && w.State().Dragging != 0;
    }
};

void LongHistoryDrag(benchmark::State& state)
{
    const int steps = int(state.range(0));
    static std::map<int, std::unique_ptr<LongHistoryRig>> rigs;
    static const bool registered = (bench::AtTeardown([] { rigs.clear(); }), true);
    (void)registered;
    auto& rig = rigs[steps];
    if (!rig)
        rig = std::make_unique<LongHistoryRig>(steps);
    if (!rig->ok) {
        state.SkipWithError("could not build the history");
        return;
    }
    QWidget* p1 = rig->w.Picture1->Widget();
    bool away = false;
    const std::int64_t before = bench::LargeAllocations();
    for (auto _ : state) {
        away = !away;
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, away ? QPointF(216, 216) : QPointF(212, 212));
    }
    state.counters["big_allocs"] =
        double(bench::LargeAllocations() - before) / double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["history_steps"] = double(rig->w.UndoHistory().Steps());
    if (rig->w.State().Dragging == 0)
        state.SkipWithError("the drag ended during the run");
}

std::string Name(const char* what, Size s)
{
    return std::string(what) + "/" + s.Name();
}

const bench::Result* Find(const bench::Results& r, const std::string& name)
{
    const auto it = r.find(name);
    return it == r.end() ? nullptr : &it->second;
}

std::string Bytes(double b)
{
    if (b >= 1 << 20)
        return bench::Fixed(b / double(1 << 20), 2) + " MiB";
    return bench::Fixed(b / 1024, 0) + " KiB";
}

void UndoSummary(const bench::Results& r, std::FILE* out)
{
    bool any = false;
    for (const Size& s : bench::kSizes)
        any = any || Find(r, Name("UndoRedo", s));
    if (!any)
        return;
    std::fprintf(out, "\n#### Undo and redo (256\u00D7256 moves)\n\n");
    std::fprintf(out,
                 "Targets at 4096\u00D74096: a step keeps a few tiles, not a picture; an undo or a redo of it "
                 "takes no longer than one drag step of the same piece.\n\n");
    std::fprintf(out,
                 "The press that drops a piece also closes the history's step; the press that lifts it "
                 "rebuilds the composite as the drop does, so the two side by side show what the history adds "
                 "to a drop.\n\n");
    std::fprintf(out,
                 "| Picture | History per step | Tiles (128\u00D7128) | \u00D7 one panel | Undo or redo | Drag "
                 "step | undo / drag | Big allocs per undo | Lift press | Drop press | Met |\n");
    std::fprintf(out, "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    for (const Size& s : bench::kSizes) {
        const bench::Result* undo = Find(r, Name("UndoRedo", s));
        if (!undo)
            continue;
        const bench::Result* drag = Find(r, Name("DragStep", s));
        const double bytes = undo->Counter("bytes_per_step");
        const double panel = double(s.w) * s.h * 4;
        const double vsDrag = drag ? undo->seconds / drag->seconds : 0;
        const bool met = bytes < panel / 16 && drag && undo->seconds <= drag->seconds;
        const bench::Result* lift = Find(r, Name("LiftPress", s));
        const bench::Result* drop = Find(r, Name("DropPress", s));
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", s.Label().c_str(),
                     Bytes(bytes).c_str(), bench::Fixed(bytes / double(kTileBytes), 1).c_str(),
                     bench::Fixed(bytes / panel, 3).c_str(), bench::Duration(undo->seconds).c_str(),
                     drag ? bench::Duration(drag->seconds).c_str() : "n/a", bench::Fixed(vsDrag, 2).c_str(),
                     bench::Fixed(undo->Counter("big_allocs"), 2).c_str(),
                     lift ? bench::Duration(lift->seconds).c_str() : "n/a",
                     drop ? bench::Duration(drop->seconds).c_str() : "n/a",
                     s.w == 4096 ? bench::Met(met).c_str() : "");
    }
}

void Targets(const bench::Results& r, std::FILE* out)
{
    const Size big = bench::kSizes[2];
    const bench::Result* undo = Find(r, Name("UndoRedo", big));
    if (!undo)
        return;
    const double bytes = undo->Counter("bytes_per_step");
    const double panel = double(big.w) * big.h * 4;
    bench::TargetRow(out, "Undo history per 256\u00D7256 move at 4096\u00D74096: a few tiles, not a picture",
                     Bytes(bytes) + " (" + bench::Fixed(bytes / double(kTileBytes), 1) + " tiles, " +
                         bench::Fixed(bytes / panel, 3) + "\u00D7 one panel)",
                     bytes < panel / 16);
    if (const bench::Result* drag = Find(r, Name("DragStep", big)))
        bench::TargetRow(out, "Undo or redo of that move at drag speed (\u2264 one drag step)",
                         bench::Duration(undo->seconds) + " against " + bench::Duration(drag->seconds),
                         undo->seconds <= drag->seconds);
}

const bool registered = [] {
    for (const Size& s : bench::kSizes) {
        benchmark::RegisterBenchmark(Name("UndoRedo", s).c_str(), UndoRedo, s)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(Name("LiftPress", s).c_str(), LiftAndDrop, s, false)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(Name("DropPress", s).c_str(), LiftAndDrop, s, true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("LongHistoryDrag", LongHistoryDrag)
        ->ArgName("steps")
        ->Arg(1)
        ->Arg(64)
        ->Arg(512)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    bench::AtSummary(45, UndoSummary);
    bench::AtTargets(45, Targets);
    return true;
}();

} // namespace
