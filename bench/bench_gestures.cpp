// SPDX-License-Identifier: MIT
// Drags, lifts and opens through the window's real handlers: what a user
// feels while dragging a piece or opening a file.
//
// A drag step (DragStep) is the mouse-move handler alone during a drag of a
// lifted 256 x 256 selection (restoring Picture1 from Picture1Copy, drawing
// the piece, the view and the thumbnail), between two places 16 pixels
// apart. Its references: one memcpy of the whole picture on one thread
// (Memcpy/WxH), as the step runs, and the same steps done the plain way on
// whole buffers that share nothing.
// A painted drag move (DragPaint) is what the user waits for: the move is
// posted to the shown window, and the event loop runs until the window has
// painted it. The piece sweeps across the whole picture, so every few moves
// it reaches tiles that no move touched just before.
// The whole-picture drag (WholeDrag) and lift (WholeLift) do the same after
// "Alles Markieren", at 16 and 64 MP; WholeDragRecorded with the
// step-by-step window shown, recording each move. WholeDrop is the press
// that drops the whole picture moved, WholeDropInPlace where it was
// lifted; WholeDropMemory the resident memory after a moved drop, its undo
// and its redo, in pictures.
// An open is the work after the dialog: read the file, build the mask,
// composite and show; its reference is Qt's reader decoding that file.

#include "alloccount.h"
#include "bench_main.h"
#include "editor/form1.h"
#include "editor/stepbystep/recorder.h"
#include "editor/stepbystep/stepwindow.h"
#include "loader/loadpicture.h"
#include "paintwatch.h"
#include "pictures.h"
#include "procstatus.h"
#include "registration.h"
#include "toolkit/color.h"
#include "toolkit/internal/rasterops.h"
#include "toolkit/panel.h"
#include "toolkit/picturetiles.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using bench::Register;
using bench::ResetPeak;
using bench::Size;
using bench::StatusBytes;

constexpr int kSelection = 256;
// Each step moves the piece this far, back and forth.
constexpr int kStride = 16;
// Each painted move goes this far on from the last, turning at the edges.
constexpr int kSweepX = 37, kSweepY = 23;

// The whole-picture sizes: 16 and 64 MP.
constexpr Size kWholeSizes[] = {{4096, 4096}, {8192, 8192}};

QString Png(Size s)
{
    return bench::ScenePng(bench::ScratchDir(), s.w, s.h);
}

void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A window with the picture open and a 256 x 256 piece lifted and held,
// kept between runs of one benchmark.
struct DragRig {
    Form1 w;
    QPointF grab;
    bool ok = false;

    explicit DragRig(Size s)
    {
        const QString path = Png(s);
        if (path.isEmpty())
            return;
        w.OpenFile(path);
        QWidget* p1 = w.Picture1->Widget();
        w.MenuItem(1)->trigger(); // "Markieren"
        const double x0 = std::max(0, (s.w - kSelection) / 2), y0 = std::max(0, (s.h - kSelection) / 2);
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {x0, y0});
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {x0 + kSelection, y0 + kSelection});
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {x0 + kSelection, y0 + kSelection});
        grab = {x0 + 10, y0 + 10};
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, grab);            // the four-way pointer
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab); // lifts
        const SelectionState& st = w.State();
        ok = st.Lifted != 0 && st.Dragging != 0 && st.X2 - st.X1 == kSelection && st.Y2 - st.Y1 == kSelection;
    }
};

// One window at a time: a window on a 64 MP picture holds gigabytes, so
// the last benchmark's goes before the next one's is made.
struct Slot {
    std::string key;
    std::shared_ptr<void> held;
};

Slot& TheSlot()
{
    static Slot slot;
    static const bool registered = (bench::AtTeardown([] { slot = Slot{}; }), true);
    (void)registered;
    return slot;
}

template <class T>
T& Kept(const std::string& key, Size s)
{
    Slot& slot = TheSlot();
    if (slot.key != key || !slot.held) {
        slot = Slot{};
        slot.held = std::make_shared<T>(s);
        slot.key = key;
    }
    return *static_cast<T*>(slot.held.get());
}

// A position that runs back and forth between 0 and `range`.
int Triangle(long long t, int range)
{
    if (range <= 0)
        return 0;
    const long long m = t % (2LL * range);
    return int(m <= range ? m : 2LL * range - m);
}

using bench::PaintWatch;

