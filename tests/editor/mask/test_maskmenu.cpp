// SPDX-License-Identifier: MIT
// "Maske" in the window: each rule gives the masks its pictures call for,
// the defaults give the panels they always gave, a change of key is one
// undo step, the rule stays for the next start, the colour can be picked
// from a panel, and the export with transparency knows the rule.
#include "editor/iconexport/iconsizesdialog.h"
#include "editor/mask/backgroundwindow.h"
#include "editor/mask/edgeswindow.h"
#include "editor/mask/keypicker.h"
#include "editor/mask/maskmenu.h"
#include "editor/mask/tolerancewindow.h"
#include "editor/view/loupewindow.h"
#include "gesturedriver.h"
#include "loader/iconfile.h"
#include "maskbuild/exportimages.h"
#include "maskbuild/iconimages.h"
#include "maskbuild/keyrule.h"
#include "maskbuild/softedge.h"
#include "support/panels.h"
#include "toolkit/commondialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace gesturetest;
using ModBitmap::Edges;
using ModBitmap::KeyRule;
using ModBitmap::kMagenta;
using ModBitmap::Reach;
using testsupport::ColorAt;
using testsupport::Kept;
using testsupport::MakeImage;
using tk::Color;
using tk::kBlack;
using tk::kWhite;

namespace {

// What a pixel of a test picture is there for.
enum class Role { Background, Body, WhiteInside, Fringe, FarFringe, Eye, Opaque };

// The two members describe the same pixels: the picture holds the colours a test feeds in, the
// roles say what each pixel is expected to become. At does no range check, so x and y must lie
// inside the picture.
struct Sheet {
    QImage picture;
    std::vector<Role> roles; // row by row
    // In a sheet 20 wide, (4, 10) is entry 10 * 20 + 4 = 204.
    Role At(int x, int y) const { return roles[std::size_t(y * picture.width() + x)]; }
};

// Builds both halves of a sheet from one function, so colour and role cannot drift apart. The
// roles are filled as a side effect while MakeImage asks for colours.
Sheet MakeSheet(int w, int h, const std::function<std::pair<Role, Color>(int, int)>& f)
{
    Sheet s;
    // Sized before MakeImage runs, because the lambda writes by index. An entry it did not reach
    // would stay Background, the enumerator with value 0.
    s.roles.resize(std::size_t(w * h));
    s.picture = MakeImage(w, h, [&](int x, int y) {
        const auto [role, colour] = f(x, y);
        s.roles[std::size_t(y * w + x)] = role;
        return colour;
    });
    return s;
}

// Sprites on magenta, each with a white pixel that must stay.
Sheet MagentaSheet()
{
    return MakeSheet(24, 16, [](int x, int y) -> std::pair<Role, Color> {
        // Two 6 x 6 sprites, in columns 3 to 8 and 14 to 19 and rows 4 to 9, clear of each other
        // and of the border.
        const bool sprite = y >= 4 && y < 10 && ((x >= 3 && x < 9) || (x >= 14 && x < 20));
        if (!sprite)
            return {Role::Background, kMagenta};
        // One white pixel in each sprite, at (5, 6) and (16, 6), with body on all sides. A white
        // key takes just these two; a magenta key must leave them.
        if (y == 6 && (x == 5 || x == 16))
            return {Role::WhiteInside, kWhite};
        // The low byte is red, so each column has its own shade, from 0xCF at x = 3 to 0xDF at x =
        // 19. The sum never carries into green, and a panel shifted sideways would not match.
        return {Role::Body, Color(0x3366CC + x)};
    });
}

// A dark block on white, ringed by a near-white fringe (11 from white) and
// a paler one further out (55 from white).
Sheet FringeSheet()
{
    return MakeSheet(20, 20, [](int x, int y) -> std::pair<Role, Color> {
        // How many pixels a point lies outside the block of columns and rows 5 to 14, on its worse
        // axis; 0 or less is inside. For (3, 10) it is 5 - 3 = 2. The picture then holds 100 body
        // pixels, 12 * 12 - 100 = 44 in ring 1, 14 * 14 - 144 = 52 in ring 2 and 204 of
        // background.
        const int ring = std::max(std::max(5 - x, x - 14), std::max(5 - y, y - 14));
        if (ring <= 0)
            return {Role::Body, 0x202020};
        // The ring touching the block is the one 55 from white; the one 11 from white lies outside
        // it, next to the background. Tolerances between 11 and 55 therefore peel off the outer
        // ring alone.
        if (ring == 1)
            return {Role::FarFringe, 0xC8C8C8};
        if (ring == 2)
            return {Role::Fringe, 0xF4F4F4};
        return {Role::Background, kWhite};
    });
}

// A sprite on white with two white eyes walled in by its body.
Sheet EyesSheet()
{
    return MakeSheet(20, 20, [](int x, int y) -> std::pair<Role, Color> {
        // The sprite is 12 x 12, which leaves 400 - 144 = 256 pixels of background around it.
        if (x < 4 || x >= 16 || y < 4 || y >= 16)
            return {Role::Background, kWhite};
        // Two eyes of 2 x 2, eight pixels in all, in exactly the background's colour. Colour alone
        // cannot tell them apart; what differs is that no white path leads from them to the
        // border.
        if (y >= 7 && y < 9 && ((x >= 7 && x < 9) || (x >= 11 && x < 13)))
            return {Role::Eye, kWhite};
        // Red runs from 0xA4 to 0xAF here, and green and blue are lower still, so the body is at
        // least 80 from white in each channel. A tolerance of 40 does not open the wall around the
        // eyes.
        return {Role::Body, Color(0x1060A0 + y)};
    });
}

// One row of the table below: a picture, a rule, and the roles that must come out transparent.
// Roles not named must come out opaque. The sheet is a function pointer, so a picture is built
// when its test runs and not while the table is initialised.
struct Case {
    const char* name;
    Sheet (*sheet)();
    KeyRule rule;
    std::set<Role> transparent;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case. Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The defaults leave out whatever a test does not care about: no border limit, and edges kept.
KeyRule Rule(Color key, int tolerance, Reach reach = Reach::Everywhere, Edges edges = Edges::Keep,
             int distance = 48)
{
    KeyRule r;
    r.key = key;
    r.tolerance = tolerance;
    r.reach = reach;
    r.edges = edges;
    r.edgeDistance = distance;
    return r;
}

// The fringe rows rest on the distances 11 and 55. Tolerance 12 takes the first and not the
// second. An edge distance of 48 still falls short of 55, while 60 reaches it, so ToKey clears
// both rings even at tolerance 0. With Keep the distance of 60 changes nothing, and Soft leaves
// the 1-bit mask at the exact key. The white key on the magenta sheet clears the sprites' white
// pixels and nothing else.
const Case kCases[] = {
    {"MagentaOnWhiteKey", MagentaSheet, Rule(kWhite, 0), {Role::WhiteInside}},
    {"MagentaKey", MagentaSheet, Rule(kMagenta, 0), {Role::Background}},
    {"MagentaKeyFromBorder", MagentaSheet, Rule(kMagenta, 0, Reach::FromBorder), {Role::Background}},
    {"FringeExact", FringeSheet, Rule(kWhite, 0), {Role::Background}},
    {"FringeTolerance12", FringeSheet, Rule(kWhite, 12), {Role::Background, Role::Fringe}},
    {"FringeEdgesKeep",
     FringeSheet,
     Rule(kWhite, 12, Reach::Everywhere, Edges::Keep, 60),
     {Role::Background, Role::Fringe}},
    {"FringeEdgesToKey48",
     FringeSheet,
     Rule(kWhite, 12, Reach::Everywhere, Edges::ToKey, 48),
     {Role::Background, Role::Fringe}},
    {"FringeEdgesToKey60",
     FringeSheet,
     Rule(kWhite, 0, Reach::Everywhere, Edges::ToKey, 60),
     {Role::Background, Role::Fringe, Role::FarFringe}},
    {"FringeEdgesSoftStayOpaque",
     FringeSheet,
     Rule(kWhite, 0, Reach::Everywhere, Edges::Soft, 60),
     {Role::Background}},
    {"EyesEverywhere", EyesSheet, Rule(kWhite, 0), {Role::Background, Role::Eye}},
    {"EyesFromBorder", EyesSheet, Rule(kWhite, 0, Reach::FromBorder), {Role::Background}},
    {"EyesFromBorderTolerance", EyesSheet, Rule(kWhite, 40, Reach::FromBorder), {Role::Background}},
};

// The settings of this program go to a directory of its own, emptied
// around each test, so that no test sees another's rule (or the user's).
class MaskTest : public ::testing::Test {
protected:
    // Must run before the first window, since setPath does not reach QSettings objects that
    // already exist. The directory is a static local: it outlives the tests, and the parameterized
    // suite, which runs this again, gets the same one.
    static void SetUpTestSuite()
    {
        static QTemporaryDir settingsDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    }
    void SetUp() override
    {
        QSettings().clear();
        // Messages are collected instead of shown, so a test can assert that none came. The sink
        // holds a pointer to this fixture and has to be taken out again before the fixture goes.
        tk::SetMsgSink([this](tk::MsgIcon, const QString&, const QString& text) { messages_.push_back(text); });
    }
    void TearDown() override
    {
        // The window goes first, while the sink is still in place and before the settings are
        // emptied, so nothing it reports or writes on its way out reaches the next test.
        window_.reset();
        QSettings().clear();
        tk::SetMsgSink({});
        // The responders set by the tests refer to locals of the test body, which are gone by now.
        tk::CommonDialog::SetResponder({});
    }

