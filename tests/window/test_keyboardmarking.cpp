// SPDX-License-Identifier: MIT
// Marking by keyboard: the cross-hair's steps and bounds, and a marking
// made with the arrows, Space and Return against the same made with the
// mouse; then the selection's own keys move it.
#include "editor/selection/crosshair.h"
#include "gesturedriver.h"
#include "keydriver.h"
#include "support/panels.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTemporaryDir>

using namespace gesturetest;
using keytest::Activate;
using keytest::Key;
using testsupport::Kept;

namespace {

void Arrows(Form1& w, Qt::Key k, int n, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    for (int i = 0; i < n; ++i)
        Key(w, k, mods);
}

} // namespace

TEST(KeyboardMarking, MarksAsTheMouseWouldAndTheKeysThenMoveIt)
{
    QTemporaryDir dir;
    // The mouse's marking, for comparison.
    Form1 mouse;
    ASSERT_TRUE(OpenPicture(mouse, dir, PatternPicture(40, 30)));
    mouse.MenuItem(1)->trigger();
    GestureDriver d(mouse.Picture1->Widget());
    Play(d, {To(3, 8), Down(3, 8), To(21, 17), Up()});

    Form1 w;
    ASSERT_TRUE(OpenPicture(w, dir, PatternPicture(40, 30)));
    ASSERT_TRUE(Activate(w));
    Arrows(w, Qt::Key_Right, 1);
    EXPECT_EQ(w.findChild<CrossHair*>(), nullptr) << "no tool, no cross-hair: the arrows are the selection's";
    w.MenuItem(1)->trigger(); // "Markieren"
    Arrows(w, Qt::Key_Right, 3);
    Arrows(w, Qt::Key_Down, 1, Qt::ShiftModifier);
    auto* cross = w.findChild<CrossHair*>();
    ASSERT_NE(cross, nullptr);
    EXPECT_TRUE(cross->isVisible());
    EXPECT_EQ(cross->accessibleDescription(), QStringLiteral("x 3, y 8"));
    EXPECT_TRUE(SameImage(Kept(*w.Picture1), Kept(*mouse.Picture1Copy))) << "the cross-hair is not in the picture";

    Key(w, Qt::Key_Space);
    EXPECT_TRUE(w.State().FrameShown != 0);
    Arrows(w, Qt::Key_Right, 2, Qt::ShiftModifier); // 3 + 16 = 19
    Arrows(w, Qt::Key_Right, 2);                    // 21
    Arrows(w, Qt::Key_Down, 9);                     // 17
    EXPECT_EQ(cross->accessibleDescription(), QStringLiteral("marking from x 3, y 8 to x 21, y 17"));
    Key(w, Qt::Key_Return);
    EXPECT_FALSE(cross->isVisible());
    EXPECT_TRUE(CornersAre(w.State(), CornersOf(mouse.State())));
    EXPECT_EQ(w.State().Marked, -1);
    EXPECT_TRUE(SameImage(Kept(*w.PicScaleImage), Kept(*mouse.PicScaleImage)));
    EXPECT_TRUE(SameImage(Kept(*w.Picture1), Kept(*mouse.Picture1)));

    // Now the arrows nudge the marked piece, as they always did.
    Key(w, Qt::Key_Right);
    EXPECT_EQ(w.State().Lifted, -1);
    EXPECT_EQ(w.State().X1, 4);
    Key(w, Qt::Key_Return); // laid down
    EXPECT_EQ(w.State().Lifted, 0);
    EXPECT_EQ(w.State().Tool, 0);
}

TEST(KeyboardMarking, TheCursorStaysOnThePictureAndEscEndsAMarking)
{
    QTemporaryDir dir;
    Form1 w;
    ASSERT_TRUE(OpenPicture(w, dir, PatternPicture(20, 12)));
    ASSERT_TRUE(Activate(w));
    w.MenuItem(1)->trigger();
    Arrows(w, Qt::Key_Left, 2);
    Arrows(w, Qt::Key_Up, 2);
    auto* cross = w.findChild<CrossHair*>();
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->accessibleDescription(), QStringLiteral("x 0, y 0"));
    Arrows(w, Qt::Key_Right, 4, Qt::ShiftModifier);
    Arrows(w, Qt::Key_Down, 4, Qt::ShiftModifier);
    EXPECT_EQ(cross->accessibleDescription(), QStringLiteral("x 20, y 12"))
        << "just past the last pixel, no further";
    Arrows(w, Qt::Key_Left, 5);
    Arrows(w, Qt::Key_Up, 5);
    Key(w, Qt::Key_Space);
    Arrows(w, Qt::Key_Left, 3);
    Key(w, Qt::Key_Escape);
    EXPECT_FALSE(cross->isVisible());
    EXPECT_EQ(w.State().Marked, 0);
    EXPECT_EQ(w.State().FrameShown, 0);
    // Return with nothing under way does nothing; the tool stays on and the
    // cross-hair comes back with the next arrow.
    Key(w, Qt::Key_Return);
    EXPECT_EQ(w.State().Tool, 1);
    Key(w, Qt::Key_Down);
    EXPECT_TRUE(cross->isVisible());
}
