// SPDX-License-Identifier: MIT
// Times what a user feels from the outside: input sent through the X server
// (XTest), and the time until the screen shows its effect. Nothing is added
// to the program; the clock sends the input and watches the screen.
//
//   inputclock [--runs N] [--moves M] [--markdown] [--json FILE] PROGRAM SIDE...
//
// For each SIDE (a square scene picture SIDE x SIDE, written as PNG once)
// it runs PROGRAM PICTURE N times (default 3) on $DISPLAY and measures, each
// run:
//   - open: from the main window mapped to Picture1 showing the picture,
//     against Qt's reader decoding the same file in this process;
//   - the resident memory after the open, in pictures (4 bytes a pixel)
//     above that of the program started without a picture;
//   - "Alles Markieren" (by keyboard through the menu), then the mouse onto
//     the picture, then
//     the lift: from the press to the frame gone, the piece drawn in place;
//   - M moves of the whole picture with the button held (default 20), each
//     from the motion sent to Picture1 showing the picture at its new place;
//   - the peak resident memory from after the open to the end of the drag,
//     in pictures above the same baseline;
//   - the release, then the press that drops the picture where it was
//     moved: from the press to the frame gone; then "Rückgängig" (Ctrl+Z)
//     and "Wiederholen" (Ctrl+Y), each until the screen shows its picture;
//     the resident memory after each of the three and their peak;
//   - "Einfügen" (Ctrl+V) of the picture mirrored, served as image/png by
//     xclip when it is installed, until the piece shows.
// It prints each run and the medians; --markdown adds a table, and rows for
// the targets table on lines of their own that start with "target: ";
// --json FILE writes the medians for the benchmark script's tables.
// There must be no window manager: the window sits where the program put it.

#include "pictures.h"
#include "procstatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

using bench::ResetPeak;
using bench::StatusBytes;
using Clock = std::chrono::steady_clock;

