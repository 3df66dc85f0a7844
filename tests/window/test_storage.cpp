// SPDX-License-Identifier: MIT
// The tiled storage against the plain one (each raster one block, so every
// write copies or rewrites it whole): one seeded gesture sequence through
// two windows, every panel compared after every step.
#include "gesturedriver.h"
#include "support/paintspy.h"
#include "support/panels.h"
#include "toolkit/internal/keptimage.h"
#include "toolkit/internal/rasterops.h"
#include "toolkit/internal/tiledimage.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace gesturetest;

namespace {

// Each window makes its rasters in its own storage.
class StoredSession {
public:
    StoredSession(tk::Storage storage, int w, int h) : storage_(storage)
    {
        tk::SetStorage(storage_);
        session_ = std::make_unique<Session>(w, h);
    }
    ~StoredSession() { tk::SetStorage(tk::Storage::Tiles); }
    Session& Use()
    {
        tk::SetStorage(storage_);
        return *session_;
    }

private:
    tk::Storage storage_;
    std::unique_ptr<Session> session_;
};

bool SameWords(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), std::size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

std::vector<tk::Panel*> Panels(Form1& w)
{
    return {w.Picture1, w.Picture1Copy, w.Picture2, w.PicIcon,       w.PicDatei,
            w.PicDummy, w.PicImage,     w.PicMask,  w.PicScaleImage, w.PicScaleMask};
}

testing::AssertionResult SameWindows(Form1& tiled, Form1& plain)
{
    if (Fields(tiled.State()) != Fields(plain.State()))
        return testing::AssertionFailure() << "the selection states differ";
    if (tiled.Picture1->MousePointer() != plain.Picture1->MousePointer())
        return testing::AssertionFailure() << "the pointers differ";
    const auto a = Panels(tiled), b = Panels(plain);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const QImage ka = testsupport::Kept(*a[i]), kb = testsupport::Kept(*b[i]);
        if (SameWords(ka, kb))
            continue;
        const testing::AssertionResult same = SameImage(ka, kb);
        if (!same)
            return testing::AssertionFailure() << a[i]->Name().toStdString() << ": " << same.message();
        if (a[i]->Picture().IsEmpty() != b[i]->Picture().IsEmpty())
            return testing::AssertionFailure() << a[i]->Name().toStdString() << ": the pictures differ";
    }
    return testing::AssertionSuccess();
}

// One seeded gesture sequence through a tiled and a plain window. The
// windows are compared after every `compareEvery`-th step: between looks,
// the tiled panels pile up transfers that wait to be worked out, which the
// look then works out all at once.
void CompareStorages(int compareEvery, unsigned seed)
{
    // The tiled side defers every transfer, not only whole large pictures',
    // so that these small pictures test the pixels worked out when read.
    tk::DeferTransfersFrom(0);
    struct Usual {
        ~Usual() { tk::DeferTransfersFrom(-1); }
    } usual;
    // Several tiles each way, with a ragged last column and row.
    constexpr int W = 3 * tk::kTileSide + 37, H = 2 * tk::kTileSide + 21;
    StoredSession tiled(tk::Storage::Tiles, W, H), plain(tk::Storage::WholeRaster, W, H);
    ASSERT_TRUE(tiled.Use().Start(Session::Tool::Off));
    ASSERT_TRUE(plain.Use().Start(Session::Tool::Off));
    Tracker tt(tiled.Use()), tp(plain.Use());
    ASSERT_TRUE(SameWindows(tiled.Use().w, plain.Use().w));

    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto anywhere = [&] { return QPointF(uniform(-60, W + 60), uniform(-60, H + 60)); };
    const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};

    // Every event goes to both windows, then the windows are compared.
    std::vector<std::string> history;
    int step = 0;
    auto both = [&](const std::string& what, auto&& event) {
        for (Tracker* t : {&tt, &tp}) {
            (t == &tt ? tiled : plain).Use();
            event(*t);
        }
        history.push_back(std::to_string(step) + ": " + what);
        const bool look = (step + 1) % compareEvery == 0;
        const testing::AssertionResult same =
            look ? SameWindows(tiled.Use().w, plain.Use().w) : testing::AssertionSuccess();
        ++step;
        if (same)
            return true;
        std::string recent;
        const std::size_t shown = std::size_t(std::max(10, compareEvery));
        for (std::size_t i = history.size() > shown ? history.size() - shown : 0; i < history.size(); ++i)
            recent += history[i] + "\n";
        ADD_FAILURE() << "seed " << seed << ", step " << step - 1 << ": " << same.message()
                      << "\nthe last steps:\n"
                      << recent;
        return false;
    };
    auto at = [](QPointF p) {
        std::ostringstream o;
        o << " at (" << p.x() << ", " << p.y() << ")";
        return o.str();
    };
    auto move = [&](QPointF p) { return both("move" + at(p), [&](Tracker& t) { t.Move(p); }); };
    auto press = [&](Qt::MouseButton b, QPointF p) {
        return both("press " + std::to_string(int(b)) + at(p), [&](Tracker& t) { t.Press(b, p); });
    };
    auto release = [&](Qt::MouseButton b) {
        return both("release " + std::to_string(int(b)), [&](Tracker& t) { t.Release(b); });
    };

    int dragMoves = 0, marked = 0;
    while (step < 8000) {
        const SelectionState& st = tiled.Use().w.State();
        const bool selection = st.Marked != 0 || st.Lifted != 0;
        const int r = uniform(0, 99);
        bool ok = true;
        if (selection && r < 45) {
            // Lift or pick up the selection and drag it, partly off the
            // picture now and then.
            const QPointF grab(uniform(st.X1, st.X2), uniform(st.Y1, st.Y2));
            ok = move(grab) && press(Qt::LeftButton, grab);
            QPointF p = grab;
            for (int n = uniform(1, 12); ok && n > 0; --n) {
                p += QPointF(uniform(-90, 90), uniform(-90, 90));
                ok = move(p);
                dragMoves += tiled.Use().w.State().Dragging != 0;
            }
            ok = ok && release(Qt::LeftButton);
        } else if (r < 70) {
            // Mark a rectangle, with either marking button.
            const Qt::MouseButton b = uniform(0, 3) == 0 ? Qt::RightButton : Qt::LeftButton;
            if (st.Tool == 0)
                ok = both("Markieren", [](Tracker& t) { t.Menu(1); });
            ok = ok && press(b, anywhere());
            for (int n = uniform(0, 4); ok && n > 0; --n)
                ok = move(anywhere());
            ok = ok && release(b);
        } else if (r < 80) {
            ok = press(Qt::LeftButton, anywhere()) && release(Qt::LeftButton); // drops, or switches off
        } else if (r < 85) {
            ok = both("Markieren", [](Tracker& t) { t.Menu(1); });
        } else if (r < 88) {
            ok = both("Alles Markieren", [](Tracker& t) { t.Menu(3); });
        } else {
            // Loose events with any button.
            const Qt::MouseButton b = buttons[uniform(0, 2)];
            const int kind = uniform(0, 2);
            ok = kind == 0 ? move(anywhere()) : kind == 1 ? press(b, anywhere()) : release(b);
        }
        if (!ok)
            return;
        marked += tiled.Use().w.State().Marked != 0;
    }
    // The sequence must really drag, or it says little about the drag.
    EXPECT_GT(dragMoves, 100);
    EXPECT_GT(marked, 100);
    ASSERT_TRUE(SameWindows(tiled.Use().w, plain.Use().w)) << "at the end";
    std::cout << dragMoves << " drag moves, " << marked << " steps with a marked selection\n";
}

} // namespace

