// SPDX-License-Identifier: MIT
// No lost work: what makes the picture count as changed, and the question
// that "Öffnen", "Beenden" and closing the window ask while it is.
#include "gesturedriver.h"
#include "keydriver.h"
#include "support/images.h"
#include "support/questions.h"
#include "toolkit/commondialog.h"
#include "toolkit/msgbox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <string>
#include <vector>

using namespace gesturetest;

namespace {

// The commands that would give up the current picture. Run carries each out and has its own way of
// telling whether it went on.
enum class Command { Open, Quit, Close };
// How the save dialog ends: with a usable path, with no path, or with a path in a folder that does
// not exist, so that the dialog succeeds and the write after it fails.
enum class SaveDialog { Answered, Cancelled, FailsToWrite };

const char* Name(Command c)
{
    switch (c) {
    case Command::Open: return "Öffnen";
    case Command::Quit: return "Beenden";
    case Command::Close: return "closing the window";
    }
    // Reached only by a value outside the enum; every named command returns above.
    return "";
}

// Labels for the trace of a failed row. Any answer other than Save and Discard reads as "Cancel",
// which suits the three answers used with it here.
const char* Name(tk::MsgAnswer a)
{
    switch (a) {
    case tk::MsgAnswer::Save: return "Save";
    case tk::MsgAnswer::Discard: return "Discard";
    default: return "Cancel";
    }
}

// The hooks write what they see into the members below, and the tests read it after the command.
// The order matters: start the session, then Listen, then bring the picture into its state, then
// Answer, then Run.
class Unsaved : public ::testing::Test {
protected:
    // These tests close windows, and Qt would otherwise quit the application when the last one
    // closes.
    void SetUp() override { QApplication::setQuitOnLastWindowClosed(false); }
    // Opening a session's picture installs a sink of its own.
    void Listen()
    {
        tk::SetMsgSink([this](tk::MsgIcon, const QString&, const QString& text) { messages_.push_back(text); });
    }
    // The lambdas from Listen and Answer hold this fixture's pointer, so they must be gone before
    // it is destroyed.
    void TearDown() override
    {
        tk::CommonDialog::SetResponder({});
        tk::SetMsgSink({});
        testsupport::FailOnQuestions();
    }

    // Answers the question with `answer` and the dialogs as `saveDialog`
    // says; the open dialog always chooses `other`.
    void Answer(tk::MsgAnswer answer, const QString& other, const QString& saveTo, SaveDialog saveDialog)
    {
        tk::SetAskSink([this, answer](tk::MsgButtons buttons, const QString&, const QString& text) {
            // Recorded before the answer is given, so the size of questions_ is the number of
            // times the user was asked.
            questions_.push_back(text);
            EXPECT_EQ(buttons, tk::MsgButtons::SaveDiscardCancel);
            return answer;
        });
        // The paths and the choice are copied, because the dialogs come after Answer has returned;
        // the counter is reached through the fixture.
        tk::CommonDialog::SetResponder([=, this](const tk::CommonDialog& d) -> std::optional<QString> {
            // An open dialog is answered without being counted, so saveDialogs_ counts requests
            // for a save name alone.
            if (!d.IsSave())
                return other;
            ++saveDialogs_;
            if (saveDialog == SaveDialog::Cancelled)
                return std::nullopt;
            // For a saveTo of "kept.png" this gives "missing/folder.png" beside it. No test makes
            // the folder "missing", so the file cannot be created.
            if (saveDialog == SaveDialog::FailsToWrite)
                return QFileInfo(saveTo).absolutePath() + QStringLiteral("/missing/folder.png");
            return saveTo;
        });
    }

    // Runs the command; true when it went on (opened, or closed the window).
    bool Run(Session& s, Command c)
    {
        switch (c) {
        case Command::Open: {
            // Opening is judged by the caption, so the other picture needs another file name than
            // the current one; "other.png" against "picture.png" or "picture.gif" does.
            const QString before = s.w.windowTitle();
            s.Menu(0);
            return s.w.windowTitle() != before;
        }
        case Command::Quit: {
            // Looked up by object name, which does not depend on the menu's wording.
            QAction* quit = s.w.findChild<QAction*>(QStringLiteral("mnuQuit"));
            EXPECT_NE(quit, nullptr);
            if (quit)
                quit->trigger();
            // Tells something only if the window was shown before; a window never shown would
            // count as closed.
            return !s.w.isVisible();
        }
        case Command::Close: {
            // As a window manager's close button asks.
            QCloseEvent e;
            // sendEvent only delivers the event. Hiding the window is the work of QWidget::close,
            // which is not called here, so the accepted flag holds the answer and not the
            // visibility.
            QCoreApplication::sendEvent(&s.w, &e);
            return e.isAccepted();
        }
        }
        return false;
    }

