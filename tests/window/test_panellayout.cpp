// SPDX-License-Identifier: MIT
// Where the panels sit: the designed places by default, a grid side by
// side on "Nebeneinander", a window that grows and scrolls; and what each
// panel tells a learner and a screen reader.
#include "editor/form1.h"
#include "editor/panels/panellayout.h"
#include "gesturedriver.h"
#include "support/images.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWheelEvent>

#include <map>
#include <string>
#include <vector>

using namespace gesturetest;
using testsupport::MakeImage;
using tk::Color;
using tk::kWhite;

namespace {

// Reads real widget geometry from a Form1 in both panel arrangements while pictures are opened,
// the window is resized and gestures are played. SideBySide switches the arrangement; the result
// is then compared with an earlier map from Places or handed to NoneCoversAnother, which gets its
// panel and label pairs from Labelled. The PanelHelp tests read accessible texts and tool tips
// instead, and HelpShows asks a panel for its tip with an event of its own.
std::map<std::string, QRect> Places(const Form1& w)
{
    // Keyed by object name, so two maps compare panel by panel whatever the child order. Children
    // sharing a name would leave one entry.
    std::map<std::string, QRect> places;
    for (QWidget* child : w.Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        places[child->objectName().toStdString()] = child->geometry();
    return places;
}

// Triggers the action only when its check mark differs from the wanted state, because another
// trigger would switch back. The layout is then asked as well, so a check mark that changed
// without it fails. ASSERT_ returns from this helper alone, not from the calling test.
void SideBySide(Form1& w, bool on)
{
    QAction* a = w.findChild<QAction*>(QStringLiteral("viewSideBySide"));
    ASSERT_NE(a, nullptr);
    if (a->isChecked() != on)
        a->trigger();
    ASSERT_EQ(w.Layout()->Current(), on ? PanelLayout::Arrangement::Grid : PanelLayout::Arrangement::Designed);
}

// The labelled panels with their labels, in the grid's order.
std::vector<std::pair<QWidget*, QLabel*>> Labelled(const Form1& w)
{
    // Each name must be the object name of a label under Client(): findChild returns null
    // otherwise, and NoneCoversAnother dereferences the label at once.
    auto label = [&](const char* n) { return w.Client()->findChild<QLabel*>(QString::fromLatin1(n)); };
    return {{w.Picture1->Widget(), label("Label8")},
            {w.PicMask->Widget(), label("Label3")},
            {w.PicImage->Widget(), label("Label2")},
            {w.Picture1Copy->Widget(), label("Label7")},
            {w.Picture2->Widget(), label("Label1")},
            {w.PicScaleImage->Widget(), label("Label4")},
            {w.PicScaleMask->Widget(), label("Label5")},
            {w.PicDatei->Widget(), label("Label6")},
            {w.Picture3, label("Label9")}};
}

// Treats a panel and its label as one box, which must lie inside the client area and share no
// pixel with another box. Returns at the first failure, naming the culprit.
testing::AssertionResult NoneCoversAnother(const Form1& w)
{
    std::vector<std::pair<std::string, QRect>> boxes;
    for (const auto& [panel, label] : Labelled(w)) {
        // QRect::bottom() is the last row inside, y + height - 1. A label at y 10 with height 20
        // has bottom 29, so a panel at y 30 passes and one at y 29 fails.
        if (label->geometry().bottom() >= panel->geometry().top() || label->x() != panel->x())
            return testing::AssertionFailure() << label->text().toStdString() << " is not above its panel";
        // The united rectangle includes the gap between label and panel, so another panel reaching
        // into that gap counts as an overlap.
        boxes.push_back({panel->objectName().toStdString(), panel->geometry() | label->geometry()});
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!QRect(QPoint(0, 0), w.Client()->size()).contains(boxes[i].second))
            return testing::AssertionFailure() << boxes[i].first << " reaches past the scrolling area";
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            if (boxes[i].second.intersects(boxes[j].second))
                return testing::AssertionFailure() << boxes[i].first << " and " << boxes[j].first << " overlap";
    }
    return testing::AssertionSuccess();
}

// One window goes through all four sizes, each round starting from what the last one left. The
// empty size opens nothing and tests the window as it starts.
TEST(PanelLayout, SideBySidePlacesEveryPanelApartAndAgainReturnsToTheDesignedPlaces)
{
    QTemporaryDir dir;
    Form1 w;
    w.show();
    QApplication::processEvents();
    const auto designed = Places(w);
    for (const QSize picture : {QSize(0, 0), QSize(40, 30), QSize(600, 400), QSize(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(picture.width()) + "x" + std::to_string(picture.height()));
        if (!picture.isEmpty()) {
            ASSERT_TRUE(OpenPicture(w, dir, PatternPicture(picture.width(), picture.height())));
        }
        // Taken after opening but before the switch, so the return is measured against this round
        // as well as against the window without a picture.
        const auto before = Places(w);
        SideBySide(w, true);
        EXPECT_TRUE(NoneCoversAnother(w));
        // Marking makes the piece panels and the view small; still apart.
        if (!picture.isEmpty()) {
            w.MenuItem(3)->trigger();
            EXPECT_TRUE(NoneCoversAnother(w));
        }
        SideBySide(w, false);
        const auto after = Places(w);
        for (const auto& [name, rect] : after) {
            // Positions come back; sizes are what the panels hold now.
            EXPECT_EQ(rect.topLeft(), designed.at(name).topLeft()) << name;
            EXPECT_EQ(rect.topLeft(), before.at(name).topLeft()) << name;
        }
    }
}

TEST(PanelLayout, SideBySideFollowsTheWindowWidth)
{
    QTemporaryDir dir;
    Form1 w;
    w.show();
    ASSERT_TRUE(OpenPicture(w, dir, PatternPicture(200, 150)));
    SideBySide(w, true);
    QApplication::processEvents();
    // Picture1 comes first in the grid, so its y is that of the top row. The division rounds down:
    // y 400 over y 30 gives 13, and 13 * 30 = 390 is not above the old 400. If Picture1 keeps its
    // y, the last check therefore needs PicDatei to move up.
    const int narrowRows = w.PicDatei->Widget()->y() / w.Picture1->Widget()->y();
    w.resize(w.width() + 1200, w.height());
    QApplication::processEvents();
    EXPECT_TRUE(NoneCoversAnother(w));
    // A wider window holds more columns: PicDatei, eighth, moves up.
    EXPECT_LT(w.PicDatei->Widget()->y(), w.Picture1->Widget()->y() * narrowRows);
}

TEST(PanelLayout, TheDesignedLayoutShowsNoScrollBarsForPicturesThatFit)
{
    QTemporaryDir dir;
    Form1 w;
    w.show();
    QApplication::processEvents();
    QScrollArea* area = w.Layout()->Area();
    for (const QSize picture : {QSize(0, 0), QSize(160, 120), QSize(174, 200)}) {
        SCOPED_TRACE(std::to_string(picture.width()) + "x" + std::to_string(picture.height()));
        if (!picture.isEmpty()) {
            ASSERT_TRUE(OpenPicture(w, dir, PatternPicture(picture.width(), picture.height())));
        }
        QApplication::processEvents();
        EXPECT_EQ(w.Client()->size(), QSize(777, 525));
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    }
}

TEST(PanelLayout, ABigPictureScrollsWithWheelAndShiftWheel)
{
    QTemporaryDir dir;
    Form1 w;
    w.show();
    ASSERT_TRUE(OpenPicture(w, dir, MakeImage(1920, 1080, [](int x, int y) { return Color(x ^ y) & 0xFF; })));
    QApplication::processEvents();
    QScrollArea* area = w.Layout()->Area();
    // right() is the last column inside, hence the + 1. A panel at x 3 and 1920 wide has right()
    // 1922, so the client area must be at least 1923 wide.
    EXPECT_GE(w.Client()->width(), w.Picture1->Widget()->geometry().right() + 1);
    EXPECT_GE(w.Client()->height(), w.Picture1->Widget()->geometry().bottom() + 1);
    QScrollBar* across = area->horizontalScrollBar();
    QScrollBar* down = area->verticalScrollBar();
    EXPECT_TRUE(across->isVisible());
    EXPECT_TRUE(down->isVisible());
    EXPECT_EQ(down->maximum(), w.Client()->height() - area->viewport()->height());

    // Sends one notch downwards, -120 in y. Both calls below use the same delta, so the modifier
    // alone decides which bar has to move.
    auto wheel = [&](Qt::KeyboardModifiers mods) {
        const QPointF at(100, 100);
        QWheelEvent e(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        // Qt hands a wheel turned over a panel on to the scrolling area;
        // events made here do not travel, so they go there directly.
        QApplication::sendEvent(area->viewport(), &e);
    };
    wheel(Qt::NoModifier);
    EXPECT_GT(down->value(), 0);
    EXPECT_EQ(across->value(), 0);
    wheel(Qt::ShiftModifier);
    EXPECT_GT(across->value(), 0);

    // The window may get smaller than designed, the panels keeping their
    // places and scrolling, and it may get larger.
    EXPECT_LT(w.minimumSizeHint().width(), 777);
    w.resize(400, 300);
    QApplication::processEvents();
    EXPECT_LT(area->viewport()->width(), 400);
    // pos() counts from the parent widget, which scrolls together with its panels, so neither the
    // wheel turns nor the smaller window may change it.
    EXPECT_EQ(w.Picture1->Widget()->pos(), QPoint(3, 48));
    EXPECT_EQ(across->maximum(), w.Client()->width() - area->viewport()->width());
    w.resize(777, 544);
    QApplication::processEvents();
    w.resize(w.width() + 300, w.height() + 200);
    QApplication::processEvents();
    // The picture is 1080 high and the window now 744, so the vertical bar stays and its width is
    // missing from the viewport.
    EXPECT_EQ(area->viewport()->width(), 777 + 300 - down->width());
    EXPECT_EQ(w.Picture1->Widget()->pos(), QPoint(3, 48));
}

// With no picture open the client area grows with the window: 777 + 200 by 525 + 100. Whole
// rectangles are compared, so a stretched panel fails too.
TEST(PanelLayout, AGrownWindowShowsThePanelsInTheirPlacesOverTheWindowBackground)
{
    Form1 w;
    w.show();
    QApplication::processEvents();
    const auto designed = Places(w);
    w.resize(w.width() + 200, w.height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(w.Client()->size(), QSize(977, 625));
    EXPECT_EQ(Places(w), designed);
}

// Every gesture and command does the same in both arrangements.
TEST(PanelLayout, GesturesAndCommandsWorkTheSameSideBySide)
{
    QTemporaryDir dir;
    const QImage picture = PatternPicture(40, 30);
    Form1 designed, grid;
    ASSERT_TRUE(OpenPicture(designed, dir, picture));
    ASSERT_TRUE(OpenPicture(grid, dir, picture));
    SideBySide(grid, true);
    // Without this the test could pass with both windows laid out alike.
    ASSERT_NE(grid.Picture1->Widget()->pos(), designed.Picture1->Widget()->pos());
    GestureDriver a(designed.Picture1->Widget()), b(grid.Picture1->Widget());
    designed.MenuItem(1)->trigger();
    grid.MenuItem(1)->trigger();
    // Marks 5,4 to 16,12, grabs it at 10,9 and pulls to 60,-20, outside the 40 x 30 picture,
    // before coming back to 22,18. A right-button drag follows, then a press at 2,2, away from the
    // piece.
    const std::vector<Step> script = {
        Down(5, 4),  To(16, 12),          Up(),     To(10, 9),  Down(10, 9),
        To(60, -20), To(22, 18),          Up(),     To(23, 19), Down(Qt::RightButton, 23, 19),
        To(30, 25),  Up(Qt::RightButton), To(2, 2), Down(2, 2), Up()};
    for (std::size_t i = 0; i < script.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        Play(a, {script[i]});
        Play(b, {script[i]});
        ASSERT_TRUE(SameSnapshot(Take(grid), Take(designed)));
        EXPECT_EQ(grid.Picture1->MousePointer(), designed.Picture1->MousePointer());
    }
    for (const int item : {3, 1, 3}) {
        designed.MenuItem(item)->trigger();
        grid.MenuItem(item)->trigger();
        ASSERT_TRUE(SameSnapshot(Take(grid), Take(designed))) << "item " << item;
    }
}

// A row gives the object name to look up, then the texts expected. The two names differ only for
// PicIcon, which is announced as Thumbnail.
struct Described {
    const char* panel;
    const char* name;
    const char* description; // nullptr: any, not empty
};

TEST(PanelHelp, EveryPanelSaysWhatItHolds)
{
    Form1 w;
    const std::vector<Described> table = {
        {"PicMask", "PicMask", "The mask: white where the picture is white (transparent), black elsewhere"},
        {"PicImage", "PicImage",
         "The cut-out image: black where the picture is white (transparent), the picture elsewhere"},
        {"Picture1", "Picture1", nullptr},
        {"Picture2", "Picture2", nullptr},
        {"Picture1Copy", "Picture1Copy", nullptr},
        {"PicScaleImage", "PicScaleImage", nullptr},
        {"PicScaleMask", "PicScaleMask", nullptr},
        {"PicDatei", "PicDatei", nullptr},
        {"PicIcon", "Thumbnail", nullptr},
    };
    for (const Described& d : table) {
        SCOPED_TRACE(d.panel);
        auto* panel = dynamic_cast<tk::Panel*>(w.findChild<QWidget*>(QString::fromLatin1(d.panel)));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Widget()->accessibleName(), QString::fromLatin1(d.name));
        if (d.description) {
            EXPECT_EQ(panel->Widget()->accessibleDescription(), QString::fromLatin1(d.description));
        }
        EXPECT_FALSE(panel->Widget()->accessibleDescription().isEmpty());
        // The tip has to hold the description in escaped form, where a character such as & or <
        // stands as an entity.
        EXPECT_TRUE(panel->Widget()->toolTip().contains(panel->Widget()->accessibleDescription().toHtmlEscaped()));
        EXPECT_TRUE(panel->Widget()->toolTip().contains(QString::fromLatin1(d.name)));
        // What a screen reader gets: a named picture, not a filler.
        QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(panel->Widget());
        ASSERT_NE(acc, nullptr);
        EXPECT_EQ(acc->role(), QAccessible::Graphic);
        EXPECT_EQ(acc->text(QAccessible::Name), QString::fromLatin1(d.name));
        EXPECT_EQ(acc->text(QAccessible::Description), panel->Widget()->accessibleDescription());
    }
}

// Whether the panel's help pops up when the mouse rests on it.
bool HelpShows(QWidget* panel)
{
    // A tip may still be up from the panel asked before. The text is therefore compared too, so
    // that another panel's tip does not count as this one's.
    QToolTip::hideText();
    const QPoint at(3, 3);
    QHelpEvent e(QEvent::ToolTip, at, panel->mapToGlobal(at));
    QApplication::sendEvent(panel, &e);
    return QToolTip::isVisible() && QToolTip::text() == panel->toolTip();
}

// The help of Picture1 would hide what the user marks or drags: none while
// the mark tool is on or a piece floats. The other panels keep theirs.
TEST(PanelHelp, NoHelpCoversPicture1WhileTheMarkToolIsOnOrAPieceFloats)
{
    // The third case stops with the button still down. The fifth grabs the marked piece at 12,10
    // and lets it go again; the last presses at 35,25, outside the piece, which drops it and ends
    // the tool.
    const struct {
        const char* name;
        Session::Tool tool;
        std::vector<Step> steps;
        bool shows;
    } cases[] = {
        {"no tool", Session::Tool::Off, {}, true},
        {"the mark tool", Session::Tool::Mark, {}, false},
        {"a marking under way", Session::Tool::Mark, {Down(5, 4), To(15, 12)}, false},
        {"a marked piece", Session::Tool::Mark, {Down(10, 8), To(22, 18), Up()}, false},
        {"a floating piece",
         Session::Tool::Mark,
         {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Up()},
         false},
        {"the tool off after a drop",
         Session::Tool::Mark,
         {Down(10, 8), To(22, 18), Up(), To(35, 25), Down(35, 25), Up()},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(s.Start(c.tool));
        s.w.show();
        Play(s.d, c.steps);
        EXPECT_EQ(HelpShows(s.w.Picture1->Widget()), c.shows);
        EXPECT_TRUE(HelpShows(s.w.PicMask->Widget()));
        // The case that stops in mid-drag still holds a button; this ends the gesture before the
        // session goes.
        for (const Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton})
            if (s.d.Held() & b)
                s.d.Release(b);
    }
    // The tip belongs to the application, not to a session, so it could outlast this test.
    QToolTip::hideText();
}

} // namespace