    // Finds a menu entry by its object name, at whatever depth it sits below the window. An
    // unknown name is recorded as a failure and gives null, and most callers use the result at
    // once, so the name has to exist.
    static QAction* Item(Form1& w, const char* name)
    {
        QAction* a = w.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    // The rule set as a user sets it: through the menu and the tool
    // windows.
    static void SetRule(Form1& w, const KeyRule& r)
    {
        // Each part of the rule is set, whatever the window held before, so the result does not
        // depend on the settings it started with. The window passes through the rules in between,
        // such as the new key with the old tolerance.
        MaskMenu& m = w.Mask();
        if (r.key == kWhite)
            Item(w, "mnuKeyWhite")->trigger();
        else if (r.key == kMagenta)
            Item(w, "mnuKeyMagenta")->trigger();
        else if (r.key == kBlack)
            Item(w, "mnuKeyBlack")->trigger();
        else {
            // The colour is captured by value, because the menu may keep the function after this
            // call returns. Red is the low byte: 0x604020 becomes QColor(0x20, 0x40, 0x60). Blue
            // is shifted without a mask, so the key must fit in 24 bits.
            m.SetColourAsk([c = r.key](QColor) {
                return std::optional<QColor>(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int(c >> 16)));
            });
            Item(w, "mnuKeyOther")->trigger();
        }
        // A spin box signals a change only if the value differs, so setting the value it already
        // has does nothing.
        m.Tolerance()->Number()->setValue(r.tolerance);
        // Triggering a checkable entry flips it, so it is triggered only when its state is not the
        // wanted one. Without the comparison, a window already on FromBorder would be switched
        // back to Everywhere.
        if (Item(w, "mnuFromBorder")->isChecked() != (r.reach == Reach::FromBorder))
            Item(w, "mnuFromBorder")->trigger();
        m.EdgesTool()->Distance()->setValue(r.edgeDistance);
        m.EdgesTool()->Choice(r.edges)->setChecked(true);
    }

    // Opens `sheet` in a window the test keeps, `window_`, from a folder
    // of its own, `dir_`.
    testing::AssertionResult OpenSheet(const Sheet& sheet)
    {
        // The window reads the kept rule when it is made, so settings a test wants to start from
        // have to be written before this call. A second call replaces the first window.
        window_ = std::make_unique<Form1>();
        return OpenPicture(*window_, dir_, sheet.picture);
    }

