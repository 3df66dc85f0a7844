// SPDX-License-Identifier: MIT
// A whole-picture session through the window's real code, step by step, at
// 1, 16 and 64 MP: what a user does with a large picture, each step timed
// until the shown window has painted its effect.
//
// One iteration is one session in the order a user goes: "Öffnen" of the
// picture (the reference of the paste), "Alles Markieren", the press that
// lifts it all, a run of moves with the button held (the worst and the
// median kept), the release, the press that drops it moved, "Rückgängig",
// "Wiederholen", "Alles Markieren" again and "Kopieren", and "Einfügen" of
// the same file's PNG from the clipboard. The benchmark's own time is the
// whole session; each step's time is a counter (seconds), the median over
// the session's iterations.

#include "bench_main.h"
#include "editor/form1.h"
#include "paintwatch.h"
#include "pictures.h"
#include "toolkit/panel.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Size;
using Clock = std::chrono::steady_clock;

constexpr Size kStepSizes[] = {{1024, 1024}, {4096, 4096}, {8192, 8192}};
constexpr int kMoves = 12;
// Each move goes this far on from the last, back and forth over about the
// shown part of Picture1.
constexpr int kSweepX = 37, kSweepY = 23;
constexpr qint64 kPaintTimeoutMs = 20000;

// The counters, one per step, in the order of the session.
constexpr const char* kSteps[] = {"open_s", "lift_s", "move_median_s", "move_worst_s", "drop_s",
                                  "undo_s", "redo_s", "copy_s",        "paste_s"};

using bench::PaintWatch;

double Since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

