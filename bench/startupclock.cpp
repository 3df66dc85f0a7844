// SPDX-License-Identifier: MIT
// Times a program's start-up from the outside: from the exec to its main
// window being mapped, and to that window showing the picture in Picture1.
// Nothing is added to the program; the clock watches the X server.
//
//   startupclock [--runs N] [--markdown] [--versus-decode QTDECODE] PROGRAM PICTURE
//   startupclock [--runs N] [--markdown] [--versus-decode QTDECODE] --scene SIDE PROGRAM
//
// Runs PROGRAM PICTURE N times (default 5) on $DISPLAY, one after another,
// and prints each run and the median. --markdown adds a table, and a row for
// the targets table on a line of its own that starts with "target: ". The main window is the first top-level
// window mapped that is taller than the client area; Picture1's place in it
// is the designed one (below the menu bar). Painted means every pixel of
// Picture1's top-left block (the whole of a small picture) equals the
// picture composited over white.
//
// --scene SIDE opens the scene picture of SIDE x SIDE, written for the run.
// --versus-decode times QTDECODE PICTURE as often (a bare process that
// decodes the picture with Qt's reader and ends) and gives the start-up to
// the first painted frame as a multiple of it.

#include "pictures.h"

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClientH = 525;
constexpr int kPicture1X = 3, kPicture1Y = 48;
// The block of Picture1 read back: all of a small picture, the top-left of
// a large one (the part every window size shows).
constexpr int kBlockW = 256, kBlockH = 160;
constexpr auto kTimeout = std::chrono::seconds(20);

// What Picture1 shows once painted: alpha over white, as the loader does.
QImage Expected(const QString& path)
{
    QImage img(path);
    if (img.isNull())
        return img;
    img = img.copy(0, 0, std::min(kBlockW, img.width()), std::min(kBlockH, img.height()))
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const std::uint32_t px = row[x], rest = 255 - (px >> 24);
            const std::uint32_t r = std::min<std::uint32_t>(255, ((px >> 16) & 0xFF) + rest);
            const std::uint32_t g = std::min<std::uint32_t>(255, ((px >> 8) & 0xFF) + rest);
            const std::uint32_t b = std::min<std::uint32_t>(255, (px & 0xFF) + rest);
            row[x] = (r << 16) | (g << 8) | b;
        }
    }
    return img;
}

struct Geometry {
    int w = 0, h = 0;
};

std::optional<Geometry> GeometryOf(xcb_connection_t* c, xcb_window_t win)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr), &std::free);
    if (!g)
        return std::nullopt;
    return Geometry{g->width, g->height};
}

// Number of pixels of the block at (x, y) in the window that differ from
// `want`; -1 when the block cannot be read.
long Mismatches(xcb_connection_t* c, xcb_window_t win, int x, int y, const QImage& want)
{
    const int w = want.width(), h = want.height();
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> img(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, std::int16_t(x), std::int16_t(y),
                                          std::uint16_t(w), std::uint16_t(h), ~0u),
                            nullptr),
        &std::free);
    if (!img || img->depth < 24)
        return -1;
    const auto* px = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(img.get()));
    const int len = xcb_get_image_data_length(img.get());
    if (len < w * h * 4)
        return -1;
    long bad = 0;
    for (int j = 0; j < h; ++j) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(want.constScanLine(j));
        for (int i = 0; i < w; ++i)
            bad += (px[j * w + i] & 0xFFFFFFu) != (row[i] & 0xFFFFFFu);
    }
    return bad;
}

struct Run {
    double mappedMs = -1;
    double paintedMs = -1;
    long lastMismatch = -1;
};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