    std::vector<QString> messages_;
    QTemporaryDir dir_;
    // Declared after dir_, so it would be destroyed before the folder its picture was opened from.
    // TearDown normally empties it earlier.
    std::unique_ptr<Form1> window_;
};

// The panels the sheet's roles call for: transparent roles white in the
// mask, black in the image, white in the composite.
testing::AssertionResult PanelsAre(const Form1& w, const Sheet& s, const std::set<Role>& transparent)
{
    // Compares the three panels pixel by pixel and stops at the first difference, naming the
    // place, the picture's colour and what each panel shows.
    const QImage mask = Kept(*w.PicMask), image = Kept(*w.PicImage), composite = Kept(*w.Picture1);
    for (int y = 0; y < s.picture.height(); ++y)
        for (int x = 0; x < s.picture.width(); ++x) {
            const bool clear = transparent.count(s.At(x, y)) != 0;
            const Color c = ColorAt(s.picture, x, y);
            // Under a magenta key the background at (0, 0) must be white in the mask, black in the
            // image and white in the composite, so no magenta is left in any of them. An opaque
            // pixel is black in the mask and keeps its own colour in the other two.
            const Color wantMask = clear ? kWhite : kBlack, wantImage = clear ? kBlack : c,
                        wantComposite = clear ? kWhite : c;
            if (ColorAt(mask, x, y) != wantMask || ColorAt(image, x, y) != wantImage ||
                ColorAt(composite, x, y) != wantComposite)
                return testing::AssertionFailure() << "at " << x << "," << y << " (" << testsupport::Hex(c)
                                                   << "): mask " << testsupport::Hex(ColorAt(mask, x, y))
                                                   << ", image " << testsupport::Hex(ColorAt(image, x, y))
                                                   << ", composite " << testsupport::Hex(ColorAt(composite, x, y));
        }
    return testing::AssertionSuccess();
}

// Takes the private settings and the message sink from MaskTest; SetUp and TearDown run around
// each row of the table, so the rows start from the default rule.
class MaskRules : public MaskTest, public ::testing::WithParamInterface<Case> {};

// Set on the open picture, and set first and then opened: the same panels,
// those the roles call for.
TEST_P(MaskRules, GiveTheKnownMask)
{
    const Case& c = GetParam();
    const Sheet sheet = c.sheet();
    {
        // The folder is declared before the window and so outlives it. This window opens the
        // picture under the default rule and has to read it again when the rule changes.
        QTemporaryDir dir;
        Form1 w;
        ASSERT_TRUE(OpenPicture(w, dir, sheet.picture));
        SetRule(w, c.rule);
        // Shows that the number box took the value as given, so the panels below are judged under
        // the intended tolerance.
        EXPECT_EQ(w.Mask().Tolerance()->Number()->value(), c.rule.tolerance);
        EXPECT_TRUE(PanelsAre(w, sheet, c.transparent)) << "re-read";
        EXPECT_TRUE(Invariants(w, false));
        EXPECT_TRUE(messages_.empty());
    }
    // SetRule is not called on this window. It gets the rule from the settings the first one left,
    // so a rule that was not saved fails here with "opened".
    QTemporaryDir dir;
    Form1 next;
    ASSERT_TRUE(OpenPicture(next, dir, sheet.picture));
    EXPECT_TRUE(PanelsAre(next, sheet, c.transparent)) << "opened";
}

// The case name becomes the last part of the test's name, as in
// Sheets/MaskRules.GiveTheKnownMask/FringeExact. GoogleTest accepts letters, digits and
// underscores there and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(Sheets, MaskRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST_F(MaskTest, MenuBarHasMaskeBetweenAnsichtAndHilfe)
{
    Form1 w;
    // text() keeps the ampersands, so these lists fix the keyboard mnemonics along with the order
    // and the wording.
    QStringList titles;
    for (QAction* a : w.menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&Datei", "&Bearbeiten", "&Ansicht", "&Maske", "&Hilfe"}));
    QStringList items;
    for (QAction* a : w.findChild<QMenu*>(QStringLiteral("mnuMaske"))->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"&Schlüsselfarbe", "&Toleranz\u2026", "&Nur vom Rand her", "&Ränder\u2026"}));
    QStringList keys;
    for (QAction* a : w.findChild<QMenu*>(QStringLiteral("mnuKeyColour"))->actions())
        keys << a->text();
    EXPECT_EQ(keys, (QStringList{"&Weiß", "&Magenta", "&Schwarz", "&Aus dem Bild\u2026", "A&ndere Farbe\u2026"}));
    EXPECT_TRUE(Item(w, "mnuKeyWhite")->isChecked());
    EXPECT_FALSE(Item(w, "mnuFromBorder")->isChecked());
    EXPECT_EQ(Item(w, "mnuTolerance")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_EQ(w.Mask().StatusLine()->text(), QStringLiteral("Schlüssel: Weiß ±0"));
}

TEST_F(MaskTest, ToolWindowsAreTitledAndOpenFromTheMenu)
{
    Form1 w;
    Item(w, "mnuTolerance")->trigger();
    EXPECT_EQ(w.Mask().Tolerance()->windowTitle(), QStringLiteral("Velumbra - Toleranz"));
    EXPECT_TRUE(w.Mask().Tolerance()->isVisible());
    // The same upper end that a kept tolerance is held to when the settings ask for more.
    EXPECT_EQ(w.Mask().Tolerance()->Slider()->maximum(), 255);
    Item(w, "mnuEdges")->trigger();
    EXPECT_EQ(w.Mask().EdgesTool()->windowTitle(), QStringLiteral("Velumbra - Ränder"));
    EXPECT_EQ(w.Mask().EdgesTool()->Distance()->value(), 48);
    EXPECT_TRUE(w.Mask().EdgesTool()->Choice(Edges::Keep)->isChecked());
    EXPECT_EQ(w.Mask().EdgesTool()->Choice(Edges::ToKey)->text(), QStringLiteral("Zur Schlüsselfarbe"));
    EXPECT_EQ(w.Mask().EdgesTool()->Choice(Edges::Soft)->text(), QStringLiteral("Weich"));
}

// Every panel after a round trip through another key is the panel the
// open made, and the open's panels are the technique's with exact white.
TEST_F(MaskTest, DefaultsGiveTheSamePixelsAsAlways)
{
    // No tool is active, so no marking or frame gets into the panels that are compared.
    Session s;
    ASSERT_TRUE(s.Start(Session::Tool::Off));
    EXPECT_TRUE(SameImage(FromPanels(s.w).mask, s.original.mask));
    EXPECT_TRUE(SameImage(FromPanels(s.w).image, s.original.image));
    const Snapshot opened = Take(s.w);
    // The detour changes both key and tolerance and takes both back. Ending on the starting rule
    // must give the starting pixels, which fails if a change builds on the panels already keyed
    // instead of on the picture.
    Item(s.w, "mnuKeyMagenta")->trigger();
    s.w.Mask().Tolerance()->Number()->setValue(30);
    s.w.Mask().Tolerance()->Number()->setValue(0);
    Item(s.w, "mnuKeyWhite")->trigger();
    const Snapshot back = Take(s.w);
    EXPECT_EQ(back.kept.size(), opened.kept.size());
    // The size check above does not stop the test, so the loop keeps to the shorter list and
    // cannot run past the end of either.
    for (std::size_t i = 0; i < std::min(back.kept.size(), opened.kept.size()); ++i)
        EXPECT_TRUE(SameImage(back.kept[i], opened.kept[i])) << opened.names[i];
}

TEST_F(MaskTest, KeyChangeSetsEditsAsideAsOneUndoStep)
{
    Session s;
    ASSERT_TRUE(s.Start());
    // An edit: a block lifted and laid down elsewhere.
    Play(s.d, {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 14), Up()});
    s.Menu(1); // lays it down
    const Rasters edited = FromPanels(s.w);
    const std::size_t stepsBefore = s.w.UndoHistory().Undoable();
    // If the gesture had changed nothing, the comparison after the undo would pass without proving
    // anything.
    ASSERT_FALSE(SameImage(edited.image, s.original.image));