// Posts a mouse event to the panel and runs the event loop until the window
// has painted, then once more for what the paint queued (the flush). False
// when no paint came within ten seconds.
bool PostAndPaint(QWidget* panel, const PaintWatch& watch, QEvent::Type type, Qt::MouseButton button,
                  Qt::MouseButtons held, QPointF at)
{
    const int before = watch.paints;
    QCoreApplication::postEvent(panel,
                                new QMouseEvent(type, at, panel->mapToGlobal(at), button, held, Qt::NoModifier));
    QElapsedTimer clock;
    clock.start();
    while (watch.paints == before) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (clock.elapsed() > 10000)
            return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ReportAllocations(benchmark::State& state, std::int64_t before)
{
    state.counters["big_allocs"] =
        double(bench::LargeAllocations() - before) / double(std::max<std::int64_t>(1, state.iterations()));
}

void DragStep(benchmark::State& state, Size s)
{
    DragRig* rig = &Kept<DragRig>("drag/" + s.Name(), s);
    if (!rig->ok) {
        state.SkipWithError("could not lift a 256 x 256 selection");
        return;
    }
    QWidget* p1 = rig->w.Picture1->Widget();
    const QPointF there = rig->grab + QPointF(kStride, kStride);
    bool away = false;
    const std::int64_t before = bench::LargeAllocations();
    for (auto _ : state) {
        away = !away;
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, away ? there : rig->grab);
    }
    ReportAllocations(state, before);
    if (rig->w.State().Dragging == 0)
        state.SkipWithError("the drag ended during the run");
}

// The window shown, with the 256 x 256 piece lifted as in DragRig. Where the
// piece is beyond the part of Picture1 that the window shows, a move
// repaints only the thumbnail.
struct PaintedDragRig {
    DragRig rig;
    PaintWatch watch;
    long long step = 0;

    explicit PaintedDragRig(Size s) : rig(s)
    {
        rig.w.show();
        rig.w.Picture1->Widget()->installEventFilter(&watch);
        rig.w.PicIcon->Widget()->installEventFilter(&watch);
        Settle();
    }
};

void DragPaint(benchmark::State& state, Size s)
{
    auto& r = Kept<PaintedDragRig>("paint/" + s.Name(), s);
    if (!r.rig.ok) {
        state.SkipWithError("could not lift a 256 x 256 selection");
        return;
    }
    QWidget* p1 = r.rig.w.Picture1->Widget();
    // The grab point's range keeps the piece inside the picture; a picture
    // no larger than the piece still moves it a little.
    const int rangeX = std::max(64, s.w - kSelection), rangeY = std::max(64, s.h - kSelection);
    const QPointF offset =
        r.rig.grab - QPointF(std::max(0, (s.w - kSelection) / 2), std::max(0, (s.h - kSelection) / 2));
    const std::int64_t before = bench::LargeAllocations();
    for (auto _ : state) {
        ++r.step;
        const QPointF at =
            offset + QPointF(Triangle(r.step * kSweepX, rangeX), Triangle(r.step * kSweepY, rangeY));
        if (!PostAndPaint(p1, r.watch, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at)) {
            state.SkipWithError("the window did not paint the move");
            return;
        }
    }
    ReportAllocations(state, before);
    if (r.rig.w.State().Dragging == 0)
        state.SkipWithError("the drag ended during the run");
}

// The window shown with a picture open, "Alles Markieren" done and the
// mouse over the picture, so that the next press lifts all of it.
struct WholeRig {
    Form1 w;
    PaintWatch watch;
    QPointF grab{60, 40};
    bool ok = false;
    long long step = 0;

    explicit WholeRig(Size s)
    {
        const QString path = Png(s);
        if (path.isEmpty())
            return;
        w.show();
        Settle();
        w.OpenFile(path);
        w.Picture1->Widget()->installEventFilter(&watch);
        w.PicIcon->Widget()->installEventFilter(&watch);
        Settle();
        ok = w.Picture1->Width() == s.w && w.Picture1->Height() == s.h && Mark();
    }
    // "Alles Markieren", then the mouse onto the picture: the pointer says
    // that a press grabs.
    bool Mark()
    {
        w.MenuItem(3)->trigger();
        Settle();
        Send(w.Picture1->Widget(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, grab);
        Settle();
        return w.State().Marked != 0 && w.Picture1->MousePointer() == tk::MousePointer::SizeAll;
    }
    bool Lift()
    {
        return PostAndPaint(w.Picture1->Widget(), watch, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                            grab) &&
               w.State().Lifted != 0 && w.State().Dragging != 0;
    }
    // The release ends the drag; the next press drops the piece where it is.
    void Drop()
    {
        Send(w.Picture1->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, grab);
        Send(w.Picture1->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab);
        Send(w.Picture1->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, grab);
        Settle();
    }
};

// The press on a whole-picture selection: the lift, the first drawing of
// the piece and its paint. The drop and the next "Alles Markieren" between
// presses are not timed.
void WholeLift(benchmark::State& state, Size s)
{
    auto& r = Kept<WholeRig>("whole/" + s.Name(), s);
    if (!r.ok) {
        state.SkipWithError("could not open and mark the picture");
        return;
    }
    if (r.w.State().Dragging != 0) { // left so by WholeDrag
        r.Drop();
        if (!r.Mark()) {
            state.SkipWithError("could not mark the picture again");
            return;
        }
    }
    for (auto _ : state) {
        if (!r.Lift()) {
            state.SkipWithError("the press did not lift the selection");
            return;
        }
        state.PauseTiming();
        r.Drop();
        const bool marked = r.Mark();
        state.ResumeTiming();
        if (!marked) {
            state.SkipWithError("could not mark the picture again");
            return;
        }
    }
}

// Where a whole-picture drop lays its piece down: moved a little (the
// picture changes), or where it was lifted (it does not, and the step is
// dropped).
enum class DropAt { Moved, InPlace };

// The press that drops a lifted whole-picture piece, and its paint: the
// composite rebuilt and the history's step closed. The lift, the drag and
// the next "Alles Markieren" are not timed.
void WholeDrop(benchmark::State& state, Size s, DropAt where)
{
    auto& r = Kept<WholeRig>("whole/" + s.Name(), s);
    if (!r.ok) {
        state.SkipWithError("could not open and mark the picture");
        return;
    }
    QWidget* p1 = r.w.Picture1->Widget();
    if (r.w.State().Dragging != 0) { // left so by WholeDrag
        r.Drop();
        if (!r.Mark()) {
            state.SkipWithError("could not mark the picture again");
            return;
        }
    }
    const QPointF to = where == DropAt::Moved ? r.grab + QPointF(16, 8) : r.grab;
    // Each drop builds on the last one's picture and adds a step to the
    // history, so a drop now and then costs far more than the others (a
    // tile's recipe chain worked out whole, the oldest steps let go): the
    // benchmark's time is the mean, the median and the worst say which.
    std::vector<double> drops;
    for (auto _ : state) {
        state.PauseTiming();
        if (!r.Lift()) {
            state.SkipWithError("the press did not lift the selection");
            return;
        }
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
        Settle();
        state.ResumeTiming();
        const auto pressed = std::chrono::steady_clock::now();
        const bool painted =
            PostAndPaint(p1, r.watch, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, to);
        drops.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count());
        state.PauseTiming();
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
        const bool dropped = r.w.State().Lifted == 0;
        const bool marked = r.Mark();
        state.ResumeTiming();
        if (!painted || !dropped || !marked) {
            state.SkipWithError("the press did not drop the piece");
            return;
        }
    }
    if (!drops.empty()) {
        std::sort(drops.begin(), drops.end());
        state.counters["median_s"] = drops[drops.size() / 2];
        state.counters["worst_s"] = drops.back();
    }
}