    std::vector<QString> messages_, questions_;
    int saveDialogs_ = 0;
};

// Lifts a piece and drags it: the picture is changed.
void Change(Session& s)
{
    // Marks from (10, 8) to (22, 18), then grabs at (12, 10) and releases at (20, 15), a move by
    // (8, 5). No press outside follows, so the piece still floats afterwards.
    Play(s.d, {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Up()});
}

// "Speichern unter…" answered with `name` in the session's folder.
void SaveTo(Session& s, const QString& name)
{
    const QString path = s.dir.filePath(name);
    // Takes the path by value and answers every dialog with it, whether for opening or saving.
    tk::CommonDialog::SetResponder([path](const tk::CommonDialog&) { return std::optional<QString>(path); });
    testsupport::AnswerQuestions(tk::MsgAnswer::Yes); // replacing an earlier save
    s.w.findChild<QAction*>(QStringLiteral("mnuSaveAs"))->trigger();
    // The hooks are reset on the way out, so a caller that needs a responder or an answer
    // afterwards must set it after SaveTo, not before.
    tk::CommonDialog::SetResponder({});
    testsupport::FailOnQuestions();
}

// The picture's own file: a PNG, which "Speichern" writes in place, or a
// GIF, which it cannot write and so asks a name for.
enum class Known { Png, Gif };

// One row of the table: changed, answer, saveDialog and known set the scene, goesOn and writes are
// what must come of it. The field known stands last with a default, so rows about a PNG can leave
// it out. The value of saveDialog has an effect only when a name is asked for, that is for Save on
// a GIF.
struct Row {
    bool changed;
    tk::MsgAnswer answer;
    SaveDialog saveDialog;
    bool goesOn;
    bool writes;
    Known known = Known::Png;
};

TEST_F(Unsaved, AskBeforeLosingTheTable)
{
    // The unchanged row answers Cancel: if the question came after all, the command would stop,
    // and goesOn would show it as well as the count.
    const std::vector<Row> rows = {
        {false, tk::MsgAnswer::Cancel, SaveDialog::Answered, true, false}, // nothing is asked
        {true, tk::MsgAnswer::Cancel, SaveDialog::Answered, false, false},
        {true, tk::MsgAnswer::Discard, SaveDialog::Answered, true, false},
        {true, tk::MsgAnswer::Save, SaveDialog::Answered, true, true},
        {true, tk::MsgAnswer::Save, SaveDialog::Answered, true, true, Known::Gif},
        {true, tk::MsgAnswer::Save, SaveDialog::Cancelled, false, false, Known::Gif},
        {true, tk::MsgAnswer::Save, SaveDialog::FailsToWrite, false, false, Known::Gif},
    };
    // Each pair of command and row gets a session of its own, 21 in all, because a command may
    // close the window or replace the picture.
    for (const Command command : {Command::Open, Command::Quit, Command::Close}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(Name(command)) + (row.changed ? ", changed, " : ", unchanged, ") +
                         Name(row.answer) + (row.known == Known::Gif ? ", a GIF" : ", a PNG") +
                         (row.saveDialog == SaveDialog::Cancelled      ? ", save dialog cancelled"
                          : row.saveDialog == SaveDialog::FailsToWrite ? ", the write fails"
                                                                       : ""));
            Session s;
            ASSERT_TRUE(s.Start());
            Listen();
            // Run judges "Beenden" by visibility, and a refused command must leave the window
            // visible, so it has to be visible first.
            s.w.show();
            QString known = s.dir.filePath(QStringLiteral("picture.png"));
            if (row.known == Known::Gif) {
                // The same picture under a name Velumbra reads by content
                // but does not write.
                const QString gif = s.dir.filePath(QStringLiteral("picture.gif"));
                ASSERT_TRUE(QFile::copy(known, gif));
                // Makes the GIF the current file, so the question names "picture.gif" and a save
                // has to ask for a name.
                s.w.OpenFile(gif);
                known = gif;
            }
            // Read before the command runs, so that a row which writes nothing can be held against
            // the file byte for byte.
            const QByteArray knownBytes = [&] {
                QFile f(known);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();
            if (row.changed)
                Change(s);
            // Every expectation below rests on this state, so the row ends here if it is not
            // reached.
            ASSERT_EQ(s.w.IsChanged(), row.changed);
            const QString other = s.dir.filePath(QStringLiteral("other.png"));
            ASSERT_TRUE(PatternPicture(20, 10).save(other));
            const QString saveTo = s.dir.filePath(QStringLiteral("kept.png"));
            // Where "Speichern" writes: the known PNG, or the name asked for.
            const QString written = row.known == Known::Png ? known : saveTo;
            // What the saved file must hold: the picture as the drop would
            // leave it, by the reference model.
            Rasters dropped = s.original;
            if (row.changed) {
                // The hole is cut in the copy while the piece is read from the untouched original;
                // read from the copy, the block would already be empty. It is stamped where the
                // piece now lies: a block from (10, 8) moved by (8, 5) starts at (18, 13).
                CutHole(dropped, BlockRect({10, 8, 22, 18}));
                Stamp(dropped, BlockOf(s.original, BlockRect({10, 8, 22, 18})),
                      QPoint(s.w.State().X1, s.w.State().Y1));
            }
            // Drops whatever the preparation left behind, so the counts below belong to the
            // command alone.
            questions_.clear();
            messages_.clear();
            saveDialogs_ = 0;
            Answer(row.answer, other, saveTo, row.saveDialog);
            // Taken last before the command, so that Unchanged compares against the state with the
            // piece still floating.
            const Snapshot before = Take(s.w);

            const bool wentOn = Run(s, command);

            EXPECT_EQ(wentOn, row.goesOn);
            if (row.changed) {
                // ASSERT, because the next line reads the first element.
                ASSERT_EQ(questions_.size(), 1u);
                EXPECT_EQ(questions_[0], QStringLiteral("Save changes to %1?").arg(QFileInfo(known).fileName()));
            } else {
                EXPECT_TRUE(questions_.empty());
            }
            // A name is asked for only when all three hold: the user chose Save, there was
            // something to save, and the current file is one that cannot be written in place.
            const bool asksName = row.answer == tk::MsgAnswer::Save && row.changed && row.known == Known::Gif;
            EXPECT_EQ(saveDialogs_, asksName ? 1 : 0);
            // For a PNG the save goes to "picture.png", so "kept.png" must not appear. When the
            // write fails the dialog gave another path, so it must not appear then either.
            EXPECT_EQ(QFileInfo::exists(saveTo), row.writes && row.known == Known::Gif);
            if (row.writes) {
                // A loaded PNG may come in another pixel format, so it is converted to RGB32
                // before the comparison.
                EXPECT_TRUE(SameImage(QImage(written).convertToFormat(QImage::Format_RGB32), Composite(dropped)));
            } else {
                QFile f(known);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), knownBytes);
            }
            // A cancelled dialog is the user's own choice and gives no message; only the failed
            // write gives one.
            EXPECT_EQ(messages_.size(), row.saveDialog == SaveDialog::FailsToWrite ? 1u : 0u);
            if (!wentOn) {
                // Nothing changed: the window is open, its panels, caption
                // and selection as they were, and the picture still counts
                // as changed.
                EXPECT_TRUE(s.w.isVisible());
                EXPECT_TRUE(Unchanged(s.w, before));
                EXPECT_TRUE(s.w.IsChanged());
            } else if (command == Command::Open) {
                EXPECT_EQ(s.w.windowTitle(), QStringLiteral("Velumbra - other.png"));
                EXPECT_FALSE(s.w.IsChanged());
            }
        }
    }
}