constexpr int kClientW = 777, kClientH = 525;
constexpr int kPicture1X = 3, kPicture1Y = 48;
// The part of Picture1 that is compared: enough to see a move, small
// enough to read back often.
constexpr int kBlockW = 256, kBlockH = 160;
// Where the mouse takes the picture, in Picture1's pixels, and how far each
// move goes.
constexpr int kGrabX = 60, kGrabY = 40;
constexpr int kMoveX = 7, kMoveY = 5;
constexpr auto kTimeout = std::chrono::seconds(30);
constexpr std::uint32_t kWhite = 0xFFFFFF;
// A pixel that any colour matches: the dotted frame's and the piece's
// edges, which the comparisons leave out.
constexpr std::uint32_t kAny = 0xFF000000u;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The picture as Picture1 shows it: alpha over white, colour bits only.
QImage Composite(const QImage& in)
{
    QImage img = in.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

// What the screen should show at Picture1's pixel (x, y) with the whole
// picture moved by (sx, sy): the picture there, white where it left.
std::uint32_t Moved(const QImage& comp, int x, int y, int sx, int sy)
{
    const int px = x - sx, py = y - sy;
    if (px < 0 || py < 0 || px >= comp.width() || py >= comp.height())
        return kWhite;
    return reinterpret_cast<const std::uint32_t*>(comp.constScanLine(py))[px] & 0xFFFFFFu;
}

class Display {
public:
    Display()
    {
        int screenNo = 0;
        c_ = xcb_connect(nullptr, &screenNo);
        if (xcb_connection_has_error(c_))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screenNo; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        keys_ = xcb_key_symbols_alloc(c_);
        xcb_flush(c_);
        ok_ = keys_ != nullptr;
    }
    ~Display()
    {
        if (keys_)
            xcb_key_symbols_free(keys_);
        xcb_disconnect(c_);
    }
    bool Ok() const { return ok_; }
    xcb_connection_t* C() const { return c_; }
    xcb_window_t Root() const { return root_; }

    void DropEvents()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_))
            std::free(e);
    }

    // The first top-level window mapped that is as wide as the client area
    // and taller; 0 when none came or the program ended.
    xcb_window_t WaitMainWindow(pid_t pid, Clock::time_point t0)
    {
        while (Clock::now() - t0 < kTimeout) {
            xcb_generic_event_t* e = xcb_poll_for_event(c_);
            if (!e) {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid)
                    return 0;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            xcb_window_t found = 0;
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
                    xcb_get_geometry_reply(c_, xcb_get_geometry(c_, m->window), nullptr), &std::free);
                if (m->event == root_ && g && g->width == kClientW && g->height > kClientH)
                    found = m->window;
            }
            std::free(e);
            if (found)
                return found;
        }
        return 0;
    }

    // Picture1's top-left corner on the root window.
    std::optional<std::pair<int, int>> Picture1Origin(xcb_window_t win)
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(c_, xcb_get_geometry(c_, win), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> t(
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, win, root_, 0, 0), nullptr),
            &std::free);
        if (!g || !t)
            return std::nullopt;
        return std::make_pair(t->dst_x + kPicture1X, t->dst_y + (g->height - kClientH) + kPicture1Y);
    }

    // The block's colour bits, row by row; empty when it cannot be read.
    std::vector<std::uint32_t> Grab(int x, int y, int w, int h)
    {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> img(
            xcb_get_image_reply(c_,
                                xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(x),
                                              std::int16_t(y), std::uint16_t(w), std::uint16_t(h), ~0u),
                                nullptr),
            &std::free);
        if (!img || img->depth < 24 || xcb_get_image_data_length(img.get()) < w * h * 4)
            return {};
        const auto* px = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(img.get()));
        std::vector<std::uint32_t> out(px, px + std::size_t(w) * std::size_t(h));
        for (std::uint32_t& v : out)
            v &= 0xFFFFFFu;
        return out;
    }

    void Motion(int x, int y)
    {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, std::int16_t(x), std::int16_t(y),
                            0);
        xcb_flush(c_);
    }
    void Button(bool down)
    {
        xcb_test_fake_input(c_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_flush(c_);
    }
    void Key(xcb_keysym_t sym, bool down)
    {
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(keys_, sym),
                                                                   &std::free);
        if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
            return;
        xcb_test_fake_input(c_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes.get()[0], XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        xcb_flush(c_);
    }
    // A key with a modifier held: Ctrl+Z and the like.
    void Chord(xcb_keysym_t modifier, xcb_keysym_t sym)
    {
        Key(modifier, true);
        Key(sym, true);
        Key(sym, false);
        Key(modifier, false);
    }
    // Whether a client owns the clipboard selection now.
    bool ClipboardOwned()
    {
        static const char kName[] = "CLIPBOARD";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof kName - 1, kName), nullptr), &std::free);
        if (!atom)
            return false;
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom->atom), nullptr), &std::free);
        return owner && owner->owner != XCB_NONE;
    }
    void Focus(xcb_window_t win)
    {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, win, XCB_CURRENT_TIME);
        // A round trip: the focus is set before any key is sent.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* keys_ = nullptr;
    bool ok_ = false;
};

struct Run {
    double openMs = -1;
    // From the exec: the program reads the picture named while it makes
    // and shows its window, so part of the open can come before the map.
    double openFromExecMs = -1;
    double rssAfterOpen = -1; // bytes
    double liftMs = -1;
    std::vector<double> moveMs;
    double peakDuringDrag = -1; // bytes
    double dropMs = -1, undoMs = -1, redoMs = -1, pasteMs = -1;
    double afterDrop = -1, afterUndo = -1, afterRedo = -1, peakHistory = -1; // bytes
    std::string failure;
    // A step after the drag that did not show: its figures stay -1 and the
    // drag's still count.
    std::string missed;
};

// What the clock pastes: the picture mirrored, so that the screen tells it
// from the picture beneath, as xclip serves it.
struct PasteSource {
    QString png;
    QImage comp; // as Picture1 shows it
};

pid_t Spawn(const char* program, const char* picture)
{
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(picture), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return 0;
    return pid;
}

