// SPDX-License-Identifier: MIT
#include "gesturedriver.h"

#include "support/panels.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace gesturetest {

using tk::Color;
using tk::kBlack;
using tk::kWhite;
using testsupport::Kept;

// Delivers one mouse event to the target widget. sendEvent calls the widget's handlers before it
// returns, so a test can look at the window straight after. `button` is the one that changed,
// `held` the state the event reports; the two are passed apart because a move has no changed
// button.
void GestureDriver::Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at)
{
    pos_ = at;
    QMouseEvent ev(type, at, target_->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target_, &ev);
}

void GestureDriver::Press(Qt::MouseButton b, QPointF at)
{
    // The button joins the held set before the event goes out, as Qt reports a press with the
    // pressed button already among buttons().
    held_ |= b;
    Send(QEvent::MouseButtonPress, b, held_, at);
}

void GestureDriver::Move(QPointF at)
{
    Send(QEvent::MouseMove, Qt::NoButton, held_, at);
}

void GestureDriver::Release(Qt::MouseButton b, QPointF at)
{
    // Taken out before sending: Qt's buttons() on a release no longer holds the released button.
    held_ &= ~Qt::MouseButtons(b);
    Send(QEvent::MouseButtonRelease, b, held_, at);
}

// Reports `held` in the event but leaves held_ as it was, so a move can disagree with the presses
// and releases sent so far. Later events go by held_ again.
void GestureDriver::MoveReporting(Qt::MouseButtons held, QPointF at)
{
    Send(QEvent::MouseMove, Qt::NoButton, held, at);
}

// Runs the steps in order, each one handled before the next is sent. Only a press and a move use
// the step's position; `at` is ignored for both kinds of release.
void Play(GestureDriver& d, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        switch (s.kind) {
        case Step::Kind::Press: d.Press(s.button, s.at); break;
        case Step::Kind::Move: d.Move(s.at); break;
        case Step::Kind::Release: d.Release(s.button); break;
        case Step::Kind::LostRelease: d.LoseRelease(s.button); break;
        }
    }
}

// White falls only where 3x + 5y divides by 7, as at (0, 0) and (3, 1). Elsewhere blue stays
// within 0x20 to 0x7F, so no coloured pixel is white or black by accident and a mask made from the
// picture is known exactly. Pixel (1, 0), for one, has red 48, green 7 and blue 0x25.
QImage PatternPicture(int w, int h)
{
    return testsupport::MakeImage(w, h, [](int x, int y) -> Color {
        if ((x * 3 + y * 5) % 7 == 0)
            return kWhite;
        const Color r = Color(x * 37 + 11) & 0xFF;
        const Color g = Color(y * 53 + 7) & 0xFF;
        const Color b = 0x20 + Color((x + y) * 5 % 0x60);
        return r | (g << 8) | (b << 16);
    });
}

testing::AssertionResult OpenPicture(Form1& w, const QTemporaryDir& dir, const QImage& picture)
{
    // Static because the sink set below stays in place after the return and still needs somewhere
    // to write; cleared at each call so that an older message does not fail this open.
    static QString lastMessage;
    lastMessage.clear();
    tk::SetMsgSink([](tk::MsgIcon, const QString&, const QString& text) { lastMessage = text; });
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    if (!picture.save(path, "PNG"))
        return testing::AssertionFailure() << "cannot write " << path.toStdString();
    w.OpenFile(path);
    // Whatever its icon, a message given during the open counts as a failure, and its text is
    // passed on to the test.
    if (!lastMessage.isEmpty())
        return testing::AssertionFailure() << "the window said: " << lastMessage.toStdString();
    if (w.Picture1->Width() != picture.width() || w.Picture1->Height() != picture.height())
        return testing::AssertionFailure()
               << "Picture1 is " << w.Picture1->Width() << " x " << w.Picture1->Height() << " after the open";
    return testing::AssertionSuccess();
}

using testsupport::Hex;

namespace {

// Hands f the coordinates and a reference to the stored pixel, so f can change it in place. The
// image must have 32 bits a pixel, and colours written through the reference must go through
// ToStored first.
template <typename F>
void ForEachPixel(QImage& img, F f)
{
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            f(x, y, row[x]);
    }
}

QImage Blank(int w, int h, Color c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(tk::ToStored(c));
    return img;
}

Color At(const QImage& img, int x, int y)
{
    return testsupport::ColorAt(img, x, y);
}

} // namespace

