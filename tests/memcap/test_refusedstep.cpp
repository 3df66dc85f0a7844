// SPDX-License-Identifier: MIT
// A step whose memory runs out part of the way (one allocation refused, at
// every place in turn): either it is done whole, or the window says there
// is not enough memory and is exactly as before it. The undo history that
// could not record the step stays as it was too.
#include "failingnew.h"
#include "gesturedriver.h"
#include "keydriver.h"
#include "toolkit/msgbox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QStringList>

#if defined(__SANITIZE_ADDRESS__)
#define VELUMBRA_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELUMBRA_LSAN 1
#endif
#endif

#include <functional>
#include <new>
#include <string>
#include <vector>

using namespace gesturetest;

namespace {

// Far more allocations than any of these steps makes.
constexpr int kMostAllocations = 20000;

struct RefusedStep {
    const char* label;
    // Brings the window to where the step begins.
    std::function<void(Session&)> before;
    std::function<void(Session&)> step;
};

void PrintTo(const RefusedStep& r, std::ostream* os)
{
    *os << r.label;
}

void Trigger(Session& s, const char* name)
{
    QAction* a = s.w.findChild<QAction*>(QLatin1String(name));
    ASSERT_TRUE(a) << name;
    a->trigger();
}

void SelectAll(Session& s)
{
    s.Menu(3);
}
void Over(Session& s)
{
    Play(s.d, {To(20, 15)});
}
void Press(Session& s)
{
    Play(s.d, {Down(20, 15)});
}
void Move(Session& s)
{
    Play(s.d, {To(31, 22)});
}
void Release(Session& s)
{
    Play(s.d, {Up()});
}
void Dragged(Session& s)
{
    SelectAll(s), Over(s), Press(s), Move(s), Release(s);
}
// The window given the keyboard, for the keys' steps. Qt sets up its key
// mapper at the first key the process sees, once: a key that does nothing
// here has it ready before any allocation is refused.
void Active(Session& s)
{
    ASSERT_TRUE(keytest::Activate(s.w));
    keytest::Key(s.w, Qt::Key_F20);
}
void Type(Session& s, Qt::Key key)
{
    keytest::Key(s.w, key);
}
void Nudged(Session& s)
{
    Active(s), SelectAll(s), Type(s, Qt::Key_Right);
}

// Each step is one event the window handles, so that a refusal is judged
// against the window just before it.
const std::vector<RefusedStep> kSteps = {
    {"SelectAll", [](Session&) {}, SelectAll},
    {"PressThatLiftsTheWholePicture", [](Session& s) { SelectAll(s), Over(s); }, Press},
    {"MoveThatDragsIt", [](Session& s) { SelectAll(s), Over(s), Press(s); }, Move},
    {"ReleaseThatEndsTheDrag", [](Session& s) { SelectAll(s), Over(s), Press(s), Move(s); }, Release},
    {"DropWithMarkieren", Dragged, [](Session& s) { s.Menu(1); }},
    {"Undo", [](Session& s) { Dragged(s), s.Menu(1); }, [](Session& s) { Trigger(s, "mnuUndo"); }},
    {"Redo", [](Session& s) { Dragged(s), s.Menu(1), Trigger(s, "mnuUndo"); },
     [](Session& s) { Trigger(s, "mnuRedo"); }},
    {"ArrowKeyThatLiftsTheMarking", [](Session& s) { Active(s), SelectAll(s); },
     [](Session& s) { Type(s, Qt::Key_Right); }},
    {"ArrowKeyThatMovesThePiece", Nudged, [](Session& s) { Type(s, Qt::Key_Down); }},
    {"ReturnThatLaysThePieceDown", Nudged, [](Session& s) { Type(s, Qt::Key_Return); }},
    // Esc undoes the open change: an undo inside the key's own step.
    {"EscapeThatTakesThePieceBack", Nudged, [](Session& s) { Type(s, Qt::Key_Escape); }},
    {"DeleteThatCutsTheMarkingAway", [](Session& s) { Active(s), SelectAll(s); },
     [](Session& s) { Type(s, Qt::Key_Delete); }},
    // Mark tool on, nothing marked: the arrow shows the keyboard's
    // cross-hair, and Space presses there.
    {"SpaceThatStartsAKeyboardMarking", [](Session& s) { Active(s), Type(s, Qt::Key_Right); },
     [](Session& s) { Type(s, Qt::Key_Space); }},
    {"ArrowKeyThatStretchesAKeyboardMarking",
     [](Session& s) { Active(s), Type(s, Qt::Key_Right), Type(s, Qt::Key_Space); },
     [](Session& s) { Type(s, Qt::Key_Down); }},
};

class RefusedSteps : public ::testing::TestWithParam<RefusedStep> {};

TEST_P(RefusedSteps, AreDoneWholeOrSaySoAndChangeNothing)
{
#ifdef VELUMBRA_LSAN
    // Qt's own code is not written for an allocation that throws: refused
    // inside a QRegion or a QPointer's count, it leaves what it had. The
    // leak checker cannot tell those from the window's; the Release build
    // runs this test.
    GTEST_SKIP() << "Qt leaks where an allocation is refused inside it";
#endif
    const RefusedStep& r = GetParam();
    int refusedSaid = 0, done = 0;
    for (int after = 0; after < kMostAllocations; ++after) {
        SCOPED_TRACE("allocation " + std::to_string(after) + " refused");
        Session s;
        ASSERT_TRUE(s.Start());
        r.before(s);
        const Snapshot before = Take(s.w);
        const std::size_t undoable = s.w.UndoHistory().Undoable();
        const std::size_t steps = s.w.UndoHistory().Steps();
        QStringList said;
        tk::SetMsgSink([&](tk::MsgIcon, const QString&, const QString& text) { said << text; });
        bool refused = false, escaped = false;
        {
            testsupport::FailingAllocation failing(after);
            try {
                r.step(s);
            } catch (const std::bad_alloc&) {
                // Refused in the delivery of the event itself, before the
                // window had it: the application's last handler takes that.
                escaped = true;
            }
            refused = failing.Refused();
        }
        tk::SetMsgSink({});
        if (!refused) {
            EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1String(" | ")).toStdString();
            ++done;
            break; // the step needed fewer allocations: every place was tried
        }
        const bool saysMemory = !said.isEmpty() && said.join(QLatin1String(" ")).contains(QLatin1String("memory"));
        if (saysMemory || escaped) {
            // A refused move or release ends the drag (Dragging, field 3):
            // the piece stays where it was; where the mouse is (MouseX and
            // MouseY, fields 6 and 7) is the mouse's own.
            Snapshot now = Take(s.w), was = before;
            for (const std::size_t field : {3, 6, 7})
                now.state[field] = was.state[field] = 0;
            ASSERT_TRUE(SameSnapshot(now, was))
                << "refused but changed the window" << (escaped ? " (the refusal escaped)" : "");
            EXPECT_EQ(s.w.UndoHistory().Undoable(), undoable);
            EXPECT_EQ(s.w.UndoHistory().Steps(), steps);
            refusedSaid += saysMemory;
        } else {
            // The refusal fell where the program has a way around it (a
            // cache, a retry): the step is done, with no message.
            EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1String(" | ")).toStdString();
        }
        if (HasFailure())
            return;
    }
    EXPECT_EQ(done, 1) << "the step never ran without a refusal";
    EXPECT_GT(refusedSaid, 0) << "no refusal was told";
}

INSTANTIATE_TEST_SUITE_P(Steps, RefusedSteps, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
