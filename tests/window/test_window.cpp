// SPDX-License-Identifier: MIT
// The editor window's shell: layout, menu, colours, load, the drawing
// bracket and unload.
#include "editor/form1.h"
#include "support/panels.h"
#include "toolkit/gdi.h"
#include "toolkit/picturebox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using testsupport::Kept;
using testsupport::MakeImage;
using tk::Color;
using tk::kBlack;
using tk::kWhite;

namespace {

// Checks the editor window as it stands after construction, then its drawing bracket and its
// closing. Layout, colours and centring are compared with tables of expected values, and tests
// that need a window build their own Form1. Tests that change the application palette do so before
// building the form and get it restored by PaletteFixture. The bracket tests emit Picture1's mouse
// signals and watch AutoRedraw go on for seven panels and off again at the release. The unload
// tests close the window and then read its panels, which live on until the form object is
// destroyed.
Color FromQ(const QColor& q)
{
    return Color(q.red()) | (Color(q.green()) << 8) | (Color(q.blue()) << 16);
}

// Emits the panel's signal directly, so the handlers can be driven on a window that was not shown.
// The button is a parameter because the middle and left buttons take different paths in the
// bracket tests.
void Press(Form1& w, float x, float y, int button)
{
    emit tk::PictureBox::Of(w.Picture1)->MouseDown(button, 0, x, y);
}

void Release(Form1& w, float x, float y, int button)
{
    emit tk::PictureBox::Of(w.Picture1)->MouseUp(button, 0, x, y);
}

// One expected widget. A null caption marks a row whose text is not checked, which is how panels
// and labels share one table.
struct Placement {
    const char* name;
    QRect rect;                    // pixels, relative to the client area
    const char* caption = nullptr; // labels only
};

TEST(WindowLayout, PanelsAndLabelsSitWhereDesigned)
{
    Form1 w;
    const std::vector<Placement> table = {
        {"Picture1", {3, 48, 171, 147}},
        {"Picture2", {3, 225, 172, 145}},
        {"Picture1Copy", {0, 399, 174, 155}},
        {"PicImage", {342, 57, 146, 137}},
        {"PicMask", {585, 15, 131, 134}},
        {"PicScaleImage", {339, 273, 149, 143}},
        {"PicScaleMask", {591, 228, 128, 122}},
        {"PicDatei", {597, 414, 133, 118}},
        {"PicDummy", {342, 510, 43, 31}},
        {"Picture3", {240, 0, 49, 49}},
        {"Label8", {6, 30, 52, 16}, "Picture1"},
        {"Label1", {12, 210, 47, 17}, "Picture2"},
        {"Label7", {9, 384, 70, 16}, "Picture1Copy"},
        {"Label2", {345, 36, 76, 16}, "PicImage"},
        {"Label3", {588, 0, 58, 16}, "PicMask"},
        {"Label4", {342, 255, 73, 16}, "PicScaleImage"},
        {"Label5", {591, 213, 73, 16}, "PicScaleMask"},
        {"Label6", {597, 399, 61, 13}, "PicDatei"},
        {"Label9", {240, 51, 55, 13}, "Thumbnail"},
    };
    QWidget* client = w.Client();
    // A fatal check, because the lookups below go through this pointer.
    ASSERT_NE(client, nullptr);
    for (const Placement& p : table) {
        SCOPED_TRACE(p.name);
        // Looks only at direct children, because the rectangles are relative to the client area.
        // The thumbnail panel lies inside Picture3 and is therefore checked separately after the
        // loop.
        auto* widget = client->findChild<QWidget*>(QString::fromLatin1(p.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), p.rect);
        // Labels are not panels and skip this part; the cast decides it, so the table needs no
        // column for the kind of widget.
        if (auto* panel = dynamic_cast<tk::Panel*>(widget)) {
            // What the program reads from a panel is its on-screen size.
            EXPECT_EQ(panel->Width(), p.rect.width());
            EXPECT_EQ(panel->Height(), p.rect.height());
            // The kept image must have the designed size too, not just the widget on screen.
            EXPECT_EQ(Kept(*panel).size(), p.rect.size());
        }
        if (p.caption) {
            auto* label = qobject_cast<QLabel*>(widget);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::fromLatin1(p.caption));
            EXPECT_FALSE(label->isHidden());
            // The whole caption fits the designed box.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), p.rect.width());
        }
        // The window is not shown here, so isVisible would be false for every widget. isHidden
        // reports only an explicit hide, and PicDummy alone has one.
        EXPECT_EQ(widget->isHidden(), std::string(p.name) == "PicDummy");
    }