// xclip serving `png` as image/png on the clipboard, in the foreground so
// that its pid is the one to stop; 0 when it cannot start.
pid_t ServeClipboard(const QString& png)
{
    const QByteArray path = png.toLocal8Bit();
    char* argv[] = {const_cast<char*>("xclip"),
                    const_cast<char*>("-quiet"),
                    const_cast<char*>("-selection"),
                    const_cast<char*>("clipboard"),
                    const_cast<char*>("-t"),
                    const_cast<char*>("image/png"),
                    const_cast<char*>("-i"),
                    const_cast<char*>(path.constData()),
                    nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "xclip", &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    return failed ? 0 : pid;
}

// Ends the program as a session's end does; one that has not ended after
// the timeout is killed.
void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const Clock::time_point sent = Clock::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() - sent > kTimeout) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Every start of the program gets a state folder of its own: a changed
// picture leaves a recovery copy when the program is ended, which the next
// start would offer in a dialog, and the user's own folder stays untouched.
class StateFolder {
public:
    explicit StateFolder(const QString& parent) : parent_(parent) {}
    void Fresh()
    {
        if (!current_.isEmpty())
            QDir(current_).removeRecursively();
        current_ = QDir(parent_).filePath(QStringLiteral("state-%1").arg(++count_));
        QDir().mkpath(current_);
        qputenv("XDG_STATE_HOME", current_.toLocal8Bit());
    }

private:
    QString parent_, current_;
    int count_ = 0;
};

// Waits until the block at Picture1's top-left shows what `want` says;
// returns when it did, or nothing at the timeout.
template <class Want>
std::optional<Clock::time_point> WaitShown(Display& d, std::pair<int, int> at, int w, int h, Want want)
{
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < kTimeout) {
        const std::vector<std::uint32_t> px = d.Grab(at.first, at.second, w, h);
        bool same = !px.empty();
        for (int y = 0; same && y < h; ++y)
            for (int x = 0; same && x < w; ++x) {
                const std::uint32_t v = want(x, y);
                same = v == kAny || px[std::size_t(y) * std::size_t(w) + std::size_t(x)] == v;
            }
        if (same)
            return Clock::now();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return std::nullopt;
}

// The release, the press that drops the picture moved by (sx, sy), then
// "Rückgängig" and "Wiederholen", each timed to the screen, with the
// resident memory after each and the peak over the three.
void DropUndoRedo(Display& d, pid_t pid, std::pair<int, int> origin, const QImage& comp, int w, int h, int sx,
                  int sy, Run& run)
{
    const bool reset = ResetPeak(pid);
    d.Button(false);
    // The release frames the piece at its new place: its corner inverted.
    if (sx < w && sy < h) {
        const std::uint32_t corner = Moved(comp, sx, sy, sx, sy);
        if (!WaitShown(d, {origin.first + sx, origin.second + sy}, 1, 1,
                       [&](int, int) { return ~corner & 0xFFFFFFu; })) {
            run.missed = "the release drew no frame";
            return;
        }
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const auto settled = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return double(StatusBytes(pid, "VmRSS"));
    };
    // The pointer is the arrow until the next move: the press drops.
    const Clock::time_point pressed = Clock::now();
    d.Button(true);
    const auto dropped = WaitShown(d, origin, w, h, [&](int x, int y) { return Moved(comp, x, y, sx, sy); });
    d.Button(false);
    if (!dropped) {
        run.missed = "the press did not drop the picture";
        return;
    }
    run.dropMs = Ms(*dropped - pressed);
    run.afterDrop = settled();
    // The frames of a marked picture lie on its edges: left out.
    const auto edges = [&](int x, int y, int mx, int my) {
        return x == 0 || y == 0 || x == sx || y == sy ? kAny : Moved(comp, x, y, mx, my);
    };
    const Clock::time_point undoSent = Clock::now();
    d.Chord(0xffe3 /* Control_L */, 'z');
    const auto undone = WaitShown(d, origin, w, h, [&](int x, int y) { return edges(x, y, 0, 0); });
    if (!undone) {
        run.missed = "\"R\u00FCckg\u00E4ngig\" did not show the picture before the move";
        return;
    }
    run.undoMs = Ms(*undone - undoSent);
    run.afterUndo = settled();
    const Clock::time_point redoSent = Clock::now();
    d.Chord(0xffe3, 'y');
    const auto redone = WaitShown(d, origin, w, h, [&](int x, int y) { return edges(x, y, sx, sy); });
    if (!redone) {
        run.missed = "\"Wiederholen\" did not show the moved picture";
        return;
    }
    run.redoMs = Ms(*redone - redoSent);
    run.afterRedo = settled();
    if (reset)
        run.peakHistory = double(StatusBytes(pid, "VmHWM"));
}

