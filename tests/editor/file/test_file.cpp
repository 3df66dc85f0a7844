// SPDX-License-Identifier: MIT
// The picture's file as the user meets it: "Speichern" to the known file or
// under a new name, saves that fail or meet links, the caption, the recent
// files across a restart and with damaged settings, where the dialogs
// start, and files dropped on the window.
#include "editor/file/recentfiles.h"
#include "gesturedriver.h"
#include "support/questions.h"
#include "toolkit/commondialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/safewrite.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

using namespace gesturetest;

namespace {

// A default-constructed QSettings takes its path from the organisation and application names, so
// this has to be asked for in a process where those names are already set.
QString SettingsFile()
{
    return QSettings().fileName(); // the program's one settings file
}

// An unreadable file and an empty one both give an empty array. Two equal results therefore show
// unchanged contents only where the first one is known to hold something.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the event loop until it would wait, as after each thing the user does.
void Settle()
{
    // The zero timer gives the waiting call below something to wake for. Without it, an idle event
    // loop would block there for good.
    QTimer::singleShot(0, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A second pass, without waiting, delivers what the first one queued.
    QCoreApplication::processEvents();
}

// Each test starts with picture.png open in the session's own folder. Message boxes, questions and
// file dialogs don't appear: sinks record them in the vectors below and reply with answer_ and
// dialogAnswer_, which a test sets before it triggers an action.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Goes before Start, so that the window doesn't read a recent list left behind by an
        // earlier run.
        QFile::remove(SettingsFile());
        QApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(s_.Start()); // installs a message sink of its own
        tk::SetMsgSink([this](tk::MsgIcon, const QString&, const QString& text) { messages_.push_back(text); });
        // answer_ is read when the question comes, not when the sink is set, so a test can change
        // its reply between two questions.
        tk::SetAskSink([this](tk::MsgButtons, const QString&, const QString& text) {
            questions_.push_back(text);
            return answer_;
        });
        // Records the proposed file name or, where the dialog has none, the folder it starts in. A
        // test that compares dialogs_ must know which of the two it gets.
        tk::CommonDialog::SetResponder([this](const tk::CommonDialog& d) -> std::optional<QString> {
            dialogs_.push_back(d.FileName.isEmpty() ? d.InitDir : d.FileName);
            return dialogAnswer_;
        });
    }
    void TearDown() override
    {
        // The fault and the sinks are set for the whole process and would outlive the test. A
        // fault's lambda also refers to locals of the test body, which have ended by now, so
        // nothing may be written before it is taken out.
        tk::SetWriteFault({});
        tk::CommonDialog::SetResponder({});
        tk::SetMsgSink({});
        testsupport::FailOnQuestions();
        QFile::remove(SettingsFile());
    }

    QString In(const QString& name) const { return s_.dir.filePath(name); }
    // Lifts a piece and drags it: the picture is changed.
    void Change() { Play(s_.d, {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Up()}); }
    // The picture a save writes now, by the reference model.
    QImage Dropped() const
    {
        // Works from the picture as the session first opened it and from the rectangle that Change
        // lifts. It is right only while the floating piece, if there is one, came from that
        // rectangle of that picture.
        Rasters r = s_.original;
        if (s_.w.State().Lifted != 0) {
            // The hole is cut before the piece is stamped. Change drags by 8 across and 5 down,
            // less than the rectangle's 12 by 10, so the new place overlaps the old one and a
            // later cut would take away part of the piece.
            CutHole(r, BlockRect({10, 8, 22, 18}));
            Stamp(r, BlockOf(s_.original, BlockRect({10, 8, 22, 18})), QPoint(s_.w.State().X1, s_.w.State().Y1));
        }
        return Composite(r);
    }
    void Trigger(const char* name)
    {
        QAction* a = s_.w.findChild<QAction*>(QString::fromLatin1(name));
        // A fatal assertion in a helper leaves only the helper. The test goes on after a missing
        // action, with the failure already recorded under the action's name.
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // Converting to one format lets the comparison depend on the pixels, not on how the file
    // stores them. A file that can't be read gives a null image.
    static QImage Read(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB32); }

    // Declared first and so destroyed last: the vectors below are gone before the window is, which
    // is one more reason for TearDown to take out the sinks that write to them.
    Session s_;
    std::vector<QString> messages_, questions_, dialogs_;
    tk::MsgAnswer answer_ = tk::MsgAnswer::No;
    std::optional<QString> dialogAnswer_;
};

// --- Speichern -----------------------------------------------------------------