// The resident memory of a whole-picture drop, in pictures of the size
// measured (w x h x 4 bytes) above the process before the window opened
// the picture: after the open, after the drop of the whole picture moved
// by (16, 8), after its undo and after its redo, each painted, and the
// peak over the three. Measured in a child process that runs nothing else,
// since what earlier benchmarks freed stays resident here.
struct DropMemory {
    double open = -1, drop = -1, undo = -1, redo = -1, peak = -1, later = -1;
};

constexpr const char* kDropMemoryFile = "VELUMBRA_DROP_MEMORY_FILE";

bool MeasureDropMemory(Size s, DropMemory& m)
{
    const double picture = double(s.w) * s.h * 4;
    const double base = double(StatusBytes("VmRSS"));
    WholeRig r(s);
    if (!r.ok)
        return false;
    QWidget* p1 = r.w.Picture1->Widget();
    const QPointF to = r.grab + QPointF(16, 8);
    const auto now = [&] { return (double(StatusBytes("VmRSS")) - base) / picture; };
    m.open = now();
    const bool reset = ResetPeak();
    if (!r.Lift())
        return false;
    Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
    Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
    Settle();
    const bool painted = PostAndPaint(p1, r.watch, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, to);
    Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
    Settle();
    if (!painted || r.w.State().Lifted != 0 || !r.w.UndoHistory().CanUndo())
        return false;
    m.drop = now();
    r.w.Undo();
    Settle();
    m.undo = now();
    r.w.Redo();
    Settle();
    m.redo = now();
    m.peak = reset ? (double(StatusBytes("VmHWM")) - base) / picture : -1;
    // A while later, once the window has stood still long enough for its
    // recovery copy to be written.
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    m.later = now();
    return true;
}

