// SPDX-License-Identifier: MIT
#include "editor/form1.h"

#include "editor/about.h"
#include "editor/panels/designedpanels.h"
#include "editor/panels/helpgate.h"
#include "editor/panels/panelhelp.h"
#include "editor/panels/panellayout.h"
#include "editor/panels/windowfit.h"
#include "editor/selection/transparentdraw.h"
#include "editor/windowicon.h"
#include "editor/zoom/autoscroll.h"
#include "editor/zoom/zoommenu.h"
#include "loader/loadpicture.h"
#include "toolkit/numbers.h"
#include "toolkit/picturebox.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

using namespace tk;

namespace {

// The indices of the "&Datei" items, in their order on the menu.
enum DateiItem {
    // These numbers also index `captions`, `keys` and mnuEdit_ in createActions, so a new or moved
    // item has to change in all of them together.
    kOeffnen = 0,
    kMarkieren = 1,
    kKopieren = 2,
    kAllesMarkieren = 3,
};

} // namespace

QPoint CentredTwips(QSize screenTwips, QSize windowTwips)
{
    // C++ integer division truncates toward zero, as the layout expects.
    const int freeW = screenTwips.width() - windowTwips.width();
    const int freeH = screenTwips.height() - windowTwips.height();
    // With a screen of 15360 x 11520 and a window of 9000 x 6000 this gives (3180, 1840). A window
    // 100 too tall gives y = -33, not -34.
    return QPoint(freeW / 2, freeH / 3);
}

Form1::Form1()
{
    setObjectName(QStringLiteral("Form1"));
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("client"));
    // Made before the panels and menus, because createPanels and createActions both use layout_.
    layout_ = new PanelLayout(*this, client_, DesignedClientSize());

    CreateLabels(client_);
    createPanels();
    createActions();
    createHelpMenu();
    DescribePanels(*this);
    setWindowIcon(VelumbraIcon());
    adjustSize();
    layout_->AllowShrinking();
    FitWindowToScreen(*this);

    // Last, because it centres the window by the size that adjustSize and FitWindowToScreen have
    // settled.
    Form_Load();
}

Form1::~Form1() = default;

void Form1::createPanels()
{
    CreatePanels(Client(), *this);
    // Each mouse event is an AllOrNothing step of its own, so one drag is many steps: the press,
    // every move and the release.
    connect(PictureBox::Of(Picture1), &PictureBox::MouseDown, this, [this](int b, int sh, float x, float y) {
        undo_.AllOrNothing([&] { gestures_.OneButtonGate_MouseDown(b, sh, x, y); });
    });
    connect(PictureBox::Of(Picture1), &PictureBox::MouseMove, this, [this](int b, int sh, float x, float y) {
        undo_.AllOrNothing([&] { gestures_.OneButtonGate_MouseMove(b, sh, x, y); });
    });
    connect(PictureBox::Of(Picture1), &PictureBox::MouseUp, this, [this](int b, int sh, float x, float y) {
        undo_.AllOrNothing([&] { gestures_.OneButtonGate_MouseUp(b, sh, x, y); });
    });
    layout_->Capture(LabelledPanels(Client(), *this));
    // The help would hide what the user marks and drags.
    Picture1->Widget()->installEventFilter(
        new HelpGate([this] { return selection_.HelpMayCoverPicture(); }, this));
}

void Form1::createActions()
{
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Datei"));
    edit->setObjectName(QStringLiteral("Edit"));
    const QString captions[] = {QStringLiteral("Öffnen"), QStringLiteral("Markieren"), QStringLiteral("Kopieren"),
                                QStringLiteral("Alles Markieren")};
    const QKeySequence keys[] = {QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence(Qt::CTRL | Qt::Key_M),
                                 QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_A)};
    // The bound has to match both arrays above and the size of mnuEdit_. `i` is captured by value,
    // so that each action keeps its own index.
    for (int i = 0; i < 4; ++i) {
        QAction* a = edit->addAction(captions[i]);
        a->setObjectName(QStringLiteral("mnuEdit_%1").arg(i));
        a->setShortcut(keys[i]);
        connect(a, &QAction::triggered, this, [this, i] {
            // Öffnen replaces the window whole and tells of its own faults.
            if (i == kOeffnen)
                mnuEdit_Click(std::int16_t(i));
            else
                undo_.AllOrNothing([&] { mnuEdit_Click(std::int16_t(i)); });
        });
        mnuEdit_[std::size_t(i)] = a;
    }
    mnuEdit_[1]->setCheckable(true); // checked while the mark tool is on
    file_.createResultActions(edit);
    // The submenu is looked up by name inside `edit`, so this has to follow createResultActions;
    // findChild gives null when there is no such menu.
    icon_.AddTo(edit->findChild<QMenu*>(QStringLiteral("mnuExport")));

    QMenu* bearbeiten = menuBar()->addMenu(tr("&Bearbeiten"));
    bearbeiten->setObjectName(QStringLiteral("mnuBearbeiten"));
    undo_.createUndoActions(bearbeiten);
    undo_.SetNotice([this](const QString& text) { ShowNotice(text); });
    clipboard_.createPasteAction(bearbeiten);
    // Told while the window waits on another program, so painted at once.
    clipboard_.SetNotice([this](const QString& text) {
        ShowNotice(text);
        layout()->activate();
        repaint();
    });
    keys_.createKeys(this, &keyMarking_);

    view_.createViewMenu(*layout_);
    background_.createViewItem();
    mask_.createMaskMenu();
    view_.SetLoupeLines([this](const Panel* panel, QPoint p) { return mask_.LoupeLines(panel, p); });
    undo_.SetKeyRuleStore(&keySettings_);
    // Handed over once by hand, since the Changed signal connected below only tells of later
    // changes.
    icon_.SetKeyRule(keySettings_.Rule());
    connect(&keySettings_, &KeySettings::Changed, this, [this] { icon_.SetKeyRule(keySettings_.Rule()); });
    zoom_ = new ZoomMenu(*this, *this, *layout_);
    // Another lookup by name: the view menu has to exist by now.
    zoom_->createZoomItems(findChild<QMenu*>(QStringLiteral("View")));
    new AutoScroll(*Picture1, *layout_->Area(), [this] { return gestures_.Held(); });
}