TEST_F(FileTest, SpeichernWritesTheKnownPngInPlace)
{
    Change();
    // Taken before the save, so the expectation doesn't depend on what saving does to the window's
    // state.
    const QImage want = Dropped();
    Trigger("mnuSave");
    EXPECT_TRUE(dialogs_.empty());
    EXPECT_TRUE(questions_.empty());
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(SameImage(Read(In(QStringLiteral("picture.png"))), want));
    EXPECT_FALSE(s_.w.IsChanged());
    EXPECT_EQ(s_.w.windowTitle(), QStringLiteral("Velumbra - picture.png"));
    // Hidden files are listed too, so a temporary file left under a dotted name would show up
    // here.
    EXPECT_EQ(QDir(s_.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"picture.png"});
}

TEST_F(FileTest, SpeichernOnAGifAsksOnceForAPngNameThenWritesIt)
{
    const QString gif = In(QStringLiteral("anim.gif"));
    ASSERT_TRUE(QFile::copy(In(QStringLiteral("picture.png")), gif)); // read by its content
    s_.w.OpenFile(gif);
    ASSERT_EQ(s_.w.windowTitle(), QStringLiteral("Velumbra - anim.gif"));
    Change();
    const QByteArray gifBytes = Bytes(gif);
    dialogAnswer_ = In(QStringLiteral("anim.png"));
    Trigger("mnuSave");
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], In(QStringLiteral("anim.png"))); // a PNG name proposed beside the GIF
    // Dropped still applies, although another file was opened: anim.gif is a byte copy of
    // picture.png, so both start from the same pixels.
    EXPECT_TRUE(SameImage(Read(In(QStringLiteral("anim.png"))), Dropped()));
    EXPECT_EQ(Bytes(gif), gifBytes);
    EXPECT_EQ(s_.w.windowTitle(), QStringLiteral("Velumbra - anim.png"));
    // The picture now belongs to the PNG: the next Speichern asks nothing.
    Play(s_.d, {To(20, 15), Down(20, 15), To(25, 18), Up()});
    // Makes sure that the second drag counts as a change after the first save; otherwise the next
    // save would prove nothing.
    ASSERT_TRUE(s_.w.IsChanged());
    Trigger("mnuSave");
    EXPECT_EQ(dialogs_.size(), 1u);
    EXPECT_TRUE(SameImage(Read(In(QStringLiteral("anim.png"))), Dropped()));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(FileTest, TheCaptionNamesTheFileAndMarksChanges)
{
    Settle();
    EXPECT_EQ(s_.w.windowTitle(), QStringLiteral("Velumbra - picture.png"));
    EXPECT_FALSE(s_.w.isWindowModified());
    Change();
    Settle();
    // windowTitle() returns the text with Qt's placeholder [*] still in it. On screen Qt puts the
    // modified mark there, or nothing when isWindowModified() is false.
    EXPECT_EQ(s_.w.windowTitle(), QStringLiteral("Velumbra - picture.png[*]"));
    EXPECT_TRUE(s_.w.isWindowModified());
    EXPECT_EQ(s_.w.accessibleName(), QStringLiteral("Velumbra - picture.png"));
    EXPECT_FALSE(s_.w.accessibleDescription().isEmpty());
    // Saved under a new name, the picture belongs to that file.
    dialogAnswer_ = In(QStringLiteral("renamed.bmp"));
    Trigger("mnuSaveAs");
    EXPECT_EQ(s_.w.windowTitle(), QStringLiteral("Velumbra - renamed.bmp"));
    EXPECT_FALSE(s_.w.isWindowModified());
    // A failed save leaves the mark.
    Play(s_.d, {To(20, 15), Down(20, 15), To(25, 18), Up()});
    // The folder "gone" is never made, so the file can't be created. The caption must then go on
    // naming renamed.bmp, not the name that failed.
    dialogAnswer_ = In(QStringLiteral("gone/x.png"));
    Trigger("mnuSaveAs");
    Settle();
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(s_.w.windowTitle(), QStringLiteral("Velumbra - renamed.bmp[*]"));
    EXPECT_TRUE(s_.w.IsChanged());
}

TEST_F(FileTest, AWriterFaultLeavesTheOldFileAndTheMark)
{
    const QString path = In(QStringLiteral("picture.png"));
    const QByteArray old = Bytes(path);
    Change();
    int writes = 0;
    tk::SetWriteFault([&](const QString&, qint64 written) {
        ++writes;
        return written > 0 || writes > 0 ? ENOSPC : 0;
    });
    Trigger("mnuSave");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].contains(QDir::toNativeSeparators(path))) << messages_[0].toStdString();
    EXPECT_TRUE(messages_[0].contains(QLatin1String("no space left on device"))) << messages_[0].toStdString();
    // The old bytes have to survive whole, so a save may not empty the known file before the new
    // contents are complete.
    EXPECT_EQ(Bytes(path), old);
    EXPECT_TRUE(s_.w.IsChanged());
    EXPECT_EQ(QDir(s_.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"picture.png"});
}

