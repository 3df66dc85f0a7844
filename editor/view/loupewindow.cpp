// SPDX-License-Identifier: MIT
#include "editor/view/loupewindow.h"

#include "editor/panels/panelset.h"
#include "editor/view/besidewindow.h"
#include "editor/view/loupeview.h"
#include "editor/view/nearwhite.h"
#include "editor/view/probe.h"
#include "toolkit/picturebox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

using namespace tk;

namespace {

// Magnifies the pixels of one panel and describes the probed one in text. A mouse move over a
// connected panel runs through OnPanelMove to Track, which recentres the view unless pinned_ is
// set, while hovering in the view moves only the probe. RefreshText rebuilds the whole text from
// the view's panel and probe, the extra lines, status_ and the counts; changes to panels reach it
// through ScheduleText, which queues one refresh at a time. Listen, run by the show and hide
// events, makes and drops the connections and switches the keys with them.
constexpr int kGap = 8; // between the main window and the loupe, pixels

// A window of its own to assistive technology, named by its title.
QAccessibleInterface* LoupeAccessible(const QString& /*key*/, QObject* object)
{
    if (auto* loupe = qobject_cast<LoupeWindow*>(object))
        return new QAccessibleWidget(loupe, QAccessible::Window);
    // Qt offers objects of other classes to the factory as well; null lets it go on to the next
    // one installed.
    return nullptr;
}

} // namespace

LoupeWindow::LoupeWindow(QWidget& window, const PanelSet& panels, const SelectionState& selection, Counts counts)
    : QWidget(&window, Qt::Tool), window_(window), panels_(panels), selection_(selection),
      counts_(std::move(counts))
{
    setObjectName(QStringLiteral("Loupe"));
    setWindowTitle(tr("Velumbra - Lupe"));
    // The static's initialiser runs once, so a second loupe does not install the factory again.
    static const bool accessible = (QAccessible::installFactory(LoupeAccessible), true);
    (void)accessible;

    view_ = new LoupeView(this);
    view_->SetWorkTarget(panels.Picture1);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("Probe"));
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setAccessibleName(QStringLiteral("Probe"));
    text_->setAccessibleDescription(tr("The probed pixel, its colours in the mask technique's "
                                       "panels and the arithmetic that made it"));
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setFixedWidth(LoupeView::kSide);
    // Room for every line of a probe over a floating piece, wrapped, so
    // that the counts, last, show without scrolling.
    text_->setMinimumHeight(17 * text_->fontMetrics().lineSpacing());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kGap, kGap, kGap, kGap);
    layout->setSpacing(kGap / 2);
    layout->addWidget(view_);
    layout->addWidget(text_);
    // The window takes the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The probe moves but the centre stays, or the cells would shift under the mouse. pinned_ is
    // not asked here, so the probe can still be moved in a pinned loupe.
    connect(view_, &LoupeView::Hovered, this, [this](QPoint p) {
        view_->SetProbe(p);
        RefreshText();
    });
    connect(view_, &LoupeView::Forwarded, this, &LoupeWindow::ScheduleText);
    createKeys();
    // Needs view_ and text_ in place, and calls counts_ already, so the caller's function must
    // work during construction.
    RefreshText();
}

LoupeWindow::~LoupeWindow() = default;

void LoupeWindow::createKeys()
{
    struct KeySpec {
        const char* name;
        const char* text; // to be translated
        QList<QKeySequence> keys;
    };
    // The order must match enum Key, because KeyAction uses the enum value as index into keys_:
    // ZoomOut is 2 and so the third entry.
    const KeySpec specs[] = {
        {"loupePin", QT_TRANSLATE_NOOP("LoupeWindow", "Pin"), {QKeySequence(Qt::Key_Space)}},
        {"loupeZoomIn",
         QT_TRANSLATE_NOOP("LoupeWindow", "Zoom in"),
         {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)}},
        {"loupeZoomOut", QT_TRANSLATE_NOOP("LoupeWindow", "Zoom out"), {QKeySequence(Qt::Key_Minus)}},
        {"loupeNextNearWhite",
         QT_TRANSLATE_NOOP("LoupeWindow", "Next near-white pixel"),
         {QKeySequence(Qt::Key_F3)}},
        {"loupePreviousNearWhite",
         QT_TRANSLATE_NOOP("LoupeWindow", "Previous near-white pixel"),
         {QKeySequence(Qt::SHIFT | Qt::Key_F3)}},
    };
    for (const KeySpec& k : specs) {
        auto* a = new QAction(tr(k.text), this);
        a->setObjectName(QString::fromLatin1(k.name));
        a->setShortcuts(k.keys);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(false); // only while the loupe is shown
        addAction(a);
        // A window shortcut fires only in a window that holds its action; adding it to both lets
        // the keys work whichever has the focus.
        window_.addAction(a);
        keys_.push_back(a);
    }
    connect(KeyAction(Key::Pin), &QAction::triggered, this, [this] { SetPinned(!pinned_); });
    connect(KeyAction(Key::ZoomIn), &QAction::triggered, this, [this] { view_->ZoomStep(+1); });
    connect(KeyAction(Key::ZoomOut), &QAction::triggered, this, [this] { view_->ZoomStep(-1); });
    connect(KeyAction(Key::NextNearWhite), &QAction::triggered, this, [this] { StepNearWhite(+1); });
    connect(KeyAction(Key::PreviousNearWhite), &QAction::triggered, this, [this] { StepNearWhite(-1); });
}

std::vector<Panel*> LoupeWindow::Panels() const
{
    // Listen connects just these panels: one left out would neither move the loupe nor refresh its
    // text.
    return {panels_.Picture1,      panels_.Picture2,     panels_.Picture1Copy, panels_.PicImage, panels_.PicMask,
            panels_.PicScaleImage, panels_.PicScaleMask, panels_.PicDatei,     panels_.PicIcon};
}

void LoupeWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Listen(true);
    // Changes made while hidden were not heard, so the text is rebuilt before Shown is emitted.
    RefreshText();
    emit Shown(true);
}

void LoupeWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Listen(false);
    emit Shown(false);
}

void LoupeWindow::Listen(bool on)
{
    // Old connections go first in either case, so listening twice in a row cannot make a panel's
    // signal arrive twice.
    for (const QMetaObject::Connection& c : listening_)
        disconnect(c);
    listening_.clear();
    for (QAction* a : keys_)
        a->setEnabled(on);
    if (!on)
        return;
    for (Panel* p : Panels()) {
        listening_.push_back(connect(PictureBox::Of(p), &PictureBox::MouseMove, this, &LoupeWindow::OnPanelMove));
        listening_.push_back(connect(PictureBox::Of(p), &PictureBox::Changed, this, &LoupeWindow::OnPanelChanged));
    }
    // Listening for the open goes by Listening() itself.
}

void LoupeWindow::PictureOpened()
{
    // A hidden loupe can skip this, since showEvent reads the counts anew.
    if (Listening())
        ScheduleText();
}

void LoupeWindow::OnPanelMove(int /*Button*/, int /*Shift*/, float X, float Y)
{
    // One slot serves all the connected panels, and sender() tells which one the mouse is over.
    auto* panel = dynamic_cast<Panel*>(sender());
    // Moves the loupe hands to Picture1 itself must not recentre it under
    // the mouse that is working in it.
    if (!panel || view_->Forwarding())
        return;
    // Rounds down, not towards zero: -0.5 becomes -1 and stays outside the panel instead of
    // counting as pixel 0.
    Track(panel, QPoint(int(std::floor(X)), int(std::floor(Y))));
}

void LoupeWindow::Track(const Panel* panel, QPoint p)
{
    // A pin stops only the following of the mouse; StepNearWhite calls the view's Show itself and
    // so moves a pinned loupe.
    if (pinned_)
        return;
    view_->Show(panel, p);
    RefreshText();
}

void LoupeWindow::OnPanelChanged(const QRect& r)
{
    // Cells are repainted only for the panel on view, but the text is scheduled for a change in
    // any connected panel, as it draws on several.
    if (view_->Panel() && sender() == view_->Panel()->Widget())
        view_->PanelChanged(r);
    ScheduleText();
}

void LoupeWindow::ScheduleText()
{
    if (textQueued_)
        return;
    textQueued_ = true;
    // Once the handler that changed the panels is done: a drag step changes
    // several panels, and the text is read once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the refresh, so a change arriving while the text is built queues
            // another one instead of being lost.
            textQueued_ = false;
            RefreshText();
        },
        Qt::QueuedConnection);
}

void LoupeWindow::SetPinned(bool on)
{
    pinned_ = on;
    // Letting go also clears a message left by a search that found nothing.
    status_ = on ? tr("pinned (Space lets go)") : QString();
    RefreshText();
    if (on && view_->Panel())
        emit PinnedAt(view_->Panel(), view_->Probe());
}

void LoupeWindow::StepNearWhite(int direction)
{
    // The search runs in the panel shown when it holds colours of the
    // picture, else in the working picture.
    const Panel* panel = view_->Panel();
    // An empty view gives null, which matches none of these and so falls back to Picture1 before
    // the pointer is dereferenced.
    if (panel != panels_.Picture1 && panel != panels_.Picture1Copy && panel != panels_.PicImage &&
        panel != panels_.PicDatei)
        panel = panels_.Picture1;
    // The probe is a starting point only in the panel it belongs to.
    const QPoint from = panel == view_->Panel() ? view_->Probe() : QPoint(-1, 0);
    const auto found =
        FindNearWhite(*panel, from, direction > 0 ? SearchDirection::Forward : SearchDirection::Backward);
    // A search that finds nothing pins as well: the view and probe stay as they were, and PinnedAt
    // is not emitted.
    pinned_ = true;
    if (!found) {
        status_ = tr("no near-white pixel in %1").arg(PanelCaption(panels_, panel));
        RefreshText();
        return;
    }
    view_->Show(panel, *found);
    status_ = tr("pinned (Space lets go)");
    RefreshText();
    emit PinnedAt(panel, view_->Probe());
}

void LoupeWindow::SetHighlight(bool on)
{
    view_->SetHighlight(on);
}

QString LoupeWindow::ProbeLines() const
{
    // What the text box shows now; a refresh still queued by ScheduleText is not in it yet.
    return text_->toPlainText();
}

void LoupeWindow::RefreshText()
{
    QString text = ProbeText({panels_, selection_}, view_->Panel(), view_->Probe());
    // more_ may be unset. When set, it is also called with a null panel while the view shows none.
    if (const QString more = more_ ? more_(view_->Panel(), view_->Probe()) : QString(); !more.isEmpty())
        text += QLatin1Char('\n') + more;
    if (!status_.isEmpty())
        text += QLatin1Char('\n') + status_;
    text += QLatin1Char('\n');
    const ModBitmap::KeyCounts* counts = counts_();
    text += counts ? CountsLine(*counts) : tr("Open a picture to count its transparent and near-white pixels.");
    // Unchanged text is not set again: that would drop a selection and
    // make a screen reader read it anew.
    if (text != text_->toPlainText())
        text_->setPlainText(text);
}

// The leading :: is needed: inside the class the plain name finds this method, which takes no
// arguments.
void LoupeWindow::PlaceBeside()
{
    ::PlaceBeside(*this, window_, kGap);
}