// Splits a picture into image and mask: white becomes black in the image and white in the mask,
// any other colour stays in the image over a black mask. A white and a black pixel are both black
// in the image; only the mask tells them apart.
Rasters MaskedFrom(const QImage& picture)
{
    const QImage src = picture.convertToFormat(QImage::Format_RGB32);
    Rasters r{Blank(src.width(), src.height(), kBlack), Blank(src.width(), src.height(), kBlack)};
    ForEachPixel(r.image, [&](int x, int y, std::uint32_t& px) {
        const Color c = At(src, x, y);
        px = tk::ToStored(c == kWhite ? kBlack : c);
    });
    ForEachPixel(r.mask, [&](int x, int y, std::uint32_t& px) {
        px = tk::ToStored(At(src, x, y) == kWhite ? kWhite : kBlack);
    });
    return r;
}

Rasters FromPanels(const Form1& w)
{
    return {testsupport::Kept(*w.PicImage), testsupport::Kept(*w.PicMask)};
}

Rasters FloatingPanels(const Form1& w)
{
    return {testsupport::Kept(*w.PicScaleImage), testsupport::Kept(*w.PicScaleMask)};
}

Rasters BlockOf(const Rasters& r, const QRect& block)
{
    return {r.image.copy(block), r.mask.copy(block)};
}

// Black in the image and white in the mask, together, keep the rule that BlackUnderWhite checks.
// The parts of the hole outside the picture are dropped.
void CutHole(Rasters& r, const QRect& hole)
{
    const QRect h = hole & r.image.rect();
    ForEachPixel(r.image, [&](int x, int y, std::uint32_t& px) {
        if (h.contains(x, y))
            px = tk::ToStored(kBlack);
    });
    ForEachPixel(r.mask, [&](int x, int y, std::uint32_t& px) {
        if (h.contains(x, y))
            px = tk::ToStored(kWhite);
    });
}

// Lays the selection down where its mask is black and leaves r alone where it is white. Only
// pixels of r are visited, so a selection hanging over an edge is cut off: placed at x = -2, its
// column 2 lands in column 0. The selection must not be r itself, whose pixels change while they
// are read.
void Stamp(Rasters& r, const Rasters& selection, QPoint at)
{
    const QRect placed(at, selection.mask.size());
    ForEachPixel(r.image, [&](int x, int y, std::uint32_t& px) {
        if (placed.contains(x, y) && At(selection.mask, x - at.x(), y - at.y()) == kBlack)
            px = tk::ToStored(At(selection.image, x - at.x(), y - at.y()));
    });
    ForEachPixel(r.mask, [&](int x, int y, std::uint32_t& px) {
        if (placed.contains(x, y) && At(selection.mask, x - at.x(), y - at.y()) == kBlack)
            px = tk::ToStored(kBlack);
    });
}

// The image where the mask is black, white elsewhere. This undoes MaskedFrom: a white pixel comes
// back from the mask, a black one from the image.
QImage Composite(const Rasters& r)
{
    QImage out = Blank(r.image.width(), r.image.height(), kWhite);
    ForEachPixel(out, [&](int x, int y, std::uint32_t& px) {
        px = tk::ToStored(At(r.mask, x, y) == kBlack ? At(r.image, x, y) : kWhite);
    });
    return out;
}

// Stamp's rule applied to a finished picture instead of a pair. Overlaying a selection on
// Composite(r) gives the same pixels as stamping it into r and compositing afterwards.
QImage Overlay(const QImage& onto, const Rasters& selection, QPoint at)
{
    QImage out = onto.copy();
    const QRect placed(at, selection.mask.size());
    ForEachPixel(out, [&](int x, int y, std::uint32_t& px) {
        if (placed.contains(x, y) && At(selection.mask, x - at.x(), y - at.y()) == kBlack)
            px = tk::ToStored(At(selection.image, x - at.x(), y - at.y()));
    });
    return out;
}

// The frame is drawn by the toolkit on a panel of its own, so the expected dots and inverted
// colours come from the same drawing code as the window's. The final copy has its own pixels
// before the panel is destroyed.
QImage WithFrame(const QImage& picture, int x1, int y1, int x2, int y2)
{
    const std::unique_ptr<tk::Panel> owned = tk::NewPanel();
    tk::Panel& p = *owned;
    p.SetWidth(picture.width());
    p.SetHeight(picture.height());
    p.SetPicture(tk::StdPicture(picture));
    p.SetDrawMode(tk::DrawMode::Invert);
    p.SetDrawStyle(tk::DrawStyle::Dot);
    p.Line(float(x1), float(y1), float(x2), float(y2), tk::BoxFill::Outline, kBlack);
    return testsupport::Kept(p).copy();
}

// The second corner lies just past the block: (10, 20)-(15, 26) is 5 wide and 6 high and covers
// columns 10 to 14. Corners are not put in order, so the first must be the upper left one.
QRect BlockRect(const Corners& c)
{
    return QRect(c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1);
}

Corners CornersOf(const SelectionState& s)
{
    return {s.X1, s.Y1, s.X2, s.Y2};
}