// "Einfügen" with the mouse over Picture1 at the grab point, where the
// piece goes: from the keys to the piece shown. Its edges, where a frame
// may lie, and its white, which may be keyed transparent, are left out.
void PasteFromOutside(Display& d, std::pair<int, int> origin, const PasteSource& paste, int w, int h, Run& run)
{
    d.Motion(origin.first + kGrabX, origin.second + kGrabY);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const pid_t server = ServeClipboard(paste.png);
    if (!server) {
        run.missed = "cannot start xclip";
        return;
    }
    const Clock::time_point asked = Clock::now();
    while (!d.ClipboardOwned() && Clock::now() - asked < kTimeout)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const Clock::time_point sent = Clock::now();
    d.Chord(0xffe3, 'v');
    const auto shown = WaitShown(d, origin, w, h, [&](int x, int y) {
        const int px = x - kGrabX, py = y - kGrabY;
        if (px <= 0 || py <= 0 || px >= paste.comp.width() - 1 || py >= paste.comp.height() - 1)
            return kAny;
        const std::uint32_t c = Moved(paste.comp, px, py, 0, 0);
        return c == kWhite ? kAny : c;
    });
    Stop(server);
    if (!shown) {
        run.missed = "\"Einf\u00FCgen\" did not show the piece";
        return;
    }
    run.pasteMs = Ms(*shown - sent);
}