    // The thumbnail sits inside the frame's border.
    ASSERT_EQ(w.PicIcon->Widget()->parentWidget(), w.Picture3);
    // Measured from the contents rectangle, which leaves out the border, so the offset (6, 6)
    // holds for whatever frame width the style gives.
    EXPECT_EQ(w.PicIcon->Widget()->pos() - w.Picture3->contentsRect().topLeft(), QPoint(6, 6));
    EXPECT_EQ(w.PicIcon->Widget()->size(), QSize(32, 32));
    EXPECT_EQ(w.PicIcon->Width(), 32);
    EXPECT_EQ(w.PicIcon->Height(), 32);
    EXPECT_GT(w.Picture3->frameWidth(), 0);
    EXPECT_TRUE(w.Picture3->contentsRect().contains(w.PicIcon->Widget()->geometry()));

    auto* label1 = client->findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label1, nullptr);
    // Without this flag Qt would not fill the label with its background colour, and the grey
    // checked below would exist only in the palette.
    EXPECT_TRUE(label1->autoFillBackground());
    EXPECT_EQ(FromQ(label1->palette().color(label1->backgroundRole())), Color(0xC0C0C0));
}

TEST(WindowLayout, ClientAreaLiesBelowTheMenuBar)
{
    Form1 w;
    w.show();
    // Lets Qt handle the show and lay out the menu bar before the positions are read.
    QApplication::processEvents();
    QWidget* client = w.Client();
    EXPECT_EQ(client->size(), QSize(777, 525));
    // QRect::bottom() is the last row inside the bar, so the first free row is one further down.
    EXPECT_GE(client->mapTo(&w, QPoint(0, 0)).y(), w.menuBar()->geometry().bottom() + 1);
    EXPECT_GT(w.menuBar()->height(), 0);
    w.close();
}

TEST(WindowMenu, DateiHoldsTheFourItemsInOrder)
{
    Form1 w;
    const QList<QAction*> top = w.menuBar()->actions();
    // A minimum rather than an exact count, so added menus do not break the test as long as this
    // one stays first.
    ASSERT_GE(top.size(), 1); // new menus come after it
    EXPECT_EQ(top[0]->text(), QStringLiteral("&Datei"));
    QMenu* menu = top[0]->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    const QStringList captions = {QStringLiteral("Öffnen"), QStringLiteral("Markieren"),
                                  QStringLiteral("Kopieren"), QStringLiteral("Alles Markieren")};
    // The four come first; whatever follows them is set apart.
    ASSERT_GT(items.size(), captions.size());
    // Index 4 is the entry right after the four captions. The size check above demands more than
    // four entries, which makes this access valid.
    EXPECT_TRUE(items[captions.size()]->isSeparator());
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(items[i]->text(), captions[i]) << i;
        // Ties the number to the menu position. Other tests trigger entries by these numbers, such
        // as 3 for selecting everything, so reordering the items would change what they do.
        EXPECT_EQ(w.MenuItem(i), items[i]) << i;
        EXPECT_TRUE(items[i]->isEnabled()) << i;
    }
}

// The application palette is shared by the whole process. Without the restore, a test's colours
// would reach the windows built by the tests after it.
class PaletteFixture : public ::testing::Test {
protected:
    void SetUp() override { saved_ = QApplication::palette(); }
    void TearDown() override { QApplication::setPalette(saved_); }
    QPalette saved_;
};

using WindowColours = PaletteFixture;

