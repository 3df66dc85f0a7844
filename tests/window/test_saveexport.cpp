// SPDX-License-Identifier: MIT
// "Speichern unter…" and "Exportieren": what is written, in which format,
// under which name, and what a failed write leaves behind.
#include "app/exportcommand.h"
#include "editor/file/saveexport.h"
#include "gesturedriver.h"
#include "loader/loadpicture.h"
#include "maskbuild/exportimages.h"
#include "maskbuild/keyrule.h"
#include "support/panels.h"
#include "support/questions.h"
#include "toolkit/commondialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"
#include "toolkit/savepicture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace gesturetest;
using testsupport::Kept;

namespace {

// The marked block and where the tests drag it.
constexpr Corners kMarked{10, 8, 22, 18};

// Gives the object name under which Run() and the tests look up a kind's menu action with
// findChild(), so these strings must match the names the window gives its actions.
const char* ActionName(ResultKind kind)
{
    switch (kind) {
    case ResultKind::Picture: return "mnuSaveAs";
    case ResultKind::Transparent: return "mnuExportTransparent";
    case ResultKind::Mask: return "mnuExportMask";
    case ResultKind::CutOut: return "mnuExportCutOut";
    }
    // Reached only by a value outside the four kinds. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point here when a kind is added.
    return "";
}

// What the dialog was set to when the command opened it, copied because the tests look at it after
// the command has returned.
struct DialogSeen {
    bool save = false;
    QString title, fileName;
};

// Drives the save and export commands through their menu actions on a started session. The sinks
// and the dialog responder stand in for the user and record the messages, questions and dialogs,
// which the tests then compare with the files written. Float() puts the window into the state to
// be saved, Dropped() works out from the untouched original what should be written, and Run()
// triggers the command.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If this fails, SetUp() returns before the sinks are set; GoogleTest then skips the test
        // body but still runs TearDown().
        ASSERT_TRUE(s_.Start());
        tk::SetMsgSink([this](tk::MsgIcon, const QString&, const QString& text) { messages_.push_back(text); });
        // answer_ is read when the question comes, not when the sink is set, so a test can change
        // the answer between two runs.
        tk::SetAskSink([this](tk::MsgButtons, const QString&, const QString& text) {
            questions_.push_back(text);
            return answer_;
        });
    }
    void TearDown() override
    {
        // The responder left by the last Run() and the message sink hold `this`, so they have to
        // go before the fixture does.
        tk::CommonDialog::SetResponder({});
        tk::SetMsgSink({});
        testsupport::FailOnQuestions();
    }

    // Marks kMarked, grabs it at (12, 10) and drags it to `to`: it floats.
    void Float(QPointF to)
    {
        // The first three steps mark the block. The second press, at (12, 10), lies inside it, 2
        // right of and 2 below its corner (10, 8), and so takes hold of the block instead of
        // beginning a new marking.
        Play(s_.d, {Down(kMarked.x1, kMarked.y1), To(kMarked.x2, kMarked.y2), Up(), To(12, 10), Down(12, 10),
                    To(to.x(), to.y()), Up()});
        // -1 is the state of a floating piece. A failed ASSERT leaves only this helper, so the
        // calling test runs on with the failure recorded.
        ASSERT_EQ(s_.w.State().Lifted, -1);
    }

    // The rasters a drop would make now, by the reference model.
    Rasters Dropped() const
    {
        // Starts from a copy of the original; with Lifted at 0 nothing has been moved and the copy
        // is the answer as it stands.
        Rasters r = s_.original;
        const SelectionState& st = s_.w.State();
        if (st.Lifted != 0) {
            // The hole must come before the stamp, or a piece dropped partly over its old place
            // would lose the overlap. The block is taken from s_.original because r already has
            // the hole by then. The position comes from the window's state, so the model follows
            // wherever the drag really ended.
            CutHole(r, BlockRect(kMarked));
            Stamp(r, BlockOf(s_.original, BlockRect(kMarked)), QPoint(st.X1, st.Y1));
        }
        return r;
    }

    // Runs the command with the dialog answered `path` (nullopt: Cancel).
    void Run(ResultKind kind, std::optional<QString> path)
    {
        // The responder stays set after Run() returns, until the next one or TearDown() replaces
        // it, so it holds its own copy of `path` rather than a reference to the parameter.
        tk::CommonDialog::SetResponder([this, path](const tk::CommonDialog& d) {
            dialogs_.push_back({d.IsSave(), d.DialogTitle, d.FileName});
            return path;
        });
        QAction* a = s_.w.findChild<QAction*>(QString::fromLatin1(ActionName(kind)));
        ASSERT_NE(a, nullptr) << ActionName(kind);
        // The tests read messages_, dialogs_ and the written file as soon as Run() returns, so
        // they rely on the command finishing within trigger().
        a->trigger();
    }

    QString In(const QString& name) const { return s_.dir.filePath(name); }

    // Declared first and therefore destroyed last, when the vectors below are already gone. That
    // is another reason why the message sink and the responder, which write to them, are cleared
    // in TearDown().
    Session s_;
    std::vector<QString> messages_, questions_;
    std::vector<DialogSeen> dialogs_;
    // No by default, so a test that meets an existing file by accident does not replace it; the
    // question itself is kept in questions_.
    tk::MsgAnswer answer_ = tk::MsgAnswer::No;
};

