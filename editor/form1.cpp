// SPDX-License-Identifier: MIT
#include "editor/form1.h"

#include "editor/panelhelp.h"
#include "editor/panellayout.h"
#include "editor/selection/transparentdraw.h"
#include "editor/windowicon.h"
#include "toolkit/loadpicture.h"
#include "toolkit/numbers.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <cmath>

using namespace tk;

namespace {

constexpr int Px(int twips)
{
    return twips / kTwipsPerPixel;
}

// The indices of the "&Datei" items, in their order on the menu.
enum DateiItem : int {
    kOeffnen = 0,
    kMarkieren = 1,
    kKopieren = 2,
    kAllesMarkieren = 3,
};

constexpr int kClientWidthTwips = 11655;
constexpr int kClientHeightTwips = 7875;

struct PanelSpec {
    const char* name;
    int left, top, width, height; // twips
    Color back, fore;
    bool autoRedraw, autoSize;
};

struct LabelSpec {
    const char* name;
    const char* caption;
    int left, top, width, height; // twips
};

constexpr LabelSpec kLabels[] = {
    {"Label8", "Picture1", 90, 450, 780, 240},         {"Label1", "Picture2", 180, 3150, 705, 255},
    {"Label7", "Picture1Copy", 135, 5760, 1050, 240},  {"Label2", "PicImage", 5175, 540, 1140, 240},
    {"Label3", "PicMask", 8820, 0, 870, 240},          {"Label4", "PicScaleImage", 5130, 3825, 1095, 240},
    {"Label5", "PicScaleMask", 8865, 3195, 1095, 240}, {"Label6", "PicDatei", 8955, 5985, 915, 195},
    {"Label9", "Thumbnail", 3600, 765, 825, 195},
};

// The relative luminance and contrast of the accessibility guidelines.
double Luminance(const QColor& c)
{
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `text` where it reads well on `back` (the guidelines' 4.5:1 for body
// text), else black or white, whichever contrasts more.
QColor ReadableOn(const QColor& back, const QColor& text)
{
    if (Contrast(text, back) >= 4.5)
        return text;
    const QColor black(Qt::black), white(Qt::white);
    return Contrast(black, back) >= Contrast(white, back) ? black : white;
}

} // namespace

QPoint CentredTwips(QSize screenTwips, QSize windowTwips)
{
    // C++ integer division truncates toward zero, as the layout expects.
    const int freeW = screenTwips.width() - windowTwips.width();
    const int freeH = screenTwips.height() - windowTwips.height();
    return QPoint(freeW / 2, freeH / 3);
}

Form1::Form1()
{
    setObjectName(QStringLiteral("Form1"));
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("client"));
    layout_ = new PanelLayout(*this, client_, QSize(Px(kClientWidthTwips), Px(kClientHeightTwips)));

    createLabels();
    createPanels();
    createActions();
    createHelpMenu();
    DescribePanels(*this);
    setWindowIcon(VelumbraIcon());
    adjustSize();

    Form_Load();
}

Form1::~Form1() = default;

void Form1::createPanels()
{
    QWidget* client = Client();
    auto make = [&](tk::PictureBox*& slot, const PanelSpec& p, QWidget* parent, QPoint origin) {
        slot = new PictureBox(parent, p.back, p.fore);
        slot->setObjectName(QString::fromLatin1(p.name));
        slot->move(origin + QPoint(Px(p.left), Px(p.top)));
        slot->SetWidth(Px(p.width));
        slot->SetHeight(Px(p.height));
        slot->SetAutoRedraw(p.autoRedraw);
        slot->SetAutoSize(p.autoSize);
    };
    // Created bottom to top: the composite and the loaded file sit below the
    // visible area, and the working picture stays above everything else.
    make(Picture1Copy, {"Picture1Copy", 0, 5985, 2610, 2325, kWhite, kBlack, true, true}, client, {});
    make(PicDatei, {"PicDatei", 8955, 6210, 1995, 1770, kSysWindowBackground, kSysWindowText, false, true}, client,
         {});
    // The inverse mask must be white and black whatever the palette: the
    // cut-out image is the picture ANDed with it.
    make(PicDummy, {"PicDummy", 5130, 7650, 645, 465, kWhite, kBlack, false, false}, client, {});
    PicDummy->setVisible(false);
    make(PicScaleMask, {"PicScaleMask", 8865, 3420, 1920, 1830, kWhite, kBlack, false, true}, client, {});
    make(PicScaleImage, {"PicScaleImage", 5085, 4095, 2235, 2145, kBlack, kBlack, true, true}, client, {});
    make(PicMask, {"PicMask", 8775, 225, 1965, 2010, kWhite, kBlack, false, true}, client, {});
    make(PicImage, {"PicImage", 5130, 855, 2190, 2055, kBlack, kBlack, true, true}, client, {});
    make(Picture2, {"Picture2", 45, 3375, 2580, 2175, kSysWindowBackground, kSysWindowText, true, true}, client,
         {});

    Picture3 = new QFrame(client);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture3->setLineWidth(2);
    Picture3->setGeometry(Px(3600), Px(0), Px(735), Px(735));
    // Children of a bordered container are placed inside its border.
    const QPoint inside(Picture3->frameWidth(), Picture3->frameWidth());
    make(PicIcon, {"PicIcon", 90, 90, 480, 480, kSysButtonFace, kSysButtonText, true, false}, Picture3, inside);

    make(Picture1, {"Picture1", 45, 720, 2565, 2205, kWhite, kBlack, false, true}, client, {});
    Picture1->SetMousePointer(tk::MousePointer::Custom);
    connect(Picture1, &PictureBox::MouseDown, this,
            [this](int b, int sh, float x, float y) { gestures_.OneButtonGate_MouseDown(b, sh, x, y); });
    connect(Picture1, &PictureBox::MouseMove, this,
            [this](int b, int sh, float x, float y) { gestures_.OneButtonGate_MouseMove(b, sh, x, y); });
    connect(Picture1, &PictureBox::MouseUp, this,
            [this](int b, int sh, float x, float y) { gestures_.OneButtonGate_MouseUp(b, sh, x, y); });

    auto label = [&](const char* name) { return client->findChild<QLabel*>(QString::fromLatin1(name)); };
    layout_->Capture({{Picture1, label("Label8")},
                      {PicMask, label("Label3")},
                      {PicImage, label("Label2")},
                      {Picture1Copy, label("Label7")},
                      {Picture2, label("Label1")},
                      {PicScaleImage, label("Label4")},
                      {PicScaleMask, label("Label5")},
                      {PicDatei, label("Label6")},
                      {Picture3, label("Label9")}});
}

void Form1::createLabels()
{
    for (const LabelSpec& l : kLabels) {
        auto* label = new QLabel(QString::fromLatin1(l.caption), Client());
        label->setObjectName(QString::fromLatin1(l.name));
        label->setGeometry(Px(l.left), Px(l.top), Px(l.width), Px(l.height));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // The captions must fit their designed widths; take the largest font
    // size at which all of them do, whatever font the desktop uses.
    QFont font = Client()->font();
    for (int px = 12; px >= 8; --px) {
        font.setPixelSize(px);
        const QFontMetrics fm(font);
        bool fits = true;
        for (const LabelSpec& l : kLabels)
            fits = fits && fm.horizontalAdvance(QString::fromLatin1(l.caption)) <= Px(l.width) &&
                   fm.height() <= Px(l.height);
        if (fits)
            break;
    }
    for (QLabel* label : Client()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        label->setFont(font);

    auto* label1 = Client()->findChild<QLabel*>(QStringLiteral("Label1"));
    label1->setAutoFillBackground(true);
    QPalette pal = label1->palette();
    const QColor grey(0xC0, 0xC0, 0xC0);
    pal.setColor(QPalette::Window, grey);
    // The background is fixed, the text colour comes from the theme: a dark
    // theme's light text would vanish on the grey.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::WindowText, ReadableOn(grey, pal.color(group, QPalette::WindowText)));
    label1->setPalette(pal);
}

void Form1::createActions()
{
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Datei"));
    edit->setObjectName(QStringLiteral("Edit"));
    const QString captions[] = {QStringLiteral("Öffnen"), QStringLiteral("Markieren"), QStringLiteral("Kopieren"),
                                QStringLiteral("Alles Markieren")};
    const QKeySequence keys[] = {QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence(Qt::CTRL | Qt::Key_M),
                                 QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_A)};
    for (int i = 0; i < 4; ++i) {
        QAction* a = edit->addAction(captions[i]);
        a->setObjectName(QStringLiteral("mnuEdit_%1").arg(i));
        a->setShortcut(keys[i]);
        connect(a, &QAction::triggered, this, [this, i] { mnuEdit_Click(std::int16_t(i)); });
        mnuEdit_[std::size_t(i)] = a;
    }
    mnuEdit_[1]->setCheckable(true); // checked while the mark tool is on
    file_.createResultActions(edit);

    QMenu* bearbeiten = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    bearbeiten->setObjectName(QStringLiteral("mnuBearbeiten"));
    undo_.createUndoActions(bearbeiten);
    clipboard_.createPasteAction(bearbeiten);
    keys_.createKeys(this);

    view_.createViewMenu(*layout_);
}

void Form1::PicUpdate(std::int16_t mode)
{
    Picture1->Refresh();
    Picture1->SetPicture(Picture1->Image());
    Picture2->SetPicture(LoadPicture());
    if (mode == kShowSelection) {
        Picture2->SetWidth(PicScaleMask->Width());
        Picture2->SetHeight(PicScaleMask->Height());
        DrawTransparent(Picture2, 0, 0, Picture2->ScaleWidth(), Picture2->ScaleHeight(), PicScaleMask,
                        PicScaleImage);
    } else if (mode == kDropSelection) {
        SelectionState& s = selection_.Fields();
        if (s.Marked != 0 || s.Lifted != 0) {
            // A marked piece goes back unchanged; a floating one ends the
            // change under way once the command is done.
            if (s.Lifted != 0)
                undo_.PieceLaidDown();
            selection_.EraseFrame();
            selection_.StampSelection();
        }
        Picture1->SetMousePointer(tk::MousePointer::Arrow);
        s.FrameShown = 0;
    } else {
        Picture2->SetPicture(Picture1->Picture());
    }
    Picture2->Refresh();
    PaintIcon();
}

void Form1::Form_Load()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize screenPx = screen->geometry().size();
        const QSize windowPx = frameGeometry().size();
        const QPoint t = CentredTwips(screenPx * kTwipsPerPixel, windowPx * kTwipsPerPixel);
        move(RoundToInt32(double(t.x()) / kTwipsPerPixel), RoundToInt32(double(t.y()) / kTwipsPerPixel));
    }
    SelectionState& s = selection_.Fields();
    s.Marked = 0;
    s.Lifted = 0;
    s.Dragging = 0;
    s.FrameShown = 0;
    setWindowTitle(QStringLiteral("Velumbra"));
}

