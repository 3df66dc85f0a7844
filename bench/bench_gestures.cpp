// One drag step and one open, through the window's real handlers: what a
// user feels while dragging a piece or opening a file.
//
// A drag step is the whole mouse-move handler during a drag of a lifted
// 256 x 256 selection (restoring Picture1 from Picture1Copy, drawing the
// piece, the view and the thumbnail). Its references: one memcpy of the
// whole picture (Memcpy/WxH), and the same steps done the plain way on
// whole buffers that share nothing.
// An open is the work after the dialog: read the file, build the mask,
// composite and show; its reference is Qt's reader decoding that file.

#include "alloccount.h"
#include "bench_main.h"
#include "editor/form1.h"
#include "pictures.h"
#include "toolkit/color.h"
#include "toolkit/internal/rasterops.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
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
#include <utility>

namespace {

using bench::Size;

constexpr int kSelection = 256;
// Each step moves the piece this far, back and forth.
constexpr int kStride = 16;

// The PNG files, written once per size, removed at the end.
const QString& PictureDir()
{
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        bench::AtTeardown([d] { delete d; });
        return d;
    }();
    static const QString path = dir->path();
    return path;
}

QString Png(Size s)
{
    return bench::ScenePng(PictureDir(), s.w, s.h);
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
        QWidget* p1 = w.Picture1;
        w.MenuItem(1)->trigger(); // "Markieren"
        const double x0 = std::max(0, (s.w - kSelection) / 2), y0 = std::max(0, (s.h - kSelection) / 2);
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {x0, y0});
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {x0 + kSelection, y0 + kSelection});
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {x0 + kSelection, y0 + kSelection});
        grab = {x0 + 10, y0 + 10};
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, grab); // the four-way pointer
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab); // lifts
        const SelectionState& st = w.State();
        ok = st.Lifted != 0 && st.Dragging != 0 && st.X2 - st.X1 == kSelection && st.Y2 - st.Y1 == kSelection;
    }
};

std::map<std::string, std::unique_ptr<DragRig>>& Rigs()
{
    static std::map<std::string, std::unique_ptr<DragRig>> rigs;
    static const bool registered = (bench::AtTeardown([] { rigs.clear(); }), true);
    (void)registered;
    return rigs;
}

void ReportAllocations(benchmark::State& state, std::int64_t before)
{
    state.counters["big_allocs"] =
        double(bench::LargeAllocations() - before) / double(std::max<std::int64_t>(1, state.iterations()));
}

void DragStep(benchmark::State& state, Size s)
{
    auto& rig = Rigs()[s.Name()];
    if (!rig)
        rig = std::make_unique<DragRig>(s);
    if (!rig->ok) {
        state.SkipWithError("could not lift a 256 x 256 selection");
        return;
    }
    QWidget* p1 = rig->w.Picture1;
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

std::map<std::string, std::unique_ptr<Form1>>& OpenWindows()
{
    static std::map<std::string, std::unique_ptr<Form1>> windows;
    static const bool registered = (bench::AtTeardown([] { windows.clear(); }), true);
    (void)registered;
    return windows;
}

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
    auto& w = OpenWindows()[s.Name()];
    if (!w)
        w = std::make_unique<Form1>();
    double decodeSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DecodeOnce(path).constBits());
        decodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
        w->OpenFile(path);
    }
    state.counters["decode_s"] = decodeSeconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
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

std::string Name(const char* what, Size s)
{
    return std::string(what) + "/" + s.Name();
}

const bench::Result* Find(const bench::Results& r, const std::string& name)
{
    const auto it = r.find(name);
    return it == r.end() ? nullptr : &it->second;
}

void DragSummary(const bench::Results& r, std::FILE* out)
{
    bool any = false;
    for (const Size& s : bench::kSizes)
        any = any || Find(r, Name("DragStep", s));
    if (!any)
        return;
    std::fprintf(out, "\n#### One drag step (256\u00D7256 selection)\n\n");
    std::fprintf(out, "Targets at 4096\u00D74096: under 1/5 of one memcpy of the picture, at least 20\u00D7 faster than "
                      "the plain realisation; no allocation of 1 MiB or more on any move.\n\n");
    std::fprintf(out, "| Picture | Drag step | memcpy of the picture | step / memcpy | Plain | plain / step | Big "
                      "allocs per move | Met |\n");
    std::fprintf(out, "|---|---:|---:|---:|---:|---:|---:|---|\n");
    for (const Size& s : bench::kSizes) {
        const bench::Result* step = Find(r, Name("DragStep", s));
        const bench::Result* mem = Find(r, Name("Memcpy", s));
        const bench::Result* plain = Find(r, Name("PlainDragStep", s));
        if (!step)
            continue;
        const double vsMem = mem ? step->seconds / mem->seconds : 0;
        const double vsPlain = plain ? plain->seconds / step->seconds : 0;
        const double allocs = step->Counter("big_allocs");
        const std::string met = s.w == 4096 ? bench::Met(vsMem < 0.2 && vsPlain >= 20 && allocs == 0)
                                            : "allocations: " + bench::Met(allocs == 0);
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s | %s | %s |\n", s.Label().c_str(),
                     bench::Duration(step->seconds).c_str(), mem ? bench::Duration(mem->seconds).c_str() : "n/a",
                     bench::Fixed(vsMem, 2).c_str(), plain ? bench::Duration(plain->seconds).c_str() : "n/a",
                     bench::Fixed(vsPlain, 1).c_str(), bench::Fixed(allocs, 2).c_str(), met.c_str());
    }
}

