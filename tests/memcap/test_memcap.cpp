// SPDX-License-Identifier: MIT
// A 64 MP picture under address-space caps of 1, 2 and 4 GiB: a seeded
// random session of whole-picture steps (select all, lift, drag, drop,
// copy, paste, undo, redo), each either done or refused with a message
// about memory and the window left exactly as it was; never a crash and
// never an error escaping the step.
//
// Each session runs in a child process of this program (exec'd afresh, so
// that Qt's threads are its own), which caps itself with RLIMIT_AS. The
// picture is flat, so most of its pages stay shared or untouched.
#include "fixtures.h"
#include "gesturedriver.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"
#include "toolkit/picturetiles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QStatusBar>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELUMBRA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELUMBRA_ASAN 1
#endif
#endif

using namespace gesturetest;

namespace {

constexpr int kSide = 8192; // 64 MP
constexpr int kSteps = 40;
constexpr std::uint32_t kSeed = 20261226;
// The child's exit status beyond gtest's own 0 and 1.
constexpr int kCannotCap = 77;

const char* const kCapVariable = "VELUMBRA_MEMCAP_GIB";
const char* const kPictureVariable = "VELUMBRA_MEMCAP_PICTURE";
const char* const kSeedVariable = "VELUMBRA_MEMCAP_SEED";

// A flat grey picture with a white (transparent) band, so that a moved
// piece changes the picture and the mask.
QByteArray FlatPicture()
{
    QByteArray rows;
    rows.reserve((1 + kSide) * kSide);
    const QByteArray grey = QByteArray(1, '\0') + QByteArray(kSide, '\x80');
    const QByteArray white = QByteArray(1, '\0') + QByteArray(kSide, '\xFF');
    for (int y = 0; y < kSide; ++y)
        rows.append(y >= 1000 && y < 1100 ? white : grey);
    return fixtures::MakePng(kSide, kSide, 8, 0, rows);
}

long AddressSpaceBytes()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    long pages = -1;
    if (std::fscanf(f, "%ld", &pages) != 1)
        pages = -1;
    std::fclose(f);
    return pages < 0 ? -1 : pages * sysconf(_SC_PAGESIZE);
}

// What a refused step must leave: every panel's kept image and background,
// its size, and the selection. The pictures share their tiles with the
// panels, so keeping them costs nothing until something changes.
struct Window {
    std::vector<tk::StdPicture> kept, background;
    std::vector<QSize> sizes;
    std::vector<int> state;
};

Window Keep(const Form1& w)
{
    Window k;
    for (const tk::Panel* p : AllPanels(w)) {
        k.kept.push_back(tk::TilesOnly(p->Image()));
        k.background.push_back(tk::TilesOnly(p->Picture()));
        k.sizes.push_back(QSize(p->Width(), p->Height()));
    }
    // Where the mouse is, and whether a drag goes on, are the mouse's own:
    // a refused move ends the drag with the piece where it was.
    const SelectionState& st = w.State();
    k.state = {st.Tool, st.Lifted, st.Marked, st.X1, st.Y1, st.X2, st.Y2};
    return k;
}

// Compares tile by tile without a copy of any picture.
testing::AssertionResult SameWindow(const Window& now, const Window& before)
{
    if (now.state != before.state) {
        auto r = testing::AssertionFailure() << "the selection changed:";
        for (std::size_t i = 0; i < now.state.size(); ++i)
            r << ' ' << before.state[i] << "->" << now.state[i];
        return r;
    }
    tk::TileSharing sharing;
    for (std::size_t i = 0; i < now.kept.size(); ++i) {
        if (now.sizes[i] != before.sizes[i])
            return testing::AssertionFailure() << "panel " << i << " changed size";
        std::size_t different = 0;
        sharing.Share(now.kept[i], before.kept[i], different);
        sharing.Share(now.background[i], before.background[i], different);
        if (different != 0)
            return testing::AssertionFailure() << "panel " << i << " changed " << different << " tile(s)";
    }
    return testing::AssertionSuccess();
}

bool SpeaksOfMemory(const QString& text)
{
    return text.contains(QLatin1String("memory"), Qt::CaseInsensitive);
}

enum class Kind { SelectAll, Lift, Drag, Drop, Copy, Paste, Undo, Redo };
const char* const kKindNames[] = {"select all", "lift", "drag", "drop", "copy", "paste", "undo", "redo"};

class CappedSession {
public:
    CappedSession(Session& s, std::uint32_t seed) : s_(s), rng_(seed) {}

    void Run(int steps)
    {
        for (int i = 0; i < steps && !testing::Test::HasFailure(); ++i)
            Step(i, Kind(Int(0, 7)));
        std::printf("steps done whole: %d; events refused for memory: %d\n", done_, refused_);
    }

private:
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // Through the menu item, as the user gives the command.
    void Trigger(const char* name)
    {
        QAction* a = s_.w.findChild<QAction*>(QLatin1String(name));
        ASSERT_TRUE(a) << name;
        Act([a] { a->trigger(); });
    }
    void Menu(int index)
    {
        Act([&] { s_.Menu(index); });
    }
    void Mouse(const std::vector<gesturetest::Step>& events)
    {
        for (const gesturetest::Step& e : events)
            Act([&] { Play(s_.d, {e}); });
    }

    // One event the window handles on its own: done, or refused for memory
    // with the window exactly as before it.
    void Act(const std::function<void()>& event)
    {
        const Window before = Keep(s_.w);
        QStringList messages;
        tk::SetMsgSink([&](tk::MsgIcon, const QString&, const QString& text) { messages << text; });
        s_.w.statusBar()->clearMessage();
        try {
            event();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the event let an error escape: " << e.what();
        }
        tk::SetMsgSink({});
        const QString notice = s_.w.statusBar()->currentMessage();
        // Dropping the oldest undo steps for the budget is no refusal.
        if (!notice.isEmpty() && !notice.startsWith(QLatin1String("Undo keeps at most")))
            messages << notice;
        said_ << messages;
        if (std::any_of(messages.begin(), messages.end(), SpeaksOfMemory)) {
            ++refused_;
            EXPECT_TRUE(SameWindow(Keep(s_.w), before)) << "refused for memory but changed the window";
        }
    }