// --- links -----------------------------------------------------------------

TEST_F(FileTest, AHardLinkedFileIsWrittenThroughEveryName)
{
    const QString path = In(QStringLiteral("picture.png"));
    const QString twin = In(QStringLiteral("twin.png"));
    // A hard link is a second name for the same inode. Replacing picture.png by renaming a new
    // file over it would leave twin.png with the old picture.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(twin).constData()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    Change();
    const QImage want = Dropped();
    Trigger("mnuSave");
    EXPECT_TRUE(messages_.empty());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(twin).constData(), &after), 0);
    // The inode is read through picture.png before the save and through twin.png after it. Equal
    // numbers and a link count of 2 show that the file was rewritten in place and the names still
    // belong together.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    // The mask removes the file type bits: a regular file's 0100640 becomes 0640.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_TRUE(SameImage(Read(twin), want));
    EXPECT_TRUE(SameImage(Read(path), want));
    EXPECT_EQ(QDir(s_.dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"picture.png", "twin.png"}));
}

TEST_F(FileTest, AFaultWhileWritingThroughPutsTheOldContentsBack)
{
    const QString path = In(QStringLiteral("picture.png"));
    const QString twin = In(QStringLiteral("twin.png"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(twin).constData()), 0);
    const QByteArray old = Bytes(path);
    Change();
    // The file beside it and the backup take everything; the rewrite of
    // the file itself fails half way: part of it is overwritten, then the
    // disk fails.
    int rewrites = 0;
    tk::SetWriteFault([&](const QString& file, qint64) {
        // The counter moves only for picture.png itself. Its first call finds 0 and goes on to
        // fail; later calls find 1 or more and succeed, so that the old contents can be put back.
        if (file != path || rewrites++ > 0)
            return 0;
        QFile half(path);
        // ReadWrite doesn't truncate, so the 12 characters overwrite the start of the old file and
        // resize cuts off the rest. If nothing were restored, the comparison with the old bytes
        // would fail.
        if (half.open(QIODevice::ReadWrite)) {
            half.write("half written");
            half.resize(12);
        }
        return EIO;
    });
    Trigger("mnuSave");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].contains(QLatin1String("input/output error"))) << messages_[0].toStdString();
    EXPECT_EQ(Bytes(path), old);
    // Reading the twin as well shows that the old contents went back into the shared file, not
    // into a new one under the first name.
    EXPECT_EQ(Bytes(twin), old);
    EXPECT_TRUE(s_.w.IsChanged());
    EXPECT_EQ(QDir(s_.dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"picture.png", "twin.png"}));
}