// Contrast of two colours as the accessibility guidelines measure it, from
// 1 (the same) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b)
{
    // Each channel is first made linear, then weighted by its share in perceived brightness. The
    // weights add up to 1, so white has luminance 1 and black 0.
    auto luminance = [](const QColor& c) {
        auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The brighter colour goes on top, so the order of the arguments does not matter. Black on
    // white gives 1.05 / 0.05 = 21; on 0xC0C0C0 black reaches about 11.5 and white only about 1.8.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The two theme colours to install; the label's own grey background stays the same in each case.
struct ThemeCase {
    const char* name;
    QColor window, windowText;
};

// Makes GoogleTest print the case name for a parameter rather than its bytes.
void PrintTo(const ThemeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the palette restore with the parameter interface, so each theme starts from the saved
// palette and leaves nothing behind.
class LabelOnFixedGrey : public PaletteFixture, public ::testing::WithParamInterface<ThemeCase> {};

// "Picture2"'s label has a fixed light grey background: its text must stay
// readable on it whatever text colour the theme gives, and the theme's own
// text colour is kept wherever it already reads well.
TEST_P(LabelOnFixedGrey, TextContrastsWithTheBackground)
{
    const ThemeCase& c = GetParam();
    QPalette pal = saved_;
    pal.setColor(QPalette::Window, c.window);
    pal.setColor(QPalette::WindowText, c.windowText);
    // Must precede the form, so that the label is set up under this theme.
    QApplication::setPalette(pal);

    Form1 w;
    auto* label1 = w.centralWidget()->findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label1, nullptr);
    const QColor back = label1->palette().color(label1->backgroundRole());
    // Confirms that the theme left the background alone; otherwise the contrasts below would be
    // measured against the wrong colour.
    ASSERT_EQ(FromQ(back), Color(0xC0C0C0));
    // A label takes its colours from the active or the inactive group depending on window focus,
    // so both have to be readable.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = label1->palette().color(group, label1->foregroundRole());
        EXPECT_GE(Contrast(text, back), 4.5) << "group " << int(group) << ": " << text.name().toStdString();
        // Applies to the two light themes with their dark text. The light text of the dark themes
        // stays below 2 on this grey, so there only the minimum contrast is demanded.
        if (Contrast(c.windowText, back) >= 4.5) {
            EXPECT_EQ(text, c.windowText) << "a readable theme colour is kept";
        }
    }
    // The other labels lie on the window and keep the theme's colours.
    auto* label8 = w.centralWidget()->findChild<QLabel*>(QStringLiteral("Label8"));
    ASSERT_NE(label8, nullptr);
    // Guards against the correction spreading: a label lying on the window itself must show the
    // theme colour unchanged.
    EXPECT_EQ(label8->palette().color(label8->foregroundRole()), c.windowText);

    // And it is drawn so: the darkest (or lightest) text pixel stands out.
    const QImage shot = label1->grab().toImage();
    // Starts at 1, the lowest contrast there is. The best pixel counts and not all of them, since
    // smoothed glyph edges blend into the background.
    double best = 1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            best = std::max(best, Contrast(QColor(shot.pixel(x, y)), back));
    EXPECT_GE(best, 4.5);
}

// Two themes bring light text that must be replaced on the grey label, and two bring dark text
// that must be kept. A colour that is dark but not black shows that the theme's own value
// survives.
INSTANTIATE_TEST_SUITE_P(
    Themes, LabelOnFixedGrey,
    ::testing::Values(ThemeCase{"DarkTheme", QColor(0x2A, 0x2A, 0x2A), QColor(0xC8, 0xC8, 0xC8)},
                      ThemeCase{"DarkThemeWhiteText", QColor(0x20, 0x20, 0x20), QColor(0xFF, 0xFF, 0xFF)},
                      ThemeCase{"LightTheme", QColor(0xEF, 0xEF, 0xEF), QColor(0x00, 0x00, 0x00)},
                      ThemeCase{"LightThemeDarkBlueText", QColor(0xF6, 0xF5, 0xF4), QColor(0x10, 0x18, 0x40)}),
    [](const ::testing::TestParamInfo<ThemeCase>& i) { return std::string(i.param.name); });

// A palette whose system colours are none of the fixed ones, so that a panel
// designed with a system colour and one designed fixed cannot be confused.
TEST_F(WindowColours, PanelsHaveTheirDesignedColoursAndSettings)
{
    QPalette pal = saved_;
    pal.setColor(QPalette::Base, QColor(0x12, 0x34, 0x56));
    pal.setColor(QPalette::Text, QColor(0xAB, 0xCD, 0xEF));
    pal.setColor(QPalette::Button, QColor(0x21, 0x43, 0x65));
    pal.setColor(QPalette::ButtonText, QColor(0x0F, 0x1E, 0x2D));
    QApplication::setPalette(pal);
    // The same four colours with red in the low byte, as Color stores them: QColor(0x12, 0x34,
    // 0x56) becomes 0x563412.
    const Color base = 0x563412, text = 0xEFCDAB, button = 0x654321, buttonText = 0x2D1E0F;

    Form1 w;
    // Expected design values of one panel. The last two flags are its state at rest, before any
    // drawing bracket has opened.
    struct Row {
        tk::Panel* panel;
        const char* name;
        Color back, fore;
        bool autoRedraw, autoSize;
    };
    // Rows using base, text, button or buttonText must follow the palette, the others must ignore
    // it. PicDummy and PicIcon are the two that do not adapt their size to a picture.
    const std::vector<Row> table = {
        {w.Picture1, "Picture1", kWhite, kBlack, false, true},
        {w.Picture2, "Picture2", base, text, true, true},
        {w.Picture1Copy, "Picture1Copy", kWhite, kBlack, true, true},
        {w.PicImage, "PicImage", kBlack, kBlack, true, true},
        {w.PicMask, "PicMask", kWhite, kBlack, false, true},
        {w.PicScaleImage, "PicScaleImage", kBlack, kBlack, true, true},
        {w.PicScaleMask, "PicScaleMask", kWhite, kBlack, false, true},
        {w.PicDatei, "PicDatei", base, text, false, true},
        // The inverse mask must stay white on black whatever the palette.
        {w.PicDummy, "PicDummy", kWhite, kBlack, false, false},
        {w.PicIcon, "PicIcon", button, buttonText, true, false},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.panel, nullptr);
        EXPECT_EQ(r.panel->Name(), QString::fromLatin1(r.name));
        EXPECT_EQ(r.panel->BackColor(), r.back);
        EXPECT_EQ(r.panel->ForeColor(), r.fore);
        // Monochrome transfers take their two colours from the device.
        EXPECT_EQ(tk::GetBkColor(r.panel->hDC()), r.back);
        EXPECT_EQ(tk::GetTextColor(r.panel->hDC()), r.fore);
        EXPECT_EQ(r.panel->AutoRedraw(), r.autoRedraw);
        EXPECT_EQ(r.panel->AutoSize(), r.autoSize);
        // A fresh panel shows its background colour.
        if (r.panel->Width() > 0 && r.panel->Height() > 0) {
            EXPECT_EQ(testsupport::PanelColor(*r.panel, 0, 0), r.back);
            // The opposite corner is read as well, so a fill that stops short of the full panel
            // size is noticed.
            EXPECT_EQ(testsupport::PanelColor(*r.panel, r.panel->Width() - 1, r.panel->Height() - 1), r.back);
        }
    }
    EXPECT_EQ(w.Picture1->MousePointer(), tk::MousePointer::Custom);
}