// This benchmark alone in a child process; false when it failed there.
bool DropMemoryInChild(Size s, DropMemory& m)
{
    QTemporaryDir dir;
    const QByteArray file = dir.filePath(QStringLiteral("memory.txt")).toLocal8Bit();
    const std::string filter = "--benchmark_filter=^WholeDropMemory/" + s.Name() + "/";
    char self[] = "/proc/self/exe";
    char* argv[] = {self, const_cast<char*>(filter.c_str()), nullptr};
    std::vector<std::string> env{std::string(kDropMemoryFile) + "=" + file.constData()};
    // The child's summary and targets go to its own output, which is thrown
    // away, not into the files this run's report is made of.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VELUMBRA_BENCH_SUMMARY=", 23) != 0 &&
            std::strncmp(*e, "VELUMBRA_BENCH_TARGETS=", 23) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, self, &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (!spawned || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    QFile f(QString::fromLocal8Bit(file));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QList<QByteArray> v = f.readAll().simplified().split(' ');
    if (v.size() != 6)
        return false;
    m = DropMemory{v[0].toDouble(), v[1].toDouble(), v[2].toDouble(),
                   v[3].toDouble(), v[4].toDouble(), v[5].toDouble()};
    return true;
}

void WholeDropMemory(benchmark::State& state, Size s)
{
    TheSlot() = Slot{}; // no other window's pictures in the figures
    const QByteArray file = qgetenv(kDropMemoryFile);
    for (auto _ : state) {
        DropMemory m;
        if (!file.isEmpty()) {
            QFile f(QString::fromLocal8Bit(file));
            if (!MeasureDropMemory(s, m) || !f.open(QIODevice::WriteOnly | QIODevice::Text) ||
                f.write(QByteArray::number(m.open) + ' ' + QByteArray::number(m.drop) + ' ' +
                        QByteArray::number(m.undo) + ' ' + QByteArray::number(m.redo) + ' ' +
                        QByteArray::number(m.peak) + ' ' + QByteArray::number(m.later)) < 0) {
                state.SkipWithError("could not drop, undo and redo the whole picture");
                return;
            }
        } else if (!DropMemoryInChild(s, m)) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        state.counters["open"] = m.open;
        state.counters["drop"] = m.drop;
        state.counters["undo"] = m.undo;
        state.counters["redo"] = m.redo;
        state.counters["peak"] = m.peak;
        state.counters["later"] = m.later;
    }
}

// The same window with "Schritt für Schritt" shown, recording every
// operation of the drag with the panels' pictures.
struct RecordingRig : WholeRig {
    explicit RecordingRig(Size s) : WholeRig(s)
    {
        auto* steps = w.findChild<QAction*>(QStringLiteral("viewStepByStep"));
        ok = ok && steps;
        if (steps)
            steps->trigger();
        Settle();
    }
};

// What the step-by-step window holds beyond the panels' present pictures,
// in pictures of size s.
double HeldPictures(const Form1& w, Size s)
{
    const auto* steps = w.findChild<StepWindow*>();
    if (!steps)
        return -1;
    std::vector<tk::StdPicture> held, present;
    const auto add = [&held](const PanelShots& shots) {
        for (const PanelShot& shot : shots)
            if (!shot.image.IsEmpty())
                held.push_back(shot.image);
    };
    add(steps->Recording().Base());
    for (const StepRow& row : steps->Recording().Rows()) {
        add(row.after);
        if (!row.destBefore.image.IsEmpty())
            held.push_back(row.destBefore.image);
    }
    for (tk::Panel* p : {w.Picture1, w.Picture2, w.Picture1Copy, w.PicImage, w.PicMask, w.PicScaleImage,
                         w.PicScaleMask, w.PicDatei, w.PicDummy, w.PicIcon})
        present.push_back(p->Image());
    return double(tk::BytesBeyond(held, present)) / (double(s.w) * s.h * 4);
}

// Painted moves of the whole picture, lifted once: the piece runs back and
// forth over about the shown part of Picture1, a new place every move.
template <class Rig = WholeRig>
void WholeDrag(benchmark::State& state, Size s)
{
    auto& r = Kept<Rig>(std::string(std::is_same_v<Rig, WholeRig> ? "whole/" : "recording/") + s.Name(), s);
    if (!r.ok) {
        state.SkipWithError("could not open and mark the picture");
        return;
    }
    if (r.w.State().Dragging == 0 && !r.Lift()) {
        state.SkipWithError("the press did not lift the selection");
        return;
    }
    QWidget* p1 = r.w.Picture1->Widget();
    const std::int64_t before = bench::LargeAllocations();
    for (auto _ : state) {
        ++r.step;
        const QPointF at =
            r.grab + QPointF(Triangle(r.step * kSweepX, 700) - 350, Triangle(r.step * kSweepY, 460) - 230);
        if (!PostAndPaint(p1, r.watch, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at)) {
            state.SkipWithError("the window did not paint the move");
            return;
        }
    }
    ReportAllocations(state, before);
    if constexpr (!std::is_same_v<Rig, WholeRig>)
        state.counters["held_pictures"] = HeldPictures(r.w, s);
}

// The same steps on plain whole buffers, as the literal reading has them:
// every raster copied whole on every move.
struct PlainDrag {
    Size s;
    QImage picture1, picture1Copy, picture1Picture, picture2, icon;
    QImage scaleMask, scaleImage;

    static tk::ColorSurface Surface(QImage& img)
    {
        return {reinterpret_cast<std::uint32_t*>(img.bits()), img.bytesPerLine(), img.width(), img.height()};
    }

    explicit PlainDrag(Size size) : s(size)
    {
        const QImage scene = bench::ScenePicture(s.w, s.h);
        picture1Copy = scene.copy();
        picture1 = scene.copy();
        picture1Picture = scene.copy();
        picture2 = scene.copy();
        icon = QImage(32, 32, QImage::Format_RGB32);
        const int sw = std::min(kSelection, s.w), sh = std::min(kSelection, s.h);
        scaleImage = scene.copy(0, 0, sw, sh);
        scaleMask = QImage(sw, sh, QImage::Format_RGB32);
        for (int y = 0; y < sh; ++y) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(scaleImage.constScanLine(y));
            auto* m = reinterpret_cast<std::uint32_t*>(scaleMask.scanLine(y));
            auto* i = reinterpret_cast<std::uint32_t*>(scaleImage.scanLine(y));
            for (int x = 0; x < sw; ++x) {
                const bool key = in[x] == tk::ToStored(tk::kWhite);
                m[x] = tk::ToStored(key ? tk::kWhite : tk::kBlack);
                if (key)
                    i[x] = tk::ToStored(tk::kBlack);
            }
        }
    }

    static void CopyWhole(QImage& dst, const QImage& src)
    {
        std::memcpy(dst.bits(), src.constBits(), std::size_t(src.sizeInBytes()));
    }

    // The thumbnail: the picture's square from its top-left corner, scaled
    // nearest-neighbour into 32 x 32 and moved to centre the picture.
    void PaintIcon()
    {
        tk::ColorSurface d = Surface(icon);
        tk::FillRect(d, 0, 0, 32, 32, tk::ToStored(0xE0E0E0));
        const long long side = std::max(s.w, s.h);
        const int mx = s.w < s.h ? int(std::lround((32 - s.w / (double(s.h) / 32)) / 2)) : 0;
        const int my = s.w > s.h ? int(std::lround((32 - s.h / (double(s.w) / 32)) / 2)) : 0;
        for (int y = my; y < 32; ++y) {
            const long long sy = (2LL * (y - my) + 1) * side / 64;
            if (sy >= s.h)
                break;
            const auto* in = reinterpret_cast<const std::uint32_t*>(picture1Picture.constScanLine(int(sy)));
            std::uint32_t* row = d.Row(y);
            for (int x = mx; x < 32; ++x) {
                const long long sx = (2LL * (x - mx) + 1) * side / 64;
                if (sx >= s.w)
                    break;
                row[x] = in[sx];
            }
        }
    }

    void Step(int x, int y)
    {
        tk::ColorSurface p1 = Surface(picture1);
        // Picture1 from Picture1Copy, whole.
        tk::BlitColorToColor(p1, 0, 0, Surface(picture1Copy), 0, 0, s.w, s.h, tk::RasterOp::Copy);
        // The piece: AND its mask, XOR its image, clipped to the picture.
        const int cx = std::max(0, x), cy = std::max(0, y);
        const int cw = std::min(s.w, x + scaleMask.width()) - cx, ch = std::min(s.h, y + scaleMask.height()) - cy;
        if (cw > 0 && ch > 0) {
            tk::BlitColorToColor(p1, cx, cy, Surface(scaleMask), cx - x, cy - y, cw, ch, tk::RasterOp::And);
            tk::BlitColorToColor(p1, cx, cy, Surface(scaleImage), cx - x, cy - y, cw, ch, tk::RasterOp::Xor);
        }
        // Picture1's picture becomes a copy of its image.
        CopyWhole(picture1Picture, picture1);
        // The view: cleared, then the picture copied in.
        tk::FillRect(Surface(picture2), 0, 0, s.w, s.h, tk::ToStored(tk::kWhite));
        CopyWhole(picture2, picture1Picture);
        // The thumbnail, painted by the view's update and by the move.
        PaintIcon();
        PaintIcon();
    }
};