void Form1::closeEvent(QCloseEvent* event)
{
    if (!file_.MayDiscardPicture()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void Form1::Form_Unload()
{
    for (PictureBox* p : {Picture1, Picture2, Picture1Copy, PicImage, PicMask, PicScaleImage, PicScaleMask})
        p->Cls();
    EndDraw();
}

void Form1::BeginDraw()
{
    for (PictureBox* p : {Picture1, Picture2, Picture1Copy, PicImage, PicMask, PicScaleImage, PicScaleMask})
        p->SetAutoRedraw(true);
}

void Form1::EndDraw()
{
    for (PictureBox* p :
         {PicDatei, Picture1, Picture2, Picture1Copy, PicImage, PicMask, PicScaleImage, PicScaleMask}) {
        p->Refresh();
        p->SetAutoRedraw(false);
    }
}

void Form1::mnuEdit_Click(int index)
{
    switch (index) {
    case kOeffnen: file_.OpenPicture(); break;
    case kMarkieren:
        gestures_.SetTool(kMarkTool);
        // Without the drawing bracket, kept drawing may be off after a drag
        // or an open: show what the drop changed now, not at some later
        // refresh, so no stale frame or piece stays on the screen.
        for (PictureBox* p : {Picture1, PicImage, PicMask, Picture1Copy})
            p->Refresh();
        break;
    case kKopieren: clipboard_.CopyView(); break;
    case kAllesMarkieren: gestures_.SelectAll(); break;
    default: break;
    }
    undo_.SettleHistory();
}

void Form1::ToolShown(std::int16_t tool)
{
    mnuEdit_[1]->setChecked(tool == kMarkTool);
}

void Form1::PictureShown(const QString& title)
{
    setWindowTitle(QStringLiteral("Velumbra") + QStringLiteral(" - ") + title);
    view_.PictureOpened();
    emit PictureOpened();
}