    void Do(Kind kind)
    {
        const SelectionState& st = s_.w.State();
        const QPointF middle((st.X1 + st.X2) / 2.0, (st.Y1 + st.Y2) / 2.0);
        switch (kind) {
        case Kind::SelectAll: Menu(3); break;
        case Kind::Lift:
            if (st.Marked == 0)
                Menu(3);
            Mouse({To(middle.x(), middle.y()), Down(middle.x(), middle.y()), Up()});
            break;
        case Kind::Drag: {
            if (s_.w.State().Marked == 0 && s_.w.State().Lifted == 0)
                Menu(3);
            const double dx = Int(-600, 600), dy = Int(-600, 600);
            Mouse({To(middle.x(), middle.y()), Down(middle.x(), middle.y()), To(middle.x() + dx / 2, middle.y()),
                   To(middle.x() + dx, middle.y() + dy), Up()});
            break;
        }
        case Kind::Drop: Menu(1); break;
        case Kind::Copy: Menu(2); break;
        case Kind::Paste: Trigger("mnuPaste"); break;
        case Kind::Undo: Trigger("mnuUndo"); break;
        case Kind::Redo: Trigger("mnuRedo"); break;
        }
    }

    void Step(int i, Kind kind)
    {
        SCOPED_TRACE(std::string("step ") + std::to_string(i) + ": " + kKindNames[int(kind)]);
        said_.clear();
        const int refusedBefore = refused_;
        Do(kind);
        std::printf("step %d, %s: %s\n", i, kKindNames[int(kind)],
                    said_.isEmpty() ? "done" : said_.join(QLatin1String(" | ")).toLocal8Bit().constData());
        if (refused_ == refusedBefore)
            ++done_;
    }

    Session& s_;
    std::mt19937 rng_;
    int done_ = 0, refused_ = 0; // steps done whole; events refused
    QStringList said_;
};

// The child's whole work, run only when the parent starts it.
TEST(MemoryCapChild, DISABLED_Session)
{
    const char* gib = std::getenv(kCapVariable);
    const char* picture = std::getenv(kPictureVariable);
    ASSERT_TRUE(gib && picture) << "started by MemoryCap tests only";
    const std::uint32_t seed = std::getenv(kSeedVariable) ? std::uint32_t(std::atol(std::getenv(kSeedVariable)))
                                                          : kSeed + std::uint32_t(std::atol(gib));
    const long cap = std::atol(gib) << 30;
    // Something to paste before any copy has worked: a flat quarter of the
    // picture, made before the cap.
    QImage quarter(kSide / 2, kSide / 2, QImage::Format_RGB32);
    quarter.fill(0x336699);
    QGuiApplication::clipboard()->setImage(quarter);
    quarter = QImage();
    const long used = AddressSpaceBytes();
    // Qt's start leaves room for less than the picture: no session to run.
    if (used < 0 || used + (512L << 20) > cap)
        std::_Exit(kCannotCap);
    const rlimit limit{rlim_t(cap), rlim_t(cap)};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(kCannotCap);

    Session s;
    QStringList opened;
    tk::SetMsgSink([&](tk::MsgIcon, const QString&, const QString& text) { opened << text; });
    s.w.OpenFile(QString::fromLocal8Bit(picture));
    tk::SetMsgSink({});
    if (!opened.isEmpty()) {
        // Refused whole: the window must say why, in terms of memory.
        std::printf("open: %s\n", opened.join(QLatin1String(" | ")).toLocal8Bit().constData());
        EXPECT_TRUE(std::any_of(opened.begin(), opened.end(), SpeaksOfMemory));
        return;
    }
    ASSERT_EQ(QSize(s.w.Picture1->Width(), s.w.Picture1->Height()), QSize(kSide, kSide))
        << "the picture did not open";
    s.Menu(1);
    CappedSession(s, seed).Run(kSteps);
}

class MemoryCap : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        path_ = dir_->filePath(QStringLiteral("flat.png"));
        fixtures::WriteFile(*dir_, QStringLiteral("flat.png"), FlatPicture());
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static QTemporaryDir* dir_;
    static QString path_;
};
QTemporaryDir* MemoryCap::dir_ = nullptr;
QString MemoryCap::path_;

TEST_P(MemoryCap, EveryWholePictureStepWorksOrIsRefusedWhole)
{
#ifdef VELUMBRA_ASAN
    GTEST_SKIP() << "AddressSanitizer's shadow memory leaves no address space cap to set";
#else
    const std::string gib = std::to_string(GetParam());
    const std::string picture = path_.toStdString();
    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kCapVariable) + "=" + gib);
    env.push_back(std::string(kPictureVariable) + "=" + picture);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string a0 = "test_memcap", a1 = "--gtest_also_run_disabled_tests",
                a2 = "--gtest_filter=MemoryCapChild.DISABLED_Session";
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        // No core file of hundreds of MB per session.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        execve("/proc/self/exe", argv, envp.data());
        _exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the session under " << gib << " GiB ended by signal "
                                      << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotCap)
        GTEST_SKIP() << "this machine cannot cap the session at " << gib << " GiB";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the session under " << gib << " GiB failed (its output is above)";
#endif
}

INSTANTIATE_TEST_SUITE_P(Caps, MemoryCap, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "GiB"; });

} // namespace
