// SPDX-License-Identifier: MIT
#include "keydriver.h"
#include "toolkit/panel.h"

#include <QApplication>
#include <QTest>

namespace keytest {

// Puts a window under keyboard control and compares the outcome with a snapshot taken earlier.
// Activate has to succeed before Key can be relied on to reach shortcuts. SameWindow takes a fresh
// snapshot and checks the panels first, then the selection fields, while PointerFollowsMouse works
// out the expected cursor from the selection state alone. Each comparison returns a gtest result
// whose message names what differs.
testing::AssertionResult Activate(QWidget& w)
{
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        return testing::AssertionFailure() << "the window did not become active";
    return testing::AssertionSuccess();
}

void Key(QWidget& w, Qt::Key key, Qt::KeyboardModifiers mods)
{
    QTest::keyClick(&w, key, mods);
}

// Both snapshots are read by the same panel and field indices, so `expected` must come from a
// window with the same panels in the same order.
testing::AssertionResult SameWindow(const Form1& w, const gesturetest::Snapshot& expected, Fields fields)
{
    const gesturetest::Snapshot now = gesturetest::Take(w);
    const std::vector<tk::Panel*> panels = gesturetest::AllPanels(w);
    // Every panel that differs, not only the first: which of them do tells
    // where a state went wrong.
    testing::AssertionResult failed = testing::AssertionFailure();
    bool any = false;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const std::string name = panels[i]->Name().toStdString();
        if (now.sizes[i] != expected.sizes[i]) {
            failed << name << " is " << now.sizes[i].width() << " x " << now.sizes[i].height() << ", expected "
                   << expected.sizes[i].width() << " x " << expected.sizes[i].height() << "; ";
            any = true;
            // One message about the size is enough; the images of this panel are not compared.
            continue;
        }
        if (auto r = testsupport::SameImage(now.kept[i], expected.kept[i]); !r) {
            failed << r.message() << " (" << name << ", its image); ";
            any = true;
        }
        if (auto r = testsupport::SameImage(now.background[i], expected.background[i]); !r) {
            failed << r.message() << " (" << name << ", its background picture); ";
            any = true;
        }
    }
    // Panel differences are reported together and hide any field difference; among the fields the
    // first mismatch ends the check.
    if (any)
        return failed;
    // Indexed like the state vector, so the order here must match it entry for entry.
    static const char* const names[] = {"Tool",    "Lifted",    "Marked",     "Dragging",  "DownX",
                                        "DownY",   "MouseX",    "MouseY",     "SelW",      "SelH",
                                        "X1",      "Y1",        "X2",         "Y2",        "GrabLeft",
                                        "GrabTop", "GrabRight", "GrabBottom", "FrameShown"};
    for (std::size_t i = 0; i < now.state.size(); ++i) {
        // Indices 6 and 7 are skipped in both modes. Index 15, GrabTop, is compared under ButMouse
        // but skipped under ButGesture.
        const bool mouse = i == 6 || i == 7;
        const bool gesture = i == 4 || i == 5 || (i >= 14 && i <= 17);
        if (mouse || (fields == Fields::ButGesture && gesture))
            continue;
        if (now.state[i] != expected.state[i])
            return testing::AssertionFailure()
                   << names[i] << " is " << now.state[i] << ", expected " << expected.state[i];
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult PointerFollowsMouse(const Form1& w)
{
    const SelectionState& s = w.State();
    // With any other tool the check passes without looking at the pointer.
    if (s.Tool != 1)
        return testing::AssertionSuccess();
    // The edges count as inside: with X1 = 10 and X2 = 20, a mouse at x = 20 is inside and one at
    // 21 is not.
    const bool inside = (s.Marked != 0 || s.Lifted != 0) && s.X1 <= s.MouseX && s.MouseX <= s.X2 &&
                        s.Y1 <= s.MouseY && s.MouseY <= s.Y2;
    const tk::MousePointer expected = inside ? tk::MousePointer::SizeAll : tk::MousePointer::Cross;
    if (w.Picture1->MousePointer() != expected)
        return testing::AssertionFailure()
               << "the pointer is " << int(w.Picture1->MousePointer()) << ", expected " << int(expected);
    return testing::AssertionSuccess();
}

} // namespace keytest