// Reads a written file back for comparison. A file that cannot be read gives a null image, which
// the callers have to check for.
QImage ReadBack(const QString& path)
{
    QImageReader reader(path);
    // The format is found from the bytes and not from the extension, so a file whose name does not
    // fit its contents can still be read and compared.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

// Alpha 0 and white where the mask is white, alpha 255 and the composite's
// colour elsewhere.
testing::AssertionResult IsTransparentExport(const QImage& got, const Rasters& r)
{
    // Unpremultiplied ARGB keeps the colour of a pixel with alpha 0. In a premultiplied format
    // that colour would be lost and the check for white under the transparent parts could not be
    // made.
    const QImage argb = got.convertToFormat(QImage::Format_ARGB32);
    const QImage picture = Composite(r);
    // Compared first, because the loops read both images at the same coordinates and pixel() is
    // not valid outside an image.
    if (argb.size() != picture.size())
        return testing::AssertionFailure() << "size " << argb.width() << " x " << argb.height();
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb px = argb.pixel(x, y);
            const bool clear = testsupport::ColorAt(r.mask, x, y) == tk::kWhite;
            // The top byte of an RGB32 pixel is not part of its colour, so it is masked off before
            // full alpha is set: the colour 0x0A141E is expected as 0xFF0A141E.
            const QRgb want = clear ? 0x00FFFFFFu : (0xFF000000u | (picture.pixel(x, y) & 0xFFFFFFu));
            if (px != want)
                return testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << px << ", expected " << want;
        }
    return testing::AssertionSuccess();
}

// --- round trips -------------------------------------------------------------

struct RoundTrip {
    ResultKind kind;
    const char* name;
};