void Form1::ShowNotice(const QString& text)
{
    // The status bar shows only while it has something to say.
    const bool first = !findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    // QMainWindow makes the bar on the first call, so `first` had to be worked out before this
    // line. It keeps the connection below from being made again with each notice.
    QStatusBar* bar = statusBar();
    if (first)
        connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& m) { bar->setVisible(!m.isEmpty()); });
    if (text.isEmpty()) {
        bar->clearMessage();
        return;
    }
    bar->show();
    // After 10000 milliseconds Qt clears the message, and the messageChanged handler then hides
    // the bar.
    bar->showMessage(text, 10000);
}

// The last menu: the others come before it.
void Form1::createHelpMenu()
{
    CreateHelpMenu(*this);
}

void Form1::PicUpdate(std::int16_t mode)
{
    Picture1->Refresh();
    // What has been drawn on Picture1 becomes its background picture. This comes before the
    // branches because the last one copies that picture to Picture2.
    Picture1->SetPicture(Picture1->Image());
    Picture2->SetPicture(LoadPicture());
    if (mode == kShowSelection) {
        // Picture2 is resized before the draw, which takes its extent from Picture2's new scale
        // size.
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
            // The frame goes before the stamp: an inverted frame comes off by being drawn a second
            // time, which works only while the pixels under it are unchanged.
            selection_.EraseFrame();
            selection_.StampSelection();
        }
        Picture1->SetMousePointer(tk::MousePointer::Arrow);
        // Cleared even when there was no piece. The mouse code takes a 1 here, with the pointer
        // off the selection, as a press that drops the piece and switches the tool off.
        s.FrameShown = 0;
    } else {
        Picture2->SetPicture(Picture1->Picture());
    }
    Picture2->Refresh();
    PaintIcon();
}

void Form1::Form_Load()
{
    // Without a screen the window stays where it is. The place is worked out in twips and rounded
    // to pixels only at the end.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize screenPx = screen->geometry().size();
        const QSize windowPx = frameGeometry().size();
        const QPoint t = CentredTwips(screenPx * kTwipsPerPixel, windowPx * kTwipsPerPixel);
        move(RoundToInt32(double(t.x()) / kTwipsPerPixel), RoundToInt32(double(t.y()) / kTwipsPerPixel));
    }
    SelectionState& s = selection_.Fields();
    // The mouse code sets Marked, Lifted and Dragging to -1 for yes and tests them against 0,
    // while FrameShown is 1 or 0.
    s.Marked = 0;
    s.Lifted = 0;
    s.Dragging = 0;
    s.FrameShown = 0;
    setWindowTitle(QStringLiteral("Velumbra"));
}

void Form1::closeEvent(QCloseEvent* event)
{
    // The question comes before Form_Unload, which wipes the panels: after a refusal the window
    // must go on with its picture whole.
    if (!file_.MayClose()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void Form1::Form_Unload()
{
    // The recovery copy is ended while the panels still hold the picture; the loop below clears
    // them.
    recovery_.EndCleanly();
    for (Panel* p : {Picture1, Picture2, Picture1Copy, PicImage, PicMask, PicScaleImage, PicScaleMask})
        p->Cls();
    EndDraw();
}

void Form1::BeginDraw()
{
    // PicDatei is not in this list although EndDraw switches it off as well, so code that wants
    // its drawing kept has to turn that on itself.
    for (Panel* p : {Picture1, Picture2, Picture1Copy, PicImage, PicMask, PicScaleImage, PicScaleMask})
        p->SetAutoRedraw(true);
}

void Form1::EndDraw()
{
    for (Panel* p : {PicDatei, Picture1, Picture2, Picture1Copy, PicImage, PicMask, PicScaleImage, PicScaleMask}) {
        // Refresh comes first, to show what was drawn while drawing was still kept.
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
        for (Panel* p : {Picture1, PicImage, PicMask, Picture1Copy})
            p->Refresh();
        break;
    case kKopieren: clipboard_.CopyView(); break;
    case kAllesMarkieren: gestures_.SelectAll(); break;
    default: break;
    }
    // Runs after every command that returns, and for an unknown index too; an exception from a
    // command skips it.
    undo_.SettleHistory();
}

void Form1::ToolShown(std::int16_t tool)
{
    // A click on a checkable action flips its check mark by itself, so the mark is set here from
    // the tool in use. setChecked does not emit triggered, so the command is not run a second
    // time.
    mnuEdit_[1]->setChecked(tool == kMarkTool);
}

void Form1::PictureShown(const QString& /*title: the file part keeps the caption*/)
{
    // The view and mask parts are told before the signal goes out, so that its listeners find both
    // already on the new picture.
    view_.PictureOpened();
    mask_.PictureOpened();
    emit PictureOpened();
}
