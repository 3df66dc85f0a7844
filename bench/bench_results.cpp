// SPDX-License-Identifier: MIT
// Getting results out and in: "Speichern unter…" against Qt writing the same
// picture as PNG, and "Einfügen" of a PNG against opening the same file.
// Each is paired with its reference just before it, timed apart (counter
// ref_s): the machine is shared, and a ratio of two neighbouring timings
// drifts less than one of two separate benchmarks.

#include "bench_main.h"
#include "editor/file/saveexport.h"
#include "editor/form1.h"
#include "pictures.h"
#include "toolkit/panel.h"
#include "toolkit/savepicture.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using bench::Size;

// One window at a time, kept between the runs of one benchmark.
struct Rig {
    std::string key;
    std::unique_ptr<Form1> w;
    QString png;
};

Rig& RigFor(const std::string& key, Size s)
{
    static Rig rig;
    static const bool registered = (bench::AtTeardown([] { rig = Rig{}; }), true);
    (void)registered;
    if (rig.key != key) {
        rig = Rig{};
        rig.png = bench::ScenePng(bench::ScratchDir(), s.w, s.h);
        rig.w = std::make_unique<Form1>();
        if (!rig.png.isEmpty())
            rig.w->OpenFile(rig.png);
        rig.key = key;
    }
    return rig;
}

double Since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// What "Speichern unter…" does once its dialog has answered: the picture as
// a drop would leave it, encoded and written through a temporary file.
// Reference: QImage::save of that picture to another file.
void SaveAs(benchmark::State& state, Size s)
{
    Rig& rig = RigFor("save/" + s.Name(), s);
    if (rig.png.isEmpty() || rig.w->Picture1->Width() != s.w) {
        state.SkipWithError("the picture did not open");
        return;
    }
    const QString ours = QDir(bench::ScratchDir()).filePath(QStringLiteral("saved.png"));
    const QString theirs = QDir(bench::ScratchDir()).filePath(QStringLiteral("qt.png"));
    const QImage picture = ResultImage(AsDropped(*rig.w, rig.w->State()), ResultKind::Picture);
    double refSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(picture.save(theirs, "PNG"));
        refSeconds += Since(t0);
        state.ResumeTiming();
        tk::SavePicture(ResultImage(AsDropped(*rig.w, rig.w->State()), ResultKind::Picture), ours, "png");
    }
    state.counters["ref_s"] = refSeconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// "Einfügen" of the picture as PNG on the clipboard: one read, the bounded
// decode, the piece and its display. Reference: opening the same file
// (decode, mask, composite, view), in the same window, just before.
void Paste(benchmark::State& state, Size s)
{
    Rig& rig = RigFor("paste/" + s.Name(), s);
    QFile f(rig.png);
    if (rig.png.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    const QByteArray bytes = f.readAll();
    QAction* paste = rig.w->findChild<QAction*>(QStringLiteral("mnuPaste"));
    double refSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.w->MenuItem(1)->trigger(); // drops the piece of the last paste
        const auto t0 = std::chrono::steady_clock::now();
        rig.w->OpenFile(rig.png);
        refSeconds += Since(t0);
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        state.ResumeTiming();
        paste->trigger();
    }
    state.counters["ref_s"] = refSeconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    if (rig.w->State().Lifted == 0 || rig.w->State().X2 - rig.w->State().X1 != s.w)
        state.SkipWithError("the picture was not pasted");
}

// Pasting is measured at 64 MP too, where it weighs most.
constexpr Size kPasteSizes[] = {bench::kSizes[0], bench::kSizes[1], bench::kSizes[2], {8192, 8192}};

std::string Name(const char* what, Size s)
{
    return std::string(what) + "/" + s.Name();
}

void Summary(const bench::Results& r, std::FILE* out)
{
    bool any = false;
    for (const Size& s : kPasteSizes)
        any = any || r.count(Name("SaveAs", s)) || r.count(Name("Paste", s));
    if (!any)
        return;
    std::fprintf(out,
                 "\n#### Saving and pasting\n\n\"Speichern unter\u2026\" as PNG (the dropped picture, encoded, "
                 "written through a temporary file) beside QImage::save of the same picture; \"Einf\u00FCgen\" "
                 "of a PNG from the clipboard beside opening the same file. Each pair ran side by side.\n\n");
    std::fprintf(out, "| Size | Save as PNG | QImage::save | \u00D7 | Paste | Open | \u00D7 |\n"
                      "|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Size& s : kPasteSizes) {
        const auto save = r.find(Name("SaveAs", s));
        const auto paste = r.find(Name("Paste", s));
        auto cells = [&](auto it) {
            if (it == r.end())
                return std::string(" |  | ");
            const double ref = it->second.Counter("ref_s");
            return bench::Duration(it->second.seconds) + " | " + bench::Duration(ref) + " | " +
                   (ref > 0 ? bench::Fixed(it->second.seconds / ref, 2) : std::string("n/a"));
        };
        std::fprintf(out, "| %s | %s | %s |\n", s.Label().c_str(), cells(save).c_str(), cells(paste).c_str());
    }
}

const bool registered = [] {
    for (const Size& s : bench::kSizes)
        benchmark::RegisterBenchmark(Name("SaveAs", s).c_str(), SaveAs, s)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    for (const Size& s : kPasteSizes)
        benchmark::RegisterBenchmark(Name("Paste", s).c_str(), Paste, s)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    bench::AtSummary(45, Summary);
    return true;
}();

} // namespace
