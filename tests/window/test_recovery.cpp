// SPDX-License-Identifier: MIT
// The recovery copy of a whole window: written while the picture has
// unsaved changes, gone once it is saved, offered at the next start and
// restored exactly, keyed by the rule it had; a damaged copy set aside; a
// running window's copy never offered.
#include "editor/recovery/recoveryoffer.h"
#include "editor/recovery/recoveryquestion.h"
#include "editor/recovery/recoverywriter.h"
#include "gesturedriver.h"
#include "maskbuild/keyrule.h"
#include "support/images.h"
#include "support/panels.h"
#include "support/questions.h"
#include "toolkit/commondialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"
#include "toolkit/tilecopy.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

using namespace gesturetest;

namespace {

std::vector<QString>& Messages()
{
    static std::vector<QString> messages;
    return messages;
}

// A state folder of the test's own; windows made while it lives keep their
// copies there.
class StateFolder {
public:
    StateFolder() : old_(qgetenv("XDG_STATE_HOME")) { qputenv("XDG_STATE_HOME", QFile::encodeName(dir_.path())); }
    ~StateFolder()
    {
        Messages().clear();
        tk::SetMsgSink({});
        SetRecoveryAnswerSink({});
        qputenv("XDG_STATE_HOME", old_);
    }
    QString Copies() const { return dir_.filePath(QStringLiteral("velumbra/recovery")); }
    QStringList Files(const QString& pattern) const
    {
        return QDir(Copies()).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    // A copy as a process that died would have left it: no lock held.
    QString LeftBehind(const QString& from) const
    {
        const QString to = QDir(Copies()).filePath(QStringLiteral("999999999-1.vrec"));
        QFile::remove(to);
        return QFile::copy(from, to) ? to : QString();
    }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

bool WaitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// The copy of `w` is on the disk and holds what the window shows.
bool CopyWritten(Form1& w)
{
    return WaitFor([&] { return QFileInfo::exists(w.Recovery().CopyPath()) && !w.Recovery().Writing(); });
}

// `before` with the mouse where it is over `w`: the mouse's own fields
// stay with the mouse when a window is put back.
Snapshot AtTheMouse(Snapshot before, const Form1& w)
{
    const std::vector<int> now = Fields(w.State());
    for (std::size_t i : {std::size_t(6), std::size_t(7)}) // MouseX, MouseY
        before.state[i] = now[i];
    return before;
}

// A marked block, lifted and dragged: the piece floats.
void DragAPiece(Session& s)
{
    Play(s.d, {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Up()});
}

// The session started, a piece dragged, and its recovery copy written at
// once.
testing::AssertionResult StartWithACopy(Session& s)
{
    if (testing::AssertionResult started = s.Start(); !started)
        return started;
    s.w.Recovery().SetWaits(0, 0, 5);
    DragAPiece(s);
    if (!CopyWritten(s.w))
        return testing::AssertionFailure() << "no recovery copy was written";
    return testing::AssertionSuccess();
}

void SaveTo(Session& s, const QString& name)
{
    const QString path = s.dir.filePath(name);
    tk::CommonDialog::SetResponder([path](const tk::CommonDialog&) { return std::optional<QString>(path); });
    testsupport::AnswerQuestions(tk::MsgAnswer::Yes);
    s.w.findChild<QAction*>(QStringLiteral("mnuSaveAs"))->trigger();
    tk::CommonDialog::SetResponder({});
    testsupport::FailOnQuestions();
}

// Offers the copies left behind to `into`, answering every question with
// `answer`; further restored copies go into windows kept in `more`.
int Offer(Form1& into, RecoveryAnswer answer, int* asked = nullptr,
          std::vector<std::unique_ptr<Form1>>* more = nullptr)
{
    tk::SetMsgSink([](tk::MsgIcon, const QString&, const QString& text) { Messages().push_back(text); });
    SetRecoveryAnswerSink([answer, asked](const RecoveryInfo&, const QString&) {
        if (asked)
            ++*asked;
        return answer;
    });
    const int restored = OfferRecoveryCopies(into, into.Recovery(), [more]() -> RecoveryWriter& {
        more->push_back(std::make_unique<Form1>());
        return more->back()->Recovery();
    });
    SetRecoveryAnswerSink({});
    tk::SetMsgSink({});
    return restored;
}

TEST(Recovery, CopyFollowsUnsavedChangesAndGoesWithTheSave)
{
    StateFolder state;
    Session s;
    ASSERT_TRUE(s.Start());
    s.w.Recovery().SetWaits(0, 0, 5);
    ASSERT_FALSE(s.w.Recovery().CopyPath().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.Files(QStringLiteral("*.vrec")).isEmpty()) << "a picture as opened needs no copy";

    DragAPiece(s);
    ASSERT_TRUE(s.w.IsChanged());
    ASSERT_TRUE(CopyWritten(s.w));
    EXPECT_TRUE(state.Files(QStringLiteral("*.part")).isEmpty()) << "the temporary file is renamed";

    SaveTo(s, QStringLiteral("saved.png"));
    ASSERT_FALSE(s.w.IsChanged());
    EXPECT_TRUE(WaitFor([&] { return !QFileInfo::exists(s.w.Recovery().CopyPath()); }));
}

TEST(Recovery, ACopyWorkedOutBetweenEventsIsAllThereAndKeepsItsState)
{
    StateFolder state;
    Session s(2048, 1536); // larger than the panels show: most tiles are left to work out
    ASSERT_TRUE(s.Start());
    s.w.Recovery().SetWaits(600000, 600000, 600000); // no copy of its own meanwhile
    s.Menu(3);                                       // the whole picture marked
    Play(s.d, {Down(300, 200), To(340, 230), Up()});
    RecoveryWriter::Preparation prep{s.w.Recovery().TakeSnapshot()};
    const std::vector<int> fields = Fields(prep.copy->state.selection);
    // The window goes on while the copy is worked out a band at a time.
    Play(s.d, {Down(330, 220), To(380, 260), Up()});
    int turns = 1;
    while (!RecoveryWriter::WorkOutSome(prep, 0))
        ++turns;
    EXPECT_GT(turns, 1) << "a whole-picture move leaves more than one band to work out";
    for (const PanelState& p : prep.copy->state.panels) {
        EXPECT_TRUE(tk::WorkedOut(p.picture));
        EXPECT_TRUE(tk::WorkedOut(p.image));
    }
    EXPECT_EQ(Fields(prep.copy->state.selection), fields) << "the copy is of the state it was taken in";
    EXPECT_NE(Fields(s.w.State()), fields);
}

TEST(Recovery, UndoingBackToTheFileRemovesTheCopy)
{
    StateFolder state;
    Session s;
    ASSERT_TRUE(StartWithACopy(s));
    s.w.Undo();
    ASSERT_FALSE(s.w.IsChanged());
    EXPECT_TRUE(WaitFor([&] { return !QFileInfo::exists(s.w.Recovery().CopyPath()); }));
}

TEST(Recovery, CleanQuitLeavesNothing)
{
    StateFolder state;
    {
        Session s;
        ASSERT_TRUE(StartWithACopy(s));
    }
    EXPECT_TRUE(state.Files(QStringLiteral("*")).isEmpty())
        << state.Files(QStringLiteral("*")).join(' ').toStdString();
}

struct RestoreRow {
    const char* name;
    bool layDown; // "Markieren" lays the dragged piece down first
};

void PrintTo(const RestoreRow& r, std::ostream* os)
{
    *os << r.name;
}

class RecoveryRestore : public testing::TestWithParam<RestoreRow> {};

TEST_P(RecoveryRestore, GivesTheWindowAsItWasMarkedChanged)
{
    StateFolder state;
    Session s;
    ASSERT_TRUE(s.Start());
    s.w.Recovery().SetWaits(0, 0, 5);
    DragAPiece(s);
    if (GetParam().layDown)
        s.Menu(1);
    ASSERT_TRUE(CopyWritten(s.w));
    const Snapshot before = Take(s.w);
    const QString left = state.LeftBehind(s.w.Recovery().CopyPath());
    ASSERT_FALSE(left.isEmpty());

    Form1 next;
    int asked = 0;
    // The running window's own copy is locked: only the one left behind is
    // offered.
    ASSERT_EQ(Offer(next, RecoveryAnswer::Restore, &asked), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(SameSnapshot(Take(next), AtTheMouse(before, next)));
    EXPECT_TRUE(next.IsChanged());
    EXPECT_FALSE(QFileInfo::exists(left)) << "the copy became the new window's own";
    EXPECT_TRUE(QFileInfo::exists(next.Recovery().CopyPath()));
    EXPECT_TRUE(Messages().empty());

    // Undo goes on from the restored window as from any other.
    if (!GetParam().layDown) {
        next.Undo();
        EXPECT_EQ(next.State().Lifted, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, RecoveryRestore,
                         testing::Values(RestoreRow{"Floating", false}, RestoreRow{"LaidDown", true}),
                         [](const testing::TestParamInfo<RestoreRow>& info) {
                             return std::string(info.param.name);
                         });

bool Checked(Form1& w, const char* item)
{
    const QAction* a = w.findChild<QAction*>(QString::fromLatin1(item));
    return a && a->isChecked();
}

// A picture on magenta, keyed by magenta, and changed: restored into a
// window whose settings say white, it comes back keyed as it was, and the
// mask menu says so.
TEST(Recovery, TheKeyRuleComesBackWithThePicture)
{
    StateFolder state;
    QSettings().clear();
    Session s;
    s.picture = testsupport::MakeImage(40, 30, [](int x, int y) -> tk::Color {
        if (x < 4 || y < 4 || x >= 36 || y >= 26)
            return ModBitmap::kMagenta;
        return (x + y) % 5 == 0 ? tk::kWhite : tk::Color(0x203040 + x * 3 + (y << 10));
    });
    s.w.findChild<QAction*>(QStringLiteral("mnuKeyMagenta"))->trigger();
    ASSERT_TRUE(s.Start());
    s.w.Recovery().SetWaits(0, 0, 5);
    const QImage mask = testsupport::Kept(*s.w.PicMask);
    ASSERT_EQ(testsupport::ColorAt(mask, 1, 1), tk::kWhite) << "magenta is transparent";
    ASSERT_EQ(testsupport::ColorAt(mask, 5, 5), tk::kBlack) << "white is not";
    DragAPiece(s);
    ASSERT_TRUE(CopyWritten(s.w));
    const Snapshot before = Take(s.w);
    const QString left = state.LeftBehind(s.w.Recovery().CopyPath());
    ASSERT_FALSE(left.isEmpty());

    QSettings().clear(); // the next window starts with white
    Form1 next;
    ASSERT_TRUE(Checked(next, "mnuKeyWhite"));
    ASSERT_EQ(Offer(next, RecoveryAnswer::Restore), 1);
    EXPECT_TRUE(SameSnapshot(Take(next), AtTheMouse(before, next)));
    EXPECT_TRUE(Checked(next, "mnuKeyMagenta"));
    EXPECT_FALSE(Checked(next, "mnuKeyWhite"));
    const QLabel* status = next.findChild<QLabel*>(QStringLiteral("keyStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Schlüssel: Magenta"))) << status->text().toStdString();
    EXPECT_TRUE(Messages().empty());
    QSettings().clear();
}

TEST(Recovery, RunningWindowsCopyIsNotOffered)
{
    StateFolder state;
    Session s;
    ASSERT_TRUE(StartWithACopy(s));
    Form1 next;
    int asked = 0;
    EXPECT_EQ(Offer(next, RecoveryAnswer::Restore, &asked), 0);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(QFileInfo::exists(s.w.Recovery().CopyPath()));
}

TEST(Recovery, SeveralCopiesAreOfferedOneByOne)
{
    StateFolder state;
    Session s;
    ASSERT_TRUE(StartWithACopy(s));
    const Snapshot before = Take(s.w);
    const QDir dir(state.Copies());
    for (const char* name : {"999999991-1.vrec", "999999992-1.vrec"})
        ASSERT_TRUE(QFile::copy(s.w.Recovery().CopyPath(), dir.filePath(QString::fromLatin1(name))));

    Form1 next;
    int asked = 0;
    std::vector<std::unique_ptr<Form1>> more;
    ASSERT_EQ(Offer(next, RecoveryAnswer::Restore, &asked, &more), 2);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(more.size(), 1u) << "the second copy gets a window of its own";
    EXPECT_TRUE(SameSnapshot(Take(next), AtTheMouse(before, next)));
    EXPECT_TRUE(SameSnapshot(Take(*more[0]), AtTheMouse(before, *more[0])));
}

struct AnswerRow {
    const char* name;
    RecoveryAnswer answer;
    bool copyStays;
};

void PrintTo(const AnswerRow& r, std::ostream* os)
{
    *os << r.name;
}

class RecoveryAnswers : public testing::TestWithParam<AnswerRow> {};

TEST_P(RecoveryAnswers, LeaveTheWindowAsItIs)
{
    StateFolder state;
    Session s;
    ASSERT_TRUE(StartWithACopy(s));
    const QString left = state.LeftBehind(s.w.Recovery().CopyPath());

    Form1 next;
    const Snapshot before = Take(next);
    int asked = 0;
    EXPECT_EQ(Offer(next, GetParam().answer, &asked), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Unchanged(next, before));
    EXPECT_FALSE(next.IsChanged());
    EXPECT_EQ(QFileInfo::exists(left), GetParam().copyStays);
    // Asked again at the next start only when kept.
    asked = 0;
    Offer(next, RecoveryAnswer::Later, &asked);
    EXPECT_EQ(asked, GetParam().copyStays ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, RecoveryAnswers,
                         testing::Values(AnswerRow{"Discard", RecoveryAnswer::Discard, false},
                                         AnswerRow{"Later", RecoveryAnswer::Later, true}),
                         [](const testing::TestParamInfo<AnswerRow>& info) {
                             return std::string(info.param.name);
                         });

struct DamageRow {
    const char* name;
    std::function<QByteArray(QByteArray)> damage;
};

void PrintTo(const DamageRow& r, std::ostream* os)
{
    *os << r.name;
}

class RecoveryDamage : public testing::TestWithParam<DamageRow> {};

TEST_P(RecoveryDamage, SetsTheCopyAsideWithAMessage)
{
    StateFolder state;
    Session s;
    ASSERT_TRUE(StartWithACopy(s));
    const QString left = state.LeftBehind(s.w.Recovery().CopyPath());
    QFile f(left);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = GetParam().damage(f.readAll());
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    Form1 next;
    const Snapshot before = Take(next);
    EXPECT_EQ(Offer(next, RecoveryAnswer::Restore), 0);
    EXPECT_TRUE(Unchanged(next, before));
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_EQ(state.Files(QStringLiteral("*.damaged-*")).size(), 1);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].contains(QFileInfo(left).fileName())) << Messages()[0].toStdString();
    EXPECT_TRUE(Messages()[0].contains(QStringLiteral("damaged"))) << Messages()[0].toStdString();
}

QByteArray Flip(QByteArray b, qsizetype at)
{
    b[at] = char(b[at] ^ 0x40);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, RecoveryDamage,
    testing::Values(DamageRow{"Empty", [](QByteArray) { return QByteArray(); }},
                    DamageRow{"Foreign", [](QByteArray) { return QByteArray("P3\n1 1\n255\n0 0 0\n"); }},
                    DamageRow{"HalfWritten", [](QByteArray b) { return b.left(b.size() / 2); }},
                    DamageRow{"OneByteInTheHeader", [](QByteArray b) { return Flip(b, 20); }},
                    DamageRow{"OneByteInThePixels", [](QByteArray b) { return Flip(b, b.size() * 2 / 3); }},
                    DamageRow{"TrailingJunk", [](QByteArray b) { return b + QByteArray(7, 'x'); }}),
    [](const testing::TestParamInfo<DamageRow>& info) { return std::string(info.param.name); });

TEST(Recovery, LastCopiesOutliveTheirWindows)
{
    StateFolder state;
    QString path;
    {
        Session s;
        ASSERT_TRUE(s.Start());
        DragAPiece(s);
        // As a SIGTERM has it written: at once, on this thread.
        RecoveryWriter::WriteLastCopies();
        path = s.w.Recovery().CopyPath();
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_TRUE(QFileInfo::exists(path));
    Form1 next;
    int asked = 0;
    EXPECT_EQ(Offer(next, RecoveryAnswer::Restore, &asked), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(next.IsChanged());
}

} // namespace
