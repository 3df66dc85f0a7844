// SPDX-License-Identifier: MIT
// The keyboard on the selection, through real key events on the window: a
// table of keys in each selection state, checked against the mouse gesture
// each key stands for or against the model of image and mask.
#include "gesturedriver.h"
#include "keydriver.h"
#include "support/panels.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

using namespace gesturetest;
using keytest::Fields;
using keytest::Key;
using keytest::SameWindow;
using testsupport::Kept;
using tk::MousePointer;

namespace {

const Corners kBlock{10, 8, 22, 18};
const QPointF kGrab{12, 10};
// Where the floating piece lies after the drag that makes it float.
const Corners kFloated{14, 11, 26, 21};

enum class Sel { Nothing, MarkingHeld, Marked, Floating, Carried };

const char* Name(Sel s)
{
    switch (s) {
    case Sel::Nothing: return "nothing selected";
    case Sel::MarkingHeld: return "marking held";
    case Sel::Marked: return "marked";
    case Sel::Floating: return "floating";
    case Sel::Carried: return "carried";
    }
    return "";
}

// The picture a carried piece is carried into.
QImage Other()
{
    return PatternPicture(40, 30).mirrored(true, false);
}

// A window in one of the selection states, and what it looked like on the
// way there.
struct Rig {
    Session s;
    std::optional<Snapshot> beforeLift; // the marked block, before the grab
    std::optional<Snapshot> entered;    // the state the key meets
    Corners piece{};                    // the marked or floating rectangle

