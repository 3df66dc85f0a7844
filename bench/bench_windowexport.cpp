// SPDX-License-Identifier: MIT
// The window's own exports of the whole picture, with transparency and as
// an icon of every side, through their menu items, and the longest the
// interface thread goes without taking its events meanwhile: the picture
// is made and encoded on a thread of its own while the window repaints
// and "Abbrechen" is heard.

#include "bench_main.h"
#include "editor/form1.h"
#include "editor/iconexport/iconsizesdialog.h"
#include "maskbuild/iconimages.h"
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

// An export through the window's menu: its item, and the file it writes.
struct Export {
    const char* kind; // in the benchmark's name
    const char* item;
    const char* file;
    const char* target; // its row among the targets
};
constexpr Export kExports[] = {
    {"transparent", "mnuExportTransparent", "window-export.png",
     "an export of 64 MP blocks the window \u2264 16 ms"},
    {"icon", "mnuExportIcon", "window-export.ico", "an icon export of 64 MP blocks the window \u2264 16 ms"}};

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

void WindowExport(benchmark::State& state, Size s, const Export& e)
{
    ExportRig* rig = RigFor(s);
    QAction* item = rig ? rig->w.findChild<QAction*>(QString::fromLatin1(e.item)) : nullptr;
    if (!item) {
        state.SkipWithError("cannot open the picture");
        return;
    }
    const QString out = QDir(bench::ScratchDir()).filePath(QString::fromLatin1(e.file));
    QFile::remove(out);
    tk::CommonDialog::SetResponder([out](const tk::CommonDialog&) { return std::optional(out); });
    // Every side the icon can hold.
    IconSizesDialog::SetResponder([](const std::vector<int>&) {
        return std::optional(std::vector<int>(std::begin(ModBitmap::kIconSides), std::end(ModBitmap::kIconSides)));
    });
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
    IconSizesDialog::SetResponder({});
    tk::SetAskSink({});
    state.counters["longest_block_ms"] = longest * 1e3;
}

std::string Name(const Export& e, Size s)
{
    return std::string("WindowExport/") + e.kind + "/" + s.Name();
}

void Summary(const bench::Results& r, std::FILE* out)
{
    if (!r.count(Name(kExports[0], kExportSizes[0])))
        return;
    std::fprintf(out, "\n#### Export from the window\n\nThe window's \"Transparent\" export of the whole picture "
                      "and its icon of every side, through their menu items: the picture is made, reduced and "
                      "encoded on a thread of its own. Longest block is the longest the interface thread went "
                      "without taking its events.\n\n"
                      "| Export | Picture | Time | Longest block |\n|---|---|---:|---:|\n");
    for (const Export& e : kExports)
        for (const Size& s : kExportSizes) {
            const auto it = r.find(Name(e, s));
            if (it == r.end())
                continue;
            std::fprintf(out, "| %s | %s | %s | %s ms |\n", e.kind, s.Label().c_str(),
                         bench::Duration(it->second.seconds).c_str(),
                         bench::Fixed(it->second.Counter("longest_block_ms"), 1).c_str());
        }
}

void Targets(const bench::Results& r, std::FILE* out)
{
    for (const Export& e : kExports) {
        const auto it = r.find(Name(e, kExportSizes[1]));
        if (it == r.end())
            continue;
        const double ms = it->second.Counter("longest_block_ms");
        bench::TargetRow(out, e.target, bench::Fixed(ms, 1) + " ms", ms <= 16);
    }
}

const bool registered = [] {
    for (const Export& e : kExports)
        for (const Size& s : kExportSizes)
            benchmark::RegisterBenchmark(Name(e, s).c_str(),
                                         [s, &e](benchmark::State& st) { WindowExport(st, s, e); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(2);
    bench::AtSummary(96, Summary);
    bench::AtTargets(96, Targets);
    return true;
}();

} // namespace