// Sizes and the wanted corner share one unit, so the calculation can be tested without a screen.
// The FullHd row converts pixels at 15 twips each.
struct CentreCase {
    const char* name;
    QSize screen, window; // twips
    QPoint want;
};

void PrintTo(const CentreCase& c, std::ostream* os)
{
    *os << c.name;
}

class Centring : public ::testing::TestWithParam<CentreCase> {};

// Half of the free width goes to the left and a third of the free height above: for Even, (28800 -
// 12000) / 2 = 8400 and (16200 - 9000) / 3 = 2400.
TEST_P(Centring, LeftHalfAndTopThirdOfTheRoom)
{
    const CentreCase& c = GetParam();
    EXPECT_EQ(CentredTwips(c.screen, c.window), c.want);
}

// Odd remainders are cut towards zero, also when the window is larger than the screen: a room of
// -7 gives -3 and -2, not -4 and -3. Rounding down instead would break the rows with a negative
// room.
INSTANTIATE_TEST_SUITE_P(
    Cases, Centring,
    ::testing::Values(CentreCase{"Even", {28800, 16200}, {12000, 9000}, {8400, 2400}},
                      CentreCase{"OddRoom", {1007, 1008}, {1000, 1000}, {3, 2}},
                      CentreCase{"ExactFit", {11835, 8610}, {11835, 8610}, {0, 0}},
                      CentreCase{"SevenTwipsShort", {1000, 1000}, {1007, 1007}, {-3, -2}},
                      CentreCase{"LargerThanScreen", {12000, 9000}, {12301, 9302}, {-150, -100}},
                      CentreCase{"OneTwipShort", {1000, 1000}, {1001, 1001}, {0, 0}},
                      CentreCase{"FullHd", {1920 * 15, 1080 * 15}, {793 * 15, 574 * 15}, {8452, 2530}}),
    [](const ::testing::TestParamInfo<CentreCase>& i) { return std::string(i.param.name); });