Run Once(xcb_connection_t* c, xcb_window_t root, const char* program, const char* picture, const QImage& want)
{
    Run run;
    // Events from before this run (the last run's windows) are dropped.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        std::free(e);

    char* argv[] = {const_cast<char*>(program), const_cast<char*>(picture), nullptr};
    const Clock::time_point t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        std::perror("startupclock: spawn");
        return run;
    }
    xcb_window_t win = 0;
    int clientTop = 0;
    while (Clock::now() - t0 < kTimeout && win == 0) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::fprintf(stderr, "startupclock: the program ended before its window showed\n");
                return run;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            if (m->event == root) {
                const auto g = GeometryOf(c, m->window);
                if (g && g->h > kClientH) {
                    win = m->window;
                    clientTop = g->h - kClientH;
                    run.mappedMs = Ms(Clock::now() - t0);
                }
            }
        }
        std::free(e);
    }
    while (win != 0 && Clock::now() - t0 < kTimeout) {
        run.lastMismatch = Mismatches(c, win, kPicture1X, clientTop + kPicture1Y, want);
        if (run.lastMismatch == 0) {
            run.paintedMs = Ms(Clock::now() - t0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return run;
}

// A bare Qt decode of `picture` in a process of its own, exec to exit, in
// milliseconds; negative when it failed.
double DecodeProcessMs(const char* decoder, const char* picture)
{
    char* argv[] = {const_cast<char*>(decoder), const_cast<char*>(picture), nullptr};
    const Clock::time_point t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, decoder, nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = Ms(Clock::now() - t0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    bool markdown = false;
    const char* decoder = nullptr;
    int scene = 0;
    std::vector<const char*> rest;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--markdown") == 0)
            markdown = true;
        else if (std::strcmp(argv[i], "--versus-decode") == 0 && i + 1 < argc)
            decoder = argv[++i];
        else if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc)
            scene = std::max(1, std::atoi(argv[++i]));
        else
            rest.push_back(argv[i]);
    }
    QTemporaryDir sceneDir;
    std::string scenePath;
    if (scene > 0 && rest.size() == 1) {
        scenePath = bench::ScenePng(sceneDir.path(), scene, scene).toStdString();
        if (scenePath.empty()) {
            std::fprintf(stderr, "startupclock: cannot write the scene picture\n");
            return 2;
        }
        rest.push_back(scenePath.c_str());
    }
    if (rest.size() != 2) {
        std::fprintf(stderr, "usage: startupclock [--runs N] [--markdown] [--versus-decode QTDECODE] "
                             "{PROGRAM PICTURE | --scene SIDE PROGRAM}\n");
        return 2;
    }
    QImageReader::setAllocationLimit(0); // a 64 MP picture is past Qt's default
    const QImage want = Expected(QString::fromLocal8Bit(rest[1]));
    if (want.isNull()) {
        std::fprintf(stderr, "startupclock: cannot read %s\n", rest[1]);
        return 2;
    }
    int screenNo = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNo);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startupclock: no X display\n");
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNo; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    std::vector<double> mapped, painted;
    for (int i = 0; i < runs; ++i) {
        const Run r = Once(c, root, rest[0], rest[1], want);
        std::printf("startupclock: run %d: mapped %.1f ms, painted %.1f ms\n", i + 1, r.mappedMs, r.paintedMs);
        if (r.paintedMs < 0) {
            std::fprintf(stderr, "startupclock: run %d: Picture1 never showed the picture (%ld pixels differ)\n",
                         i + 1, r.lastMismatch);
            xcb_disconnect(c);
            return 1;
        }
        mapped.push_back(r.mappedMs);
        painted.push_back(r.paintedMs);
    }
    xcb_disconnect(c);
    const double m = Median(mapped), p = Median(painted);
    const double best = *std::min_element(painted.begin(), painted.end());
    std::printf("startupclock: median of %d runs: mapped %.1f ms, painted %.1f ms (fastest %.1f ms)\n", runs, m, p,
                best);
    if (decoder) {
        std::vector<double> decoded;
        for (int i = 0; i < runs; ++i) {
            const double ms = DecodeProcessMs(decoder, rest[1]);
            if (ms < 0) {
                std::fprintf(stderr, "startupclock: %s could not decode %s\n", decoder, rest[1]);
                return 1;
            }
            decoded.push_back(ms);
        }
        const double d = Median(decoded);
        const QImage size(QString::fromLocal8Bit(rest[1]));
        std::printf("startupclock: %d x %d: painted %.1f ms, bare Qt decode process %.1f ms (median of %d): "
                    "%.2fx\n",
                    size.width(), size.height(), p, d, runs, p / d);
        if (markdown) {
            // At 64 MP the decoding outweighs the start-up, and reading beside
            // it should win more.
            const double goal = std::int64_t(size.width()) * size.height() >= (std::int64_t(64) << 20) ? 0.8 : 1.0;
            const double mp = double(size.width()) * size.height() / (1 << 20);
            std::printf("target: | Open from outside at %.0f MP \u2264 %.1f\u00D7 a bare Qt decode process | "
                        "%.2f\u00D7 (%.0f ms against %.0f ms) | %s |\n",
                        mp, goal, p / d, p, d, p / d <= goal ? "yes" : "**no**");
            std::printf("\n#### Open from outside against a bare Qt decode process (%d\u00D7%d)\n\n"
                        "`velumbra PICTURE` under Xvfb, exec to Picture1 showing the picture, beside a process "
                        "that only decodes the same file with Qt's reader (exec to exit); medians of %d.\n\n",
                        size.width(), size.height(), runs);
            std::printf("| Picture | First painted frame | Bare Qt decode process | \u00D7 |\n"
                        "|---|---:|---:|---:|\n| %d\u00D7%d | %.0f ms | %.0f ms | %.2f |\n",
                        size.width(), size.height(), p, d, p / d);
        }
        return 0;
    }
    if (markdown) {
        std::printf("target: | Start-up to the first shown frame, reported | %.0f ms to the first painted frame "
                    "(median of %d; window mapped at %.0f ms) | yes |\n",
                    p, runs, m);
        std::printf("\n#### Start-up (`velumbra samples/scene.png` under Xvfb, no window manager)\n\n");
        std::printf(
            "Timed from outside: exec to the main window mapped, and to Picture1 showing the picture.\n\n");
        std::printf("| Runs | Window mapped (median) | First painted frame (median) | Fastest painted |\n");
        std::printf("|---:|---:|---:|---:|\n| %d | %.0f ms | %.0f ms | %.0f ms |\n", runs, m, p, best);
    }
    return 0;
}