void PlainDragStep(benchmark::State& state, Size s)
{
    PlainDrag plain(s);
    const int x0 = std::max(0, (s.w - kSelection) / 2), y0 = std::max(0, (s.h - kSelection) / 2);
    bool away = false;
    const std::int64_t before = bench::LargeAllocations();
    for (auto _ : state) {
        away = !away;
        plain.Step(away ? x0 + kStride : x0, away ? y0 + kStride : y0);
        benchmark::DoNotOptimize(plain.icon.constBits());
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, before);
}

// The window shown, as a user's is when the dialog closes.
struct OpenRig {
    Form1 w;
    PaintWatch watch;
    explicit OpenRig(Size /*s*/)
    {
        w.show();
        w.Picture1->Widget()->installEventFilter(&watch);
        w.PicIcon->Widget()->installEventFilter(&watch);
        Settle();
    }
};

QImage DecodeOnce(const QString& path)
{
    QImageReader reader(path);
    return reader.read();
}

// Each open is paired with a decode of the same file just before it, timed
// apart (counter decode_s): the machine is shared, and a ratio of two
// neighbouring timings drifts less than one of two separate benchmarks.
void Open(benchmark::State& state, Size s)
{
    const QString path = Png(s);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    auto& rig = Kept<OpenRig>("open/" + s.Name(), s);
    Form1* w = &rig.w;
    double decodeSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DecodeOnce(path).constBits());
        decodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
        w->OpenFile(path);
        // Until the window has painted the new picture.
        const int before = rig.watch.paints;
        QElapsedTimer clock;
        clock.start();
        while (rig.watch.paints == before && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    state.counters["decode_s"] =
        decodeSeconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    if (w->Picture1->Width() != s.w || w->Picture1->Height() != s.h)
        state.SkipWithError("the picture did not open");
}

