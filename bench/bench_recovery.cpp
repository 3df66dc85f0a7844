// SPDX-License-Identifier: MIT
// What a recovery copy costs at 8192 x 8192 (64 MP): the interface
// thread's part (the panels taken as pictures sharing their tiles, and any
// tile still to be worked out worked out), which must stay under 2 ms, and
// the writing thread's part (every distinct tile compressed and written,
// synced and renamed), which the user never waits for.

#include "bench_main.h"
#include "editor/form1.h"
#include "editor/recovery/recoveryformat.h"
#include "editor/recovery/recoverywriter.h"
#include "pictures.h"
#include "toolkit/panel.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kSide = 8192;

void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A 64 MP window with a 1024 x 1024 block moved and dropped: the picture
// is changed, and a piece of it was rebuilt.
struct RecoveryRig {
    std::unique_ptr<Form1> w;
    bool ok = false;

    RecoveryRig()
    {
        // The window's own copies go to the scratch folder, and never on
        // their own while the benchmark times.
        qputenv("XDG_STATE_HOME", QFile::encodeName(QDir(bench::ScratchDir()).filePath(QStringLiteral("state"))));
        w = std::make_unique<Form1>();
        w->Recovery().SetWaits(1 << 30, 1 << 30, 1 << 30);
        const QString path = bench::ScenePng(bench::ScratchDir(), kSide, kSide);
        if (path.isEmpty())
            return;
        w->OpenFile(path);
        Move(0);
        ok = w->IsChanged();
    }

    // A 1024 x 1024 block marked, lifted, dragged and dropped; `n` puts
    // each move somewhere else.
    void Move(int n)
    {
        QWidget* p1 = w->Picture1->Widget();
        const double x = 100 + (n * 1500) % 5000, y = 100 + (n * 900) % 5000;
        w->MenuItem(1)->trigger(); // "Markieren"
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {x, y});
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {x + 1024, y + 1024});
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {x + 1024, y + 1024});
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {x + 100, y + 100});
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {x + 100, y + 100});
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {x + 2100, y + 1600});
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {x + 2100, y + 1600});
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {1, 1});
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {1, 1});
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {1, 1});
    }
};

RecoveryRig* Rig()
{
    static std::unique_ptr<RecoveryRig> rig;
    static const bool registered = (bench::AtTeardown([] { rig.reset(); }), true);
    (void)registered;
    if (!rig)
        rig = std::make_unique<RecoveryRig>();
    return rig->ok ? rig.get() : nullptr;
}

// The interface thread's part of one copy: with the pixels there, or
// right after a move, whose whole-picture transfers are still to be worked
// out where nobody looked at them yet.
void SnapshotTaken(benchmark::State& state, bool afterMove)
{
    RecoveryRig* rig = Rig();
    if (!rig) {
        state.SkipWithError("could not change the picture");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        if (afterMove) {
            state.PauseTiming();
            rig->Move(++n);
            state.ResumeTiming();
        }
        // The longest turn the interface thread gives the copy: taking
        // it, then each band of working it out between events.
        auto turn = std::chrono::steady_clock::now();
        RecoveryWriter::Preparation prep{rig->w->Recovery().TakeSnapshot()};
        double longest = 0;
        for (bool done = false; !done;) {
            done = RecoveryWriter::WorkOutSome(prep, RecoveryWriter::kTurnMs);
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, std::chrono::duration<double>(now - turn).count());
            turn = now;
        }
        state.SetIterationTime(longest);
        benchmark::DoNotOptimize(prep.copy.get());
        state.PauseTiming();
        prep = {}; // let go of outside the timing, as the writing thread does
        state.ResumeTiming();
    }
}

// The writing thread's part of one copy.
void SnapshotWritten(benchmark::State& state)
{
    RecoveryRig* rig = Rig();
    if (!rig) {
        state.SkipWithError("could not change the picture");
        return;
    }
    const std::shared_ptr<RecoveryCopy> copy = rig->w->Recovery().TakeCopy();
    const QString path = QDir(bench::ScratchDir()).filePath(QStringLiteral("bench.vrec"));
    for (auto _ : state) {
        const QString why = WriteRecoveryFile(*copy, path);
        if (!why.isEmpty()) {
            state.SkipWithError(why.toStdString().c_str());
            return;
        }
    }
    state.counters["file_MiB"] = double(QFile(path).size()) / double(1 << 20);
    QFile::remove(path);
}

void Targets(const bench::Results& r, std::FILE* out)
{
    const auto it = r.find("RecoverySnapshot/UIThread/8192x8192");
    if (it == r.end())
        return;
    bench::TargetRow(out, "Recovery copy at 8192\u00D78192: the interface thread's part (\u2264 2 ms)",
                     bench::Duration(it->second.seconds), it->second.seconds <= 0.002);
    const auto after = r.find("RecoverySnapshot/UIThreadAfterMove/8192x8192");
    if (after != r.end())
        bench::TargetRow(out, "The same right after a 1024\u00D71024 move (\u2264 2 ms)",
                         bench::Duration(after->second.seconds), after->second.seconds <= 0.002);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("RecoverySnapshot/UIThread/8192x8192", SnapshotTaken, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("RecoverySnapshot/UIThreadAfterMove/8192x8192", SnapshotTaken, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark("RecoverySnapshot/WriterThread/8192x8192", SnapshotWritten)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2);
    bench::AtTargets(46, Targets);
    return true;
}();

} // namespace