// However often the window is asked to close (the quit command, the
// window's close button, Qt closing every window as the program ends), the
// user is asked once; a request while the question shows asks nothing.
TEST_F(Unsaved, QuittingAsksOnce)
{
    for (const tk::MsgAnswer answer : {tk::MsgAnswer::Discard, tk::MsgAnswer::Save}) {
        SCOPED_TRACE(Name(answer));
        Session s;
        ASSERT_TRUE(s.Start());
        s.w.show();
        Change(s);
        // Both sinks below count into this one variable, so the final check covers the quit
        // command and every close after it.
        int asked = 0;
        tk::SetAskSink([&](tk::MsgButtons, const QString&, const QString&) {
            ++asked;
            // The session ends while the question shows.
            QCloseEvent again;
            // Sent from inside the question. It must be refused without asking: if it asked, this
            // sink would call itself again and never come to an end.
            QCoreApplication::sendEvent(&s.w, &again);
            EXPECT_FALSE(again.isAccepted());
            return answer;
        });
        s.w.findChild<QAction*>(QStringLiteral("mnuQuit"))->trigger();
        EXPECT_FALSE(s.w.isVisible());
        // A question from here on would be counted and, answered with Cancel, would also refuse
        // the close, so either check below would notice it.
        tk::SetAskSink([&](tk::MsgButtons, const QString&, const QString&) {
            ++asked;
            return tk::MsgAnswer::Cancel;
        });
        // The answer given to the quit command must still hold for each later request, for Discard
        // too, where the changes were given up and not written.
        for (int i = 0; i < 3; ++i) {
            QCloseEvent e;
            QCoreApplication::sendEvent(&s.w, &e);
            EXPECT_TRUE(e.isAccepted());
        }
        EXPECT_EQ(asked, 1);
        testsupport::FailOnQuestions();
    }
}