    // Stands in for the colour dialog. The picture must not contain this colour: then no pixel is
    // transparent, nothing is blackened, and PicImage has to equal the picture itself.
    s.w.Mask().SetColourAsk([](QColor) { return std::optional<QColor>(QColor(0x20, 0x40, 0x60)); });
    Item(s.w, "mnuKeyOther")->trigger();
    EXPECT_EQ(s.w.Mask().StatusLine()->text(), QStringLiteral("Schlüssel: #204060 ±0"));
    // The change of key adds exactly one step, although it both replaces the rule and throws the
    // edited panels away.
    EXPECT_EQ(s.w.UndoHistory().Undoable(), stepsBefore + 1);
    // Read anew: the picture as opened, keyed on a colour it does not hold.
    EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), s.picture));
    EXPECT_FALSE(Item(s.w, "mnuKeyWhite")->isChecked());

    // One undo has to bring back the pixels and the rule together: the panels, the checked entry,
    // the status text and the kept setting. If the setting stayed behind, the next start would use
    // the colour that was undone.
    s.w.Undo();
    EXPECT_TRUE(SameImage(FromPanels(s.w).image, edited.image));
    EXPECT_TRUE(SameImage(FromPanels(s.w).mask, edited.mask));
    EXPECT_TRUE(Item(s.w, "mnuKeyWhite")->isChecked());
    EXPECT_EQ(s.w.Mask().StatusLine()->text(), QStringLiteral("Schlüssel: Weiß ±0"));
    EXPECT_EQ(QSettings().value("mask/key").toString(), QStringLiteral("#ffffff"));

    // Redo goes the same way forward, to the freshly read picture under the second key and not to
    // the edited one.
    s.w.Redo();
    EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), s.picture));
    EXPECT_EQ(s.w.Mask().StatusLine()->text(), QStringLiteral("Schlüssel: #204060 ±0"));
}

TEST_F(MaskTest, FloatingPieceIsLaidDownBeforeTheKeyChanges)
{
    Session s;
    ASSERT_TRUE(s.Start());
    Play(s.d, {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 14), Up()});
    // Lifted is -1 while a piece floats and 0 once it is down. The test needs the piece still in
    // the air here.
    ASSERT_EQ(s.w.State().Lifted, -1);
    Item(s.w, "mnuKeyBlack")->trigger();
    // The menu entry has laid the piece down and dropped the marking before changing the key.
    // Laying down is a step of its own, which is why it takes two undos to get back to the opened
    // picture.
    EXPECT_EQ(s.w.State().Lifted, 0);
    EXPECT_EQ(s.w.State().Marked, 0);
    EXPECT_TRUE(Invariants(s.w, false));
    s.w.Undo(); // the key
    EXPECT_TRUE(Item(s.w, "mnuKeyWhite")->isChecked());
    s.w.Undo(); // the piece laid down
    EXPECT_TRUE(SameImage(FromPanels(s.w).image, s.original.image));
}

// While the slider is held each value shows at once; letting it go makes
// the whole slide one step.
TEST_F(MaskTest, SlidingIsOneStepAndLive)
{
    const Sheet sheet = FringeSheet();
    ASSERT_TRUE(OpenSheet(sheet));
    Form1& w = *window_;
    Item(w, "mnuTolerance")->trigger();
    QSlider* slider = w.Mask().Tolerance()->Slider();
    // Plays the mouse press on the handle: Qt sends sliderPressed now and sliderReleased at the
    // matching call below, and those two bracket the slide.
    slider->setSliderDown(true);
    slider->setValue(5);
    slider->setValue(12);
    EXPECT_TRUE(PanelsAre(w, sheet, {Role::Background, Role::Fringe}));
    EXPECT_EQ(w.Mask().Tolerance()->Number()->value(), 12);
    // 60 is past 55, so the ring next to the block goes as well. With the 204 background pixels
    // that makes 204 + 52 + 44 = 300 transparent.
    slider->setValue(60);
    EXPECT_TRUE(PanelsAre(w, sheet, {Role::Background, Role::Fringe, Role::FarFringe}));
    slider->setSliderDown(false);
    // Three values were shown, but one step is recorded, and it is closed once the handle is let
    // go.
    EXPECT_EQ(w.UndoHistory().Undoable(), 1u);
    EXPECT_FALSE(w.UndoHistory().Open());
    // A 10 x 10 block inside rings of 52 near-white and 44 paler pixels.
    EXPECT_EQ(w.Mask().Tolerance()->CountsLabel()->text(),
              QStringLiteral("300 transparent, 100 kept, 96 newly transparent against tolerance 0"));
    // Goes straight from 60 to 0. Stopping at 12 or 5 would mean that values on the way had been
    // recorded.
    w.Undo();
    EXPECT_TRUE(PanelsAre(w, sheet, {Role::Background}));
    EXPECT_EQ(w.Mask().Tolerance()->Number()->value(), 0);
}

TEST_F(MaskTest, ToleranceWindowCountsEnclosedKeyKeptByTheBorderRule)
{
    const Sheet sheet = EyesSheet();
    ASSERT_TRUE(OpenSheet(sheet));
    Form1& w = *window_;
    Item(w, "mnuTolerance")->trigger();
    // The eyes match the key exactly but are walled in, so they count as kept: 136 body pixels and
    // 8 in the eyes make the 144. The last line of the label reports those 8 separately.
    Item(w, "mnuFromBorder")->trigger();
    EXPECT_TRUE(Item(w, "mnuFromBorder")->isChecked());
    EXPECT_EQ(w.Mask().StatusLine()->text(), QStringLiteral("Schlüssel: Weiß ±0, nur vom Rand her"));
    EXPECT_EQ(w.Mask().Tolerance()->CountsLabel()->text(),
              QStringLiteral("256 transparent, 144 kept, 0 newly transparent against tolerance 0\n"
                             "8 enclosed key pixels kept"));
}

