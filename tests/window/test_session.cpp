// SPDX-License-Identifier: MIT
// A long random session: every menu command, opens of good and bad files
// through the dialog, and presses, moves and releases of any buttons inside
// and far outside the picture, with what must always hold checked after
// every event.
#include "editor/clipboard/clipboardwrite.h"
#include "fixtures.h"
#include "gesturedriver.h"
#include "support/panels.h"
#include "support/questions.h"
#include "toolkit/commondialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace gesturetest;
using testsupport::Kept;

namespace {

constexpr int kEvents = 20000;
constexpr std::uint32_t kDefaultSeed = 20240917;
// Bounds the sides of the start picture, of each good file and of each selection. A good file with
// a longer side would need a higher value here, because StateInRange measures corners against it.
constexpr int kLargestSide = 64;

// VELUMBRA_SESSION_SEED replays another sequence; the seed is printed with
// every failure.
std::uint32_t Seed()
{
    // strtoul returns 0 for text that does not begin with a number, so such a value runs seed 0
    // and not the default.
    if (const char* s = std::getenv("VELUMBRA_SESSION_SEED"))
        return std::uint32_t(std::strtoul(s, nullptr, 10));
    return kDefaultSeed;
}

// --- what must hold after every event --------------------------------------

constexpr std::uint32_t kStoredWhite = tk::ToStored(tk::kWhite);
constexpr std::uint32_t kStoredBlack = tk::ToStored(tk::kBlack);
// Drops the top byte before pixels are compared, so only the three colour bytes decide whether a
// pixel counts as black or white.
constexpr std::uint32_t kColourBits = 0x00FFFFFFu;

// Mask only black and white, image black wherever the mask is white: one
// pass over the rows of both.
testing::AssertionResult MaskAndImageAgree(const QImage& image, const QImage& mask, const char* what)
{
    // The loop below takes its bounds from the mask but reads rows of both images, so unequal
    // sizes have to end the check here, or it would read past the image.
    if (image.size() != mask.size())
        return testing::AssertionFailure() << what << ": image " << image.width() << " x " << image.height()
                                           << ", mask " << mask.width() << " x " << mask.height();
    for (int y = 0; y < mask.height(); ++y) {
        // Rows are read as 32-bit words, so both images must have four bytes per pixel. Each row
        // is fetched anew, so padding between rows would do no harm.
        const auto* m = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        const auto* i = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const std::uint32_t mc = m[x] & kColourBits;
            if (mc != (kStoredBlack & kColourBits) && mc != (kStoredWhite & kColourBits))
                return testing::AssertionFailure() << what << ": mask pixel (" << x << ", " << y << ") is "
                                                   << testsupport::Hex(tk::FromStored(m[x]));
            // Only a white mask pixel constrains the image; under black any colour passes. For
            // example, image colour 0x0000FF fails under white and is accepted under black.
            if (mc == (kStoredWhite & kColourBits) && (i[x] & kColourBits) != 0)
                return testing::AssertionFailure()
                       << what << ": image pixel (" << x << ", " << y << ") is "
                       << testsupport::Hex(tk::FromStored(i[x])) << " under a white mask";
        }
    }
    return testing::AssertionSuccess();
}

// True is stored as -1, so a plain 1 is rejected although it would pass a test against zero.
bool IsFlag(int v)
{
    return v == 0 || v == -1;
}