testing::AssertionResult CornersAre(const SelectionState& s, const Corners& c)
{
    if (s.X1 == c.x1 && s.Y1 == c.y1 && s.X2 == c.x2 && s.Y2 == c.y2)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "corners (" << s.X1 << ", " << s.Y1 << ")-(" << s.X2 << ", " << s.Y2
                                       << "), expected (" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2
                                       << ")";
}

// Passes the second corner to the line unchanged, while BlockRect takes it as the first column and
// row outside the block.
QImage Framed(const QImage& picture, const Corners& c)
{
    return WithFrame(picture, c.x1, c.y1, c.x2, c.y2);
}

testing::AssertionResult OnlyBlackAndWhite(const QImage& mask)
{
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            const tk::Color c = testsupport::ColorAt(mask, x, y);
            if (c != tk::kBlack && c != tk::kWhite)
                return testing::AssertionFailure() << "mask pixel (" << x << ", " << y << ") is " << Hex(c);
        }
    return testing::AssertionSuccess();
}

// Drawn with AND and then XOR, white under a white mask stays white only if the image there is
// black; another colour would show through.
testing::AssertionResult BlackUnderWhite(const Rasters& r)
{
    // Compared first, since the loop reads both rasters at the mask's coordinates.
    if (r.image.size() != r.mask.size())
        return testing::AssertionFailure() << "image and mask differ in size";
    for (int y = 0; y < r.mask.height(); ++y)
        for (int x = 0; x < r.mask.width(); ++x)
            if (testsupport::ColorAt(r.mask, x, y) == tk::kWhite &&
                testsupport::ColorAt(r.image, x, y) != tk::kBlack)
                return testing::AssertionFailure() << "image pixel (" << x << ", " << y << ") is "
                                                   << Hex(At(r.image, x, y)) << " under a white mask";
    return testing::AssertionSuccess();
}

// Checks what must hold between any two events and names the panels of the first rule broken. The
// caller passes markingInProgress because a frame being drawn out is expected on Picture1 even
// while Marked is still 0.
testing::AssertionResult Invariants(const Form1& w, bool markingInProgress)
{
    const Rasters panels = FromPanels(w);
    if (auto r = OnlyBlackAndWhite(panels.mask); !r)
        return r << " (PicMask)";
    if (auto r = BlackUnderWhite(panels); !r)
        return r << " (PicImage over PicMask)";
    const SelectionState& s = w.State();
    // The floating pair means something only once a selection exists.
    if (s.Marked != 0 || s.Lifted != 0) {
        const Rasters floating = FloatingPanels(w);
        if (auto r = OnlyBlackAndWhite(floating.mask); !r)
            return r << " (PicScaleMask)";
        if (auto r = BlackUnderWhite(floating); !r)
            return r << " (PicScaleImage over PicScaleMask)";
    }
    // Picture1 is compared only while nothing is lifted; then it must be the composite of the two
    // panels, with the frame inverted on top if there is one.
    if (s.Lifted == 0) {
        QImage expected = Composite(panels);
        if (markingInProgress || s.Marked != 0)
            expected = Framed(expected, CornersOf(s));
        if (auto r = SameImage(Kept(*w.Picture1), expected); !r)
            return r << " (Picture1 against the composite"
                     << (markingInProgress || s.Marked ? " with its frame)" : ")");
    }
    return testing::AssertionSuccess();
}

// The order gives the field numbers that SameSnapshot prints: 2 is Marked, 10 to 13 are the
// corners, 18 is FrameShown.
std::vector<int> Fields(const SelectionState& s)
{
    return {s.Tool,     s.Lifted,  s.Marked,    s.Dragging,   s.DownX,     s.DownY, s.MouseX,
            s.MouseY,   s.SelW,    s.SelH,      s.X1,         s.Y1,        s.X2,    s.Y2,
            s.GrabLeft, s.GrabTop, s.GrabRight, s.GrabBottom, s.FrameShown};
}

QWidget* PanelWidget(tk::Panel* panel)
{
    return panel->Widget();
}

// The order decides which index each panel has in the lists of a Snapshot.
std::vector<tk::Panel*> AllPanels(const Form1& w)
{
    return {w.Picture1,      w.Picture2,     w.Picture1Copy, w.PicImage, w.PicMask,
            w.PicScaleImage, w.PicScaleMask, w.PicDatei,     w.PicDummy, w.PicIcon};
}

Snapshot Take(const Form1& w)
{
    Snapshot s;
    // The change mark follows the picture once the event loop has run; the
    // tests ask IsChanged() for it.
    s.caption = w.windowTitle().remove(QStringLiteral("[*]"));
    // The four lists grow together, so one index means the same panel in each of them.
    for (const tk::Panel* p : AllPanels(w)) {
        s.kept.push_back(Kept(*p));
        s.background.push_back(p->Picture().image());
        s.sizes.push_back(QSize(p->Width(), p->Height()));
        s.names.push_back(p->Name().toStdString());
    }
    s.state = Fields(w.State());
    return s;
}