void OpenSummary(const bench::Results& r, std::FILE* out)
{
    bool any = false;
    for (const Size& s : bench::kSizes)
        any = any || Find(r, Name("Open", s));
    if (!any)
        return;
    std::fprintf(out, "\n#### Opening a PNG\n\nTarget: at most 1.3\u00D7 the decode time at 4096\u00D74096.\n\n");
    std::fprintf(out, "Each open is paired with a decode of the same file just before it; the last column is "
                      "Qt's reader as a benchmark of its own.\n\n");
    std::fprintf(out, "| Picture | Open (after the dialog) | QImageReader::read, paired | open / decode | Met | "
                      "QImageReader::read alone |\n");
    std::fprintf(out, "|---|---:|---:|---:|---|---:|\n");
    for (const Size& s : bench::kSizes) {
        const bench::Result* open = Find(r, Name("Open", s));
        const bench::Result* dec = Find(r, Name("Decode", s));
        if (!open)
            continue;
        const double paired = open->Counter("decode_s");
        const double ratio = paired > 0 ? open->seconds / paired : 0;
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s |\n", s.Label().c_str(),
                     bench::Duration(open->seconds).c_str(), bench::Duration(paired).c_str(),
                     bench::Fixed(ratio, 2).c_str(), s.w == 4096 ? bench::Met(ratio <= 1.3).c_str() : "",
                     dec ? bench::Duration(dec->seconds).c_str() : "n/a");
    }
}

void Targets(const bench::Results& r, std::FILE* out)
{
    const Size big = bench::kSizes[2];
    const bench::Result* step = Find(r, Name("DragStep", big));
    const bench::Result* mem = Find(r, Name("Memcpy", big));
    const bench::Result* plain = Find(r, Name("PlainDragStep", big));
    if (step && mem)
        bench::TargetRow(out, "Drag step at 4096\u00D74096 < 1/5 of one memcpy of the picture",
                         bench::Fixed(step->seconds / mem->seconds, 3) + "\u00D7 (" + bench::Duration(step->seconds) +
                             " against " + bench::Duration(mem->seconds) + ")",
                         step->seconds < 0.2 * mem->seconds);
    if (step && plain)
        bench::TargetRow(out, "Drag step at 4096\u00D74096 \u2265 20\u00D7 faster than the plain realisation",
                         bench::Fixed(plain->seconds / step->seconds, 1) + "\u00D7 (plain " +
                             bench::Duration(plain->seconds) + ")",
                         plain->seconds >= 20 * step->seconds);
    double worst = -1;
    std::string where;
    for (const Size& s : bench::kSizes)
        if (const bench::Result* st = Find(r, Name("DragStep", s)); st && st->Counter("big_allocs") > worst)
            worst = st->Counter("big_allocs"), where = s.Label();
    if (worst >= 0)
        bench::TargetRow(out, "No allocation of 1 MiB or more on a drag move",
                         worst == 0 ? "0 per move at every size"
                                    : bench::Fixed(worst, 2) + " per move (" + where + ")",
                         worst == 0);
    const bench::Result* open = Find(r, Name("Open", big));
    if (open && open->Counter("decode_s") > 0) {
        const double dec = open->Counter("decode_s");
        bench::TargetRow(out, "Opening at 4096\u00D74096 \u2264 1.3\u00D7 the decode time",
                         bench::Fixed(open->seconds / dec, 2) + "\u00D7 (" + bench::Duration(open->seconds) +
                             " against " + bench::Duration(dec) + ")",
                         open->seconds <= 1.3 * dec);
    }
}

template <typename... Args>
void Register(const std::string& name, Args&&... args)
{
    benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

const bool registered = [] {
    for (const Size& s : bench::kSizes) {
        Register(Name("DragStep", s), DragStep, s);
        Register(Name("PlainDragStep", s), PlainDragStep, s);
    }
    for (const Size& s : bench::kSizes) {
        Register(Name("Open", s), Open, s);
        Register(Name("Decode", s), Decode, s);
    }
    bench::AtSummary(30, DragSummary);
    bench::AtSummary(40, OpenSummary);
    bench::AtTargets(30, Targets);
    return true;
}();

} // namespace
