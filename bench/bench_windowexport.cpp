// SPDX-License-Identifier: MIT
// The window's own export of the whole picture with transparency, through
// its menu item, and the longest the interface thread goes without taking
// its events meanwhile: the picture is made and encoded on a thread of its
// own while the window repaints and "Abbrechen" is heard.

#include "bench_main.h"
#include "editor/form1.h"
#include "pictures.h"
#include "toolkit/commondialog.h"
#include "toolkit/msgbox.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using bench::Size;
using Clock = std::chrono::steady_clock;

constexpr Size kExportSizes[] = {{4096, 4096}, {8192, 8192}};

struct ExportRig {
    Form1 w;
    bool ok = false;

    explicit ExportRig(Size s)
    {
        const QString path = bench::ScenePng(bench::ScratchDir(), s.w, s.h);
        if (path.isEmpty())
            return;
        w.OpenFile(path);
        ok = true;
    }
};

ExportRig* RigFor(Size s)
{
    static std::map<std::string, std::unique_ptr<ExportRig>> rigs;
    static const bool registered = (bench::AtTeardown([] { rigs.clear(); }), true);
    (void)registered;
    auto& rig = rigs[s.Name()];
    if (!rig)
        rig = std::make_unique<ExportRig>(s);
    return rig->ok ? rig.get() : nullptr;
}

void WindowExport(benchmark::State& state, Size s)
{
    ExportRig* rig = RigFor(s);
    QAction* item = rig ? rig->w.findChild<QAction*>(QStringLiteral("mnuExportTransparent")) : nullptr;
    if (!item) {
        state.SkipWithError("cannot open the picture");
        return;
    }
    const QString out = QDir(bench::ScratchDir()).filePath(QStringLiteral("window-export.png"));
    tk::CommonDialog::SetResponder([out](const tk::CommonDialog&) { return std::optional(out); });
    tk::SetAskSink([](tk::MsgButtons, const QString&, const QString&) { return tk::MsgAnswer::Yes; });
    double longest = 0;
    for (auto _ : state) {
        // A timer due at every turn of the event loop: the gaps between its
        // calls are how long the window could not answer.
        QTimer look;
        look.setInterval(0);
        Clock::time_point last = Clock::now();
        QObject::connect(&look, &QTimer::timeout, &look, [&] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double>(now - last).count());
            last = now;
        });
        look.start();
        last = Clock::now();
        item->trigger();
        // The step back to the event loop after the export counts too.
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - last).count());
        look.stop();
        if (!QFile::exists(out))
            state.SkipWithError("the export wrote nothing");
    }
    tk::CommonDialog::SetResponder({});
    tk::SetAskSink({});
    state.counters["longest_block_ms"] = longest * 1e3;
}

std::string Name(Size s)
{
    return "WindowExport/transparent/" + s.Name();
}

void Summary(const bench::Results& r, std::FILE* out)
{
    if (!r.count(Name(kExportSizes[0])))
        return;
    std::fprintf(out, "\n#### Export from the window\n\nThe window's \"Transparent\" export of the whole picture "
                      "through its menu item: the picture is made and encoded on a thread of its own. Longest "
                      "block is the longest the interface thread went without taking its events.\n\n"
                      "| Picture | Export | Longest block |\n|---|---:|---:|\n");
    for (const Size& s : kExportSizes) {
        const auto it = r.find(Name(s));
        if (it == r.end())
            continue;
        std::fprintf(out, "| %s | %s | %s ms |\n", s.Label().c_str(), bench::Duration(it->second.seconds).c_str(),
                     bench::Fixed(it->second.Counter("longest_block_ms"), 1).c_str());
    }
}

void Targets(const bench::Results& r, std::FILE* out)
{
    const auto it = r.find(Name(kExportSizes[1]));
    if (it == r.end())
        return;
    const double ms = it->second.Counter("longest_block_ms");
    bench::TargetRow(out, "an export of 64 MP blocks the window \u2264 16 ms", bench::Fixed(ms, 1) + " ms",
                     ms <= 16);
}

const bool registered = [] {
    for (const Size& s : kExportSizes)
        benchmark::RegisterBenchmark(Name(s).c_str(), [s](benchmark::State& st) { WindowExport(st, s); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
    bench::AtSummary(96, Summary);
    bench::AtTargets(96, Targets);
    return true;
}();

} // namespace