TEST(WindowLoad, CaptionIconStateAndPlacement)
{
    Form1 w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velumbra"));

    const QIcon icon = w.windowIcon();
    // Fatal, since a null icon would make the size checks below meaningless.
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));

    // A fresh form has no tool chosen, no selection and no frame, the starting point that the
    // bracket tests rely on.
    const SelectionState& s = w.State();
    EXPECT_EQ(s.Tool, 0);
    EXPECT_EQ(s.Marked, 0);
    EXPECT_EQ(s.Lifted, 0);
    EXPECT_EQ(s.Dragging, 0);
    EXPECT_EQ(s.FrameShown, 0);

    // Centred across the screen with a third of the free height above.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Uses the frame geometry, so title bar and borders count as part of the window. The window is
    // not shown first: its position must already be set by construction.
    const QSize room = screen->geometry().size() - w.frameGeometry().size();
    // Allows one pixel either way, because the centring is cut to whole units while this
    // expectation keeps its fraction.
    EXPECT_NEAR(w.frameGeometry().left(), room.width() / 2.0, 1.0);
    EXPECT_NEAR(w.frameGeometry().top(), room.height() / 3.0, 1.0);
}

// The seven panels that the bracket switches on and off together. PicDatei is left out because
// opening does not switch it on, although closing does switch it off.
const std::vector<tk::Panel*> BracketPanels(const Form1& w)
{
    return {w.Picture1, w.Picture2, w.Picture1Copy, w.PicImage, w.PicMask, w.PicScaleImage, w.PicScaleMask};
}

TEST(DrawingBracket, SelectAllOpensItAndAMouseUpThatEndsNoMarkingClosesIt)
{
    Form1 w;
    // Switched on by hand so that the close at the end has something to turn off here; opening the
    // bracket would leave this panel as it was.
    w.PicDatei->SetAutoRedraw(true);
    // Drawing with kept drawing off waits for a Refresh.
    w.PicMask->Line(2, 2, 10, 10, tk::BoxFill::Filled, kBlack);
    // Proves that the drawing is waiting; otherwise the empty rectangle after the release would
    // show nothing.
    ASSERT_FALSE(w.PicMask->PendingRect().isEmpty());

    w.MenuItem(3)->trigger();
    w.MenuItem(3)->trigger(); // a plain switch: opening twice needs one close
    for (tk::Panel* p : BracketPanels(w))
        EXPECT_TRUE(p->AutoRedraw()) << p->Name().toStdString();
    // PicDummy stays off and PicIcon stays on through the whole test, since neither takes part in
    // the bracket.
    EXPECT_FALSE(w.PicDummy->AutoRedraw());
    EXPECT_TRUE(w.PicIcon->AutoRedraw());
    EXPECT_TRUE(w.PicDatei->AutoRedraw());

    // The middle button ends no marking, so its release runs EndDraw.
    Press(w, 5, 5, tk::kMiddleButton);
    // The press alone must not close anything; only the release below does.
    for (tk::Panel* p : BracketPanels(w))
        EXPECT_TRUE(p->AutoRedraw()) << p->Name().toStdString();
    Release(w, 5, 5, tk::kMiddleButton);
    for (tk::Panel* p : BracketPanels(w)) {
        EXPECT_FALSE(p->AutoRedraw()) << p->Name().toStdString();
        // Closing also brings waiting drawing to the screen, including the box that went into
        // PicMask before the bracket opened.
        EXPECT_TRUE(p->PendingRect().isEmpty()) << p->Name().toStdString();
    }
    EXPECT_FALSE(w.PicDatei->AutoRedraw());
    EXPECT_FALSE(w.PicDummy->AutoRedraw());
    EXPECT_TRUE(w.PicIcon->AutoRedraw());
}