TEST_F(MaskTest, RuleStaysForTheNextStart)
{
    {
        // This window is gone before the next one is made, so the settings are the one way the
        // rule can pass between them. Each part differs from its default, so a part that was not
        // saved would show.
        Form1 w;
        SetRule(w, Rule(kMagenta, 7, Reach::FromBorder, Edges::Soft, 90));
    }
    Form1 next;
    EXPECT_TRUE(Item(next, "mnuKeyMagenta")->isChecked());
    EXPECT_TRUE(Item(next, "mnuFromBorder")->isChecked());
    EXPECT_EQ(next.Mask().StatusLine()->text(),
              QStringLiteral("Schlüssel: Magenta ±7, nur vom Rand her, Ränder weich"));
    EXPECT_EQ(next.Mask().Tolerance()->Number()->value(), 7);
    EXPECT_EQ(next.Mask().EdgesTool()->Distance()->value(), 90);
    EXPECT_TRUE(next.Mask().EdgesTool()->Choice(Edges::Soft)->isChecked());
}

TEST_F(MaskTest, SettingsOutOfRangeAreHeld)
{
    // Written before the window is made, because that is when they are read. Each entry is mended
    // by itself: a number out of range goes to the nearest end, 900 to 255 and -4 to 0, while a
    // colour or edge choice that cannot be read falls back to white or Keep.
    QSettings().setValue("mask/key", "#zz0000");
    QSettings().setValue("mask/tolerance", 900);
    QSettings().setValue("mask/edges", "sideways");
    QSettings().setValue("mask/edgeDistance", -4);
    Form1 w;
    EXPECT_EQ(w.Mask().StatusLine()->text(), QStringLiteral("Schlüssel: Weiß ±255"));
    EXPECT_EQ(w.Mask().EdgesTool()->Distance()->value(), 0);
    EXPECT_TRUE(w.Mask().EdgesTool()->Choice(Edges::Keep)->isChecked());
}

// The picking click reads the panel and does nothing else: no marking
// starts on Picture1.
TEST_F(MaskTest, PickFromPictureTakesTheClickWhole)
{
    const Sheet sheet = MagentaSheet();
    ASSERT_TRUE(OpenSheet(sheet));
    Form1& w = *window_;
    w.MenuItem(1)->trigger(); // the mark tool: a press would start a marking
    // Taken with the mark tool active and before picking starts, so any part of the click that
    // leaks through to the tool shows up as a difference.
    const std::vector<int> before = Fields(w.State());
    Item(w, "mnuKeyFromPicture")->trigger();
    EXPECT_TRUE(w.Mask().Picker()->Picking());
    GestureDriver d(PanelWidget(w.Picture1));
    // The press is on magenta background, the release on a sprite's body. Magenta as the new key
    // therefore shows that the colour comes from where the button went down.
    Play(d, {Down(1, 1), To(8, 8), Up()});
    EXPECT_FALSE(w.Mask().Picker()->Picking());
    EXPECT_TRUE(Item(w, "mnuKeyMagenta")->isChecked());
    EXPECT_EQ(Fields(w.State()), before);
    EXPECT_TRUE(PanelsAre(w, sheet, {Role::Background}));
    // The next press is the mark tool's again.
    Play(d, {Down(2, 2), To(9, 9)});
    // Confirms that such a press does change the state, without which the equality above would
    // mean little.
    EXPECT_NE(Fields(w.State()), before);
    // Ends the gesture, so the window is not closed in the middle of a drag.
    Play(d, {Up()});
}

TEST_F(MaskTest, EscapeGivesUpPicking)
{
    const Sheet sheet = MagentaSheet();
    ASSERT_TRUE(OpenSheet(sheet));
    Form1& w = *window_;
    Item(w, "mnuKeyFromPicture")->trigger();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the panel's widget, so the test does not depend on keyboard focus.
    // sendEvent returns after the event is handled, so the result can be checked at once.
    QCoreApplication::sendEvent(w.Picture1->Widget(), &esc);
    EXPECT_FALSE(w.Mask().Picker()->Picking());
    GestureDriver d(PanelWidget(w.Picture1));
    // With picking given up, a click on magenta must leave the key white and add no undo step.
    Play(d, {Down(1, 1), Up()});
    EXPECT_TRUE(Item(w, "mnuKeyWhite")->isChecked());
    EXPECT_EQ(w.UndoHistory().Undoable(), 0u);
}

// The export with transparency under soft edges: 8-bit alpha at the
// fringe, and composited over the key it gives the picture back within
// 1/255; every other pixel keeps its 1-bit alpha.
TEST_F(MaskTest, ExportWithSoftEdgesUnmixesTheFringe)
{
    const Sheet sheet = FringeSheet();
    ASSERT_TRUE(OpenSheet(sheet));
    Form1& w = *window_;
    // Both rings, 11 and 55 from white, lie within the edge distance of 60, and at tolerance 0
    // neither is keyed outright.
    SetRule(w, Rule(kWhite, 0, Reach::Everywhere, Edges::Soft, 60));
    const QString out = dir_.filePath(QStringLiteral("soft.png"));
    // Answers the file dialog with the path, so the export runs without anyone at the screen.
    tk::CommonDialog::SetResponder([&](const tk::CommonDialog&) { return std::optional<QString>(out); });
    Item(w, "mnuExportTransparent")->trigger();
    ASSERT_TRUE(messages_.empty()) << messages_.front().toStdString();
    // ARGB32 holds colours not multiplied by alpha, which the mixing below relies on. A file that
    // was not written loads as an empty image and stops at the size check.
    const QImage png = QImage(out).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), sheet.picture.size());
    int partial = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QRgb p = png.pixel(x, y);
            const Role role = sheet.At(x, y);
            if (role == Role::Background) {
                EXPECT_EQ(qAlpha(p), 0) << x << "," << y;
                continue;
            }
            if (role == Role::Body) {
                EXPECT_EQ(qAlpha(p), 255) << x << "," << y;
                continue;
            }
            // Both fringe roles arrive here and need a partial alpha: 0 would lose the pixel, 255
            // would leave the halo.
            EXPECT_GT(qAlpha(p), 0);
            EXPECT_LT(qAlpha(p), 255);
            partial += 1;
            const Color c = ColorAt(sheet.picture, x, y);
            const int a = qAlpha(p);
            // Pairs each exported channel with the picture's own, red being the low byte of Color.
            const int channels[3][2] = {
                {qRed(p), int(c & 0xFF)}, {qGreen(p), int((c >> 8) & 0xFF)}, {qBlue(p), int((c >> 16) & 0xFF)}};
            for (const auto& ch : channels) {
                // Lays the exported pixel over white, the key. A grey of 200 (0xC8) could for
                // instance be black at alpha 55: (55 * 0 + 200 * 255) / 255 = 200. The margin of 1
                // allows for rounding alpha and colour to whole numbers.
                const double over = (a * ch[0] + (255 - a) * 255) / 255.0;
                EXPECT_LE(std::abs(over - ch[1]), 1.0) << x << "," << y;
            }
        }
    // Proves that the mixing check ran on both whole rings.
    EXPECT_EQ(partial, 52 + 44);
}