Run Once(Display& d, const char* program, const QString& picture, const QImage& comp, int moves,
         const PasteSource* paste)
{
    Run run;
    d.DropEvents();
    const QByteArray path = picture.toLocal8Bit();
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = Spawn(program, path.constData());
    if (!pid) {
        run.failure = "cannot start the program";
        return run;
    }
    const xcb_window_t win = d.WaitMainWindow(pid, t0);
    const Clock::time_point mapped = Clock::now();
    const auto origin = win ? d.Picture1Origin(win) : std::nullopt;
    if (!origin) {
        run.failure = "the main window did not show";
        Stop(pid);
        return run;
    }
    const int w = std::min({kBlockW, comp.width(), kClientW - kPicture1X});
    const int h = std::min({kBlockH, comp.height(), kClientH - kPicture1Y});
    const auto painted = WaitShown(d, *origin, w, h, [&](int x, int y) { return Moved(comp, x, y, 0, 0); });
    if (!painted) {
        run.failure = "Picture1 never showed the picture";
        Stop(pid);
        return run;
    }
    run.openMs = Ms(*painted - mapped);
    run.openFromExecMs = Ms(*painted - t0);
    // The open's own peak is not the drag's.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.rssAfterOpen = double(StatusBytes(pid, "VmRSS"));
    const bool reset = ResetPeak(pid);

    // "Alles Markieren": the inverted dotted frame shows on the top row.
    const int gx = origin->first + kGrabX, gy = origin->second + kGrabY;
    d.Motion(gx, gy);
    d.Focus(win);
    // Through the menu by keyboard, which needs no shortcut: Alt+D opens
    // "&Datei" on its first item, the fourth is "Alles Markieren".
    d.Key(0xffe9 /* Alt_L */, true);
    d.Key('d', true);
    d.Key('d', false);
    d.Key(0xffe9, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 3; ++i) {
        d.Key(0xff54 /* Down */, true);
        d.Key(0xff54, false);
    }
    d.Key(0xff0d /* Return */, true);
    d.Key(0xff0d, false);
    const std::uint32_t corner = Moved(comp, 0, 0, 0, 0);
    if (!WaitShown(d, *origin, 1, 1, [&](int, int) { return ~corner & 0xFFFFFFu; })) {
        run.failure = "\"Alles Markieren\" drew no frame";
        Stop(pid);
        return run;
    }
    // A move over the picture turns the pointer into the four-way one, so
    // that the press grabs; the pause lets the program handle it.
    d.Motion(gx + 1, gy + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const Clock::time_point pressed = Clock::now();
    d.Button(true);
    const auto lifted = WaitShown(d, *origin, w, h, [&](int x, int y) { return Moved(comp, x, y, 0, 0); });
    if (!lifted) {
        run.failure = "the press did not lift the picture";
        d.Button(false);
        Stop(pid);
        return run;
    }
    run.liftMs = Ms(*lifted - pressed);
    for (int k = 1; k <= moves; ++k) {
        const int sx = kMoveX * k, sy = kMoveY * k;
        const Clock::time_point sent = Clock::now();
        d.Motion(gx + 1 + sx, gy + 1 + sy);
        const auto shown = WaitShown(d, *origin, w, h, [&](int x, int y) { return Moved(comp, x, y, sx, sy); });
        if (!shown) {
            run.failure = "move " + std::to_string(k) + " did not show";
            break;
        }
        run.moveMs.push_back(Ms(*shown - sent));
    }
    if (reset)
        run.peakDuringDrag = double(StatusBytes(pid, "VmHWM"));
    if (run.failure.empty())
        DropUndoRedo(d, pid, *origin, comp, w, h, kMoveX * moves, kMoveY * moves, run);
    if (run.failure.empty() && run.missed.empty() && paste)
        PasteFromOutside(d, *origin, *paste, w, h, run);
    d.Button(false);
    Stop(pid);
    return run;
}

// Resident memory of the program started without a picture, once its window
// has shown and settled.
double Baseline(Display& d, const char* program)
{
    d.DropEvents();
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return -1;
    const xcb_window_t win = d.WaitMainWindow(pid, Clock::now());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double rss = win ? double(StatusBytes(pid, "VmRSS")) : -1;
    Stop(pid);
    return rss;
}

double DecodeMs(const QString& path, int runs)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point t = Clock::now();
        QImageReader reader(path);
        const QImage img = reader.read();
        v.push_back(Ms(Clock::now() - t));
        if (img.isNull())
            return -1;
    }
    return Median(v);
}

struct Figures {
    int side = 0;
    int runs = 0;
    double decodeMs = 0, openMs = 0, afterOpen = 0, liftMs = 0, moveMs = 0, moveWorstMs = 0, peak = 0;
    bool peakKnown = false;
    double dropMs = 0, undoMs = 0, redoMs = 0, pasteMs = -1;
    double afterDrop = 0, afterUndo = 0, afterRedo = 0, peakHistory = -1;
};