// Checks the state fields alone, without looking at a panel, and stops at the first broken rule.
// The later checks rely on it: they compute widths and heights from the corners and need them
// ordered.
testing::AssertionResult StateInRange(const SelectionState& s)
{
    // Adds the value of each field to the reason, so a failure can be understood without a
    // debugger.
    auto fail = [&](const char* why) {
        auto r = testing::AssertionFailure() << "state out of range (" << why << "):";
        for (const int f : Fields(s))
            r << ' ' << f;
        return r;
    };
    if (s.Tool != 0 && s.Tool != 1)
        return fail("Tool");
    if (!IsFlag(s.Marked) || !IsFlag(s.Lifted) || !IsFlag(s.Dragging))
        return fail("a flag is neither 0 nor -1");
    if (s.FrameShown != 0 && s.FrameShown != 1)
        return fail("FrameShown");
    // A selection is either marked or lifted. Both flags at 0 means there is none, and both at -1
    // is an error.
    if (s.Marked != 0 && s.Lifted != 0)
        return fail("marked and lifted at once");
    // Dragging is a stage of a lifted selection, so Dragging = -1 is valid only together with
    // Lifted = -1 and Tool = 1.
    if (s.Dragging != 0 && (s.Lifted == 0 || s.Tool != 1))
        return fail("dragging without a lifted selection and the mark tool");
    if (s.Tool == 0 && (s.Marked != 0 || s.Lifted != 0))
        return fail("a selection without the mark tool");
    // Corners are judged only while a selection exists; without one they may hold anything. X2 and
    // Y2 are exclusive: X1 = 10 and X2 = 22 make a width of 12, and equal corners would be an
    // empty selection, which is refused.
    if (s.Marked != 0 || s.Lifted != 0) {
        if (s.X1 >= s.X2 || s.Y1 >= s.Y2)
            return fail("corners not in order");
        if (s.X2 - s.X1 > kLargestSide || s.Y2 - s.Y1 > kLargestSide)
            return fail("a selection larger than any picture");
    }
    // A marked rectangle was clipped to a picture when it was marked.
    if (s.Marked != 0 && (s.X1 < 0 || s.Y1 < 0 || s.X2 > kLargestSide || s.Y2 > kLargestSide))
        return fail("a marked rectangle outside every picture");
    // SelW and SelH are compared only during a drag; at other times their values are not checked.
    // A lifted selection has no position limit above, so it may lie partly or wholly outside the
    // picture.
    if (s.Dragging != 0 && (s.SelW != s.X2 - s.X1 || s.SelH != s.Y2 - s.Y1))
        return fail("the dragged size is not the selection's");
    return testing::AssertionSuccess();
}

QSize SizeOf(const tk::Panel& p)
{
    return QSize(p.Width(), p.Height());
}

// Goes from cheap to detailed: state fields first, then panel sizes, then pixels. The order
// matters, since the selection size computed further down makes sense only once StateInRange has
// accepted the corners.
testing::AssertionResult Holds(const Form1& w)
{
    const SelectionState& s = w.State();
    if (auto r = StateInRange(s); !r)
        return r;
    const QSize picture = SizeOf(*w.Picture1);
    // These three panels must follow Picture1 through every change of size, for example when a 9 x
    // 7 file replaces a 64 x 64 picture.
    for (const tk::Panel* p : {w.Picture1Copy, w.PicImage, w.PicMask})
        if (SizeOf(*p) != picture)
            return testing::AssertionFailure()
                   << p->Name().toStdString() << " is " << p->Width() << " x " << p->Height() << ", Picture1 "
                   << picture.width() << " x " << picture.height();
    if (auto r = MaskAndImageAgree(Kept(*w.PicImage), Kept(*w.PicMask), "PicImage over PicMask"); !r)
        return r;
    // Without a selection the two scale panels are not looked at, so leftovers of an earlier piece
    // in them are no error. With one, their size must equal the distance between the corners.
    if (s.Marked != 0 || s.Lifted != 0) {
        const QSize marked(s.X2 - s.X1, s.Y2 - s.Y1);
        for (const tk::Panel* p : {w.PicScaleImage, w.PicScaleMask})
            if (SizeOf(*p) != marked)
                return testing::AssertionFailure()
                       << p->Name().toStdString() << " is " << p->Width() << " x " << p->Height()
                       << ", the selection " << marked.width() << " x " << marked.height();
        if (auto r = MaskAndImageAgree(Kept(*w.PicScaleImage), Kept(*w.PicScaleMask),
                                       "PicScaleImage over PicScaleMask");
            !r)
            return r;
    }
    return testing::AssertionSuccess();
}