// Runs the commands one after another on a single session with a floating piece. One expected
// result serves for them all, because no write may drop the piece or change the rasters; the
// checks after the loop confirm that. The names are all different, so no run meets an existing
// file and questions_ must stay empty.
TEST_F(SaveTest, EveryOfferedFormatReadsBackAsWritten)
{
    // The piece hangs past the right and bottom edges: only the part inside
    // the picture is written.
    Float(QPointF(35, 25));
    // Worked out once the piece floats and before the first write, so that a command which altered
    // the window could not alter the expectation too.
    const Rasters want = Dropped();
    const Snapshot before = Take(s_.w);
    const std::vector<RoundTrip> cases = {
        {ResultKind::Picture, "p.png"},     {ResultKind::Picture, "p.bmp"},     {ResultKind::Picture, "p.ppm"},
        {ResultKind::Picture, "p.tif"},     {ResultKind::Picture, "p.tiff"},    {ResultKind::Picture, "p.webp"},
        {ResultKind::Transparent, "t.png"}, {ResultKind::Mask, "m.png"},        {ResultKind::Mask, "m.pbm"},
        {ResultKind::Mask, "m.xbm"},        {ResultKind::Mask, "m.bmp"},        {ResultKind::CutOut, "c.png"},
        {ResultKind::CutOut, "c.bmp"},      {ResultKind::CutOut, "c.ppm"},      {ResultKind::CutOut, "c.tif"},
        {ResultKind::CutOut, "c.webp"},     {ResultKind::Picture, "upper.PNG"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = In(QString::fromLatin1(c.name));
        Run(c.kind, path);
        ASSERT_TRUE(messages_.empty()) << messages_.front().toStdString();
        const QImage got = ReadBack(path);
        ASSERT_FALSE(got.isNull());
        switch (c.kind) {
        case ResultKind::Picture:
            // The formats read back in different pixel layouts, so both sides are brought to RGB32
            // before comparing. WebP can also be written with loss, so p.webp shows that the
            // colours survive there as well.
            EXPECT_TRUE(SameImage(got.convertToFormat(QImage::Format_RGB32), Composite(want)));
            // And through the program's own loader, as a later "Öffnen" sees it.
            EXPECT_TRUE(SameImage(tk::LoadPicture(path).image(), Composite(want)));
            break;
        case ResultKind::Transparent:
            EXPECT_TRUE(got.hasAlphaChannel());
            EXPECT_TRUE(IsTransparentExport(got, want));
            // A program that ignores alpha sees the working picture.
            EXPECT_TRUE(SameImage(got.convertToFormat(QImage::Format_RGB32), Composite(want)));
            break;
        case ResultKind::Mask:
            // A mask is written with one bit per pixel. Which bit value means black differs
            // between formats (in PBM a 1 is black), so the comparison is made on colours after
            // conversion and not on bits.
            EXPECT_EQ(got.depth(), 1);
            EXPECT_TRUE(SameImage(got.convertToFormat(QImage::Format_RGB32), want.mask));
            break;
        case ResultKind::CutOut:
            // The cut-out is compared with the image raster itself, not with the composite that
            // the picture and transparent exports show.
            EXPECT_TRUE(SameImage(got.convertToFormat(QImage::Format_RGB32), want.image));
            break;
        }
    }
    // Writing changed nothing in the window but the caption, which names
    // the file last saved: the piece still floats.
    EXPECT_EQ(s_.w.windowTitle(), QStringLiteral("Velumbra - upper.PNG"));
    // Only the caption of the earlier snapshot is replaced, so a change in anything else it holds
    // still fails. The caption names upper.PNG because that is the last Picture case in the table;
    // a Picture case added after it changes both expected captions.
    Snapshot expected = before;
    expected.caption = QStringLiteral("Velumbra - upper.PNG");
    EXPECT_TRUE(Unchanged(s_.w, expected));
    EXPECT_EQ(s_.w.State().Lifted, -1);
    EXPECT_TRUE(questions_.empty());
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller must rule
// out emptiness before it takes two equal results for a match.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The export shared with the command line, from the file as read and the
// default key, writes the very bytes the window's export writes of the
// picture just opened, and so does `velumbra --export`: for a pattern and
// for a seeded picture of white, near-white and any other colours.
TEST(SharedExport, DefaultsWriteTheWindowsBytes)
{
    // The fixed seed gives the same picture in each run, so a failure can be repeated.
    std::mt19937 random(22);
    // A width of 37 is not a multiple of 8, so a row of the one-bit mask ends inside a byte (37 =
    // 4 * 8 + 5).
    const QImage noisy = testsupport::MakeImage(37, 23, [&](int, int) -> tk::Color {
        switch (random() % 3) {
        case 0: return tk::kWhite;
        // Takes 0 to 3 off each channel alike: 0xFFFFFF, 0xFEFEFE, 0xFDFDFD or 0xFCFCFC. These lie
        // at and just beside white, where a slightly different key comparison would show.
        case 1: return 0xFFFFFF - (random() % 4) * 0x010101;
        default: return random() & 0xFFFFFF;
        }
    });
    // One kind under its three names: the window's, the shared export's and the command line's.
    // The composite has no command-line target here, so its last column is empty and that part is
    // skipped.
    const struct {
        ResultKind kind;
        ModBitmap::ExportKind shared;
        std::optional<ExportTarget> command;
    } kinds[] = {{ResultKind::Picture, ModBitmap::ExportKind::Composite, std::nullopt},
                 {ResultKind::Transparent, ModBitmap::ExportKind::Transparent, ExportTarget::Transparent},
                 {ResultKind::Mask, ModBitmap::ExportKind::Mask, ExportTarget::Mask},
                 {ResultKind::CutOut, ModBitmap::ExportKind::CutOut, ExportTarget::CutOut}};
    for (const QImage& picture : {PatternPicture(40, 30), noisy}) {
        Session s;
        // Has to be set before Start(), since the session's picture.png, read just below, must
        // hold this picture.
        s.picture = picture;
        ASSERT_TRUE(s.Start(Session::Tool::Off));
        const tk::StdPicture read = tk::LoadPicture(s.dir.filePath(QStringLiteral("picture.png")));
        for (const auto& k : kinds) {
            SCOPED_TRACE(int(k.kind));
            const QString window = s.dir.filePath(QStringLiteral("window.png"));
            const QString shared = s.dir.filePath(QStringLiteral("shared.png"));
            tk::CommonDialog::SetResponder(
                [&](const tk::CommonDialog&) { return std::optional<QString>(window); });
            s.w.findChild<QAction*>(QString::fromLatin1(ActionName(k.kind)))->trigger();
            tk::CommonDialog::SetResponder({});
            // Equal bytes ask for more than equal colours: the pixel layout, any colour table and
            // the PNG writer's settings must agree as well.
            tk::SavePicture(ModBitmap::ExportImage(read, ModBitmap::KeyRule(), k.shared).image, shared, "png");
            const QByteArray want = FileBytes(window);
            // Without this, two files that both failed to be written would compare as equal.
            ASSERT_FALSE(want.isEmpty());
            EXPECT_EQ(FileBytes(shared), want);
            if (k.command) {
                // The command line reads picture.png from disk by itself, so this covers its own
                // loading too, not just the export step it shares.
                ExportRequest request;
                request.target = *k.command;
                request.files = {QFile::encodeName(s.dir.filePath(QStringLiteral("picture.png")))};
                request.output = QFile::encodeName(s.dir.filePath(QStringLiteral("command.png")));
                // Takes whatever the command prints, on both of its streams, and disappears when
                // closed; only the exit status 0 and the written file are checked.
                std::FILE* out = std::tmpfile();
                EXPECT_EQ(RunExport(request, out, out), 0);
                std::fclose(out);
                EXPECT_EQ(FileBytes(s.dir.filePath(QStringLiteral("command.png"))), want);
            }
            // The next kind is exported to the same name, and with the file still there the window
            // would ask whether to replace it.
            QFile::remove(window);
        }
    }
}

// What is written in each state of the selection: always the picture as a
// drop would leave it, never a frame or a rubber band.
TEST_F(SaveTest, ThePictureIsWrittenAsADropWouldLeaveIt)
{
    // A name for the trace and the gesture that leads to the state. Steps that do not end in Up()
    // leave the button held, which is how the two "during" states are reached.
    struct State {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<State> states = {
        {"nothing selected", {}},
        {"marked", {Down(kMarked.x1, kMarked.y1), To(kMarked.x2, kMarked.y2), Up()}},
        {"floating",
         {Down(kMarked.x1, kMarked.y1), To(kMarked.x2, kMarked.y2), Up(), To(12, 10), Down(12, 10), To(3, 2),
          Up()}},
        {"during a drag",
         {Down(kMarked.x1, kMarked.y1), To(kMarked.x2, kMarked.y2), Up(), To(12, 10), Down(12, 10), To(26, 4)}},
        {"during a marking", {Down(5, 4), To(15, 12)}},
    };
    int n = 0;
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        // A new session for each state, so that a gesture left unfinished cannot run into the next
        // one.
        Session s;
        ASSERT_TRUE(s.Start());
        Play(s.d, state.steps);
        Rasters want = s.original;
        // The same model as Dropped(), written out here because it has to read this local session
        // and not the fixture's s_.
        if (s.w.State().Lifted != 0) {
            CutHole(want, BlockRect(kMarked));
            Stamp(want, BlockOf(s.original, BlockRect(kMarked)), QPoint(s.w.State().X1, s.w.State().Y1));
        }
        // AsDropped() has to work out the dropped rasters without making the drop; the snapshot
        // taken here is compared after both calls to show that the window stayed as it was.
        const Snapshot before = Take(s.w);
        const DroppedRasters got = AsDropped(s.w, s.w.State());
        EXPECT_TRUE(SameImage(got.image, want.image));
        EXPECT_TRUE(SameImage(got.mask, want.mask));
        EXPECT_TRUE(SameImage(ResultImage(got, ResultKind::Picture), Composite(want)));
        EXPECT_TRUE(Unchanged(s.w, before));
        ++n;
    }
    // Guards against the table losing a state unnoticed; adding one means raising this number.
    EXPECT_EQ(n, 5);
}

// Before any picture is opened, the window's blank working picture is what
// there is: a paste onto it can be saved, at Picture1's size, and the
// dialog proposes a name in the home folder.
TEST(SaveBeforeOpening, TheBlankPictureWithItsPasteIsWritten)
{
    // This test has no fixture, so it sets its own sink, which turns any message into a failure,
    // and takes it down again at the end.
    tk::SetMsgSink([](tk::MsgIcon, const QString&, const QString& text) { ADD_FAILURE() << text.toStdString(); });
    Form1 w;
    QImage piece(6, 4, QImage::Format_RGB32);
    piece.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(w.PastePicture(piece));
    const DroppedRasters got = AsDropped(w, w.State());
    const QImage picture = ResultImage(got, ResultKind::Picture);
    ASSERT_EQ(picture.size(), QSize(w.Picture1->ScaleWidth(), w.Picture1->ScaleHeight()));
    QImage want(picture.size(), QImage::Format_RGB32);
    want.fill(Qt::white);
    // The paste is expected at the top left corner: the 6 x 4 piece covers x 0 to 5 and y 0 to 3,
    // and the rest stays white.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            want.setPixel(x, y, qRgb(10, 20, 30));
    EXPECT_TRUE(SameImage(picture, want));

    QTemporaryDir dir;
    QString proposed;
    tk::CommonDialog::SetResponder([&](const tk::CommonDialog& d) {
        proposed = d.FileName;
        return std::optional<QString>(dir.filePath(QStringLiteral("blank.png")));
    });
    w.findChild<QAction*>(QStringLiteral("mnuSaveAs"))->trigger();
    // The responder refers to the local `proposed` and `dir`, so it must be gone before they are.
    tk::CommonDialog::SetResponder({});
    tk::SetMsgSink({});
    EXPECT_EQ(proposed, QDir::home().filePath(QStringLiteral("Untitled.png")));
    EXPECT_TRUE(
        SameImage(QImage(dir.filePath(QStringLiteral("blank.png"))).convertToFormat(QImage::Format_RGB32), want));
    // The paste counts as a change, and the successful save takes that mark away again.
    EXPECT_FALSE(w.IsChanged());
}

// --- names and the dialog ----------------------------------------------------

TEST_F(SaveTest, TheDialogProposesTheOpenedFilesFolderAndAPngName)
{
    const QString folder = QFileInfo(In(QStringLiteral("picture.png"))).absolutePath();
    const struct {
        ResultKind kind;
        const char* title;
        const char* name;
    } cases[] = {
        {ResultKind::Picture, "Velumbra - Save As", "picture.png"},
        {ResultKind::Transparent, "Velumbra - Export", "picture-transparent.png"},
        {ResultKind::Mask, "Velumbra - Export", "picture-mask.png"},
        {ResultKind::CutOut, "Velumbra - Export", "picture-cutout.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        // Cancelling is enough to see the proposal, and the listing at the end shows that a
        // cancelled command creates no file.
        Run(c.kind, std::nullopt);
        ASSERT_EQ(dialogs_.size(), 1u);
        EXPECT_TRUE(dialogs_[0].save);
        EXPECT_EQ(dialogs_[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(QFileInfo(dialogs_[0].fileName).absolutePath(), folder);
        EXPECT_EQ(QFileInfo(dialogs_[0].fileName).fileName(), QString::fromLatin1(c.name));
    }
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(QDir(s_.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("picture.png")});
}

// An extension counts only if it is offered for the kind being written. "alpha.bmp" therefore
// becomes "alpha.bmp.png" although a picture may be saved as BMP, while "mask.XBM" is kept because
// case does not matter. The typed name is extended, not cut: "photo.jpg" gives "photo.jpg.png".
TEST_F(SaveTest, ANameWithoutAnOfferedExtensionGetsPng)
{
    const struct {
        ResultKind kind;
        const char* typed;
        const char* written;
    } cases[] = {
        {ResultKind::Picture, "plain", "plain.png"},
        {ResultKind::Picture, "photo.jpg", "photo.jpg.png"},
        {ResultKind::Picture, "dotted.name", "dotted.name.png"},
        {ResultKind::Transparent, "alpha.bmp", "alpha.bmp.png"},
        {ResultKind::Mask, "mask.ppm", "mask.ppm.png"},
        {ResultKind::Mask, "mask.XBM", "mask.XBM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Run(c.kind, In(QString::fromLatin1(c.typed)));
        EXPECT_TRUE(messages_.empty());
        EXPECT_TRUE(QFileInfo::exists(In(QString::fromLatin1(c.written))));
        // For mask.XBM the typed name is the written one, so it must exist; in the other cases
        // nothing may appear under the name as typed.
        if (QString::fromLatin1(c.typed) != QString::fromLatin1(c.written)) {
            EXPECT_FALSE(QFileInfo::exists(In(QString::fromLatin1(c.typed))));
        }
        const QImage got = ReadBack(In(QString::fromLatin1(c.written)));
        EXPECT_FALSE(got.isNull());
        if (QString::fromLatin1(c.written).endsWith(QLatin1String(".png"), Qt::CaseSensitive)) {
            EXPECT_EQ(QImageReader(In(QString::fromLatin1(c.written))).format(), QByteArray("png"));
        }
    }
}

TEST_F(SaveTest, ReplacingAFileAsksFirst)
{
    const QString path = In(QStringLiteral("old.png"));
    // Deliberately not an image, so bytes left alone and a picture written over them cannot be
    // confused.
    const QByteArray old("not replaced");
    for (const tk::MsgAnswer answer : {tk::MsgAnswer::No, tk::MsgAnswer::Yes}) {
        SCOPED_TRACE(answer == tk::MsgAnswer::Yes ? "Yes" : "No");
        {
            // The old file is written anew for each answer, and the inner block closes it so that
            // its bytes are on disk before the command runs.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(old);
        }
        questions_.clear();
        answer_ = answer;
        Run(ResultKind::Picture, path);
        ASSERT_EQ(questions_.size(), 1u);
        EXPECT_TRUE(questions_[0].contains(QStringLiteral("old.png")));
        EXPECT_TRUE(questions_[0].contains(QStringLiteral("Replace")));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        if (answer == tk::MsgAnswer::No)
            EXPECT_EQ(f.readAll(), old);
        else
            EXPECT_TRUE(SameImage(ReadBack(path).convertToFormat(QImage::Format_RGB32), Composite(s_.original)));
    }
    // The name made by adding ".png" is the one asked about.
    questions_.clear();
    // old.png still exists from the loop, so typing "old" must lead to the question about
    // "old.png". Checking only the typed name would find no file and replace the picture without
    // asking.
    answer_ = tk::MsgAnswer::No;
    Run(ResultKind::Picture, In(QStringLiteral("old")));
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_TRUE(questions_[0].contains(QStringLiteral("old.png")));
    EXPECT_FALSE(QFileInfo::exists(In(QStringLiteral("old"))));
}

// The change mark is about the working picture: an export writes something derived from it, and a
// cancelled save writes nothing, so after either the mark must still stand.
TEST_F(SaveTest, SavingClearsTheChangeAndExportingDoesNot)
{
    Float(QPointF(20, 15));
    ASSERT_TRUE(s_.w.IsChanged());
    for (const ResultKind kind : {ResultKind::Transparent, ResultKind::Mask, ResultKind::CutOut}) {
        Run(kind, In(QStringLiteral("export.png")));
        EXPECT_TRUE(s_.w.IsChanged());
    }
    Run(ResultKind::Picture, std::nullopt); // cancelled
    EXPECT_TRUE(s_.w.IsChanged());
    Run(ResultKind::Picture, In(QStringLiteral("saved.png")));
    EXPECT_FALSE(s_.w.IsChanged());
    // The next save proposes the file just saved, which the caption names.
    dialogs_.clear();
    Run(ResultKind::Picture, std::nullopt);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(QFileInfo(dialogs_[0].fileName).fileName(), QStringLiteral("saved.png"));
    EXPECT_EQ(s_.w.windowTitle(), QStringLiteral("Velumbra - saved.png"));
}

// --- failed writes -----------------------------------------------------------

// A tmpfs of its own, mounted for the test and gone after it. Mounting
// needs root, which is also when permissions alone cannot make a folder
// read-only.
class Tmpfs {
public:
    Tmpfs(const QString& at, const char* options) : at_(at)
    {
        // A mount that is refused, as it is without root, is not reported here; the caller has to
        // ask Mounted() before relying on it.
        mounted_ = ::mount("tmpfs", at.toLocal8Bit().constData(), "tmpfs", 0, options) == 0;
    }
    ~Tmpfs()
    {
        // Unmounts only what this object mounted, so a failed mount does not touch the folder.
        // MNT_DETACH takes the mount out of the tree at once even if a file on it is still open.
        if (mounted_)
            ::umount2(at_.toLocal8Bit().constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    QString at_;
    bool mounted_ = false;
};

// The name is more than a label: the test compares it to choose the set-up, and a name it does not
// know ends up in the branch for the overlong file name. A null reason means that either of two
// messages is accepted.
struct Failure {
    const char* name;
    const char* reason; // what the message must say, as the system says it
};

// For each kind of failure a folder is prepared and listed, then the four commands are run against
// it. A run must give exactly one message with the path and the reason, and must leave the window,
// the folder's listing and the old file as they were.
TEST_F(SaveTest, AFailedWriteSaysWhyAndLeavesNothingBehind)
{
    Session& big = s_;
    const QByteArray old("the old file");

    const std::vector<Failure> failures = {
        {"read-only folder", nullptr}, // "read-only file system" as root, "permission denied" otherwise
        {"missing folder", "no such file or directory"},
        {"full disk", "no space left on device"},
        {"name too long", "file name too long"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        const QString folder = scratch.filePath(QStringLiteral("folder"));
        ASSERT_TRUE(QDir().mkdir(folder));
        // Declared after `scratch` and so destroyed before it: the file system is unmounted first,
        // and the temporary folder can then be removed. emplace() builds it in place, because a
        // copy would unmount a second time.
        std::optional<Tmpfs> fs;
        QString path = QDir(folder).filePath(QStringLiteral("out.png"));
        const std::string which = f.name;
        if (which == "read-only folder") {
            if (::geteuid() == 0) {
                fs.emplace(folder, "size=64k");
                ASSERT_TRUE(fs->Mounted());
                QFile w(path);
                ASSERT_TRUE(w.open(QIODevice::WriteOnly));
                w.write(old);
                // Closed before the remount, since a file system cannot be made read-only while a
                // file on it is open for writing.
                w.close();
                ASSERT_EQ(::mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                                  "size=64k"),
                          0);
            } else {
                QFile w(path);
                ASSERT_TRUE(w.open(QIODevice::WriteOnly));
                w.write(old);
                w.close();
                // Without write permission no entry can be added to or replaced in the folder,
                // while read and execute still let the test list it and read out.png. The old
                // file's own mode is unchanged, so this case counts on the save having to create a
                // new file beside it.
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            }
        } else if (which == "missing folder") {
            // The folder "gone" is not created, so the path fails at its parent; the command must
            // not create it either, which the listing would show.
            path = QDir(folder).filePath(QStringLiteral("gone/out.png"));
        } else if (which == "full disk") {
            fs.emplace(folder, "size=64k");
            if (!fs->Mounted())
                GTEST_SKIP() << "a small tmpfs needs root";
            QFile w(path);
            ASSERT_TRUE(w.open(QIODevice::WriteOnly));
            // The old file goes in while there is still room, so that a failed replacement has
            // something to spoil.
            w.write(old);
            w.close();
            // Full to the last byte, so that even the smallest file fails.
            QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
            // Unbuffered, so that write() reports what the file system really took. With a buffer
            // the loops below would count bytes that had not reached the disk yet.
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            // Whole blocks first, until one can no longer be stored; single bytes then use up what
            // is left of a last block. The limit of 64k is only 16 blocks of 4096, so this ends
            // quickly.
            while (filler.write(block) > 0) {}
            for (int i = 0; i < 4096 && filler.write("f", 1) == 1; ++i) {}
        } else {
            // 304 characters with the extension, more than the 255 bytes that common Linux file
            // systems allow for a name.
            path = QDir(folder).filePath(QString(300, QLatin1Char('n')) + QStringLiteral(".png"));
        }
        // Taken after the set-up, so it includes the old file and the filler. Hidden entries are
        // listed too, so a temporary file with a leading dot left by a failed write would be
        // noticed.
        const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        // Every write, save or export, fails alike.
        for (const ResultKind kind :
             {ResultKind::Picture, ResultKind::Transparent, ResultKind::Mask, ResultKind::CutOut}) {
            SCOPED_TRACE(ActionName(kind));
            messages_.clear();
            questions_.clear();
            answer_ = tk::MsgAnswer::Yes; // replace the old file if asked
            big.d.Move(QPointF(1, 1));
            // The session is shared by all the rounds, and a failed write keeps the change mark,
            // so the paste is needed only in the first one.
            if (!big.w.IsChanged()) { // a pasted piece: what a save writes differs
                ASSERT_TRUE(big.w.PastePicture(PatternPicture(4, 3)));
            }
            // Taken after the paste, so that the comparison below covers the command alone.
            const Snapshot before = Take(big.w);
            tk::CommonDialog::SetResponder(
                [path](const tk::CommonDialog&) { return std::optional<QString>(path); });
            QAction* a = big.w.findChild<QAction*>(QString::fromLatin1(ActionName(kind)));
            ASSERT_NE(a, nullptr);
            a->trigger();
            ASSERT_EQ(messages_.size(), 1u);
            const QString message = messages_[0];
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();
            if (f.reason)
                EXPECT_TRUE(message.contains(QLatin1String(f.reason))) << message.toStdString();
            else
                EXPECT_TRUE(message.contains(QLatin1String("read-only file system")) ||
                            message.contains(QLatin1String("permission denied")))
                    << message.toStdString();
            EXPECT_TRUE(Unchanged(big.w, before));
            // A failed save must not pass for a successful one: the mark has to stay, or the
            // unsaved work would look saved.
            EXPECT_TRUE(big.w.IsChanged());
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
            // Only the set-ups that wrote an old file have one to compare. The answer to replacing
            // it was Yes, so its bytes survive only if the old file is not emptied before the new
            // one is complete.
            if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("out.png")))) {
                QFile r(QDir(folder).filePath(QStringLiteral("out.png")));
                ASSERT_TRUE(r.open(QIODevice::ReadOnly));
                EXPECT_EQ(r.readAll(), old);
            }
        }
        tk::CommonDialog::SetResponder({});
        // Gives the write permission back, without which the temporary folder could not delete the
        // file inside. In the other cases it is not needed, and a failure is ignored.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// --- the menu ------------------------------------------------------------------

TEST(ResultMenu, DateiHoldsSaveExportAndQuitAfterTheFour)
{
    Form1 w;
    // Found by position, so the menu under test has to stay the first one in the menu bar.
    QMenu* datei = w.menuBar()->actions().at(0)->menu();
    ASSERT_NE(datei, nullptr);
    QStringList got;
    // Turns the menu into a list of strings: a separator becomes "|", an entry its text, a space
    // and its shortcut. An entry without a shortcut therefore ends in a space, as "&Exportieren "
    // does in the expected list.
    for (QAction* a : datei->actions())
        got << (a->isSeparator() ? QStringLiteral("|") : a->text() + QLatin1Char(' ') + a->shortcut().toString());
    const QStringList want = {QStringLiteral("|"),
                              QStringLiteral("&Speichern Ctrl+S"),
                              QStringLiteral("Speichern &unter\u2026 Ctrl+Shift+S"),
                              QStringLiteral("&Zuletzt ge\u00F6ffnet "),
                              QStringLiteral("&Exportieren "),
                              QStringLiteral("|"),
                              QStringLiteral("&Beenden Ctrl+Q")};
    // The first four entries are skipped unchecked. From the fifth on the list must match to its
    // end, so an entry added after "Beenden" fails as well.
    ASSERT_GE(got.size(), 4 + want.size());
    EXPECT_EQ(got.mid(4), want);

    QMenu* exportMenu = w.findChild<QMenu*>(QStringLiteral("mnuExport"));
    ASSERT_NE(exportMenu, nullptr);
    QStringList exports;
    for (QAction* a : exportMenu->actions())
        exports << a->text();
    // Order, mnemonics and the closing ellipsis are all part of the comparison, so a new export
    // entry has to be added here at its place in the menu.
    EXPECT_EQ(exports,
              (QStringList{QStringLiteral("Mit &Transparenz (PNG)\u2026"), QStringLiteral("&Maske\u2026"),
                           QStringLiteral("&Ausschnittbild\u2026"), QStringLiteral("Als &Symbol (ICO)\u2026")}));
}

} // namespace
