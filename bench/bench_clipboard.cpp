// SPDX-License-Identifier: MIT
// "Kopieren" of a whole picture through the window's own command, and how
// long the interface thread is held by a client's first request for the
// PNG or the BMP: the copy only takes the panels' pictures and starts the
// PNG with alpha and the opaque BMP on threads of their own; a request is served on the interface
// thread, as an X client's request arrives there, and waits for whatever
// of the PNG is still to be made.

#include "bench_main.h"
#include "editor/clipboard/backgroundpng.h"
#include "editor/form1.h"
#include "pictures.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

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

// What is timed: "Kopieren"; a request for the PNG (or the BMP) at once
// after it (the client waits for all of the work, and so does the
// interface thread); a request once the work is done; the work itself,
// from the copy until both are made.
enum class Timed { Copy, PngAtOnce, PngMade, BmpAtOnce, BmpMade, Made };

bool Asks(Timed t)
{
    return t == Timed::PngAtOnce || t == Timed::PngMade || t == Timed::BmpAtOnce || t == Timed::BmpMade;
}

QString FormatAsked(Timed t)
{
    return t == Timed::BmpAtOnce || t == Timed::BmpMade ? QStringLiteral("image/bmp")
                                                        : QStringLiteral("image/png");
}

// Until every copy's thread has ended.
void WaitForTheWork()
{
    BackgroundPng::JoinStopped();
    while (BackgroundPng::Threads() > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void Copy(benchmark::State& state, Size s, Timed timed)
{
    CopyRig* rig = RigFor(s);
    if (!rig) {
        state.SkipWithError("cannot open the picture");
        return;
    }
    const bool asks = Asks(timed);
    double bytes = 0;
    for (auto _ : state) {
        if (asks)
            state.PauseTiming();
        rig->w.MenuItem(2)->trigger(); // "Kopieren"
        if (timed == Timed::Copy)
            state.PauseTiming();
        if (timed == Timed::PngMade || timed == Timed::BmpMade)
            WaitForTheWork();
        if (asks)
            state.ResumeTiming();
        if (timed == Timed::Made) {
            WaitForTheWork();
            state.PauseTiming();
        }
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (asks) {
            const QByteArray file = data ? data->data(FormatAsked(timed)) : QByteArray();
            if (file.isEmpty())
                state.SkipWithError("the clipboard gave nothing of the format asked");
            bytes = double(file.size());
            state.PauseTiming();
        }
        QGuiApplication::clipboard()->clear();
        WaitForTheWork();
        state.ResumeTiming();
    }
    if (asks)
        state.counters["file_bytes"] = bytes;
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
                 "command: it takes the panels' pictures (no pixel is touched) and starts the PNG with alpha "
                 "and the opaque BMP on threads of their own. A client's request is served on the interface "
                 "thread, which is where an X client's request arrives: asked at once, it waits for the whole of "
                 "that work; asked once the work is done, it only hands the bytes over.\n\n"
                 "| Picture | Kopieren | Both made, in the background | image/png asked at once | image/png asked "
                 "once made | PNG | image/bmp asked at once | image/bmp asked once made |\n"
                 "|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Size& s : kClipSizes) {
        const auto copy = r.find(Name("ClipboardCopy", s));
        const auto made = r.find(Name("ClipboardPngMade", s));
        const auto atOnce = r.find(Name("ClipboardPng", s));
        const auto later = r.find(Name("ClipboardPngWhenMade", s));
        const auto bmp = r.find(Name("ClipboardBmp", s));
        const auto bmpLater = r.find(Name("ClipboardBmpWhenMade", s));
        if (copy == r.end() || made == r.end() || atOnce == r.end() || later == r.end())
            continue;
        const auto time = [&r](bench::Results::const_iterator it) {
            return it == r.end() ? std::string("\u2013") : bench::Duration(it->second.seconds);
        };
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s MiB | %s | %s |\n", s.Label().c_str(),
                     bench::Duration(copy->second.seconds).c_str(), bench::Duration(made->second.seconds).c_str(),
                     bench::Duration(atOnce->second.seconds).c_str(),
                     bench::Duration(later->second.seconds).c_str(),
                     bench::Fixed(atOnce->second.Counter("file_bytes") / double(1 << 20), 1).c_str(),
                     time(bmp).c_str(), time(bmpLater).c_str());
    }
}

void Targets(const bench::Results& r, std::FILE* out)
{
    const auto copy = r.find(Name("ClipboardCopy", kClipSizes[2]));
    const auto later = r.find(Name("ClipboardPngWhenMade", kClipSizes[2]));
    if (copy == r.end() || later == r.end())
        return;
    bench::TargetRow(out, "\"Kopieren\" of 64 MP blocks the window \u2264 16 ms",
                     bench::Duration(copy->second.seconds), copy->second.seconds <= 0.016);
    bench::TargetRow(out, "a request for the 64 MP copy once it is made blocks the window \u2264 16 ms",
                     bench::Duration(later->second.seconds), later->second.seconds <= 0.016);
    const auto bmp = r.find(Name("ClipboardBmpWhenMade", kClipSizes[2]));
    if (bmp != r.end())
        bench::TargetRow(out, "a request for the 64 MP copy as BMP once it is made blocks the window \u2264 16 ms",
                         bench::Duration(bmp->second.seconds), bmp->second.seconds <= 0.016);
}

const bool registered = [] {
    const struct {
        const char* name;
        Timed timed;
    } kinds[] = {{"ClipboardCopy", Timed::Copy},     {"ClipboardPngMade", Timed::Made},
                 {"ClipboardPng", Timed::PngAtOnce}, {"ClipboardPngWhenMade", Timed::PngMade},
                 {"ClipboardBmp", Timed::BmpAtOnce}, {"ClipboardBmpWhenMade", Timed::BmpMade}};
    for (const Size& s : kClipSizes)
        for (const auto& kind : kinds) {
            auto* b =
                benchmark::RegisterBenchmark(Name(kind.name, s).c_str(),
                                             [s, timed = kind.timed](benchmark::State& st) { Copy(st, s, timed); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            // Each run waits for the work of its copy, so none is short.
            const bool large = s.w >= 8192;
            if (kind.timed == Timed::Made || kind.timed == Timed::PngAtOnce || kind.timed == Timed::BmpAtOnce)
                b->Iterations(large ? 2 : 5);
            else
                b->Iterations(large ? 4 : 10);
        }
    bench::AtSummary(95, Summary);
    bench::AtTargets(95, Targets);
    return true;
}();

} // namespace