// Picture1Copy is the composite of image and mask; Picture1 shows it with
// the selection drawn over it where the selection is, and its frame while a
// marking is in progress and while a selection rests.
testing::AssertionResult ShowsTheComposite(const Form1& w, bool markingInProgress)
{
    const SelectionState& s = w.State();
    // The expected picture is computed afresh from the panels' present content on each call, so a
    // missed repaint shows up as a difference even when the state fields are right.
    const QImage composite = Composite(FromPanels(w));
    if (auto r = SameImage(Kept(*w.Picture1Copy), composite); !r)
        return r << " (Picture1Copy against the composite)";
    // Built up in drawing order: composite, then the floating piece at its upper left corner, then
    // the frame on top. Framing before the overlay would let the piece cover the frame.
    QImage expected = composite;
    const bool selection = s.Marked != 0 || s.Lifted != 0;
    if (selection)
        expected = Overlay(expected, FloatingPanels(w), {s.X1, s.Y1});
    // The caller has to pass markingInProgress, because it can be true while Marked and Lifted are
    // both 0. A selection being dragged gets the overlay but no frame: Lifted = -1 with Dragging =
    // -1 fails the second half of the condition.
    if (markingInProgress || (selection && s.Dragging == 0))
        expected = Framed(expected, CornersOf(s));
    if (auto r = SameImage(Kept(*w.Picture1), expected); !r)
        return r << " (Picture1 against the composite" << (selection ? " with the selection" : "")
                 << (markingInProgress || (selection && s.Dragging == 0) ? " and its frame)" : ")");
    return testing::AssertionSuccess();
}

// --- the files the dialog offers -------------------------------------------

struct File {
    QString name;
    QByteArray bytes;
    // The kind decides what is on disk. Good and Bad are written by SetUp, Folder becomes a
    // directory, Missing is never created, and VanishesAfterChoice exists only for a moment while
    // the dialog is answered.
    enum class Kind { Good, Bad, Folder, Missing, VanishesAfterChoice } kind;
    QSize size; // of a good picture
};

QImage Flat(int w, int h, tk::Color c)
{
    return testsupport::MakeImage(w, h, [c](int, int) { return c; });
}

std::vector<File> Files()
{
    using K = File::Kind;
    const QImage pattern = PatternPicture(kLargestSide, kLargestSide);
    const QByteArray png = fixtures::Encode(pattern, "png");
    const QByteArray jpeg = fixtures::Encode(PatternPicture(48, 20), "jpeg");
    const QByteArray gif =
        fixtures::MakeGif(kLargestSide, 3, {qRgb(255, 255, 255), qRgb(200, 0, 0), qRgb(0, 0, 0)}, {[] {
                              fixtures::GifFrame f = fixtures::FlatGifFrame(kLargestSide, 3, 0);
                              // The indices run on across row ends. As 64 leaves a remainder of 1
                              // when divided by 3, the three rows start with index 0, 1 and 2,
                              // which shifts the white, red and black pattern by one pixel per
                              // row.
                              for (std::size_t i = 0; i < f.indices.size(); ++i)
                                  f.indices[i] = std::uint8_t(i % 3);
                              return f;
                          }()});
    // The session draws an index below the length of this list, so adding or removing an entry
    // changes the events that a given seed produces.
    std::vector<File> files = {
        {"pattern.png", png, K::Good, {kLargestSide, kLargestSide}},
        {"small.bmp", fixtures::Encode(PatternPicture(9, 7), "bmp"), K::Good, {9, 7}},
        {"dot.png", fixtures::Encode(Flat(1, 1, tk::kWhite), "png"), K::Good, {1, 1}},
        {"column.ppm", fixtures::Encode(PatternPicture(1, kLargestSide), "ppm"), K::Good, {1, kLargestSide}},
        {"row.gif", gif, K::Good, {kLargestSide, 3}},
        {"photo.jpg", jpeg, K::Good, {48, 20}},
        {"opaque.png", fixtures::Encode(Flat(30, 30, 0x3060A0), "png"), K::Good, {30, 30}},
        {"blank.bmp", fixtures::Encode(Flat(20, 20, tk::kWhite), "bmp"), K::Good, {20, 20}},

        {"cut.png", png.left(png.size() / 2), K::Bad, {}},
        {"cut.jpg", jpeg.left(jpeg.size() / 2), K::Bad, {}},
        {"notes.png", "Not a picture at all.\n", K::Bad, {}},
        {"empty.bmp", QByteArray(), K::Bad, {}},
        {"apple.icns", fixtures::IcnsHeader(), K::Bad, {}},
        {"huge.png", fixtures::PngHeaderOnly(20000, 20000), K::Bad, {}},
        {"wide.bmp", fixtures::BmpHeaderOnly(40000, 10), K::Bad, {}},
        {"vast.gif", fixtures::MakeGif(65535, 65535, {qRgb(0, 0, 0)}, {}), K::Bad, {}},
        {"folder.png", {}, K::Folder, {}},
        {"absent.png", {}, K::Missing, {}},
        {"fleeting.png", png, K::VanishesAfterChoice, {}},
    };
    return files;
}