    testing::AssertionResult Enter(Sel sel)
    {
        if (auto r = s.Start(); !r)
            return r;
        switch (sel) {
        case Sel::Nothing: break;
        case Sel::MarkingHeld: Play(s.d, {Down(kBlock.x1, kBlock.y1), To(kBlock.x2, kBlock.y2)}); break;
        case Sel::Marked: Play(s.d, {Down(kBlock.x1, kBlock.y1), To(kBlock.x2, kBlock.y2), Up()}); break;
        case Sel::Floating:
        case Sel::Carried:
            Play(s.d, {Down(kBlock.x1, kBlock.y1), To(kBlock.x2, kBlock.y2), Up()});
            beforeLift = Take(s.w);
            Play(s.d, {To(kGrab.x(), kGrab.y()), Down(kGrab.x(), kGrab.y()), To(16, 13), Up()});
            if (sel == Sel::Carried)
                if (auto r = OpenPicture(s.w, s.dir, Other()); !r)
                    return r;
            break;
        }
        piece = sel == Sel::Floating || sel == Sel::Carried ? kFloated : kBlock;
        entered = Take(s.w);
        return testing::AssertionSuccess();
    }
};

// The mouse gestures a key stands for, played on a twin window.
void GrabAndMove(Rig& r, int dx, int dy)
{
    const QPointF at(r.piece.x1 + 2, r.piece.y1 + 2);
    Play(r.s.d, {To(at.x(), at.y()), Down(at.x(), at.y()), To(at.x() + dx, at.y() + dy), Up()});
}

void PressOutside(Rig& r)
{
    Play(r.s.d, {To(35, 3), Down(35, 3), Up()});
}

struct Row {
    Sel sel;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    // The twin's gesture when the key must do what it does; otherwise the
    // check below, or, with neither, nothing may change.
    std::function<void(Rig&)> mouse;
    std::function<void(Rig&)> check;
};

std::string KeyName(const Row& row)
{
    return QKeySequence(int(row.mods) | row.key).toString().toStdString();
}

// The block cut out, nothing floating, the tool still on.
void ExpectHole(Rig& r, const Corners& hole)
{
    Rasters holed = r.s.original;
    CutHole(holed, BlockRect(hole));
    const QImage composite = Composite(holed);
    EXPECT_TRUE(SameImage(Kept(*r.s.w.PicImage), holed.image));
    EXPECT_TRUE(SameImage(Kept(*r.s.w.PicMask), holed.mask));
    EXPECT_TRUE(SameImage(Kept(*r.s.w.Picture1), composite)) << "the hole stays transparent";
    EXPECT_TRUE(SameImage(Kept(*r.s.w.Picture1Copy), composite));
    EXPECT_TRUE(SameImage(Kept(*r.s.w.Picture2), composite)) << "the view shows the whole picture";
    const SelectionState& st = r.s.w.State();
    EXPECT_EQ(st.Lifted, 0);
    EXPECT_EQ(st.Marked, 0);
    EXPECT_EQ(st.FrameShown, 0);
    EXPECT_EQ(st.Tool, 1);
}

// The picture as it was opened, nothing selected, the tool on.
void ExpectAsOpened(Rig& r, const Rasters& picture)
{
    const QImage composite = Composite(picture);
    EXPECT_TRUE(SameImage(Kept(*r.s.w.PicImage), picture.image));
    EXPECT_TRUE(SameImage(Kept(*r.s.w.PicMask), picture.mask));
    EXPECT_TRUE(SameImage(Kept(*r.s.w.Picture1), composite));
    EXPECT_TRUE(SameImage(r.s.w.Picture1->Picture().image(), composite));
    EXPECT_TRUE(SameImage(Kept(*r.s.w.Picture2), composite));
    const SelectionState& st = r.s.w.State();
    EXPECT_EQ(st.Lifted, 0);
    EXPECT_EQ(st.Marked, 0);
    EXPECT_EQ(st.FrameShown, 0);
    EXPECT_EQ(st.Tool, 1);
    EXPECT_TRUE(keytest::PointerFollowsMouse(r.s.w));
}

void ExpectBackBeforeLift(Rig& r)
{
    ASSERT_TRUE(r.beforeLift);
    EXPECT_TRUE(SameWindow(r.s.w, *r.beforeLift, Fields::ButMouse));
    EXPECT_TRUE(keytest::PointerFollowsMouse(r.s.w));
    // Redo floats the piece again where it was.
    keytest::Redo(r.s.w);
    EXPECT_TRUE(SameWindow(r.s.w, *r.entered, Fields::ButMouse));
}

void ExpectCarriedGone(Rig& r)
{
    ExpectAsOpened(r, MaskedFrom(Other()));
    keytest::Redo(r.s.w);
    EXPECT_TRUE(SameWindow(r.s.w, *r.entered, Fields::ButMouse)) << "redo carries the piece back";
}

void ExpectMarkingEnded(Rig& r)
{
    const QImage composite = Composite(r.s.original);
    EXPECT_TRUE(SameImage(Kept(*r.s.w.Picture1), composite)) << "the rubber band is gone";
    const SelectionState& st = r.s.w.State();
    EXPECT_EQ(st.Marked, 0);
    EXPECT_EQ(st.FrameShown, 0);
    EXPECT_EQ(st.Tool, 1);
    EXPECT_EQ(r.s.w.Picture1->MousePointer(), MousePointer::Cross);
    // The held button's moves and release are the end of nothing now.
    r.s.d.Move({30, 25});
    r.s.d.Release(Qt::LeftButton);
    EXPECT_TRUE(SameImage(Kept(*r.s.w.Picture1), composite));
    EXPECT_EQ(r.s.w.State().Marked, 0);
    // The tool is still on: the next press marks.
    Play(r.s.d, {Down(5, 5), To(15, 12), Up()});
    EXPECT_EQ(r.s.w.State().Marked, -1);
    EXPECT_TRUE(CornersAre(r.s.w.State(), {5, 5, 15, 12}));
}

void ExpectMarkingRemoved(Rig& r)
{
    const QImage composite = Composite(r.s.original);
    EXPECT_TRUE(SameImage(Kept(*r.s.w.Picture1), composite)) << "the frame is erased";
    EXPECT_TRUE(SameImage(Kept(*r.s.w.Picture2), composite)) << "the view shows the whole picture";
    EXPECT_TRUE(SameImage(Kept(*r.s.w.PicImage), r.s.original.image));
    EXPECT_TRUE(SameImage(Kept(*r.s.w.PicMask), r.s.original.mask));
    const SelectionState& st = r.s.w.State();
    EXPECT_EQ(st.Marked, 0);
    EXPECT_EQ(st.FrameShown, 0);
    EXPECT_EQ(st.Tool, 1);
    EXPECT_FALSE(r.s.w.UndoHistory().CanUndo()) << "a marking is no change to undo";
}

const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

std::vector<Row> Table()
{
    auto move = [](int dx, int dy) { return [dx, dy](Rig& r) { GrabAndMove(r, dx, dy); }; };
    std::vector<Row> rows;
    // Nothing selected: no key changes anything but the arrows, which move
    // the keyboard's cross-hair as the mouse moving there would (from the
    // mouse's last place, 8 pixels with Shift).
    rows.push_back({Sel::Nothing, Qt::Key_Right, kShift, [](Rig& r) { r.s.d.Move({8, 0}); }, {}});
    for (const auto& [key, mods] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{{Qt::Key_Left, kNone},
                                                                                          {Qt::Key_Return, kNone},
                                                                                          {Qt::Key_Escape, kNone},
                                                                                          {Qt::Key_Delete, kNone},
                                                                                          {Qt::Key_Z, kCtrl}})
        rows.push_back({Sel::Nothing, key, mods, {}, {}});
    // A marking held: the keys wait for its end, Esc ends it with nothing
    // marked, a menu command ends it as its release would.
    for (const auto& [key, mods] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Up, kNone}, {Qt::Key_Down, kShift}, {Qt::Key_Return, kNone}, {Qt::Key_Delete, kNone}})
        rows.push_back({Sel::MarkingHeld, key, mods, {}, {}});
    rows.push_back({Sel::MarkingHeld, Qt::Key_Escape, kNone, {}, ExpectMarkingEnded});
    rows.push_back({Sel::MarkingHeld, Qt::Key_Z, kCtrl, {}, {}}); // nothing to undo yet
    // Marked: arrows move the block as a grab and a drag would, Delete cuts
    // it out, Esc removes the marking.
    rows.push_back({Sel::Marked, Qt::Key_Left, kNone, move(-1, 0), {}});
    rows.push_back({Sel::Marked, Qt::Key_Down, kShift, move(0, 10), {}});
    rows.push_back({Sel::Marked, Qt::Key_Return, kNone, {}, {}});
    rows.push_back({Sel::Marked, Qt::Key_Escape, kNone, {}, ExpectMarkingRemoved});
    rows.push_back({Sel::Marked, Qt::Key_Delete, kNone, {}, [](Rig& r) { ExpectHole(r, kBlock); }});
    rows.push_back({Sel::Marked, Qt::Key_Z, kCtrl, {}, {}});
    // Floating: arrows drag it, Return drops it as a press outside, Esc and
    // Ctrl+Z put it back where it was lifted, Delete discards it.
    rows.push_back({Sel::Floating, Qt::Key_Left, kNone, move(-1, 0), {}});
    rows.push_back({Sel::Floating, Qt::Key_Right, kNone, move(1, 0), {}});
    rows.push_back({Sel::Floating, Qt::Key_Up, kShift, move(0, -10), {}});
    rows.push_back({Sel::Floating, Qt::Key_Down, kNone, move(0, 1), {}});
    rows.push_back({Sel::Floating, Qt::Key_Return, kNone, PressOutside, {}});
    rows.push_back({Sel::Floating, Qt::Key_Enter, kNone, PressOutside, {}});
    rows.push_back({Sel::Floating, Qt::Key_Escape, kNone, {}, ExpectBackBeforeLift});
    rows.push_back({Sel::Floating, Qt::Key_Z, kCtrl, {}, ExpectBackBeforeLift});
    rows.push_back({Sel::Floating, Qt::Key_Delete, kNone, {}, [](Rig& r) {
                        ExpectHole(r, kBlock);
                        const Snapshot deleted = Take(r.s.w);
                        keytest::Undo(r.s.w);
                        EXPECT_TRUE(SameWindow(r.s.w, *r.beforeLift, Fields::ButMouse));
                        keytest::Redo(r.s.w);
                        EXPECT_TRUE(SameWindow(r.s.w, deleted, Fields::ButMouse));
                    }});
    // Carried into another picture: moved and dropped alike; taken back, it
    // leaves the picture as opened.
    rows.push_back({Sel::Carried, Qt::Key_Left, kShift, move(-10, 0), {}});
    rows.push_back({Sel::Carried, Qt::Key_Return, kNone, PressOutside, {}});
    rows.push_back({Sel::Carried, Qt::Key_Escape, kNone, {}, ExpectCarriedGone});
    rows.push_back({Sel::Carried, Qt::Key_Z, kCtrl, {}, ExpectCarriedGone});
    rows.push_back(
        {Sel::Carried, Qt::Key_Delete, kNone, {}, [](Rig& r) { ExpectAsOpened(r, MaskedFrom(Other())); }});
    return rows;
}

} // namespace