TEST_F(MaskTest, ExportUnderDefaultsKeepsOneBitAlpha)
{
    const Sheet sheet = FringeSheet();
    ASSERT_TRUE(OpenSheet(sheet));
    Form1& w = *window_;
    const QString out = dir_.filePath(QStringLiteral("plain.png"));
    tk::CommonDialog::SetResponder([&](const tk::CommonDialog&) { return std::optional<QString>(out); });
    Item(w, "mnuExportTransparent")->trigger();
    const QImage png = QImage(out).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), sheet.picture.size());
    // Without soft edges both fringes are plain opaque pixels, even the one just 11 from white.
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            EXPECT_EQ(qAlpha(png.pixel(x, y)), sheet.At(x, y) == Role::Background ? 0 : 255) << x << "," << y;
}

} // namespace

namespace {

// The PNG on the clipboard after "Kopieren", as ARGB32.
QImage CopiedPng(Form1& w)
{
    // Runs the window's own copy command and reads back what it put on the clipboard. Without a
    // PNG there it returns an empty image, which the callers' size checks turn into a failure.
    w.MenuItem(2)->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QStringLiteral("image/png")))
        return QImage();
    return QImage::fromData(data->data(QStringLiteral("image/png")), "PNG").convertToFormat(QImage::Format_ARGB32);
}

// Under a magenta key the sprites' white stays in the copy, and the
// magenta around them goes; soft edges give the fringe 8-bit alpha.
TEST_F(MaskTest, CopyWithAlphaFollowsTheRule)
{
    const Sheet sheet = MagentaSheet();
    ASSERT_TRUE(OpenSheet(sheet));
    Form1& w = *window_;
    Item(w, "mnuKeyMagenta")->trigger();
    QImage png = CopiedPng(w);
    ASSERT_EQ(png.size(), sheet.picture.size());
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            ASSERT_EQ(qAlpha(png.pixel(x, y)), sheet.At(x, y) == Role::Background ? 0 : 255) << x << "," << y;

    const Sheet fringe = FringeSheet();
    // This window starts with the magenta key the first one saved; SetRule then replaces the whole
    // rule.
    Form1 soft;
    ASSERT_TRUE(OpenPicture(soft, dir_, fringe.picture));
    SetRule(soft, Rule(kWhite, 0, Reach::Everywhere, Edges::Soft, 60));
    png = CopiedPng(soft);
    ASSERT_EQ(png.size(), fringe.picture.size());
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const int a = qAlpha(png.pixel(x, y));
            // The default branch covers the two fringe roles, the only others this sheet has.
            switch (fringe.At(x, y)) {
            case Role::Background: EXPECT_EQ(a, 0); break;
            case Role::Body: EXPECT_EQ(a, 255); break;
            default: EXPECT_TRUE(a > 0 && a < 255) << x << "," << y << ": " << a; break;
            }
        }
}

} // namespace

namespace {

// The picture on `back` through its mask, as the rule's roles say.
testing::AssertionResult CanvasIs(const Form1& w, const Sheet& s, const std::set<Role>& transparent,
                                  const std::function<Color(int, int)>& back)
{
    // The background window has to have been opened from the menu first, since it is looked up
    // among the window's children and used at once.
    const QImage canvas = Kept(*w.findChild<BackgroundWindow*>()->Canvas());
    if (canvas.size() != s.picture.size())
        return testing::AssertionFailure() << "the canvas is " << canvas.width() << " x " << canvas.height();
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            // The backdrop is asked for in canvas coordinates, so a pattern that starts at the
            // wrong corner is caught too.
            const Color want = transparent.count(s.At(x, y)) ? back(x, y) : ColorAt(s.picture, x, y);
            if (ColorAt(canvas, x, y) != want)
                return testing::AssertionFailure()
                       << "at " << x << "," << y << ": " << testsupport::Hex(ColorAt(canvas, x, y)) << ", not "
                       << testsupport::Hex(want);
        }
    return testing::AssertionSuccess();
}