// --- a grab far from the last move -----------------------------------------

// The pointer, set by the last move, says whether a press grabs; the press
// itself may arrive anywhere. The grab distances must still add up to the
// selection's size, or the drag changes it.
TEST(FarGrab, KeepsTheSelectionsSize)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The coordinates mix infinities, huge finite values and values near the 16-bit limits, and
    // pair some with an ordinary one, so each axis is strained alone as well as together with the
    // other.
    const std::vector<QPointF> presses = {{-32767.5, -kInf}, {32767, 32767}, {1e9, -1e9},
                                          {-40000, 40000},   {-FLT_MAX, 5},  {12, kInf}};
    for (const QPointF& at : presses) {
        SCOPED_TRACE(testing::Message() << "press at (" << at.x() << ", " << at.y() << ")");
        // Each press gets its own session, so the state left by one extreme position cannot hide
        // or cause a failure of the next.
        Session s;
        ASSERT_TRUE(s.Start());
        // Marks from (10, 8) to (22, 18), a selection of 12 x 10, and then moves to (12, 10),
        // inside it, without a button. That last move sets the pointer the press depends on.
        Play(s.d, {Down(10, 8), To(22, 18), Up(), To(12, 10)});
        Tracker t(s);
        ASSERT_EQ(s.w.Picture1->MousePointer(), tk::MousePointer::SizeAll);

        t.Press(Qt::LeftButton, at);
        // Shows that the press did grab, although its position may be far outside the selection.
        // Without this the size checks below could pass with no drag going on.
        ASSERT_EQ(s.w.State().Dragging, -1);
        // The first move repeats the press position, the third mirrors its x, and the others
        // return to the picture, so the selection is thrown from one extreme to the other and back
        // within one drag.
        for (const QPointF& to : {at, QPointF(20, 15), QPointF(-at.x(), at.y()), QPointF(3, 4)}) {
            t.Move(to);
            const SelectionState& st = s.w.State();
            // 22 - 10 = 12 and 18 - 8 = 10, the size marked at the start. A rounding or saturation
            // error in one grab distance would show here as a stretched selection.
            EXPECT_EQ(st.X2 - st.X1, 12);
            EXPECT_EQ(st.Y2 - st.Y1, 10);
            EXPECT_TRUE(Holds(s.w));
            EXPECT_TRUE(ShowsTheComposite(s.w, t.Marking()));
        }
        t.Release(Qt::LeftButton);
        EXPECT_TRUE(Holds(s.w));
        EXPECT_TRUE(ShowsTheComposite(s.w, t.Marking()));
    }
}

// --- the session -------------------------------------------------------------

class RandomSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_.Start(Session::Tool::Off));
        // The sink holds a pointer to this fixture and adds to messages_, so TearDown has to
        // remove it before the fixture is gone.
        tk::SetMsgSink([this](tk::MsgIcon, const QString&, const QString& text) { messages_.push_back(text); });
        // Each "Öffnen" opens: a changed picture is set aside unsaved; a
        // save replaces the file of the save before.
        tk::SetAskSink([](tk::MsgButtons buttons, const QString&, const QString&) {
            return buttons == tk::MsgButtons::YesNo ? tk::MsgAnswer::Yes : tk::MsgAnswer::Discard;
        });
        files_ = Files();
        // Missing and VanishesAfterChoice fall through both branches on purpose: nothing may exist
        // under their names when the session starts.
        for (const File& f : files_) {
            if (f.kind == File::Kind::Folder) {
                ASSERT_TRUE(QDir(s_.dir.path()).mkdir(f.name));
            } else if (f.kind == File::Kind::Good || f.kind == File::Kind::Bad) {
                ASSERT_FALSE(fixtures::WriteFile(s_.dir, f.name, f.bytes).isEmpty());
            }
        }
    }
    void TearDown() override
    {
        tk::CommonDialog::SetResponder({});
        tk::SetMsgSink({});
        SetClipboardWrite({});
        testsupport::FailOnQuestions();
    }

    // "Öffnen" answered with `file`, or Cancel. What it must do: a good
    // picture is shown and named in the caption; a bad one gives one message
    // naming it and, when no gesture was cut short by the command, changes
    // nothing.
    testing::AssertionResult Open(Tracker& t, const File* file)
    {
        const QString path = file ? s_.dir.filePath(file->name) : QString();
        // Runs while the menu command waits for its dialog. No value stands for Cancel; a path
        // stands for the chosen file.
        tk::CommonDialog::SetResponder([&](const tk::CommonDialog&) -> std::optional<QString> {
            if (!file)
                return std::nullopt;
            if (file->kind == File::Kind::VanishesAfterChoice) {
                fixtures::WriteFile(s_.dir, file->name, file->bytes);
                QFile::remove(path); // chosen, then gone before the load
            }
            return path;
        });
        // Must be read before the command is sent, since the command itself may end the gesture
        // and the answer would then be different.
        const bool quiet = !t.InGesture();
        const Snapshot before = Take(s_.w);
        const QString caption = s_.w.windowTitle();
        const QSize size = SizeOf(*s_.w.Picture1);
        messages_.clear();
        t.Menu(0);

        // Success and Cancel share the rule that no message appears. Cancel then needs only an
        // unchanged caption here; the picture itself is covered by the checks that follow every
        // event.
        if (!file || file->kind == File::Kind::Good) {
            if (!messages_.empty())
                return testing::AssertionFailure() << "the window said: " << messages_.front().toStdString();
            if (!file)
                return caption == s_.w.windowTitle() ? testing::AssertionSuccess()
                                                     : testing::AssertionFailure() << "Cancel changed the caption";
            if (s_.w.windowTitle() != QStringLiteral("Velumbra - ") + file->name)
                return testing::AssertionFailure() << "caption " << s_.w.windowTitle().toStdString();
            if (SizeOf(*s_.w.Picture1) != file->size)
                return testing::AssertionFailure()
                       << "Picture1 is " << s_.w.Picture1->Width() << " x " << s_.w.Picture1->Height();
            return testing::AssertionSuccess();
        }
        // All other kinds end here, whether the content is bad or the path is a folder or does not
        // exist. Exactly one message is accepted, so a second one for the same failure counts as
        // an error.
        if (messages_.size() != 1 || !messages_.front().contains(file->name))
            return testing::AssertionFailure()
                   << messages_.size()
                   << " messages, the first: " << (messages_.empty() ? "" : messages_.front().toStdString());
        if (s_.w.windowTitle() != caption || SizeOf(*s_.w.Picture1) != size)
            return testing::AssertionFailure() << "a refused file changed the caption or the picture";
        // Caption and size must hold in any case. The full comparison with the snapshot is made
        // only if no gesture was in progress, because ending one may rightly change the state.
        if (quiet)
            if (auto r = Unchanged(s_.w, before); !r)
                return r << " (a refused file)";
        return testing::AssertionSuccess();
    }

    // "Kopieren", with a clipboard that takes the view or one that refuses
    // it: then the user is told and nothing else changes.
    enum class Clipboard { Takes, Refuses };
    testing::AssertionResult Copy(Tracker& t, Clipboard clipboard)
    {
        messages_.clear();
        const Snapshot before = Take(s_.w);
        // Between a drop and the next marking the view shows neither the
        // picture nor a piece: there is nothing to copy.
        const SelectionState& st = s_.w.State();
        // Worked out before the command, from the view's own picture and both selection flags; all
        // three must be empty for the view to count as empty.
        const bool emptyView = s_.w.Picture2->Picture().IsEmpty() && st.Marked == 0 && st.Lifted == 0;
        const QImage held = QGuiApplication::clipboard()->image();
        if (clipboard == Clipboard::Refuses)
            SetClipboardWrite([](const QImage&) { return false; });
        t.Menu(2);
        // Put back before any of the returns below, so a refusal never reaches a later copy.
        SetClipboardWrite({});
        // Comes before the distinction between the two clipboards: with an empty view the same
        // message is expected even when the clipboard would refuse.
        if (emptyView) {
            if (messages_.size() != 1 ||
                messages_.front() != QStringLiteral("There is nothing to copy: the view is empty."))
                return testing::AssertionFailure() << messages_.size() << " messages about an empty view";
            if (QGuiApplication::clipboard()->image() != held)
                return testing::AssertionFailure() << "an empty view changed the clipboard";
            return Unchanged(s_.w, before);
        }
        // A successful copy is judged only by the absence of a message; what landed on the
        // clipboard is not compared here.
        if (clipboard == Clipboard::Takes) {
            if (!messages_.empty())
                return testing::AssertionFailure() << "the window said: " << messages_.front().toStdString();
            return testing::AssertionSuccess();
        }
        if (messages_.size() != 1 || !messages_.front().contains(QStringLiteral("clipboard")))
            return testing::AssertionFailure() << messages_.size() << " messages about a refused copy";
        return Unchanged(s_.w, before);
    }

    // "Einfügen" of what the clipboard holds: the copy made before, nothing,
    // or a small picture with alpha. A picture floats as a new piece; no
    // picture gets one message and changes nothing.
    testing::AssertionResult Paste(Tracker& t, const QImage& offered)
    {
        // A null image leaves the clipboard as it is, so the paste meets whatever an earlier step
        // put there. The clipboard takes ownership of the QMimeData, so it is not deleted here.
        if (!offered.isNull()) {
            auto* data = new QMimeData;
            data->setData(QStringLiteral("image/png"), fixtures::Encode(offered, "PNG"));
            QGuiApplication::clipboard()->setMimeData(data);
        }
        const QMimeData* held = QGuiApplication::clipboard()->mimeData();
        // Asked of the clipboard itself and not of `offered`, because with a null offer it may
        // still hold an earlier copy. The PNG format is tested separately, since data set under
        // that name alone need not count as an image for hasImage.
        const bool hasPicture = held && (held->hasImage() || held->hasFormat(QStringLiteral("image/png")));
        messages_.clear();
        const Snapshot before = Take(s_.w);
        // A paste ends a gesture in progress, as "Markieren" does; a refused
        // one changes nothing, and the gesture goes on.
        QAction* paste = s_.w.findChild<QAction*>(QStringLiteral("mnuPaste"));
        // Going through the tracker lets it note that the gesture has ended. When the paste will
        // be refused the action is triggered directly, so the tracker goes on expecting the
        // gesture.
        if (hasPicture)
            t.Trigger(paste);
        else
            paste->trigger();
        if (hasPicture) {
            if (!messages_.empty())
                return testing::AssertionFailure() << "the window said: " << messages_.front().toStdString();
            if (s_.w.State().Lifted != -1 || s_.w.State().Tool != 1)
                return testing::AssertionFailure() << "the pasted piece does not float";
            return testing::AssertionSuccess();
        }
        if (messages_.size() != 1)
            return testing::AssertionFailure() << messages_.size() << " messages about an empty clipboard";
        return Unchanged(s_.w, before);
    }

    // "Speichern unter…" or an export, into the session's folder: the file
    // is written, no message, and nothing in the window changes, not even a
    // gesture in progress.
    testing::AssertionResult Write(const char* command)
    {
        const QString path = s_.dir.filePath(QStringLiteral("written.png"));
        tk::CommonDialog::SetResponder([path](const tk::CommonDialog&) { return std::optional<QString>(path); });
        messages_.clear();
        // Every write uses the same name. Removing the old file first makes sure that the picture
        // read back below comes from this command.
        QFile::remove(path);
        Snapshot before = Take(s_.w);
        // Triggered directly and not through the tracker, because a write must leave a gesture in
        // progress as it is.
        s_.w.findChild<QAction*>(QString::fromLatin1(command))->trigger();
        tk::CommonDialog::SetResponder({});
        // "Speichern unter…" gives the picture its new file, which the
        // caption names; an export changes nothing.
        if (qstrcmp(command, "mnuSaveAs") == 0)
            before.caption = QStringLiteral("Velumbra - written.png");
        if (!messages_.empty())
            return testing::AssertionFailure() << "the window said: " << messages_.front().toStdString();
        // A file that is missing or cannot be read gives a null image of size 0 x 0, so the size
        // comparison also catches a write that failed silently.
        const QImage written(path);
        if (written.size() != SizeOf(*s_.w.Picture1))
            return testing::AssertionFailure()
                   << "the written picture is " << written.width() << " x " << written.height();
        return Unchanged(s_.w, before);
    }

    Session s_{kLargestSide, kLargestSide};
    // Filled once in SetUp and not changed afterwards; the session passes pointers to its elements
    // to Open.
    std::vector<File> files_;
    // Open, Copy, Paste and Write each clear this before their command, so its length counts the
    // messages of that command alone.
    std::vector<QString> messages_;
};

