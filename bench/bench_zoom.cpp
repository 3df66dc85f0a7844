// SPDX-License-Identifier: MIT
// The zoom's costs. A zoom step repainted (ZoomStep) is the panel taking
// the new step and painting what a window's visible part shows of it
// (1024 x 768 screen pixels, or all of a smaller panel): at 1/8 the
// reduction made afresh from the picture, at 16 the enlarged pixels and
// the grid. A zoomed drag move (ZoomedDrag) is a move of a lifted piece
// posted to the shown window and run until the window has painted it.

#include "bench_main.h"
#include "editor/form1.h"
#include "pictures.h"
#include "toolkit/panel.h"
#include "toolkit/zoom.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using bench::Size;
using tk::Zoom;

// In seconds, as the results are; the summary's heading spells out the same 16 ms as text, so the
// two change together.
constexpr double kFrame = 16e-3;
const QSize kView(1024, 768);

struct StepCase {
    Size size;
    Zoom zoom;
    // Registration and Summary both call this, so a result is found by the exact string it was
    // registered under. A step with Down() above 1 is written as a ratio, "1:8"; the others give
    // just Up(), "16".
    std::string Name() const
    {
        return "ZoomStep/" + size.Name() + "@" +
               (zoom.Down() > 1 ? "1:" + std::to_string(zoom.Down()) : std::to_string(zoom.Up()));
    }
};
const StepCase kStepCases[] = {{{8192, 8192}, Zoom::Over(8)},
                               {{8192, 8192}, Zoom::Over(2)},
                               {{32, 32}, Zoom::Times(16)},
                               {{1920, 1080}, Zoom::Times(8)}};

// The one panel that the ZoomStep cases share. It is returned by reference so that the caller can
// replace it in place.
std::unique_ptr<tk::Panel>& StepPanel()
{
    static std::unique_ptr<tk::Panel> panel;
    // A static initialiser runs once, on the first call, so the teardown hook is registered only
    // once. The hook frees the panel there instead of leaving it to static destruction.
    static const bool registered = (bench::AtTeardown([] { panel.reset(); }), true);
    (void)registered;
    return panel;
}

void ZoomStep(benchmark::State& state, StepCase c)
{
    std::unique_ptr<tk::Panel>& panel = StepPanel();
    // The library may call this function several times for one case, and two cases share 8192 x
    // 8192; a panel of the right size is kept, so the picture is not set again.
    if (!panel || panel->Width() != c.size.w || panel->Height() != c.size.h) {
        // The old panel goes before the new one is made, so two never exist together.
        panel.reset();
        panel = tk::NewPanel();
        panel->SetAutoSize(true);
        panel->SetPicture(tk::StdPicture(bench::ScenePicture(c.size.w, c.size.h)));
    }
    // Each side is bounded on its own: 32 x 32 at 16 gives 512 x 512, which is under kView and
    // stays whole.
    const QSize shown = kView.boundedTo(QSize(c.zoom.ScreenSide(c.size.w), c.zoom.ScreenSide(c.size.h)));
    QImage screen(shown, QImage::Format_RGB32);
    for (auto _ : state) {
        panel->SetZoom(Zoom::Times(1)); // a step away and back: what was made is forgotten
        panel->SetZoom(c.zoom);
        panel->Widget()->render(&screen, QPoint(), QRegion(QRect(QPoint(), shown)), QWidget::DrawChildren);
        benchmark::DoNotOptimize(screen.constBits());
    }
}

// A window with the picture open at `zoom` and a piece lifted and held.
struct ZoomedRig {
    // Members are destroyed in reverse order, so the watch goes before the window it filters, and
    // Qt drops the filter with it.
    Form1 w;
    int paints = 0;
    QPointF grab;
    bool ok = false;
    long long step = 0;

    class Watch : public QObject {
    public:
        explicit Watch(int& n) : n_(n) {}
        // The filter runs before the widget gets the event, so the count rises just before the
        // painting. Returning false lets the paint go on.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++n_;
            return false;
        }