TEST(DrawingBracket, LeftPressWithoutToolOpensAndItsReleaseCloses)
{
    Form1 w;
    ASSERT_EQ(w.State().Tool, 0);
    Press(w, 20, 20, tk::kLeftButton);
    for (tk::Panel* p : BracketPanels(w))
        EXPECT_TRUE(p->AutoRedraw()) << p->Name().toStdString();
    // Opening leaves PicDatei untouched, which is why it is missing from BracketPanels.
    EXPECT_FALSE(w.PicDatei->AutoRedraw());
    Release(w, 20, 20, tk::kLeftButton);
    for (tk::Panel* p : BracketPanels(w))
        EXPECT_FALSE(p->AutoRedraw()) << p->Name().toStdString();
    // Without a tool the click leaves no frame behind, unlike a click with the marking tool.
    EXPECT_EQ(w.State().FrameShown, 0);
}

TEST(WindowUnload, ClosingClearsTheSevenPanelsDrawing)
{
    Form1 w;
    w.show();
    QApplication::processEvents();
    // Pairs each panel with whether closing wipes its drawing. PicDatei and PicDummy are the
    // control rows that must keep theirs.
    struct Row {
        tk::Panel* panel;
        bool cleared;
    };
    const std::vector<Row> table = {
        {w.Picture1, true},     {w.Picture2, true},  {w.Picture1Copy, true},
        {w.PicImage, true},     {w.PicMask, true},   {w.PicScaleImage, true},
        {w.PicScaleMask, true}, {w.PicDatei, false}, {w.PicDummy, false},
    };
    std::vector<QImage> backgrounds, drawn;
    for (const Row& r : table) {
        // A gradient with no pure green in it, so the box drawn on top differs from the background
        // at every pixel it covers.
        const QImage bg = MakeImage(12, 9, [](int x, int y) { return Color(0x102030 + x * 0x10 + y * 0x1000); });
        // The order matters: automatic size lets SetPicture bring the panel to 12 x 9, and kept
        // drawing has to be on before Line so that the box enters the kept image.
        r.panel->SetAutoSize(true);
        r.panel->SetAutoRedraw(true);
        r.panel->SetPicture(tk::StdPicture(bg));
        r.panel->Line(1, 1, 6, 5, tk::BoxFill::Filled, 0x00FF00);
        backgrounds.push_back(bg);
        drawn.push_back(Kept(*r.panel));
        // If the box had left no trace, a panel that was cleared could not be told from one that
        // was not.
        ASSERT_NE(drawn.back(), bg);
    }

    // close() hides the window but does not destroy it, as the form is a local object, so its
    // panels can still be read.
    EXPECT_TRUE(w.close());
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].panel->Name().toStdString());
        // A cleared panel falls back to its background picture and does not become blank; the
        // control rows must still show the box.
        EXPECT_EQ(Kept(*table[i].panel), table[i].cleared ? backgrounds[i] : drawn[i]);
        // EndDraw ran last: nothing keeps drawing and nothing waits; the
        // hidden inverse panel is not in the bracket.
        if (table[i].panel != w.PicDummy) {
            // PicDatei is included here even though its drawing is kept: EndDraw switches it off
            // as well. PicDummy keeps the setting made above and is skipped.
            EXPECT_FALSE(table[i].panel->AutoRedraw());
            EXPECT_TRUE(table[i].panel->PendingRect().isEmpty());
        }
    }
}

// Closing while a selection floats discards it without asking.
TEST(WindowUnload, ClosingWithAFloatingSelectionAsksNothing)
{
    Form1 w;
    w.show();
    QApplication::processEvents();
    // Selecting everything makes the selection float and opens the drawing bracket, so the window
    // closes with both still active.
    w.MenuItem(3)->trigger();
    ASSERT_EQ(w.State().Marked, -1);
    // A true result means that the close was accepted and nothing held it back.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    // The bracket opened by the selection must be closed by the unload, although no mouse release
    // came.
    for (tk::Panel* p : BracketPanels(w))
        EXPECT_FALSE(p->AutoRedraw()) << p->Name().toStdString();
}

} // namespace