TEST_F(RandomSession, EveryEventKeepsTheRastersAndTheStateSound)
{
    const std::uint32_t seed = Seed();
    // Every random choice comes from this one generator, so the seed fixes the whole sequence. An
    // added, removed or reordered draw changes all events after it, and an old seed then no longer
    // replays the same session.
    std::mt19937 rng(seed);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto chance = [&](int percent) { return below(100) < percent; };
    auto inRange = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    // Values around the 16-bit edges and beyond, where conversions saturate.
    const double far[] = {32767.0,
                          32767.49,
                          32767.5,
                          32768.0,
                          32768.5,
                          40000.0,
                          65535.0,
                          65536.0,
                          -32767.5,
                          -32768.0,
                          -32768.5,
                          -32769.0,
                          -65536.0,
                          1e9,
                          -1e9,
                          FLT_MAX,
                          -FLT_MAX,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    // With a selection, 25 of 100 positions aim at it, 40 at the picture, 23 at the picture with a
    // margin of 15, and 12 anywhere. Without one the first share goes to the picture, making 65.
    // The size is read on each call because an opened file can change it.
    auto position = [&]() -> QPointF {
        const SelectionState& st = s_.w.State();
        const double W = s_.w.Picture1->ScaleWidth(), H = s_.w.Picture1->ScaleHeight();
        // Half of the values become whole, 15 in 100 land on a half pixel, where rounding is
        // decided, and 35 in 100 stay as drawn: 7.3 gives 7, 7.5 or 7.3.
        auto snap = [&](double v) { return chance(50) ? std::round(v) : chance(30) ? std::floor(v) + 0.5 : v; };
        const int pick = below(100);
        // The extra 0.49 lets positions reach the exclusive edge: with X2 = 22 a draw of 22.4
        // still rounds to 22.
        if (pick < 25 && (st.Marked != 0 || st.Lifted != 0))
            return {snap(inRange(st.X1, st.X2 + 0.49)), snap(inRange(st.Y1, st.Y2 + 0.49))};
        if (pick < 65)
            return {snap(inRange(0, W)), snap(inRange(0, H))};
        if (pick < 88)
            return {snap(inRange(-15, W + 15)), snap(inRange(-15, H + 15))};
        // Drawn separately for x and y, so a far value on one axis often meets an ordinary one on
        // the other.
        auto any = [&] { return chance(60) ? far[below(int(std::size(far)))] : inRange(-20, W + 20); };
        return {any(), any()};
    };
    const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton};
    auto someButton = [&] {
        // Out of 20 draws, 9 give the left button, 6 the right, 3 the middle and 2 the back
        // button.
        const int r = below(20);
        return buttons[r < 9 ? 0 : r < 15 ? 1 : r < 18 ? 2 : 3];
    };

    // One tracker serves the whole session. It follows the gesture alongside the window, and its
    // Marking and InGesture answers decide what the checks expect, so input that bypassed it would
    // put the two out of step.
    Tracker t(s_);
    std::deque<std::string> recent;
    for (int step = 0; step < kEvents; ++step) {
        // The thresholds are weights out of 104: moves have 42, presses 16, releases 18, and
        // opening files 8, for r from 92 to 99. That range is handled by the last branch, so a new
        // command needs its own range before it.
        const int r = below(104);
        const QPointF p = position();
        std::ostringstream what;
        testing::AssertionResult ok = testing::AssertionSuccess();
        try {
            if (r < 42) {
                t.Move(p);
                what << "move to (" << p.x() << ", " << p.y() << ")";
            } else if (r < 58) {
                const Qt::MouseButton b = someButton();
                t.Press(b, p);
                what << "press " << int(b) << " at (" << p.x() << ", " << p.y() << ")";
            } else if (r < 76) {
                // Mostly a held button; now and then one that is not held.
                Qt::MouseButton b = someButton();
                // Each held button replaces the choice with a chance of 85 in 100, so with several
                // held the later ones in the list are favoured. Otherwise the random button stays,
                // which may be one that was never pressed.
                for (const Qt::MouseButton h : buttons)
                    if ((s_.d.Held() & h) && chance(85))
                        b = h;
                t.Release(b);
                what << "release " << int(b);
            } else if (r < 78) {
                for (const Qt::MouseButton h : buttons)
                    if (s_.d.Held() & h)
                        t.LoseRelease(h);
                what << "releases lost";
            } else if (r < 81) {
                // Reports a button as down without a press having been sent for it, together with
                // those really held.
                t.StrayMove(Qt::MouseButtons(someButton()) | s_.d.Held(), p);
                what << "stray move to (" << p.x() << ", " << p.y() << ")";
            } else if (r < 85) {
                t.Menu(1);
                what << "Markieren";
            } else if (r < 88) {
                t.Menu(3);
                what << "Alles Markieren";
            } else if (r < 92) {
                const bool refused = chance(30);
                what << "Kopieren" << (refused ? " (refused)" : "");
                ok = Copy(t, refused ? Clipboard::Refuses : Clipboard::Takes);
            } else if (r >= 100 && r < 102) {
                // Half of the pastes offer a new picture, about 15 in 100 find a cleared
                // clipboard, and the remaining 35 use what is there.
                QImage offered;
                if (chance(50)) {
                    offered = QImage(1 + below(12), 1 + below(12), QImage::Format_ARGB32);
                    // A QImage made from a size starts with undefined pixels, so every one is set.
                    // About a third are opaque white, the colour that the mask treats specially.
                    for (int y = 0; y < offered.height(); ++y)
                        for (int x = 0; x < offered.width(); ++x)
                            offered.setPixel(x, y,
                                             chance(30) ? 0xFFFFFFFFu
                                                        : qRgba(below(256), below(256), below(256), below(256)));
                } else if (chance(30)) {
                    QGuiApplication::clipboard()->clear();
                }
                what << "Einfügen "
                     << (offered.isNull()
                             ? std::string("(as it is)")
                             : std::to_string(offered.width()) + " x " + std::to_string(offered.height()));
                ok = Paste(t, offered);
            } else if (r >= 102) {
                const char* commands[] = {"mnuSaveAs", "mnuExportTransparent", "mnuExportMask", "mnuExportCutOut"};
                const char* command = commands[below(4)];
                what << command;
                ok = Write(command);
            } else {
                const File* f = chance(8) ? nullptr : &files_[std::size_t(below(int(files_.size())))];
                what << "Öffnen " << (f ? f->name.toStdString() : std::string("(Cancel)"));
                ok = Open(t, f);
            }
        } catch (const std::exception& e) {
            ok = testing::AssertionFailure() << "exception: " << e.what();
        } catch (...) {
            ok = testing::AssertionFailure() << "an exception that is no std::exception";
        }
        // Each check runs only if the one before passed, which keeps the first cause in the
        // report. Holds comes first because ShowsTheComposite builds on valid corners and panel
        // sizes.
        if (ok)
            ok = Holds(s_.w);
        if (ok)
            ok = ShowsTheComposite(s_.w, t.Marking());
        std::ostringstream line;
        line << step << ": " << what.str() << " -> state";
        for (const int f : Fields(s_.w.State()))
            line << ' ' << f;
        // Added before the result is looked at, so the failing event is itself the last of the
        // twelve lines shown.
        recent.push_back(line.str());
        if (recent.size() > 12)
            recent.pop_front();
        if (!ok) {
            std::string last;
            for (const std::string& l : recent)
                last += l + "\n";
            // FAIL leaves the test at once; events after a broken rule would only report its
            // consequences.
            FAIL() << "seed " << seed << ", event " << step << ": " << ok.message()
                   << "\nthe last events (state fields in declaration order):\n"
                   << last;
        }
    }
}

} // namespace