TEST_F(MaskTest, OnBackgroundShowsTheHaloAndFollowsTheRule)
{
    const Sheet sheet = FringeSheet();
    ASSERT_TRUE(OpenSheet(sheet));
    Form1& w = *window_;
    QAction* item = Item(w, "viewOnBackground");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Auf &Hintergrund"));
    // Opens under the default rule, so both rings stay opaque and stand in their own greys against
    // whatever is behind them. That is the halo.
    item->trigger();
    BackgroundWindow* b = w.findChild<BackgroundWindow*>();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->windowTitle(), QStringLiteral("Velumbra - Hintergrund"));
    // The checkerboard first: eight-pixel squares of two greys.
    EXPECT_TRUE(CanvasIs(w, sheet, {Role::Background},
                         [](int x, int y) { return ((x / 8 + y / 8) % 2) ? Color(0x808080) : Color(0xC0C0C0); }));

    b->Choice(BackgroundWindow::Backdrop::Black)->click();
    EXPECT_TRUE(CanvasIs(w, sheet, {Role::Background}, [](int, int) { return kBlack; }));

    // Live: the rule changes, the halo goes.
    w.Mask().Tolerance()->Number()->setValue(12);
    // Lets a redraw that is still waiting in the event queue happen before the canvas is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(CanvasIs(w, sheet, {Role::Background, Role::Fringe}, [](int, int) { return kBlack; }));

    // The first function answers for a colour, the second for a picture. An empty answer means
    // that the user cancelled.
    b->SetAsks([](Color) { return std::optional<Color>(0x336699); }, [] { return std::optional<QImage>(); });
    b->Choice(BackgroundWindow::Backdrop::Colour)->click();
    EXPECT_TRUE(CanvasIs(w, sheet, {Role::Background, Role::Fringe}, [](int, int) { return Color(0x336699); }));
    // A picture cancelled leaves the colour.
    b->Choice(BackgroundWindow::Backdrop::Picture)->click();
    // After the cancel both the backdrop in force and the checked button have to be back on the
    // colour, or the window would claim a picture it does not show.
    EXPECT_EQ(b->CurrentBackdrop(), BackgroundWindow::Backdrop::Colour);
    EXPECT_TRUE(b->Choice(BackgroundWindow::Backdrop::Colour)->isChecked());

    // Six different colours, 0x010203 times 1 to 6, on a tile that is not square, so a wrong
    // offset or swapped axes cannot pass. Repeated from the top left corner, canvas pixel (4, 3)
    // shows tile pixel (1, 1), which is 0x010203 * 5 = 0x050A0F.
    const QImage tile = MakeImage(3, 2, [](int x, int y) { return Color(0x010203 * (1 + x + 3 * y)); });
    b->SetAsks([](Color) { return std::optional<Color>(); }, [tile] { return std::optional<QImage>(tile); });
    b->Choice(BackgroundWindow::Backdrop::Picture)->click();
    EXPECT_TRUE(CanvasIs(w, sheet, {Role::Background, Role::Fringe},
                         [&](int x, int y) { return ColorAt(tile, x % 3, y % 2); }));

    // Closing the window itself, not through the menu, must still take the check mark away.
    b->close();
    EXPECT_FALSE(item->isChecked());
}

// A floating piece shows on the background where it floats, drawn as the
// drag draws it.
TEST_F(MaskTest, OnBackgroundShowsTheFloatingPiece)
{
    Session s;
    ASSERT_TRUE(s.Start());
    Item(s.w, "viewOnBackground")->trigger();
    BackgroundWindow* b = s.w.findChild<BackgroundWindow*>();
    b->Choice(BackgroundWindow::Backdrop::Black)->click();
    Play(s.d, {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 14), Up()});
    QCoreApplication::processEvents();
    ASSERT_EQ(s.w.State().Lifted, -1);
    // Picture1 is the same drawing on white.
    const QImage canvas = Kept(*b->Canvas());
    const QImage shown = Kept(*s.w.Picture1);
    const QImage mask = Kept(*s.w.PicMask);
    ASSERT_EQ(canvas.size(), shown.size());
    // The piece's place comes from the selection state and its size from its own mask, and the two
    // together turn canvas coordinates into piece coordinates.
    const QRect piece(s.w.State().X1, s.w.State().Y1, s.w.PicScaleMask->Width(), s.w.PicScaleMask->Height());
    const QImage pieceMask = Kept(*s.w.PicScaleMask);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            // Starts from the mask of the picture beneath. Where the piece's own mask is black the
            // piece is opaque and covers even a transparent spot; where it is white, what lies
            // beneath decides.
            bool clear = ColorAt(mask, x, y) == kWhite;
            if (piece.contains(x, y) && ColorAt(pieceMask, x - piece.x(), y - piece.y()) == kBlack)
                clear = false;
            // The frame drawn on Picture1 is no part of the picture.
            const SelectionState& st = s.w.State();
            // The one-pixel outline through X1, X2, Y1 and Y2, corners included. Picture1 carries
            // it and the canvas does not, so the two cannot be compared there. Transparent pixels
            // are checked on the outline as well, since they are held against black and not
            // against Picture1.
            const bool onFrame = ((x == st.X1 || x == st.X2) && y >= st.Y1 && y <= st.Y2) ||
                                 ((y == st.Y1 || y == st.Y2) && x >= st.X1 && x <= st.X2);
            if (clear) {
                EXPECT_EQ(ColorAt(canvas, x, y), kBlack) << x << "," << y;
            } else if (!onFrame) {
                EXPECT_EQ(ColorAt(canvas, x, y), ColorAt(shown, x, y)) << x << "," << y;
            }
        }
}

// The designed window stays as it is under the default rule; any other
// rule is shown on a status bar.
TEST_F(MaskTest, StatusBarIsThereOnlyForAnotherRule)
{
    Form1 w;
    // A child widget counts as visible only when its window is shown, so without this the checks
    // on the status bar would prove nothing.
    w.show();
    EXPECT_FALSE(w.statusBar()->isVisible());
    const int height = w.height();
    Item(w, "mnuKeyMagenta")->trigger();
    EXPECT_TRUE(w.statusBar()->isVisible());
    EXPECT_EQ(w.Mask().StatusLine()->text(), QStringLiteral("Schlüssel: Magenta ±0"));
    // The window grows to make room for the bar, and has to return to exactly its old height when
    // white is chosen again.
    EXPECT_GT(w.height(), height);
    Item(w, "mnuKeyWhite")->trigger();
    EXPECT_FALSE(w.statusBar()->isVisible());
    EXPECT_EQ(w.height(), height);
}

} // namespace

namespace {

// The panels stay 1-bit; the loupe says what an export makes of a soft
// pixel, and nothing of the others.
TEST_F(MaskTest, LoupeTellsTheSoftAlpha)
{
    const Sheet sheet = FringeSheet();
    ASSERT_TRUE(OpenSheet(sheet));
    Form1& w = *window_;
    SetRule(w, Rule(kWhite, 0, Reach::Everywhere, Edges::Soft, 60));
    w.Loupe()->show();
    // The expected text is built from the shared unmixing function, so the loupe is held to its
    // numbers and not to figures copied into the test.
    const ModBitmap::Unmixed far = ModBitmap::UnmixFromKey(0xC8C8C8, kWhite);
    const ModBitmap::Unmixed near = ModBitmap::UnmixFromKey(0xF4F4F4, kWhite);
    const struct {
        QPoint p;
        QString line;
    } points[] = {
        {{4, 10},
         QStringLiteral("soft edge: alpha %1 and %2 in an export")
             .arg(far.alpha)
             .arg(ModBitmap::KeyName(far.color))},
        {{3, 10},
         QStringLiteral("soft edge: alpha %1 and %2 in an export")
             .arg(near.alpha)
             .arg(ModBitmap::KeyName(near.color))},
        {{10, 10}, QString()},
        {{0, 0}, QString()},
    };
    // (4, 10) lies in the ring 55 from white and (3, 10) in the one 11 from white. (10, 10) is
    // body and (0, 0) background; for these two the empty line means that no soft edge may be
    // mentioned.
    for (const auto& pt : points) {
        w.Loupe()->Track(w.Picture1, pt.p);
        // Gives the loupe a chance to update before its text is read.
        QApplication::processEvents();
        const QString text = w.Loupe()->ProbeLines();
        if (pt.line.isEmpty())
            EXPECT_FALSE(text.contains(QStringLiteral("soft edge"))) << text.toStdString();
        else
            EXPECT_TRUE(text.contains(pt.line)) << text.toStdString();
    }
    // The further a colour is from the key, the less of the key is mixed into it and the more
    // opaque it becomes: 55 away against 11.
    EXPECT_GT(far.alpha, near.alpha);
}

} // namespace