// Qt's reader alone, as a benchmark of its own.
void Decode(benchmark::State& state, Size s)
{
    const QString path = Png(s);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeOnce(path).constBits());
}

// The program's own loader alone (libspng for PNG), on the same file.
void Load(benchmark::State& state, Size s)
{
    const QString path = Png(s);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tk::LoadPicture(path).Handle());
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

// The painted 256 x 256 drag, its largest picture against its smallest:
// flat means the cost does not follow the picture's size.
constexpr double kFlat = 2.0;

void DragSummary(const bench::Results& r, std::FILE* out)
{
    bool any = false;
    for (const Size& s : bench::kSizes)
        any = any || Find(r, Name("DragStep", s)) || Find(r, Name("DragPaint", s));
    if (!any)
        return;
    std::fprintf(out, "\n#### Dragging a 256\u00D7256 selection\n\n");
    std::fprintf(out,
                 "Painted move: the move posted to the shown window, the event loop run until the window has "
                 "painted it, the piece sweeping across the whole picture (a new place every move, new tiles "
                 "every few). Handler only: the mouse-move handler between two places 16 pixels apart. "
                 "Targets: the painted move flat in picture size (at most %.0f\u00D7 from the smallest "
                 "picture to the largest); at 4096\u00D74096 the handler under 1/5 of one memcpy of the "
                 "picture (one thread, as the handler runs) and at least 20\u00D7 faster than the plain "
                 "realisation; no allocation of 1 MiB or more on any move.\n\n",
                 kFlat);
    std::fprintf(out,
                 "| Picture | Painted move | Handler only | memcpy of the picture | handler / memcpy | Plain | "
                 "plain / handler | Big allocs per move | Met |\n");
    std::fprintf(out, "|---|---:|---:|---:|---:|---:|---:|---:|---|\n");
    for (const Size& s : bench::kSizes) {
        const bench::Result* paint = Find(r, Name("DragPaint", s));
        const bench::Result* step = Find(r, Name("DragStep", s));
        const bench::Result* mem = Find(r, Name("Memcpy", s));
        const bench::Result* plain = Find(r, Name("PlainDragStep", s));
        if (!step && !paint)
            continue;
        const double vsMem = step && mem ? step->seconds / mem->seconds : 0;
        const double vsPlain = step && plain ? plain->seconds / step->seconds : 0;
        const double allocs =
            std::max(step ? step->Counter("big_allocs") : 0, paint ? paint->Counter("big_allocs") : 0);
        const std::string met = s.w == 4096 ? bench::Met(vsMem < 0.2 && vsPlain >= 20 && allocs == 0)
                                            : "allocations: " + bench::Met(allocs == 0);
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", s.Label().c_str(),
                     paint ? bench::Duration(paint->seconds).c_str() : "n/a",
                     step ? bench::Duration(step->seconds).c_str() : "n/a",
                     mem ? bench::Duration(mem->seconds).c_str() : "n/a", bench::Fixed(vsMem, 2).c_str(),
                     plain ? bench::Duration(plain->seconds).c_str() : "n/a", bench::Fixed(vsPlain, 1).c_str(),
                     bench::Fixed(allocs, 2).c_str(), met.c_str());
    }
}

// The goals for the whole picture: a move within one frame of a
// 60 Hz display at 16 MP, two at 64 MP; a lift within 30 and 100 ms.
double MoveGoal(Size s)
{
    return s.w * s.h <= 4096 * 4096 ? 0.008 : 0.016;
}
double LiftGoal(Size s)
{
    return s.w * s.h <= 4096 * 4096 ? 0.030 : 0.100;
}
std::string Megapixels(Size s)
{
    return bench::Fixed(double(s.w) * s.h / (1 << 20), 0) + " MP";
}

void WholeSummary(const bench::Results& r, std::FILE* out)
{
    bool any = false;
    for (const Size& s : kWholeSizes)
        any = any || Find(r, Name("WholeDrag", s)) || Find(r, Name("WholeLift", s));
    if (!any)
        return;
    std::fprintf(out, "\n#### Dragging the whole picture (\"Alles Markieren\", then a drag)\n\n");
    std::fprintf(out,
                 "Each move and each press posted to the shown window, the event loop run until the window has "
                 "painted it; the moves run back and forth over about the shown part, a new place every move. "
                 "The lift is the press: the cut, the first drawing of the piece and its paint. Targets: a move "
                 "within 8 ms at 16 MP and 16 ms at 64 MP, a lift within 30 ms and 100 ms. Beside them one "
                 "memcpy of the picture on the toolkit's threads.\n\n");
    std::fprintf(out,
                 "| Picture | Move | Met | Lift | Met | memcpy of the picture (threads) | Big allocs per move "
                 "|\n|---|---:|---|---:|---|---:|---:|\n");
    for (const Size& s : kWholeSizes) {
        const bench::Result* move = Find(r, Name("WholeDrag", s));
        const bench::Result* lift = Find(r, Name("WholeLift", s));
        const bench::Result* mem = Find(r, Name("MemcpyPool", s));
        if (!move && !lift)
            continue;
        std::fprintf(
            out, "| %s (%s) | %s | %s | %s | %s | %s | %s |\n", s.Label().c_str(), Megapixels(s).c_str(),
            move ? bench::Duration(move->seconds).c_str() : "n/a",
            move ? bench::Met(move->seconds <= MoveGoal(s)).c_str() : "",
            lift ? bench::Duration(lift->seconds).c_str() : "n/a",
            lift ? bench::Met(lift->seconds <= LiftGoal(s)).c_str() : "",
            mem ? (bench::Duration(mem->seconds) + " (" + bench::Fixed(mem->Counter("threads"), 0) + ")").c_str()
                : "n/a",
            move ? bench::Fixed(move->Counter("big_allocs"), 2).c_str() : "");
    }
}