    private:
        int& n_;
    } watch{paints};

    ZoomedRig(Size s, Zoom zoom, int piece)
    {
        const QString path = bench::ScenePng(bench::ScratchDir(), s.w, s.h);
        if (path.isEmpty())
            return;
        w.OpenFile(path);
        // The action's name carries the index in kZoomSteps. A zoom that is not in that table
        // triggers nothing.
        for (std::size_t i = 0; i < tk::kZoomSteps.size(); ++i)
            if (tk::kZoomSteps[i] == zoom)
                w.findChild<QAction*>(QStringLiteral("viewZoomStep%1").arg(i))->trigger();
        w.resize(1024, 768);
        w.show();
        w.MenuItem(1)->trigger(); // "Markieren"
        QWidget* p1 = w.Picture1->Widget();
        const QPoint from(8, 8);
        // Drags out a square of `piece` picture pixels from (8, 8); with 16 it ends at (24, 24).
        Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Screen(from));
        Send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Screen(from + QPoint(piece, piece)));
        Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Screen(from + QPoint(piece, piece)));
        grab = Screen(from + QPoint(2, 2));
        // The pointer first moves inside the marked square with no button held, so that the press
        // after it grabs the piece.
        Send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, grab);
        Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab);
        p1->installEventFilter(&watch);
        w.PicIcon->Widget()->installEventFilter(&watch);
        // Lets paints still pending from the setup run now, so that they are not taken for the
        // first timed move's.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        ok = w.State().Lifted != 0 && w.State().Dragging != 0;
    }
    QPointF Screen(QPoint p) const { return QPointF(w.Picture1->ToScreen(p)); }
    // Delivered synchronously, so the event can live on the stack. `held` is the state after the
    // event: a release names its button in `b` and passes none held.
    void Send(QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held, QPointF at)
    {
        QMouseEvent e(type, at, w.Picture1->Widget()->mapToGlobal(at), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w.Picture1->Widget(), &e);
    }
    // The queue owns the posted event, hence the `new`. A paint of either watched widget ends the
    // wait; after 10 seconds without one it gives up and returns false.
    bool PostAndPaint(QPointF at)
    {
        const int before = paints;
        QCoreApplication::postEvent(w.Picture1->Widget(),
                                    new QMouseEvent(QEvent::MouseMove, at, w.Picture1->Widget()->mapToGlobal(at),
                                                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        QElapsedTimer clock;
        clock.start();
        while (paints == before) {
            QCoreApplication::processEvents();
            if (clock.elapsed() > 10000)
                return false;
        }
        // One more round handles what the first paint left queued, so it counts towards this move
        // and not the next.
        QCoreApplication::processEvents();
        return true;
    }
};

struct DragCase {
    Size size;
    Zoom zoom;
    int piece;
    std::string Name() const
    {
        return "ZoomedDrag/" + size.Name() + "@" +
               (zoom.Down() > 1 ? "1:" + std::to_string(zoom.Down()) : std::to_string(zoom.Up()));
    }
};
const DragCase kDragCases[] = {{{64, 64}, Zoom::Times(8), 16}, {{8192, 8192}, Zoom::Over(4), 256}};

void ZoomedDrag(benchmark::State& state, DragCase c)
{
    // Built before the timed loop, so opening, zooming and lifting are not measured.
    auto rig = std::make_unique<ZoomedRig>(c.size, c.zoom, c.piece);
    if (!rig->ok) {
        state.SkipWithError("could not lift a piece");
        return;
    }
    // Back and forth over a few picture pixels, so every move moves it.
    for (auto _ : state) {
        ++rig->step;
        // Offsets in picture pixels that repeat after 35 steps: step 6 gives (6, 1), step 7 gives
        // (0, 2). Two steps in a row never give the same one.
        const QPoint by(int(rig->step % 7), int(rig->step % 5));
        if (!rig->PostAndPaint(rig->grab + QPointF(rig->w.Picture1->ToScreen(by)))) {
            state.SkipWithError("the window did not paint the move");
            return;
        }
    }
}

void Summary(const bench::Results& r, std::FILE* out)
{
    // When a filter left out all of these cases, no heading is printed; when it left out some,
    // `row` skips the missing ones.
    bool any = false;
    for (const StepCase& c : kStepCases)
        any = any || r.count(c.Name());
    for (const DragCase& c : kDragCases)
        any = any || r.count(c.Name());
    if (!any)
        return;
    std::fprintf(out, "\n#### Zoom\n\nTarget: a zoom step repainted, and a drag move at a zoom, within one "
                      "frame (16 ms).\n\n| Case | Time | Met |\n|---|---:|---|\n");
    auto row = [&](const std::string& name) {
        const auto it = r.find(name);
        if (it != r.end())
            std::fprintf(out, "| %s | %s | %s |\n", name.c_str(), bench::Duration(it->second.seconds).c_str(),
                         bench::Met(it->second.seconds <= kFrame).c_str());
    };
    for (const StepCase& c : kStepCases)
        row(c.Name());
    for (const DragCase& c : kDragCases)
        row(c.Name());
}

// Runs during static initialisation, before main; the case tables stand above it in this file and
// so are already built. Real time is used because the cases are judged against a frame's
// wall-clock length.
const bool registered = [] {
    for (const StepCase& c : kStepCases)
        benchmark::RegisterBenchmark(c.Name().c_str(), ZoomStep, c)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const DragCase& c : kDragCases)
        benchmark::RegisterBenchmark(c.Name().c_str(), ZoomedDrag, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    bench::AtSummary(60, Summary);
    return true;
}();

} // namespace