// Reports the first difference only: caption, then panel by panel, then the selection fields. Size
// is tested before the pixels, so a resized panel is reported as that and not as a changed image.
testing::AssertionResult SameSnapshot(const Snapshot& now, const Snapshot& before)
{
    if (now.caption != before.caption)
        return testing::AssertionFailure() << "caption became " << now.caption.toStdString();
    for (std::size_t i = 0; i < now.kept.size() && i < before.kept.size(); ++i) {
        // A snapshot without names still works; the panel's index stands in.
        const std::string name = before.names.empty() ? std::to_string(i) : before.names[i];
        if (now.sizes[i] != before.sizes[i])
            return testing::AssertionFailure() << name << " changed size";
        if (now.kept[i] != before.kept[i])
            return testing::AssertionFailure() << name << " changed its image";
        if (now.background[i] != before.background[i])
            return testing::AssertionFailure() << name << " changed its background picture";
    }
    // Runs over the fields of `now`, so `before` must hold at least as many; snapshots from Take
    // do, as Fields returns a fixed number.
    for (std::size_t i = 0; i < now.state.size(); ++i)
        if (now.state[i] != before.state[i])
            return testing::AssertionFailure()
                   << "selection field " << i << " changed from " << before.state[i] << " to " << now.state[i];
    return testing::AssertionSuccess();
}

testing::AssertionResult Unchanged(const Form1& w, const Snapshot& before)
{
    return SameSnapshot(Take(w), before);
}

// One AutoRedraw flag for each panel listed, in this order: index 0 is Picture1, index 6
// PicScaleMask.
std::vector<bool> BracketPanels(const Form1& w)
{
    std::vector<bool> on;
    for (const tk::Panel* p :
         {w.Picture1, w.Picture2, w.Picture1Copy, w.PicImage, w.PicMask, w.PicScaleImage, w.PicScaleMask})
        on.push_back(p->AutoRedraw());
    return on;
}

testing::AssertionResult Session::Start(Tool tool)
{
    if (!dir.isValid())
        return testing::AssertionFailure() << "no scratch directory";
    // Kept so that a failed open is returned with its message, and the marking tool is chosen only
    // once a picture is there.
    testing::AssertionResult opened = OpenPicture(w, dir, picture);
    if (opened && tool == Tool::Mark)
        Menu(1);
    return opened;
}

// Follows from the events alone which button owns the gesture. A second button pressed while the
// first is held changes nothing: with left down, a right press finds left still held and leaves
// gesture_ at left.
void Tracker::Press(Qt::MouseButton b, QPointF at)
{
    // The panel does not report other buttons at all.
    if (b != Qt::LeftButton && b != Qt::RightButton && b != Qt::MiddleButton) {
        s_.d.Press(b, at);
        return;
    }
    // Its release was lost; the press shows it, or no button could be
    // pressed twice.
    if (gesture_ != Qt::NoButton && (b == gesture_ || !(s_.d.Held() & gesture_)))
        EndGesture();
    // Decided after a lost gesture has been ended and before the press is sent; Held() is likewise
    // read above before this press adds its button.
    const bool starts = gesture_ == Qt::NoButton;
    s_.d.Press(b, at);
    if (starts) {
        gesture_ = b;
        // Read after the window has handled the press: with the marking tool on, a press that set
        // Dragging took hold of something and does not start a mark.
        marking_ = b != Qt::MiddleButton && s_.w.State().Tool == 1 && s_.w.State().Dragging == 0;
    }
}

void Tracker::Move(QPointF at)
{
    if (gesture_ != Qt::NoButton && !(s_.d.Held() & gesture_))
        EndGesture(); // its release was lost; this move ends it
    s_.d.Move(at);
}

// Only the button that began the gesture ends it; letting go of another one leaves it running.
void Tracker::Release(Qt::MouseButton b)
{
    s_.d.Release(b);
    if (b == gesture_)
        EndGesture();
}

// Judged by the buttons this event reports, not by Held(), since the reported ones are all the
// window gets to see.
void Tracker::StrayMove(Qt::MouseButtons held, QPointF at)
{
    if (gesture_ != Qt::NoButton && !(held & gesture_))
        EndGesture();
    s_.d.MoveReporting(held, at);
}

void Tracker::Menu(int index)
{
    s_.Menu(index);
    // "Kopieren" leaves Picture1 alone, and the gesture goes on.
    if (index != 2)
        EndGesture();
}

// The gesture counts as ended whatever the command is, unlike Menu, which makes an exception for
// one entry.
void Tracker::Trigger(QAction* command)
{
    command->trigger();
    EndGesture();
}

void Tracker::EndGesture()
{
    gesture_ = Qt::NoButton;
    marking_ = false;
}

} // namespace gesturetest