std::string Fixed(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A figure with its unit, or "not measured" where no run measured it.
std::string Cell(double v, int decimals, const char* unit)
{
    return v < 0 ? std::string("not measured") : Fixed(v, decimals) + unit;
}

// The medians as JSON, every time in milliseconds and every memory figure
// in pictures of 4 bytes a pixel above the baseline; -1 where a figure was
// not measured.
bool WriteJson(const char* path, double baseline, int moves, const std::vector<Figures>& all)
{
    std::FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    std::fprintf(f, "{\n  \"baseline_bytes\": %.0f,\n  \"moves\": %d,\n  \"sizes\": [", baseline, moves);
    const char* sep = "\n";
    for (const Figures& g : all) {
        const std::pair<const char*, double> fields[] = {{"decode_ms", g.decodeMs},
                                                         {"open_ms", g.openMs},
                                                         {"lift_ms", g.liftMs},
                                                         {"move_ms", g.moveMs},
                                                         {"move_worst_ms", g.moveWorstMs},
                                                         {"drop_ms", g.dropMs},
                                                         {"undo_ms", g.undoMs},
                                                         {"redo_ms", g.redoMs},
                                                         {"paste_ms", g.pasteMs},
                                                         {"after_open", g.afterOpen},
                                                         {"peak_drag", g.peakKnown ? g.peak : -1},
                                                         {"after_drop", g.afterDrop},
                                                         {"after_undo", g.afterUndo},
                                                         {"after_redo", g.afterRedo},
                                                         {"peak_history", g.peakHistory}};
        std::fprintf(f, "%s    {\"side\": %d, \"runs\": %d", sep, g.side, g.runs);
        for (const auto& [name, v] : fields)
            std::fprintf(f, ", \"%s\": %.3f", name, v);
        std::fprintf(f, "}");
        sep = ",\n";
    }
    std::fprintf(f, "\n  ]\n}\n");
    return std::fclose(f) == 0;
}

// Medians of the runs' figures; -1 when no run measured one.
template <class Get>
double MedianOf(const std::vector<Run>& runs, Get get)
{
    std::vector<double> v;
    for (const Run& r : runs)
        if (const double x = get(r); x >= 0)
            v.push_back(x);
    return Median(v);
}

bool HaveXclip()
{
    char* argv[] = {const_cast<char*>("xclip"), const_cast<char*>("-version"), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, "xclip", &quiet, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PrintMarkdown(const std::vector<Figures>& all, double baseline, int runs, int moves)
{
    for (const Figures& f : all) {
        const bool small = f.side <= 4096;
        const std::string mp = Fixed(double(f.side) * f.side / (1 << 20), 0) + " MP";
        const double moveGoal = small ? 8 : 16, liftGoal = small ? 30 : 100;
        const double ratio = f.openMs / f.decodeMs;
        auto met = [](bool ok) { return ok ? "yes" : "**no**"; };
        std::printf(
            "target: | Whole-picture drag at %s, input to screen per move \u2264 %.0f ms (outside) | %s ms "
            "(median of %d runs; worst move %s ms) | %s |\n",
            mp.c_str(), moveGoal, Fixed(f.moveMs, 1).c_str(), f.runs, Fixed(f.moveWorstMs, 1).c_str(),
            met(f.moveMs <= moveGoal));
        std::printf("target: | Whole-picture lift at %s \u2264 %.0f ms (outside) | %s ms | %s |\n", mp.c_str(),
                    liftGoal, Fixed(f.liftMs, 0).c_str(), met(f.liftMs <= liftGoal));
        std::printf(
            "target: | Open at %s \u2264 1.10\u00D7 Qt's decode, window shown to picture painted (outside) | "
            "%s\u00D7 (%s ms against %s ms) | %s |\n",
            mp.c_str(), Fixed(ratio, 2).c_str(), Fixed(f.openMs, 0).c_str(), Fixed(f.decodeMs, 0).c_str(),
            met(ratio <= 1.10));
        std::printf("target: | Memory after an open at %s \u2264 3.5 pictures (outside) | %s pictures | %s |\n",
                    mp.c_str(), Fixed(f.afterOpen, 2).c_str(), met(f.afterOpen <= 3.5));
        if (f.peakKnown)
            std::printf("target: | Peak memory during a whole-picture drag at %s \u2264 6 pictures (outside) | %s "
                        "pictures | %s |\n",
                        mp.c_str(), Fixed(f.peak, 2).c_str(), met(f.peak <= 6));
    }
    std::printf(
        "\n#### From outside: whole-picture drag, lift and open (`velumbra` under Xvfb, input by XTest)\n\n");
    std::printf("Input sent through the X server; each time runs until the screen shows the effect (a %d\u00D7%d "
                "block at Picture1's top-left read back from the X server). Memory is the program's resident set "
                "above that of the program started without a picture (%.0f MiB), in pictures of 4 bytes a pixel; "
                "the peak counts from after the open to the end of the drag. Medians of %d runs; each drag is %d "
                "moves of (%d, %d) pixels.\n\n",
                kBlockW, kBlockH, baseline / 1048576.0, runs, moves, kMoveX, kMoveY);
    std::printf("| Picture | Open (shown to painted) | Qt's decode | open / decode | After the open | Lift | Move "
                "(median) | Worst move | Peak during the drag |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Figures& f : all)
        std::printf("| %d\u00D7%d (%s MP) | %s ms | %s ms | %s | %s pictures | %s ms | %s ms | %s ms | %s |\n",
                    f.side, f.side, Fixed(double(f.side) * f.side / (1 << 20), 0).c_str(),
                    Fixed(f.openMs, 0).c_str(), Fixed(f.decodeMs, 0).c_str(),
                    Fixed(f.openMs / f.decodeMs, 2).c_str(), Fixed(f.afterOpen, 2).c_str(),
                    Fixed(f.liftMs, 0).c_str(), Fixed(f.moveMs, 1).c_str(), Fixed(f.moveWorstMs, 1).c_str(),
                    f.peakKnown ? (Fixed(f.peak, 2) + " pictures").c_str() : "not measured");
    std::printf("\nAfter the drag: the release, the press that drops the picture moved (until its frame is "
                "gone), \"R\u00FCckg\u00E4ngig\" and \"Wiederholen\" by their keys (until the screen shows "
                "the picture before the move and after it), each followed by the resident memory once settled; "
                "the peak counts from the release on. \"Einf\u00FCgen\" by its key of the picture mirrored, "
                "served as image/png by xclip, until the piece shows.\n\n");
    std::printf("| Picture | Drop | Undo | Redo | After the drop | After undo | After redo | Peak | Paste | "
                "paste / open |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Figures& f : all)
        std::printf(
            "| %d\u00D7%d (%s MP) | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", f.side, f.side,
            Fixed(double(f.side) * f.side / (1 << 20), 0).c_str(), Cell(f.dropMs, 1, " ms").c_str(),
            Cell(f.undoMs, 1, " ms").c_str(), Cell(f.redoMs, 1, " ms").c_str(), Cell(f.afterDrop, 2, "").c_str(),
            Cell(f.afterUndo, 2, "").c_str(), Cell(f.afterRedo, 2, "").c_str(), Cell(f.peakHistory, 2, "").c_str(),
            Cell(f.pasteMs, 0, " ms").c_str(), f.pasteMs >= 0 ? Fixed(f.pasteMs / f.openMs, 2).c_str() : "");
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3, moves = 20;
    bool markdown = false;
    const char* json = nullptr;
    std::vector<const char*> rest;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--moves") == 0 && i + 1 < argc)
            moves = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--markdown") == 0)
            markdown = true;
        else if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc)
            json = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (rest.size() < 2) {
        std::fprintf(stderr,
                     "usage: inputclock [--runs N] [--moves M] [--markdown] [--json FILE] PROGRAM SIDE...\n");
        return 2;
    }
    // No platform of its own: the program it starts inherits the
    // environment and must reach the display.
    QCoreApplication app(argc, argv);
    QImageReader::setAllocationLimit(0);
    Display d;
    if (!d.Ok()) {
        std::fprintf(stderr, "inputclock: no X display with XTest\n");
        return 2;
    }
    QTemporaryDir dir;
    StateFolder state(dir.path());
    state.Fresh();
    const double baseline = Baseline(d, rest[0]);
    std::printf("inputclock: the program without a picture: %.1f MiB resident\n", baseline / 1048576.0);
    const bool xclip = HaveXclip();
    if (!xclip)
        std::printf("inputclock: xclip is not installed; the paste is not measured\n");

    std::vector<Figures> all;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const int side = std::atoi(rest[i]);
        const QString png = bench::ScenePng(dir.path(), side, side);
        PasteSource paste;
        if (!png.isEmpty() && xclip) {
            const QImage mirrored = QImage(png).mirrored(true, false);
            paste.png = QDir(dir.path()).filePath(QStringLiteral("paste-%1.png").arg(side));
            paste.comp = Composite(mirrored);
            if (!mirrored.save(paste.png, "PNG"))
                paste.png.clear();
        }
        if (png.isEmpty() || (xclip && paste.png.isEmpty())) {
            std::fprintf(stderr, "inputclock: cannot write a %d x %d picture\n", side, side);
            return 1;
        }
        const QImage comp = Composite(QImage(png));
        const double picture = 4.0 * side * side;
        Figures f;
        f.side = side;
        f.runs = runs;
        f.decodeMs = DecodeMs(png, 5);
        std::vector<Run> done;
        for (int r = 0; r < runs; ++r) {
            state.Fresh();
            Run run = Once(d, rest[0], png, comp, moves, xclip ? &paste : nullptr);
            if (!run.missed.empty())
                std::fprintf(stderr, "inputclock: %d x %d, run %d: %s; its figures are not measured\n", side, side,
                             r + 1, run.missed.c_str());
            if (!run.failure.empty()) {
                std::fprintf(stderr, "inputclock: %d x %d, run %d: %s\n", side, side, r + 1, run.failure.c_str());
                return 1;
            }
            // Memory in pictures above the baseline.
            for (double* m : {&run.rssAfterOpen, &run.peakDuringDrag, &run.afterDrop, &run.afterUndo,
                              &run.afterRedo, &run.peakHistory})
                if (*m > 0)
                    *m = (*m - baseline) / picture;
            const double worst = *std::max_element(run.moveMs.begin(), run.moveMs.end());
            std::printf(
                "inputclock: %d x %d, run %d: open %.1f ms (from the exec %.1f ms; decode %.1f ms), after the "
                "open %.2f pictures, "
                "lift %.1f ms, move median %.1f ms (worst %.1f), peak during the drag %.2f pictures, drop %.1f "
                "ms, undo %.1f ms, redo %.1f ms, after them %.2f/%.2f/%.2f pictures (peak %.2f), paste %.0f ms\n",
                side, side, r + 1, run.openMs, run.openFromExecMs, f.decodeMs, run.rssAfterOpen, run.liftMs,
                Median(run.moveMs), worst, run.peakDuringDrag, run.dropMs, run.undoMs, run.redoMs, run.afterDrop,
                run.afterUndo, run.afterRedo, run.peakHistory, run.pasteMs);
            done.push_back(std::move(run));
        }
        f.openMs = MedianOf(done, [](const Run& r) { return r.openMs; });
        f.afterOpen = MedianOf(done, [](const Run& r) { return r.rssAfterOpen; });
        f.liftMs = MedianOf(done, [](const Run& r) { return r.liftMs; });
        f.moveMs = MedianOf(done, [](const Run& r) { return Median(r.moveMs); });
        for (const Run& r : done)
            f.moveWorstMs = std::max(f.moveWorstMs, *std::max_element(r.moveMs.begin(), r.moveMs.end()));
        f.peak = MedianOf(done, [](const Run& r) { return r.peakDuringDrag; });
        f.peakKnown = f.peak >= 0 &&
                      std::any_of(done.begin(), done.end(), [](const Run& r) { return r.peakDuringDrag >= 0; });
        f.dropMs = MedianOf(done, [](const Run& r) { return r.dropMs; });
        f.undoMs = MedianOf(done, [](const Run& r) { return r.undoMs; });
        f.redoMs = MedianOf(done, [](const Run& r) { return r.redoMs; });
        f.afterDrop = MedianOf(done, [](const Run& r) { return r.afterDrop; });
        f.afterUndo = MedianOf(done, [](const Run& r) { return r.afterUndo; });
        f.afterRedo = MedianOf(done, [](const Run& r) { return r.afterRedo; });
        if (std::any_of(done.begin(), done.end(), [](const Run& r) { return r.peakHistory >= 0; }))
            f.peakHistory = MedianOf(done, [](const Run& r) { return r.peakHistory; });
        if (xclip)
            f.pasteMs = MedianOf(done, [](const Run& r) { return r.pasteMs; });
        all.push_back(f);
    }
    if (json && !WriteJson(json, baseline, moves, all)) {
        std::fprintf(stderr, "inputclock: cannot write %s\n", json);
        return 1;
    }
    if (markdown)
        PrintMarkdown(all, baseline, runs, moves);
    return 0;
}
