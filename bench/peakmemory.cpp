// SPDX-License-Identifier: MIT
// Peak resident memory of a session with a 4096 x 4096 picture: the window
// shown, the picture opened, a 256 x 256 piece marked, lifted, dragged over
// 50 steps and dropped. Printed as a multiple of one raster of that picture
// (64 MiB) above the resident memory before the open.
//
//   peakmemory [--markdown] [PICTURE.png]
//       --markdown adds a table, and a row for the targets table on a line
//       of its own that starts with "target: "
//   peakmemory --write PICTURE.png     writes the picture and ends
//
// Without a picture it writes one in a child process first, so that making
// it leaves no trace in this process's peak.

#include "editor/form1.h"
#include "pictures.h"
#include "procstatus.h"
#include "toolkit/heap.h"
#include "toolkit/panel.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using bench::ResetPeak;
using bench::StatusBytes;

constexpr int kSide = 4096;
constexpr double kRaster = double(kSide) * kSide * 4;
constexpr int kSelection = 256;
constexpr int kSteps = 50;

bool WriteInChild(const QString& path)
{
    const QByteArray p = path.toLocal8Bit();
    char self[] = "/proc/self/exe";
    char flag[] = "--write";
    char* argv[] = {self, flag, const_cast<char*>(p.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    QCoreApplication::processEvents(); // the repaints a real session would do
}

double Rasters(long long bytes, long long baseline)
{
    return double(bytes - baseline) / kRaster;
}

} // namespace

int main(int argc, char** argv)
{
    tk::KeepFreedHeap(); // as the program does
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return bench::ScenePicture(kSide, kSide).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    bool markdown = false;
    QString picture;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--markdown") == 0)
            markdown = true;
        else
            picture = QString::fromLocal8Bit(argv[i]);
    }
    QTemporaryDir dir;
    if (picture.isEmpty()) {
        picture = dir.filePath(QStringLiteral("scene-4096.png"));
        if (!WriteInChild(picture)) {
            std::fprintf(stderr, "peakmemory: cannot write %s\n", qPrintable(picture));
            return 1;
        }
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rc = 0;
    {
        Form1 w;
        w.show();
        QCoreApplication::processEvents();
        const long long baseline = StatusBytes("VmRSS");
        const bool reset = ResetPeak();

        w.OpenFile(picture);
        QCoreApplication::processEvents();
        const long long afterOpen = StatusBytes("VmRSS");
        if (w.Picture1->Width() != kSide || w.Picture1->Height() != kSide) {
            std::fprintf(stderr, "peakmemory: the picture did not open\n");
            return 1;
        }

        QWidget* p1 = w.Picture1->Widget();
        w.MenuItem(1)->trigger(); // "Markieren"
        const QPointF a(1000, 1000), b(1000 + kSelection, 1000 + kSelection), grab(1010, 1010);
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, a);
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, b);
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, b);
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, grab);
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab); // lifts
        const bool lifted = w.State().Lifted != 0 && w.State().Dragging != 0;
        QPointF at = grab;
        for (int i = 0; i < kSteps; ++i) {
            at += QPointF(37, 23); // across the picture
            Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at);
        }
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        const long long afterDrag = StatusBytes("VmRSS");
        // A press outside the piece drops it.
        Send(p1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {5, 5});
        Send(p1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {5, 5});
        Send(p1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {5, 5});
        const bool dropped = w.State().Lifted == 0 && w.State().Tool == 0;
        const long long peak = StatusBytes("VmHWM");
        const long long end = StatusBytes("VmRSS");

        const double ratio = Rasters(peak, baseline);
        std::printf("peakmemory: baseline %.1f MiB (window shown), peak %.1f MiB%s\n", baseline / 1048576.0,
                    peak / 1048576.0, reset ? "" : " (counted from the start: the peak could not be reset)");
        std::printf("peakmemory: above the baseline, in 64 MiB rasters: after the open %.2f, after %d drag steps "
                    "%.2f, at the end %.2f, peak %.2f\n",
                    Rasters(afterOpen, baseline), kSteps, Rasters(afterDrag, baseline), Rasters(end, baseline),
                    ratio);
        if (!lifted || !dropped) {
            std::fprintf(stderr, "peakmemory: the piece was not %s\n", lifted ? "dropped" : "lifted");
            rc = 1;
        }
        if (markdown) {
            std::printf(
                "target: | Peak memory \u2264 9 rasters of 64 MiB (4096\u00D74096, open, lift, %d drag steps, "
                "drop) | %.2f rasters (%.0f MiB above %.0f MiB) | %s |\n",
                kSteps, ratio, (peak - baseline) / 1048576.0, baseline / 1048576.0, ratio <= 9 ? "yes" : "**no**");
            std::printf("\n#### Peak memory (4096\u00D74096, open + lift + %d drag steps + drop)\n\n", kSteps);
            std::printf("Target: at most 9 rasters of 64 MiB above the resident memory before the open.\n\n");
            std::printf(
                "| Baseline RSS | Peak RSS | (peak \u2212 baseline) / 64 MiB | Met |\n|---:|---:|---:|---|\n");
            std::printf("| %.1f MiB | %.1f MiB | %.2f | %s |\n", baseline / 1048576.0, peak / 1048576.0, ratio,
                        ratio <= 9 ? "yes" : "**no**");
        }
    }
    return rc;
}