TEST(Storage, TiledAndPlainGiveTheSamePanelsAfterEveryStep)
{
    CompareStorages(1, 20261222);
}

// Looked at rarely, the tiled panels hold long chains of transfers still to
// be worked out, across drags, drops and marks; the first look works them
// out and must find what the plain storage wrote at once.
TEST(Storage, TiledAndPlainAgreeWhenThePanelsAreReadRarely)
{
    CompareStorages(97, 20261223);
}

// Every batch written by streaming stores, as pictures larger than the
// last-level cache are: the same panels, step by step.
TEST(Storage, TiledAndPlainAgreeWithStreamingStores)
{
    tk::StreamWritesFrom(0);
    struct Usual {
        ~Usual() { tk::StreamWritesFrom(-1); }
    } usual;
    CompareStorages(3, 20261226);
}

namespace {

// The tiles that r meets, as one region.
QRegion TilesMeeting(const QRect& r)
{
    const int s = tk::kTileSide;
    const int x0 = r.left() / s * s, y0 = r.top() / s * s;
    const int x1 = (r.right() / s + 1) * s, y1 = (r.bottom() / s + 1) * s;
    return QRegion(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

// One drag move on a large picture repaints the working picture and the view
// only where the selection was and now is, to the tile.
TEST(Storage, ADragMoveRepaintsOnlyAroundTheSelection)
{
    constexpr int W = 5 * tk::kTileSide, H = 4 * tk::kTileSide;
    Session s(W, H);
    ASSERT_TRUE(s.Start(Session::Tool::Mark));
    s.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.w));
    // Mark 60 x 50 at (300, 200), pick it up and drag it a little.
    Play(s.d, {Down(300, 200), To(360, 250), Up(), To(320, 220), Down(320, 220), To(330, 225), To(341, 231)});
    ASSERT_NE(s.w.State().Dragging, 0);
    QApplication::processEvents();
    QApplication::processEvents();

    testsupport::PaintSpy p1, p2;
    s.w.Picture1->Widget()->installEventFilter(&p1);
    s.w.Picture2->Widget()->installEventFilter(&p2);
    const QRect before(s.w.State().X1, s.w.State().Y1, s.w.State().SelW, s.w.State().SelH);
    s.d.Move({355, 262});
    const QRect after(s.w.State().X1, s.w.State().Y1, s.w.State().SelW, s.w.State().SelH);
    ASSERT_NE(before, after);
    QApplication::processEvents(); // the queued repaint requests, then the paints
    QApplication::processEvents();
    s.w.Picture1->Widget()->removeEventFilter(&p1);
    s.w.Picture2->Widget()->removeEventFilter(&p2);

    // Picture2 lies under a picture this large and may see no paint at all.
    const QRegion allowed = TilesMeeting(before) | TilesMeeting(after);
    for (const auto& [name, spy] : {std::pair{"Picture1", &p1}, std::pair{"Picture2", &p2}}) {
        const QRegion outside = spy->All() - allowed;
        EXPECT_TRUE(outside.isEmpty()) << name << " repainted outside the selection's tiles, at "
                                       << outside.boundingRect().x() << "," << outside.boundingRect().y();
    }
    EXPECT_TRUE(p1.All().intersects(after));
    Play(s.d, {Up()});
}