constexpr Size kOpenSizes[] = {bench::kSizes[0], bench::kSizes[1], bench::kSizes[2], kWholeSizes[1]};
constexpr double kOpenGoal = 1.10;

void OpenSummary(const bench::Results& r, std::FILE* out)
{
    bool any = false;
    for (const Size& s : kOpenSizes)
        any = any || Find(r, Name("Open", s));
    if (!any)
        return;
    std::fprintf(out, "\n#### Opening a PNG\n\nTarget: at most %.2f\u00D7 the decode time at 16 and 64 MP.\n\n",
                 kOpenGoal);
    std::fprintf(out, "Each open (everything after the dialog, until the shown window has painted the picture) is "
                      "paired with a decode of the same file just before it; the last columns are "
                      "Qt's reader and the program's own loader (libspng) as benchmarks of their own.\n\n");
    std::fprintf(out,
                 "| Picture | Open (after the dialog, painted) | QImageReader::read, paired | open / decode | Met "
                 "| QImageReader::read alone | tk::LoadPicture alone |\n");
    std::fprintf(out, "|---|---:|---:|---:|---|---:|---:|\n");
    for (const Size& s : kOpenSizes) {
        const bench::Result* open = Find(r, Name("Open", s));
        const bench::Result* dec = Find(r, Name("Decode", s));
        const bench::Result* load = Find(r, Name("Load", s));
        if (!open)
            continue;
        const double paired = open->Counter("decode_s");
        const double ratio = paired > 0 ? open->seconds / paired : 0;
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s | %s |\n", s.Label().c_str(),
                     bench::Duration(open->seconds).c_str(), bench::Duration(paired).c_str(),
                     bench::Fixed(ratio, 2).c_str(), s.w >= 4096 ? bench::Met(ratio <= kOpenGoal).c_str() : "",
                     dec ? bench::Duration(dec->seconds).c_str() : "n/a",
                     load ? bench::Duration(load->seconds).c_str() : "n/a");
    }
}

// A drop within a frame, and the window after a whole-picture drop, its
// undo and its redo within this many pictures of resident memory.
constexpr double kDropGoal = 0.016;
constexpr double kDropMemoryGoal = 3.5;

