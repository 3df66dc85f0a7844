// SPDX-License-Identifier: MIT
// Autoscroll on its own: faster further out, only while a gesture is held,
// and stopping where the working picture's edge shows, the marking
// following the view.
#include "editor/form1.h"
#include "editor/panels/panellayout.h"
#include "editor/zoom/autoscroll.h"
#include "gesturedriver.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace gesturetest;

TEST(AutoScroll, FasterFurtherOutWithinBounds)
{
    EXPECT_EQ(AutoScroll::Speed(0), 2);
    EXPECT_LT(AutoScroll::Speed(10), AutoScroll::Speed(100));
    EXPECT_EQ(AutoScroll::Speed(100000), AutoScroll::Speed(1000000)) << "capped";
}

TEST(AutoScroll, ScrollsToThePicturesEdgeAndTheMarkingFollows)
{
    Form1 w;
    QTemporaryDir dir;
    ASSERT_TRUE(OpenPicture(w, dir, PatternPicture(1600, 300)));
    w.resize(700, 500);
    w.show();
    QApplication::processEvents();
    auto* scroll = w.Picture1->Widget()->findChild<AutoScroll*>();
    ASSERT_NE(scroll, nullptr);
    QScrollArea* area = w.Layout()->Area();
    QScrollBar* across = area->horizontalScrollBar();
    ASSERT_EQ(across->value(), 0);

    GestureDriver d(w.Picture1->Widget());
    d.Move({20, 20});
    EXPECT_FALSE(scroll->Tick()) << "no gesture, no scrolling";
    w.MenuItem(1)->trigger(); // "Markieren"
    Play(d, {To(20, 20), Down(20, 20)});
    // Held past the viewport's right edge.
    const QPoint out = w.Picture1->Widget()->mapFrom(area->viewport(), QPoint(area->viewport()->width() + 50, 40));
    d.Move(QPointF(out));
    int ticks = 0;
    int last = across->value();
    while (scroll->Tick() && ticks < 10000) {
        EXPECT_GT(across->value(), last);
        last = across->value();
        ++ticks;
    }
    ASSERT_GT(ticks, 0);
    const int pictureRight =
        w.Picture1->Widget()->mapTo(area->widget(), QPoint(w.Picture1->Widget()->width(), 0)).x();
    EXPECT_EQ(across->value(), std::min(across->maximum(), pictureRight - area->viewport()->width()))
        << "the picture's right edge shows at the view's right edge";
    // The marking's corner went along with the view, under the pointer.
    const int under =
        int(w.Picture1->Widget()->mapFrom(area->viewport(), QPoint(area->viewport()->width() + 50, 40)).x());
    EXPECT_EQ(w.State().X2, under);
    Play(d, {Up()});
    EXPECT_FALSE(scroll->Tick()) << "released";
}
