// One drag move and one open on a large picture, through the window's real
// handlers: what a user feels while dragging a piece or opening a file.

#include "editor/form1.h"
#include "toolkit/color.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cstdint>
#include <random>

namespace {

QString WritePicture(const QTemporaryDir& dir, int n)
{
    std::mt19937 rng(7);
    QImage img(n, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < n; ++x)
            row[x] = tk::ToStored(rng() % 3 == 0 ? tk::kWhite : (rng() & 0xFFFFFFu));
    }
    const QString path = dir.filePath(QStringLiteral("big.bmp"));
    img.save(path, "BMP");
    return path;
}

void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void BM_DragMove(benchmark::State& state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    Form1 w;
    w.OpenFile(WritePicture(dir, n));
    QWidget* p1 = w.Picture1;
    w.MenuItem(1)->trigger();
    // Mark a quarter of the picture, then grab it.
    Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10, 10});
    Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {10.0 + n / 2, 10.0 + n / 2});
    Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {10.0 + n / 2, 10.0 + n / 2});
    Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {20, 20});
    Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {20, 20});
    int step = 0;
    for (auto _ : state) {
        const double d = 20 + (step++ % 64);
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {d, d});
    }
    Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {20, 20});
    state.SetItemsProcessed(state.iterations());
}

void BM_Open(benchmark::State& state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QString path = WritePicture(dir, n);
    Form1 w;
    for (auto _ : state)
        w.OpenFile(path);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_DragMove)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