void Targets(const bench::Results& r, std::FILE* out)
{
    const Size big = bench::kSizes[2];
    const bench::Result* step = Find(r, Name("DragStep", big));
    const bench::Result* mem = Find(r, Name("Memcpy", big));
    const bench::Result* plain = Find(r, Name("PlainDragStep", big));
    const bench::Result* smallPaint = Find(r, Name("DragPaint", bench::kSizes[0]));
    const bench::Result* bigPaint = Find(r, Name("DragPaint", big));
    if (smallPaint && bigPaint)
        bench::TargetRow(out,
                         "Painted 256\u00D7256 drag move flat in picture size (4096\u00D74096 at most 2\u00D7 "
                         "256\u00D7256)",
                         bench::Duration(bigPaint->seconds) + " against " + bench::Duration(smallPaint->seconds) +
                             " (" + bench::Fixed(bigPaint->seconds / smallPaint->seconds, 2) + "\u00D7)",
                         bigPaint->seconds <= kFlat * smallPaint->seconds);
    if (step && mem)
        bench::TargetRow(out, "Drag handler at 4096\u00D74096 < 1/5 of one memcpy of the picture (one thread)",
                         bench::Fixed(step->seconds / mem->seconds, 3) + "\u00D7 (" +
                             bench::Duration(step->seconds) + " against " + bench::Duration(mem->seconds) + ")",
                         step->seconds < 0.2 * mem->seconds);
    if (step && plain)
        bench::TargetRow(out, "Drag handler at 4096\u00D74096 \u2265 20\u00D7 faster than the plain realisation",
                         bench::Fixed(plain->seconds / step->seconds, 1) + "\u00D7 (plain " +
                             bench::Duration(plain->seconds) + ")",
                         plain->seconds >= 20 * step->seconds);
    double worst = -1;
    std::string where;
    for (const Size& s : bench::kSizes)
        for (const char* what : {"DragStep", "DragPaint"})
            if (const bench::Result* st = Find(r, Name(what, s)); st && st->Counter("big_allocs") > worst)
                worst = st->Counter("big_allocs"), where = s.Label();
    if (worst >= 0)
        bench::TargetRow(out, "No allocation of 1 MiB or more on a 256\u00D7256 drag move",
                         worst == 0 ? "0 per move at every size"
                                    : bench::Fixed(worst, 2) + " per move (" + where + ")",
                         worst == 0);
    for (const Size& s : kWholeSizes) {
        if (const bench::Result* move = Find(r, Name("WholeDrag", s)))
            bench::TargetRow(out,
                             "Whole-picture drag move at " + Megapixels(s) + " \u2264 " +
                                 bench::Duration(MoveGoal(s)) + " (in the program, painted)",
                             bench::Duration(move->seconds), move->seconds <= MoveGoal(s));
        // "Schritt für Schritt" records within one frame.
        if (const bench::Result* move = Find(r, Name("WholeDragRecorded", s)))
            bench::TargetRow(out,
                             "Whole-picture drag move at " + Megapixels(s) +
                                 " while \u201CSchritt f\u00FCr Schritt\u201D records \u2264 16 ms (painted)",
                             bench::Duration(move->seconds), move->seconds <= 0.016);
        if (const bench::Result* lift = Find(r, Name("WholeLift", s)))
            bench::TargetRow(out,
                             "Whole-picture lift at " + Megapixels(s) + " \u2264 " + bench::Duration(LiftGoal(s)) +
                                 " (in the program, painted)",
                             bench::Duration(lift->seconds), lift->seconds <= LiftGoal(s));
        for (const char* what : {"WholeDrop", "WholeDropInPlace"})
            if (const bench::Result* drop = Find(r, Name(what, s)))
                bench::TargetRow(out,
                                 std::string("Whole-picture drop ") +
                                     (what == std::string("WholeDrop") ? "moved" : "in place") + " at " +
                                     Megapixels(s) + " \u2264 16 ms (in the program, painted)",
                                 bench::Duration(drop->seconds) + " (median " +
                                     bench::Duration(drop->Counter("median_s")) + ", worst " +
                                     bench::Duration(drop->Counter("worst_s")) + ", one drop after another)",
                                 drop->seconds <= kDropGoal);
        if (const bench::Result* m = Find(r, Name("WholeDropMemory", s))) {
            const double most =
                std::max({m->Counter("drop"), m->Counter("undo"), m->Counter("redo"), m->Counter("later")});
            bench::TargetRow(out,
                             "Resident memory after a whole-picture drop, undo and redo at " + Megapixels(s) +
                                 " \u2264 " + bench::Fixed(kDropMemoryGoal, 1) + " pictures",
                             bench::Fixed(m->Counter("drop"), 2) + ", " + bench::Fixed(m->Counter("undo"), 2) +
                                 ", " + bench::Fixed(m->Counter("redo"), 2) + " (4 s later " +
                                 bench::Fixed(m->Counter("later"), 2) + ", peak " +
                                 bench::Fixed(m->Counter("peak"), 2) + ", opened " +
                                 bench::Fixed(m->Counter("open"), 2) + "; above the window before the open)",
                             most <= kDropMemoryGoal);
        }
    }
    for (const Size& s : {big, kWholeSizes[1]}) {
        const bench::Result* open = Find(r, Name("Open", s));
        if (!open || open->Counter("decode_s") <= 0)
            continue;
        const double dec = open->Counter("decode_s");
        bench::TargetRow(out,
                         "Opening at " + Megapixels(s) + " \u2264 " + bench::Fixed(kOpenGoal, 2) +
                             "\u00D7 Qt's decode (in the program, painted)",
                         bench::Fixed(open->seconds / dec, 2) + "\u00D7 (" + bench::Duration(open->seconds) +
                             " against " + bench::Duration(dec) + ")",
                         open->seconds <= kOpenGoal * dec);
    }
}

const bool registered = [] {
    for (const Size& s : bench::kSizes) {
        Register(Name("DragStep", s), DragStep, s);
        Register(Name("DragPaint", s), DragPaint, s);
        Register(Name("PlainDragStep", s), PlainDragStep, s);
    }
    for (const Size& s : kWholeSizes) {
        Register(Name("WholeDrag", s), WholeDrag<>, s);
        Register(Name("WholeDragRecorded", s), WholeDrag<RecordingRig>, s);
        Register(Name("WholeLift", s), WholeLift, s);
        Register(Name("WholeDrop", s), WholeDrop, s, DropAt::Moved);
        Register(Name("WholeDropInPlace", s), WholeDrop, s, DropAt::InPlace);
        Register(Name("WholeDropMemory", s), WholeDropMemory, s)->Iterations(1);
    }
    for (const Size& s : kOpenSizes) {
        Register(Name("Open", s), Open, s);
        Register(Name("Decode", s), Decode, s);
        Register(Name("Load", s), Load, s);
    }
    bench::AtSummary(30, DragSummary);
    bench::AtSummary(35, WholeSummary);
    bench::AtSummary(40, OpenSummary);
    bench::AtTargets(30, Targets);
    return true;
}();

} // namespace