TEST(Keys, EachKeyInEachSelectionStateDoesWhatItsMouseGestureDoes)
{
    for (const Row& row : Table()) {
        SCOPED_TRACE(std::string(Name(row.sel)) + ", " + KeyName(row));
        Rig keyed;
        ASSERT_TRUE(keyed.Enter(row.sel));
        ASSERT_TRUE(keytest::Activate(keyed.s.w));
        Key(keyed.s.w, row.key, row.mods);
        if (row.mouse) {
            Rig twin;
            ASSERT_TRUE(twin.Enter(row.sel));
            row.mouse(twin);
            EXPECT_TRUE(SameWindow(keyed.s.w, Take(twin.s.w), Fields::ButGesture));
        } else if (row.check) {
            row.check(keyed);
        } else {
            EXPECT_TRUE(Unchanged(keyed.s.w, *keyed.entered));
        }
        const bool stillMarking = row.sel == Sel::MarkingHeld && !row.mouse && !row.check;
        EXPECT_TRUE(Invariants(keyed.s.w, stillMarking));
    }
}

TEST(Keys, ANudgeFollowedByTheMouseDragsOnFromTheNudgedPlace)
{
    Rig r;
    ASSERT_TRUE(r.Enter(Sel::Floating));
    ASSERT_TRUE(keytest::Activate(r.s.w));
    for (int i = 0; i < 3; ++i)
        Key(r.s.w, Qt::Key_Right);
    Key(r.s.w, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(CornersAre(r.s.w.State(), {17, 21, 29, 31}));
    // The mouse still over the piece grabs it; the drag moves it from there.
    Play(r.s.d, {To(20, 24), Down(20, 24), To(18, 22), Up()});
    EXPECT_TRUE(CornersAre(r.s.w.State(), {15, 19, 27, 29}));
    PressOutside(r);
    Rasters expected = r.s.original;
    CutHole(expected, BlockRect(kBlock));
    Stamp(expected, BlockOf(r.s.original, BlockRect(kBlock)), {15, 19});
    EXPECT_TRUE(SameImage(Kept(*r.s.w.PicImage), expected.image));
    EXPECT_TRUE(SameImage(Kept(*r.s.w.PicMask), expected.mask));
    EXPECT_EQ(r.s.w.State().Tool, 0) << "the tool goes off after a drop";
    // The whole move, nudges included, is one step.
    keytest::Undo(r.s.w);
    EXPECT_TRUE(SameWindow(r.s.w, *r.beforeLift, Fields::ButMouse));
    EXPECT_FALSE(r.s.w.UndoHistory().CanUndo());
}

TEST(Keys, NothingReachesThePictureWhileAMessageIsOpen)
{
    Rig r;
    ASSERT_TRUE(r.Enter(Sel::Floating));
    ASSERT_TRUE(keytest::Activate(r.s.w));
    bool typed = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        for (const auto& [key, mods] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
                 {Qt::Key_Left, kNone}, {Qt::Key_Delete, kNone}, {Qt::Key_Z, kCtrl}, {Qt::Key_Return, kNone}}) {
            Key(r.s.w, key, mods); // sent to the window itself
            if (box)
                Key(*box, key == Qt::Key_Return ? Qt::Key_Left : key, mods); // and to the message
        }
        typed = true;
        if (box)
            box->close();
    });
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Velumbra"), QStringLiteral("A message"), QMessageBox::Ok,
                    &r.s.w);
    box.exec();
    EXPECT_TRUE(typed);
    EXPECT_TRUE(Unchanged(r.s.w, *r.entered));
}