TEST_F(Unsaved, WhatCountsAsAChange)
{
    struct Case {
        const char* name;
        // Runs on a freshly started session; whatever hooks it sets are reset at the end of the
        // loop.
        std::function<void(Session&)> act;
        bool changed;
    };
    const auto mark = [](Session& s) { Play(s.d, {Down(10, 8), To(22, 18), Up()}); };
    const std::vector<Case> cases = {
        {"opening", [](Session&) {}, false},
        {"a marking", mark, false},
        {"a marking dropped unmoved",
         [&](Session& s) {
             mark(s);
             // (35, 25) lies outside the marking, which ends at (22, 18), so this press ends the
             // marking and does not grab it.
             Play(s.d, {To(35, 25), Down(35, 25), Up()});
         },
         false},
        {"Alles Markieren, then Markieren",
         [](Session& s) {
             s.Menu(3);
             s.Menu(1);
         },
         false},
        {"Kopieren", [](Session& s) { s.Menu(2); }, false},
        // A piece lifted but not moved writes the picture as it was.
        {"a lift",
         [&](Session& s) {
             mark(s);
             // Pressed and released at the same point inside the marking: the piece is lifted but
             // put nowhere else.
             Play(s.d, {To(12, 10), Down(12, 10), Up()});
         },
         false},
        {"a lift and a drop",
         [](Session& s) {
             Change(s);
             // After Change the piece reaches to about (30, 23), so a press at (39, 29) is outside
             // it and drops it.
             Play(s.d, {To(39, 29), Down(39, 29), Up()});
         },
         true},
        {"a paste", [](Session& s) { s.w.PastePicture(PatternPicture(5, 4)); }, true},
        {"Rückgängig after a save",
         [](Session& s) {
             Change(s);
             Play(s.d, {To(39, 29), Down(39, 29), Up()});
             SaveTo(s, QStringLiteral("saved.png"));
             EXPECT_FALSE(s.w.IsChanged());
             // The file holds the moved piece and the undo brings back the picture as first
             // opened. That counts as changed, since the measure is the saved file and not the
             // opened one.
             s.w.findChild<QAction*>(QStringLiteral("mnuUndo"))->trigger();
         },
         true},
        {"Wiederholen after a save",
         [](Session& s) {
             Change(s);
             Play(s.d, {To(39, 29), Down(39, 29), Up()});
             s.w.findChild<QAction*>(QStringLiteral("mnuUndo"))->trigger();
             // Saved after the undo, so the file holds the picture without the move, and the redo
             // leads away from it.
             SaveTo(s, QStringLiteral("saved.png"));
             EXPECT_FALSE(s.w.IsChanged());
             s.w.findChild<QAction*>(QStringLiteral("mnuRedo"))->trigger();
         },
         true},
        {"a lift, then a save",
         [](Session& s) {
             Change(s);
             // Saved while the piece floats. The file gets the picture as a drop would leave it,
             // so no drop is needed for the change to count as saved.
             SaveTo(s, QStringLiteral("saved.png"));
         },
         false},
        {"a lift, then opening another picture",
         [](Session& s) {
             Change(s);
             // Change leaves work unsaved, so opening asks first; Discard lets it go on, and the
             // new picture starts unchanged.
             testsupport::AnswerQuestions(tk::MsgAnswer::Discard);
             const QString other = s.dir.filePath(QStringLiteral("other.png"));
             PatternPicture(30, 20).save(other);
             tk::CommonDialog::SetResponder(
                 [other](const tk::CommonDialog&) { return std::optional<QString>(other); });
             s.Menu(0);
         },
         false},
        // A marked piece carried into another picture is that picture's
        // change once it is dropped there, even unmoved.
        {"a marked piece carried into another picture and dropped",
         [&](Session& s) {
             // Only marked, not lifted, so the first picture has no change and the opening below
             // asks nothing.
             mark(s);
             const QString other = s.dir.filePath(QStringLiteral("other.png"));
             // A piece dropped unmoved changes only pixels that differ from it. Turned by 180
             // degrees, the 30 x 20 picture has at (10, 8) what was at (19, 11), so other pixels
             // of the pattern lie under the marking.
             PatternPicture(30, 20)
                 .convertToFormat(QImage::Format_RGB32)
                 .transformed(QTransform().rotate(180))
                 .save(other);
             tk::CommonDialog::SetResponder(
                 [other](const tk::CommonDialog&) { return std::optional<QString>(other); });
             s.Menu(0);
             EXPECT_FALSE(s.w.IsChanged());
             // The last pixel of the 30 x 20 picture, outside the marking that ends at (22, 18),
             // so the press drops the piece.
             Play(s.d, {To(29, 19), Down(29, 19), Up()});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(s.Start());
        c.act(s);
        EXPECT_EQ(s.w.IsChanged(), c.changed);
        tk::CommonDialog::SetResponder({});
        testsupport::FailOnQuestions();
    }
}

// After "Speichern unter…", every command and key: the picture counts as
// changed exactly when what a save would write now differs from the file,
// and "Beenden" asks exactly then.
TEST_F(Unsaved, AfterASaveTheMarkTellsWhetherTheFileDiffers)
{
    // The state in which the save is made: a moved piece still floating, a piece only marked, or a
    // moved piece already dropped.
    enum class Before { Floating, Marked, Laid };
    struct Case {
        const char* name;
        Before before;
        std::function<void(Session&)> act;
        bool changed;
    };
    // Reads the corners when the action runs, so it hits the piece wherever it lies: a marking
    // from (10, 8) to (22, 18) gives (16, 13).
    const auto centre = [](Session& s) {
        const SelectionState& st = s.w.State();
        return QPointF((st.X1 + st.X2) / 2, (st.Y1 + st.Y2) / 2);
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // Key and modifiers are copied into the returned function, which runs long after this call
        // has ended.
        return [k, m](Session& s) { keytest::Key(s.w, k, m); };
    };
    // The expected value follows from the file. With a moved piece saved, Return lays it where the
    // file already has it, so nothing differs, while Delete and Esc remove it or put it back and
    // so differ. With a piece only marked, the file holds the untouched picture and Esc alters
    // nothing.
    const std::vector<Case> cases = {
        {"nothing", Before::Floating, [](Session&) {}, false},
        {"a drag of the piece", Before::Floating,
         [&](Session& s) {
             const QPointF c = centre(s);
             Play(s.d, {To(c.x(), c.y()), Down(c.x(), c.y()), To(c.x() + 3, c.y() + 2), Up()});
         },
         true},
        {"a grab without a move", Before::Floating,
         [&](Session& s) {
             const QPointF c = centre(s);
             Play(s.d, {To(c.x(), c.y()), Down(c.x(), c.y()), Up()});
         },
         false},
        {"an arrow", Before::Floating, key(Qt::Key_Right), true},
        {"Shift and an arrow", Before::Floating, key(Qt::Key_Down, Qt::ShiftModifier), true},
        {"an arrow and back", Before::Floating,
         [](Session& s) {
             // One step left and one right end where the save was made, so the comparison is of
             // the result and not of how many keys were pressed.
             keytest::Key(s.w, Qt::Key_Left);
             keytest::Key(s.w, Qt::Key_Right);
         },
         false},
        {"Delete", Before::Floating, key(Qt::Key_Delete), true},
        {"Esc", Before::Floating, key(Qt::Key_Escape), true},
        {"Return", Before::Floating, key(Qt::Key_Return), false},
        {"a press outside the piece", Before::Floating,
         [](Session& s) {
             Play(s.d, {To(1, 1), Down(1, 1), Up()});
         },
         false},
        {"Markieren", Before::Floating, [](Session& s) { s.Menu(1); }, false},
        {"Alles Markieren", Before::Floating, [](Session& s) { s.Menu(3); }, false},
        {"Kopieren", Before::Floating, [](Session& s) { s.Menu(2); }, false},
        {"Einfügen", Before::Floating, [](Session& s) { s.w.PastePicture(PatternPicture(5, 4)); }, true},
        {"Rückgängig", Before::Floating, key(Qt::Key_Z, Qt::ControlModifier), true},
        {"Rückgängig and Wiederholen", Before::Floating,
         [](Session& s) {
             // The undo takes the floating piece back and the redo brings it to the same place, so
             // a save would write the same picture again.
             keytest::Undo(s.w);
             keytest::Redo(s.w);
         },
         false},
        {"an arrow on a marked piece", Before::Marked, key(Qt::Key_Up), true},
        {"Delete on a marked piece", Before::Marked, key(Qt::Key_Delete), true},
        {"Esc on a marked piece", Before::Marked, key(Qt::Key_Escape), false},
        {"a grab of a marked piece without a move", Before::Marked,
         [&](Session& s) {
             const QPointF c = centre(s);
             Play(s.d, {To(c.x(), c.y()), Down(c.x(), c.y()), Up()});
         },
         false},
        {"Rückgängig after a drop", Before::Laid, key(Qt::Key_Z, Qt::ControlModifier), true},
        {"Rückgängig and Wiederholen after a drop", Before::Laid,
         [](Session& s) {
             keytest::Undo(s.w);
             keytest::Redo(s.w);
         },
         false},
        {"Alles Markieren after a drop", Before::Laid, [](Session& s) { s.Menu(3); }, false},
        {"a new marking after a drop", Before::Laid,
         [](Session& s) {
             // A drop switches the marking tool off, so it is chosen again before the press at (2,
             // 2) can start a new marking.
             s.Menu(1);
             Play(s.d, {Down(2, 2), To(9, 7), Up()});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(s.Start());
        // Qt passes shortcuts such as Ctrl+Z only to an active window, so the key cases depend on
        // this.
        ASSERT_TRUE(keytest::Activate(s.w));
        if (c.before == Before::Marked) {
            Play(s.d, {Down(10, 8), To(22, 18), Up()});
        } else {
            Change(s);
            if (c.before == Before::Laid)
                Play(s.d, {To(39, 29), Down(39, 29), Up()});
        }
        SaveTo(s, QStringLiteral("saved.png"));
        // The starting point for every case: right after the save, picture and file agree, even
        // with the piece still floating.
        ASSERT_FALSE(s.w.IsChanged());

        c.act(s);

        EXPECT_EQ(s.w.IsChanged(), c.changed);
        int asked = 0;
        // Set after the action, since SaveTo has reset the answers and the count is to cover the
        // quit command alone.
        testsupport::AnswerQuestions(tk::MsgAnswer::Cancel, &asked);
        s.w.findChild<QAction*>(QStringLiteral("mnuQuit"))->trigger();
        // The mark and the question are checked against the same expectation, so they cannot drift
        // apart: an unchanged picture closes at once with no question.
        EXPECT_EQ(asked, c.changed ? 1 : 0);
        EXPECT_EQ(s.w.isVisible(), c.changed); // a Cancel keeps the window
        testsupport::FailOnQuestions();
    }
}

} // namespace