namespace {

// For the picture as read, every export of the window is, byte for byte,
// the shared export of picture and rule: what the command line writes.
TEST_F(MaskTest, ExportsOfThePictureAsReadAreTheSharedExports)
{
    const Sheet sheet = MagentaSheet();
    // A fringe between the sprites and the magenta: mixes of the two.
    QImage picture = sheet.picture;
    // Twenty pixels in the row just above the sprites, each with its own green from 0x22 to 0x35.
    // They lie outside the tolerances used below but within the edge distance of 90, so the edge
    // choice decides what becomes of them. The copy is changed, the sheet is not.
    for (int x = 2; x < 22; ++x)
        picture.setPixel(x, 3, qRgb(0xE0, 0x20 + x, 0xE8));
    const tk::StdPicture read(picture);
    const struct {
        const char* name;
        KeyRule rule;
    } rules[] = {
        {"default", KeyRule()},
        {"magenta soft", Rule(kMagenta, 4, Reach::Everywhere, Edges::Soft, 90)},
        {"magenta from border, edges to key", Rule(kMagenta, 2, Reach::FromBorder, Edges::ToKey, 90)},
    };
    const struct {
        const char* action;
        const char* file;
        ModBitmap::ExportKind kind;
    } exports[] = {
        {"mnuExportTransparent", "t.png", ModBitmap::ExportKind::Transparent},
        {"mnuExportMask", "m.png", ModBitmap::ExportKind::Mask},
        {"mnuExportCutOut", "c.png", ModBitmap::ExportKind::CutOut},
    };
    int soft = 0;
    // A new window and folder for each rule. The settings still hold the previous rule, which does
    // no harm because SetRule sets all parts of it.
    for (const auto& r : rules) {
        SCOPED_TRACE(r.name);
        QTemporaryDir dir;
        Form1 w;
        ASSERT_TRUE(OpenPicture(w, dir, picture));
        SetRule(w, r.rule);
        for (const auto& e : exports) {
            SCOPED_TRACE(e.action);
            const QString out = dir.filePath(QString::fromLatin1(e.file));
            tk::CommonDialog::SetResponder([&](const tk::CommonDialog&) { return std::optional<QString>(out); });
            Item(w, e.action)->trigger();
            ASSERT_TRUE(messages_.empty());
            // Made without the window, straight from picture and rule. Both sides are brought to
            // ARGB32, so a different storage format of the file does not count as a difference.
            const QImage want =
                ModBitmap::ExportImage(read, r.rule, e.kind).image.convertToFormat(QImage::Format_ARGB32);
            const QImage got = QImage(out).convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(got.size(), want.size());
            for (int y = 0; y < want.height(); ++y) {
                // In ARGB32 a pixel is one aligned 32-bit word, so a whole pixel is compared at
                // once, including the colour hidden under alpha 0.
                const auto* g = reinterpret_cast<const std::uint32_t*>(got.constScanLine(y));
                const auto* f = reinterpret_cast<const std::uint32_t*>(want.constScanLine(y));
                for (int x = 0; x < want.width(); ++x) {
                    ASSERT_EQ(g[x], f[x]) << x << "," << y;
                    // Adds 1 for an alpha that is neither 0 nor 255; the top byte holds alpha.
                    soft += (f[x] >> 24) != 0 && (f[x] >> 24) != 0xFF;
                }
            }
        }
    }
    // The sum over all nine exports. It shows that partial alpha did occur in what was compared,
    // and that edges moved to the key and the default rule give none.
    EXPECT_EQ(soft, 20); // the fringe, under soft edges only
}

} // namespace

namespace {

// "Als Symbol (ICO)…" keys its reduced entries by the rule in force.
TEST_F(MaskTest, IconEntriesAreKeyedByTheRule)
{
    const Sheet sheet = MagentaSheet();
    ASSERT_TRUE(OpenSheet(sheet));
    Form1& w = *window_;
    const KeyRule rule = Rule(kMagenta, 3);
    SetRule(w, rule);
    const QString out = dir_.filePath(QStringLiteral("sheet.ico"));
    // Answers the size dialog with 16 alone, whatever sizes it offers, so the file should hold a
    // single entry.
    IconSizesDialog::SetResponder(
        [](const std::vector<int>&) { return std::optional<std::vector<int>>(std::vector<int>{16}); });
    tk::CommonDialog::SetResponder([&](const tk::CommonDialog&) { return std::optional<QString>(out); });
    Item(w, "mnuExportIcon")->trigger();
    // Taken out here because TearDown does not do it, and before the assertions, since a failing
    // ASSERT would leave the function early and keep it in place for later tests.
    IconSizesDialog::SetResponder({});
    ASSERT_TRUE(messages_.empty()) << messages_.front().toStdString();
    const std::vector<tk::IconRasters> want =
        ModBitmap::MakeIconRasters(tk::StdPicture(sheet.picture), rule, {16});
    const std::vector<tk::IconEntry> got = tk::ReadIconEntries(out);
    // Stops the test if there is not exactly one entry, before the first is read.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(SameImage(got[0].andMask, want[0].mask));
    // Under white, the magenta would have stayed.
    const std::vector<tk::IconRasters> white =
        ModBitmap::MakeIconRasters(tk::StdPicture(sheet.picture), KeyRule(), {16});
    // Shows that the two keys really give different masks at this size, so the match above could
    // not have come from an export that ignored the rule.
    EXPECT_FALSE(SameImage(got[0].andMask, white[0].mask));
}

} // namespace
