// SPDX-License-Identifier: MIT
// "Kopieren" of a whole picture through the window's own command, and what
// a client then waits for when it asks for the PNG: the copy only takes
// the panels' pictures; the PNG with alpha is made (on every thread) when
// it is first asked for, on the interface thread, as an X client's request
// arrives there.

#include "bench_main.h"
#include "editor/form1.h"
#include "pictures.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using bench::Size;

constexpr Size kClipSizes[] = {{1024, 1024}, {4096, 4096}, {8192, 8192}};

// A window with the picture open and all of it marked ("Alles Markieren").
struct CopyRig {
    Form1 w;
    bool ok = false;

    explicit CopyRig(Size s)
    {
        const QString path = bench::ScenePng(bench::ScratchDir(), s.w, s.h);
        if (path.isEmpty())
            return;
        w.OpenFile(path);
        w.MenuItem(3)->trigger();
        ok = true;
    }
};

CopyRig* RigFor(Size s)
{
    static std::map<std::string, std::unique_ptr<CopyRig>> rigs;
    static const bool registered = (bench::AtTeardown([] { rigs.clear(); }), true);
    (void)registered;
    auto& rig = rigs[s.Name()];
    if (!rig)
        rig = std::make_unique<CopyRig>(s);
    return rig->ok ? rig.get() : nullptr;
}

enum class Timed { Copy, Png };

void Copy(benchmark::State& state, Size s, Timed timed)
{
    CopyRig* rig = RigFor(s);
    if (!rig) {
        state.SkipWithError("cannot open the picture");
        return;
    }
    double bytes = 0;
    for (auto _ : state) {
        if (timed == Timed::Png)
            state.PauseTiming();
        rig->w.MenuItem(2)->trigger(); // "Kopieren"
        if (timed == Timed::Copy)
            state.PauseTiming();
        else
            state.ResumeTiming();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (timed == Timed::Png) {
            const QByteArray png = data ? data->data(QStringLiteral("image/png")) : QByteArray();
            if (png.isEmpty())
                state.SkipWithError("the clipboard gave no PNG");
            bytes = double(png.size());
            state.PauseTiming();
        }
        QGuiApplication::clipboard()->clear();
        state.ResumeTiming();
    }
    if (timed == Timed::Png)
        state.counters["png_bytes"] = bytes;
}

std::string Name(const char* what, Size s)
{
    return std::string(what) + "/" + s.Name();
}

void Summary(const bench::Results& r, std::FILE* out)
{
    if (!r.count(Name("ClipboardCopy", kClipSizes[0])))
        return;
    std::fprintf(out,
                 "\n#### Copy to the clipboard\n\n\"Kopieren\" of the whole marked picture through the window's "
                 "command (it takes the panels' pictures; no pixel is touched), and the first request for "
                 "`image/png` after it: the view with alpha put together and encoded on every thread, on the "
                 "interface thread, which is where an X client's request is served.\n\n"
                 "| Picture | Kopieren | image/png asked | PNG |\n|---|---:|---:|---:|\n");
    for (const Size& s : kClipSizes) {
        const auto copy = r.find(Name("ClipboardCopy", s));
        const auto png = r.find(Name("ClipboardPng", s));
        if (copy == r.end() || png == r.end())
            continue;
        std::fprintf(out, "| %s | %s | %s | %s MiB |\n", s.Label().c_str(),
                     bench::Duration(copy->second.seconds).c_str(), bench::Duration(png->second.seconds).c_str(),
                     bench::Fixed(png->second.Counter("png_bytes") / double(1 << 20), 1).c_str());
    }
}

void Targets(const bench::Results& r, std::FILE* out)
{
    const auto it = r.find(Name("ClipboardCopy", kClipSizes[2]));
    if (it == r.end())
        return;
    bench::TargetRow(out, "\"Kopieren\" of 64 MP blocks the window \u2264 16 ms",
                     bench::Duration(it->second.seconds), it->second.seconds <= 0.016);
}

const bool registered = [] {
    for (const Size& s : kClipSizes) {
        benchmark::RegisterBenchmark(Name("ClipboardCopy", s).c_str(),
                                     [s](benchmark::State& st) { Copy(st, s, Timed::Copy); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(Name("ClipboardPng", s).c_str(),
                                     [s](benchmark::State& st) { Copy(st, s, Timed::Png); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(s.w >= 8192 ? 2 : 5);
    }
    bench::AtSummary(95, Summary);
    bench::AtTargets(95, Targets);
    return true;
}();

} // namespace