TEST_F(FileTest, ASaveThroughASymbolicLinkWritesWhereItLeads)
{
    ASSERT_TRUE(QDir(s_.dir.path()).mkdir(QStringLiteral("real")));
    const QString target = In(QStringLiteral("real/picture.png"));
    ASSERT_TRUE(QFile::rename(In(QStringLiteral("picture.png")), target));
    const QString link = In(QStringLiteral("link.png"));
    // A relative link target is resolved from the folder that holds the link, not from the working
    // directory, so this leads to the moved picture.
    ASSERT_EQ(::symlink("real/picture.png", QFile::encodeName(link).constData()), 0);
    s_.w.OpenFile(link);
    Change();
    const QImage want = Dropped();
    Trigger("mnuSave");
    EXPECT_TRUE(messages_.empty());
    // A save that renamed its new file over link.png would turn the link into a plain file and
    // leave the target old.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(SameImage(Read(target), want));
    EXPECT_EQ(QDir(In(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden), QStringList{"picture.png"});
}

TEST_F(FileTest, AnAddedPngIsToldAndTheReplaceQuestionNamesTheRealFile)
{
    // The name has no suffix. With .png added it meets the existing picture.png, which brings up
    // the replace question; the fixture's default reply is No.
    dialogAnswer_ = In(QStringLiteral("picture"));
    Trigger("mnuSaveAs");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_TRUE(questions_[0].contains(QDir::toNativeSeparators(In(QStringLiteral("picture.png")))))
        << questions_[0].toStdString();
    EXPECT_TRUE(questions_[0].contains(QStringLiteral(".png\u201D is added"))) << questions_[0].toStdString();
}

// --- Zuletzt geöffnet ------------------------------------------------------------

QStringList Shown(Form1& w, std::vector<bool>* enabled = nullptr, QStringList* tips = nullptr)
{
    QMenu* menu = w.findChild<QMenu*>(QStringLiteral("mnuRecent"));
    if (!menu)
        return {QStringLiteral("no menu")};
    // The menu isn't really opened, so the signal is sent by hand to let the window bring its
    // entries up to date first.
    emit menu->aboutToShow();
    QStringList out;
    for (QAction* a : menu->actions()) {
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
        // One entry is added for each action, separators included, so an index means the same line
        // in the returned list, in enabled and in tips.
        if (enabled)
            enabled->push_back(a->isEnabled());
        if (tips)
            *tips << a->toolTip();
    }
    return out;
}

TEST_F(FileTest, RecentFilesOutlastARestartNewestFirst)
{
    // Twelve files are opened but ten are listed: p11 down to p2 stay, while p0, p1 and the
    // fixture's picture.png fall out. The tenth entry takes the key 0.
    for (int i = 0; i < 12; ++i) {
        const QString name = In(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(PatternPicture(8, 6).save(name));
        s_.w.OpenFile(name);
    }
    QFile::remove(In(QStringLiteral("p10.png")));
    {
        // Built while the first window still exists, so the list must have reached the settings
        // already and not wait for that window to close.
        Form1 later; // as after a restart
        std::vector<bool> enabled;
        QStringList tips;
        const QStringList got = Shown(later, &enabled, &tips);
        const QStringList want = {"&1 p11.png", "&2 p10.png", "&3 p9.png", "&4 p8.png",
                                  "&5 p7.png",  "&6 p6.png",  "&7 p5.png", "&8 p4.png",
                                  "&9 p3.png",  "&0 p2.png",  "|",         "&Liste leeren"};
        EXPECT_EQ(got, want);
        // Stops here on a wrong length, since the checks below index into the vectors.
        ASSERT_EQ(enabled.size(), std::size_t(want.size()));
        EXPECT_FALSE(enabled[1]); // gone
        EXPECT_TRUE(tips[1].contains(QLatin1String("no longer there"))) << tips[1].toStdString();
        EXPECT_TRUE(enabled[0]);

        // A chosen file opens as by Öffnen.
        later.findChild<QAction*>(QStringLiteral("mnuRecent_3"))->trigger();
        EXPECT_EQ(later.windowTitle(), QStringLiteral("Velumbra - p8.png"));
        later.findChild<QAction*>(QStringLiteral("mnuRecentClear"))->trigger();
        EXPECT_EQ(Shown(later), QStringList{"&Liste leeren"});
    }
}

TEST_F(FileTest, DamagedOrForeignSettingsAreIgnoredWithAWarning)
{
    const struct {
        const char* name;
        // A QByteArray with a given length can carry zero bytes, at which a plain C string would
        // end.
        QByteArray contents;
    } cases[] = {
        {"not a list", "[RecentFiles]\nfiles=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"},
        {"relative names", "[RecentFiles]\nfiles=a.png, ../b.png\n"},
        {"bytes", QByteArray("\xff\xfe\x00[[[\x01=\x02\n=\n[", 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(QFileInfo(SettingsFile()).absolutePath());
        {
            // The inner block closes the file, and so flushes it, before the window reads the
            // settings.
            QFile f(SettingsFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.contents);
        }
        testing::internal::CaptureStderr();
        Form1 w;
        const QStringList got = Shown(w);
        // Ends the capture before anything is checked. GoogleTest allows one stderr capture at a
        // time, so one left running would break the next round.
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, QStringList{"&Liste leeren"});
        if (std::string(c.name) != "bytes") { // Qt's reader takes some garbage as no entries at all
            EXPECT_NE(err.find("ignored"), std::string::npos) << err;
        }
        // A later open is listed as usual.
        ASSERT_TRUE(OpenPicture(w, s_.dir, PatternPicture(8, 6)));
        // value(0) gives an empty string for an empty list, so a failure is reported where
        // indexing would be out of range.
        EXPECT_EQ(Shown(w).value(0), QStringLiteral("&1 picture.png"));
    }
}

// --- where the dialogs start ---------------------------------------------------

TEST_F(FileTest, DialogsStartInThePicturesFolderElseTheLastOneUsed)
{
    // Öffnen: the open picture's folder, with the dialog's own title.
    QString title;
    // Replaces the fixture's responder to record the start folder alone, whatever file name is
    // proposed, along with the title.
    tk::CommonDialog::SetResponder([&](const tk::CommonDialog& d) -> std::optional<QString> {
        dialogs_.push_back(d.InitDir);
        title = d.DialogTitle;
        return std::nullopt;
    });
    s_.Menu(0);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], s_.dir.path());
    EXPECT_EQ(title, QStringLiteral("Velumbra - Open"));

    // A window with no picture: the folder last used.
    RecentFiles recent([](const QString&) {});
    EXPECT_EQ(recent.StartFolder(QString()), s_.dir.path());
    EXPECT_EQ(recent.StartFolder(In(QStringLiteral("sub/x.png"))), s_.dir.path()); // no such folder
    // A folder that doesn't exist is noted as the last one used. StartFolder must pass over it and
    // still give a folder that exists.
    recent.UsedFolder(In(QStringLiteral("gone")));
    const QString fallback = recent.StartFolder(QString());
    EXPECT_NE(fallback, In(QStringLiteral("gone")));
    EXPECT_TRUE(QFileInfo(fallback).isDir());
}

// --- drops -----------------------------------------------------------------------

void DropOn(Form1& w, const QList<QUrl>& urls)
{
    // The events and their data can live on the stack: sendEvent delivers at once and doesn't take
    // ownership, and data lasts until the queued open below has run.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QCoreApplication::processEvents(); // the open follows the drop
}

TEST_F(FileTest, DroppedFilesOpenAsByOeffnen)
{
    // The space and the umlaut are there because a URL may carry them percent-encoded, and the
    // window has to get back to the real path.
    const QString one = In(QStringLiteral("one b\u00FC.png"));
    const QString two = In(QStringLiteral("two.png"));
    ASSERT_TRUE(PatternPicture(30, 20).save(one));
    ASSERT_TRUE(PatternPicture(20, 10).save(two));
    const QString text = In(QStringLiteral("notes.png"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture at all");
    }
    struct Case {
        const char* name;
        QList<QUrl> urls;
        QString caption; // after the drop
        int messages;
        const char* says; // in the last message
    };
    // The cases share one window and build on each other. "several" opens two.png, the first in
    // its list, and the two cases after it expect that caption because their drops open nothing.
    const std::vector<Case> cases = {
        {"one file", {QUrl::fromLocalFile(one)}, QStringLiteral("Velumbra - one b\u00FC.png"), 0, ""},
        {"several",
         {QUrl::fromLocalFile(two), QUrl::fromLocalFile(one), QUrl::fromLocalFile(text)},
         QStringLiteral("Velumbra - two.png"),
         1,
         "notes.png"},
        {"a web address",
         {QUrl(QStringLiteral("https://example.org/a.png"))},
         QStringLiteral("Velumbra - two.png"),
         1,
         "only local files"},
        {"not a picture", {QUrl::fromLocalFile(text)}, QStringLiteral("Velumbra - two.png"), 1, "notes.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        DropOn(s_.w, c.urls);
        EXPECT_EQ(s_.w.windowTitle(), c.caption);
        // Must be fatal: back() on an empty vector is undefined.
        ASSERT_EQ(int(messages_.size()), c.messages);
        if (c.messages) {
            EXPECT_TRUE(messages_.back().contains(QString::fromUtf8(c.says))) << messages_.back().toStdString();
        }
    }
    // The mouse on Picture1 works as before: a marking after the drops.
    s_.Menu(1);
    Play(s_.d, {Down(2, 2), To(9, 7), Up()});
    EXPECT_TRUE(CornersAre(s_.w.State(), {2, 2, 9, 7}));
}

TEST_F(FileTest, ADropOnAChangedPictureAsksFirst)
{
    const QString other = In(QStringLiteral("other.png"));
    ASSERT_TRUE(PatternPicture(20, 10).save(other));
    Change();
    answer_ = tk::MsgAnswer::Cancel;
    DropOn(s_.w, {QUrl::fromLocalFile(other)});
    ASSERT_EQ(questions_.size(), 1u);
    // Gives an open that was wrongly queued the chance to run before the caption is checked.
    Settle();
    EXPECT_EQ(s_.w.windowTitle(), QStringLiteral("Velumbra - picture.png[*]"));
    answer_ = tk::MsgAnswer::Discard;
    // After Cancel the picture is still changed, so the same drop asks again. Discard then lets
    // the new file open, and its caption carries no mark.
    DropOn(s_.w, {QUrl::fromLocalFile(other)});
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_EQ(s_.w.windowTitle(), QStringLiteral("Velumbra - other.png"));
}

} // namespace