int Triangle(long long t, int range)
{
    const long long m = t % (2LL * range);
    return int(m <= range ? m : 2LL * range - m);
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The shown window and the picture's file and bytes, for one benchmark run.
class Session {
public:
    explicit Session(Size s) : size_(s), png_(bench::ScenePng(bench::ScratchDir(), s.w, s.h))
    {
        QFile f(png_);
        if (png_.isEmpty() || !f.open(QIODevice::ReadOnly))
            return;
        bytes_ = f.readAll();
        w_.show();
        w_.Picture1->Widget()->installEventFilter(&watch_);
        w_.PicIcon->Widget()->installEventFilter(&watch_);
        Settle();
        paste_ = w_.findChild<QAction*>(QStringLiteral("mnuPaste"));
        ok_ = paste_ != nullptr && !bytes_.isEmpty();
    }

    bool Ok() const { return ok_; }

    // One session; the step's seconds by counter name, or a failure.
    std::string Run(std::map<std::string, double>& times)
    {
        QWidget* p1 = w_.Picture1->Widget();
        w_.MenuItem(1)->trigger(); // "Markieren" drops the last session's pasted piece
        Settle();
        times["open_s"] = Painted([&] { w_.OpenFile(png_); });
        if (w_.Picture1->Width() != size_.w || w_.Picture1->Height() != size_.h)
            return "the picture did not open";
        if (!MarkAll())
            return "\"Alles Markieren\" did not mark the picture";
        times["lift_s"] = PostedPainted(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab_);
        if (w_.State().Lifted == 0 || w_.State().Dragging == 0)
            return "the press did not lift the picture";
        std::vector<double> moves;
        QPointF at = grab_;
        for (int k = 1; k <= kMoves; ++k) {
            ++step_;
            at = grab_ + QPointF(Triangle(step_ * kSweepX, 700) - 350, Triangle(step_ * kSweepY, 460) - 230);
            if (at == grab_) // the drop below must change the picture
                at += QPointF(16, 8);
            moves.push_back(PostedPainted(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at));
        }
        times["move_median_s"] = Median(moves);
        times["move_worst_s"] = *std::max_element(moves.begin(), moves.end());
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        Settle();
        // The pointer is the arrow until the next move: the press drops.
        times["drop_s"] = PostedPainted(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        Settle();
        if (w_.State().Lifted != 0 || w_.UndoHistory().Undoable() == 0)
            return "the press did not drop the picture";
        const std::size_t undoable = w_.UndoHistory().Undoable();
        times["undo_s"] = Painted([&] { w_.Undo(); });
        times["redo_s"] = Painted([&] { w_.Redo(); });
        if (w_.UndoHistory().Undoable() != undoable)
            return "undo and redo lost the history's place";
        if (!MarkAll())
            return "\"Alles Markieren\" did not mark the picture again";
        const Clock::time_point copied = Clock::now();
        w_.MenuItem(2)->trigger(); // "Kopieren"
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        times["copy_s"] = Since(copied);
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), bytes_);
        QGuiApplication::clipboard()->setMimeData(data);
        Settle();
        times["paste_s"] = Painted([&] { paste_->trigger(); });
        if (w_.State().Lifted == 0 || w_.State().X2 - w_.State().X1 != size_.w)
            return "the picture was not pasted";
        QGuiApplication::clipboard()->clear();
        return {};
    }

private:
    bool MarkAll()
    {
        w_.MenuItem(3)->trigger();
        Settle();
        Send(w_.Picture1->Widget(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, grab_);
        Settle();
        return w_.State().Marked != 0 && w_.Picture1->MousePointer() == tk::MousePointer::SizeAll;
    }

    // Runs f, then the event loop until the window has painted, and once
    // more for what the paint queued; the seconds it took.
    template <class F>
    double Painted(F f)
    {
        const int before = watch_.paints;
        const Clock::time_point t0 = Clock::now();
        f();
        QElapsedTimer clock;
        clock.start();
        while (watch_.paints == before && clock.elapsed() < kPaintTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return Since(t0);
    }

    double PostedPainted(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at)
    {
        QWidget* p1 = w_.Picture1->Widget();
        return Painted([&] {
            QCoreApplication::postEvent(
                p1, new QMouseEvent(type, at, p1->mapToGlobal(at), button, held, Qt::NoModifier));
        });
    }

    Size size_;
    QString png_;
    QByteArray bytes_;
    Form1 w_;
    PaintWatch watch_;
    QAction* paste_ = nullptr;
    QPointF grab_{60, 40};
    long long step_ = 0;
    bool ok_ = false;
};

void WholeSteps(benchmark::State& state, Size s)
{
    // Made here and gone at the end: a window on a 64 MP picture holds
    // gigabytes.
    auto session = std::make_unique<Session>(s);
    if (!session->Ok()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    std::map<std::string, std::vector<double>> times;
    for (auto _ : state) {
        std::map<std::string, double> once;
        const std::string failure = session->Run(once);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        for (const auto& [name, t] : once)
            times[name].push_back(t);
    }
    for (const char* name : kSteps)
        state.counters[name] = Median(times[name]);
}

std::string Name(Size s)
{
    return "WholeSteps/" + s.Name();
}

const bench::Result* Find(const bench::Results& r, const std::string& name)
{
    const auto it = r.find(name);
    return it == r.end() ? nullptr : &it->second;
}

void Summary(const bench::Results& r, std::FILE* out)
{
    bool any = false;
    for (const Size& s : kStepSizes)
        any = any || Find(r, Name(s));
    if (!any)
        return;
    std::fprintf(out,
                 "\n#### A whole-picture session, step by step (in the program, painted)\n\n"
                 "One session through the window's own code: open, \"Alles Markieren\", the press that lifts "
                 "it all, %d moves with the button held, the press that drops it moved, \"R\u00FCckg\u00E4ngig\", "
                 "\"Wiederholen\", \"Alles Markieren\" and \"Kopieren\", and \"Einf\u00FCgen\" of the same PNG. "
                 "Each step runs until the shown window has painted it (\"Kopieren\" paints nothing: its "
                 "command alone); medians over the sessions.\n\n",
                 kMoves);
    std::fprintf(out, "| Picture | Open | Lift | Move (median) | Worst move | Drop | Undo | Redo | Kopieren | "
                      "Einf\u00FCgen | paste / open |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Size& s : kStepSizes) {
        const bench::Result* res = Find(r, Name(s));
        if (!res)
            continue;
        std::fprintf(out, "| %s (%s MP) |", s.Label().c_str(),
                     bench::Fixed(double(s.w) * s.h / (1 << 20), 0).c_str());
        for (const char* name : kSteps)
            std::fprintf(out, " %s |", bench::Duration(res->Counter(name)).c_str());
        const double open = res->Counter("open_s");
        std::fprintf(out, " %s |\n", open > 0 ? bench::Fixed(res->Counter("paste_s") / open, 2).c_str() : "n/a");
    }
}

const bool registered = [] {
    for (const Size& s : kStepSizes)
        benchmark::RegisterBenchmark(Name(s).c_str(), WholeSteps, s)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(s.w >= 8192   ? 2
                         : s.w >= 4096 ? 3
                                       : 5);
    bench::AtSummary(37, Summary);
    return true;
}();

} // namespace