TEST(Keys, TheMenuBarShowsTheShortcutsAndMarkierenIsCheckedWhileTheToolIsOn)
{
    Session s;
    const QList<QAction*> top = s.w.menuBar()->actions();
    ASSERT_GE(top.size(), 2);
    EXPECT_EQ(top[1]->text(), QStringLiteral("&Bearbeiten"));
    const QList<QAction*> edit = top[1]->menu()->actions();
    ASSERT_GE(edit.size(), 3);
    EXPECT_EQ(edit[0]->text(), QStringLiteral("&Rückgängig"));
    EXPECT_EQ(edit[0]->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z"))});
    EXPECT_EQ(edit[1]->text(), QStringLiteral("&Wiederholen"));
    EXPECT_EQ(edit[1]->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                                                         QKeySequence(QStringLiteral("Ctrl+Y"))}));
    EXPECT_TRUE(edit[2]->isSeparator());
    const char* const datei[] = {"Ctrl+O", "Ctrl+M", "Ctrl+C", "Ctrl+A"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.w.MenuItem(i)->shortcut(), QKeySequence(QString::fromLatin1(datei[i]))) << i;

    ASSERT_TRUE(s.Start(Session::Tool::Off));
    ASSERT_TRUE(keytest::Activate(s.w));
    EXPECT_FALSE(s.w.MenuItem(1)->isChecked());
    Key(s.w, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(s.w.State().Tool, 1);
    EXPECT_TRUE(s.w.MenuItem(1)->isChecked());
    // Chosen again while on, it stays on and checked.
    Key(s.w, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(s.w.State().Tool, 1);
    EXPECT_TRUE(s.w.MenuItem(1)->isChecked());
    // A drop switches the tool off, and the check goes with it.
    Play(s.d, {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(15, 12), Up(), To(35, 3), Down(35, 3),
               Up()});
    EXPECT_EQ(s.w.State().Tool, 0);
    EXPECT_FALSE(s.w.MenuItem(1)->isChecked());
    // Ctrl+A marks the whole picture.
    Key(s.w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(s.w.State().Marked, -1);
    EXPECT_TRUE(CornersAre(s.w.State(), {0, 0, 40, 30}));
    EXPECT_TRUE(s.w.MenuItem(1)->isChecked());
}

TEST(Keys, RueckgaengigChosenInItsOpenMenuUndoes)
{
    // The menu has the keyboard while it is open; the item it triggers must
    // still reach the picture once it has closed.
    Rig r;
    ASSERT_TRUE(r.Enter(Sel::Floating));
    ASSERT_TRUE(keytest::Activate(r.s.w));
    QMenu* bearbeiten = r.s.w.menuBar()->actions().at(1)->menu();
    ASSERT_NE(bearbeiten, nullptr);
    bearbeiten->popup(r.s.w.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bearbeiten));
    bearbeiten->setActiveAction(bearbeiten->actions().at(0));
    QTest::keyClick(bearbeiten, Qt::Key_Return);
    EXPECT_FALSE(bearbeiten->isVisible());
    EXPECT_TRUE(SameWindow(r.s.w, *r.beforeLift, Fields::ButMouse));
}
