// SPDX-License-Identifier: MIT
// The tolerance slider in the window: one live re-mask, as while the slider
// is held, through the window's own path (the keyed rasters into the
// panels, the composite, the view and the thumbnail), without and with the
// tolerance window's counts. The keyed rasters alone are KeyRule/Remask.

#include "bench_main.h"
#include "editor/form1.h"
#include "editor/mask/tolerancewindow.h"
#include "pictures.h"

#include <benchmark/benchmark.h>

#include <QSettings>
#include <QSlider>

#include <map>
#include <memory>
#include <string>

namespace {

using bench::Size;

std::string Name(const char* what, Size s)
{
    return std::string(what) + "/" + s.Name();
}

struct RemaskRig {
    std::unique_ptr<Form1> w;
    bool ok = false;

    explicit RemaskRig(Size s)
    {
        // The rule the slider sets must not reach the user's settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, bench::ScratchDir());
        QSettings().clear();
        w = std::make_unique<Form1>();
        const QString path = bench::ScenePng(bench::ScratchDir(), s.w, s.h);
        if (path.isEmpty())
            return;
        w->OpenFile(path);
        ok = w->HasOpened();
    }
};

RemaskRig* RigFor(Size s)
{
    static std::map<std::string, std::unique_ptr<RemaskRig>> rigs;
    static const bool registered = (bench::AtTeardown([] { rigs.clear(); }), true);
    (void)registered;
    auto& rig = rigs[s.Name()];
    if (!rig)
        rig = std::make_unique<RemaskRig>(s);
    return rig->ok ? rig.get() : nullptr;
}

enum class Counts { Hidden, Shown };

// The slider held and moved between two values, one re-mask each; let go
// at the default afterwards, so that no later benchmark inherits the rule.
void WindowRemask(benchmark::State& state, Size s, Counts counts)
{
    RemaskRig* rig = RigFor(s);
    if (!rig) {
        state.SkipWithError("could not open the picture");
        return;
    }
    ToleranceWindow* t = rig->w->Mask().Tolerance();
    t->setVisible(counts == Counts::Shown);
    QSlider* slider = t->Slider();
    slider->setSliderDown(true);
    int value = 8;
    for (auto _ : state) {
        slider->setValue(value);
        value = value == 8 ? 9 : 8;
    }
    slider->setValue(0);
    slider->setSliderDown(false);
    t->hide();
    QSettings().clear();
    state.counters["px"] = benchmark::Counter(double(s.w) * s.h, benchmark::Counter::kIsIterationInvariantRate);
}

const bool registered = [] {
    for (const Size& s : bench::kSizes) {
        benchmark::RegisterBenchmark(Name("WindowRemask", s).c_str(), WindowRemask, s, Counts::Hidden)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(Name("WindowRemaskCounted", s).c_str(), WindowRemask, s, Counts::Shown)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

} // namespace
