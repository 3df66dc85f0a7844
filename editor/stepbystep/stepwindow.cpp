// SPDX-License-Identifier: MIT
#include "editor/stepbystep/stepwindow.h"

#include "editor/stepbystep/holdgate.h"
#include "editor/stepbystep/opwords.h"
#include "editor/stepbystep/pixeltrace.h"
#include "editor/stepbystep/recorder.h"
#include "editor/stepbystep/stepoutline.h"
#include "editor/view/besidewindow.h"
#include "toolkit/panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// About four steps a second.
constexpr int kPlayMs = 250;
// Both sides of the box a what-if thumbnail is fitted into: a 400 x 200 picture is shown at 120 x
// 60.
constexpr int kWhatIfSide = 120;
constexpr int kWidth = 480, kHeight = 600;
constexpr int kGap = 8; // from the main window
constexpr int kListMs = 100;

// A window of its own to assistive technology, named by its title.
QAccessibleInterface* StepAccessible(const QString& /*key*/, QObject* object)
{
    // Null for other objects lets Qt ask its remaining factories.
    if (auto* steps = qobject_cast<StepWindow*>(object))
        return new QAccessibleWidget(steps, QAccessible::Window);
    return nullptr;
}

} // namespace

// Wires recorder, gate and lists together. New rows reach the list through RowsChanged, a change
// of the current row goes to ShowRow, and ShowRow either puts a past moment on the panels or
// returns to the present. The recorder keeps a reference to panels_, which must therefore be
// declared before it.
StepWindow::StepWindow(QWidget& window, const PanelSet& panels, QAction* toggle)
    : QWidget(&window, Qt::Tool), window_(window), panels_(panels),
      recorder_(std::make_unique<Recorder>(panels_, window))
{
    setObjectName(QStringLiteral("stepWindow"));
    setWindowTitle(tr("Velumbra - Schritt für Schritt"));
    // The static runs the installation once, however many windows are built.
    static const bool accessible = (QAccessible::installFactory(StepAccessible), true);
    (void)accessible;
    gate_ = new HoldGate(window, toggle, this);
    // Has no parent until Show places it on a panel, which then owns it and may delete it first.
    outline_ = new StepOutline;

    rows_ = new QListWidget;
    rows_->setObjectName(QStringLiteral("stepRows"));
    rows_->setAccessibleName(tr("Raster operations of the last command"));
    bits_ = new QListWidget;
    bits_->setObjectName(QStringLiteral("stepBits"));
    bits_->setAccessibleName(tr("The chosen pixel in bits"));
    bits_->setFocusPolicy(Qt::TabFocus);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("stepStatus"));
    status_->setWordWrap(true);
    auto* play = new QPushButton(tr("Play (Space)"));
    play->setObjectName(QStringLiteral("stepPlay"));
    connect(play, &QPushButton::clicked, this, &StepWindow::Play);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rows_, 3);
    layout->addWidget(status_);
    layout->addWidget(play);
    layout->addWidget(new QLabel(tr("The chosen pixel (click in a panel):")));
    layout->addWidget(bits_, 2);
    layout->addWidget(createWhatIf());
    resize(kWidth, kHeight);

    listTimer_ = new QTimer(this);
    listTimer_->setSingleShot(true);
    connect(listTimer_, &QTimer::timeout, this, &StepWindow::ListRows);
    player_ = new QTimer(this);
    player_->setInterval(kPlayMs);
    connect(player_, &QTimer::timeout, this, &StepWindow::PlayStep);
    connect(rows_, &QListWidget::currentRowChanged, this, &StepWindow::OnCurrentRow);
    connect(recorder_.get(), &Recorder::RowsChanged, this, &StepWindow::RowsChanged);
    connect(recorder_.get(), &Recorder::PanelPressed, this, &StepWindow::ChooseClickedPixel);
    // While the window is held the recorder is paused and reports no presses, so clicks that
    // choose a pixel come through the gate.
    connect(gate_, &HoldGate::Pressed, this, [this](QWidget* w, QPointF p) {
        const int panel = panels_.IndexOf(w);
        if (panel >= 0)
            ChooseClickedPixel(panel, p);
    });
    connect(gate_, &HoldGate::Refused, this, [this] {
        refused_ = true;
        SayStatus();
    });
    // Puts the present back while the panels still exist; the destructor no longer touches them.
    connect(gate_, &HoldGate::Closing, this, &StepWindow::ReturnToPresent);
    createKeys();
    SayStatus();
}

StepWindow::~StepWindow()
{
    // The panels may be gone already (the main window deletes its children
    // in turn): the present came back when the window closed.
    gate_->SetHeld(false);
    // Null when the panel under the outline has already deleted it, which delete accepts.
    delete outline_.data();
}

QWidget* StepWindow::createWhatIf()
{
    auto* box = new QGroupBox(tr("What if"));
    box->setObjectName(QStringLiteral("stepWhatIf"));
    auto* layout = new QVBoxLayout(box);
    auto* switches = new QGridLayout;
    whatIfGroup_ = new QButtonGroup(this);
    for (WhatIf w : {WhatIf::None, WhatIf::XorBeforeAnd, WhatIf::MaskInverted, WhatIf::XorWithPicture,
                     WhatIf::OrInsteadOfAnd, WhatIf::Key254}) {
        auto* b = new QRadioButton(WhatIfCaption(w));
        b->setObjectName(QStringLiteral("whatIf%1").arg(int(w)));
        b->setChecked(w == WhatIf::None);
        whatIfGroup_->addButton(b, int(w));
        // Three buttons a row: id 4 lands in row 1, column 1, both counted from 0.
        switches->addWidget(b, int(w) / 3, int(w) % 3);
    }
    // idClicked answers user clicks only, so setChecked in ChooseWhatIf does not call back into
    // it.
    connect(whatIfGroup_, &QButtonGroup::idClicked, this, [this](int id) { ChooseWhatIf(WhatIf(id)); });
    layout->addLayout(switches);
    whatIfCount_ = new QLabel;
    whatIfCount_->setObjectName(QStringLiteral("whatIfCount"));
    whatIfWhy_ = new QLabel;
    whatIfWhy_->setObjectName(QStringLiteral("whatIfWhy"));
    whatIfWhy_->setWordWrap(true);
    auto* pictures = new QHBoxLayout;
    whatIfReplayed_ = new QLabel;
    whatIfReplayed_->setObjectName(QStringLiteral("whatIfReplayed"));
    whatIfReal_ = new QLabel;
    whatIfReal_->setObjectName(QStringLiteral("whatIfReal"));
    pictures->addWidget(whatIfReplayed_);
    pictures->addWidget(whatIfReal_);
    pictures->addStretch();
    layout->addWidget(whatIfCount_);
    layout->addWidget(whatIfWhy_);
    layout->addLayout(pictures);
    return box;
}

void StepWindow::createKeys()
{
    rows_->installEventFilter(this);
    // The viewport receives the mouse presses, the list itself the keys; eventFilter needs both.
    rows_->viewport()->installEventFilter(this);
    bits_->installEventFilter(this);
}

namespace {

// The keys that act in this window while it has focus. The main window's
// own keys would take them otherwise: its window shortcuts also answer
// while one of its tool windows is active.
bool OwnKey(const QKeyEvent* k)
{
    // Combinations with Ctrl, Alt or Meta stay with the main window's shortcuts. The keypad flag
    // is let through so that the keypad's Enter and arrows count too.
    if (k->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    switch (k->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return true;
    default: return false;
    }
}

} // namespace

bool StepWindow::event(QEvent* e)
{
    // Accepting the override makes Qt deliver the key as an ordinary key press instead of firing a
    // shortcut.
    if (e->type() == QEvent::ShortcutOverride && OwnKey(static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    // Catches Escape from the children that eventFilter does not watch, such as the what-if
    // buttons.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        ReturnToPresent();
        return true;
    }
    return QWidget::event(e);
}

bool StepWindow::eventFilter(QObject* watched, QEvent* e)
{
    // A key or a click on a list not yet up to date works on the rows as
    // they are.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) && listTimer_->isActive())
        ListRows();
    // Space and Escape are taken before the list sees them; the other keys go on to it and move
    // the current row.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Space: Play(); return true;
        case Qt::Key_Escape: ReturnToPresent(); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void StepWindow::Place()
{
    PlaceBeside(*this, window_, kGap);
}

QSize StepWindow::sizeHint() const
{
    return QSize(kWidth, kHeight);
}

void StepWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Recording starts before the list is filled, so the list shows the recorder's fresh state.
    recorder_->SetRecording(true);
    ListRows();
    emit Shown(true);
}

void StepWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Stopped first: a later tick could put the panels back into a past moment after the window is
    // hidden.
    player_->stop();
    // Has to come before recording ends, since that emits RowsChanged and ListRows changes nothing
    // while held_ is set.
    ReturnToPresent();
    outline_->Show(nullptr, QRect());
    recorder_->SetRecording(false);
    emit Shown(false);
}

void StepWindow::RowsChanged()
{
    // A drag brings rows every move: the list, the bits and the status
    // follow at most every kListMs, so that the moves do not wait for
    // their text to be laid out.
    if (listClock_.isValid() && listClock_.elapsed() < kListMs) {
        // If the list was filled at 0 ms, rows at 40 ms start the timer, rows at 70 ms find it
        // running, and one update at 140 ms covers both.
        if (!listTimer_->isActive())
            listTimer_->start(kListMs);
        return;
    }
    ListRows();
}

void StepWindow::ListRows()
{
    listTimer_->stop();
    // Restarted on every call, so a direct call also delays the next update caused by new rows.
    listClock_.start();
    // The recorder is paused while held, and filling the list would move the selection off the row
    // being shown.
    if (held_)
        return;
    const auto& rows = recorder_->Rows();
    // Without this, setCurrentRow below would come back through OnCurrentRow into ShowRow.
    const QSignalBlocker quiet(rows_);
    // A drag adds a few rows a move: only those are added to the list.
    if (listedCommand_ != recorder_->Command() || rows_->count() > int(rows.size())) {
        rows_->clear();
        listedCommand_ = recorder_->Command();
    }
    for (int i = rows_->count(); i < int(rows.size()); ++i) {
        const QString text = RowText(i + 1, rows[std::size_t(i)]);
        auto* item = new QListWidgetItem(text, rows_);
        item->setData(Qt::AccessibleTextRole, text);
    }
    // Gives -1 for no rows, which leaves the list without a current row.
    shownRow_ = int(rows.size()) - 1;
    rows_->setCurrentRow(shownRow_);
    outline_->Show(nullptr, QRect());
    UpdateBits();
    UpdateWhatIf();
    SayStatus();
}

void StepWindow::OnCurrentRow(int row)
{
    ShowRow(row);
}

// With five rows, 0 to 3 are past moments that hold the window, while 4, anything above it and
// negative numbers return to the present. A row whose pictures were dropped is only selected.
void StepWindow::ShowRow(int row)
{
    // Brings the list up to date first, so that the row number and the list speak of the same
    // command.
    if (listTimer_->isActive())
        ListRows();
    const auto& rows = recorder_->Rows();
    const int last = int(rows.size()) - 1;
    if (row < 0 || row >= last) {
        ReturnToPresent();
        if (row == last && last >= 0)
            outline_->Show(rows[std::size_t(last)].dest >= 0 ? panels_.At(rows[std::size_t(last)].dest)->Widget()
                                                             : nullptr,
                           rows[std::size_t(last)].rect);
    } else if (rows[std::size_t(row)].after.empty()) {
        // An earlier drag move: its pictures are not kept.
        shownRow_ = row;
        // The panels stay as they are, be that the present or the moment shown before; only the
        // outline goes.
        outline_->Show(nullptr, QRect());
    } else {
        // Must precede PutBack: it saves the present and pauses the recorder, so the past pictures
        // are neither taken for the present nor recorded as new rows.
        Hold();
        panels_.PutBack(rows[std::size_t(row)].after);
        shownRow_ = row;
        const StepRow& r = rows[std::size_t(row)];
        outline_->Show(r.dest >= 0 ? panels_.At(r.dest)->Widget() : nullptr, r.rect);
    }
    // The call may come from Play or from code rather than the list, and ReturnToPresent may have
    // chosen another row than the one asked for.
    if (rows_->currentRow() != shownRow_) {
        const QSignalBlocker quiet(rows_);
        rows_->setCurrentRow(shownRow_);
    }
    SayStatus();
}

void StepWindow::Hold()
{
    // Stepping from one past row to another must not take the panels again, or present_ would
    // become a past moment.
    if (held_)
        return;
    present_ = panels_.Take();
    recorder_->SetPaused(true);
    gate_->SetHeld(true);
    held_ = true;
    refused_ = false;
}

void StepWindow::ReturnToPresent()
{
    const int last = int(recorder_->Rows().size()) - 1;
    // Set even when nothing is held, as ShowRow relies on it to select the last row.
    shownRow_ = last;
    if (!held_)
        return;
    // Done while the recorder is still paused, so that the way back adds no rows.
    panels_.PutBack(present_);
    present_.clear();
    gate_->SetHeld(false);
    recorder_->SetPaused(false);
    held_ = false;
    refused_ = false;
    outline_->Show(nullptr, QRect());
    if (rows_->currentRow() != last) {
        const QSignalBlocker quiet(rows_);
        rows_->setCurrentRow(last);
    }
    SayStatus();
}

bool StepWindow::Held() const
{
    return held_;
}

void StepWindow::Play()
{
    // A second call stops the run and leaves the row reached on the panels.
    if (player_->isActive()) {
        player_->stop();
        return;
    }
    const int last = int(recorder_->Rows().size()) - 1;
    if (last < 0)
        return;
    // From the start when the present is shown.
    if (!held_)
        ShowRow(0);
    // When a past row is already held, the run goes on from shownRow_.
    player_->start();
}

bool StepWindow::Playing() const
{
    return player_->isActive();
}

void StepWindow::PlayStep()
{
    const int last = int(recorder_->Rows().size()) - 1;
    // With five rows and row 3 shown, this shows row 4, which is the present, and the timer stops.
    // If the rows have gone, last is -1 and it stops as well.
    ShowRow(std::min(shownRow_ + 1, last));
    if (shownRow_ >= last)
        player_->stop();
}

void StepWindow::SayStatus()
{
    const int n = int(recorder_->Rows().size());
    QString text;
    if (n == 0)
        text = tr("Nothing recorded yet: open a picture or drag a piece while this window is shown.");
    else if (!held_)
        text = tr("%1 raster operations in the last command; the panels show the present. Choose a row to see "
                  "them right after it.")
                   .arg(n);
    else
        text = tr("Step %1 of %2: the panels show that moment, so the picture is held and gestures and edits do "
                  "nothing. Esc, closing this window or the last row returns to the present.")
                   .arg(shownRow_ + 1)
                   .arg(n);
    // Overrides the texts above, as such a row can be chosen both while held and while the present
    // is shown.
    if (n > 0 && shownRow_ >= 0 && shownRow_ < n && recorder_->Rows()[std::size_t(shownRow_)].after.empty())
        text = tr("Step %1 of %2 belongs to an earlier drag move, whose pictures are not kept: the rows of the "
                  "last move show theirs.")
                   .arg(shownRow_ + 1)
                   .arg(n);
    // Comes last so that it prefixes whichever text was chosen. refused_ stays set while stepping
    // through rows, until the next return to the present.
    if (held_ && refused_)
        text = tr("That did nothing: ") + text;
    status_->setText(text);
    status_->setAccessibleName(text);
}

void StepWindow::ChoosePixel(int panel, QPoint p)
{
    pixelPanel_ = panel;
    pixel_ = p;
    UpdateBits();
}

void StepWindow::ChooseClickedPixel(int panel, QPointF onWidget)
{
    // A zoomed panel's widget is larger or smaller than its picture: the
    // pixel to follow is the one under the pointer, not the widget point.
    const QPointF p = panels_.At(panel)->ToPicture(onWidget);
    // Floor, not truncation: -0.5 becomes -1, outside the picture, where a plain cast would give
    // pixel 0.
    ChoosePixel(panel, QPoint(int(std::floor(p.x())), int(std::floor(p.y()))));
}

void StepWindow::ChoosePanelPixel(const QWidget* panel, QPoint p)
{
    const int i = panels_.IndexOf(panel);
    if (i >= 0)
        ChoosePixel(i, p);
}

// Rebuilds the whole trace from the recorded rows, so it runs both when the list is filled and
// when another pixel is chosen.
void StepWindow::UpdateBits()
{
    bits_->clear();
    if (pixelPanel_ < 0)
        return;
    for (const QString& line : TraceLines(recorder_->Rows(), pixelPanel_, pixel_)) {
        auto* item = new QListWidgetItem(line, bits_);
        item->setData(Qt::AccessibleTextRole, line);
    }
}

void StepWindow::ChooseWhatIf(WhatIf w)
{
    whatIfChoice_ = w;
    // A choice made from code has to move the radio button too; after a click it is already
    // checked.
    if (QAbstractButton* b = whatIfGroup_->button(int(w)); b && !b->isChecked())
        b->setChecked(true);
    UpdateWhatIf();
}

void StepWindow::UpdateWhatIf()
{
    // Cleared first, so that LastWhatIf does not go on returning the result of an earlier choice
    // or command.
    whatIf_ = WhatIfResult();
    if (whatIfChoice_ == WhatIf::None || recorder_->Rows().empty()) {
        whatIfCount_->clear();
        whatIfWhy_->clear();
        whatIfReplayed_->clear();
        whatIfReal_->clear();
        return;
    }
    const auto& all = recorder_->Rows();
    // Base() is the state just before row BaseRow(), so earlier rows must not be replayed on it:
    // with ten rows and a base row of 6, rows 6 to 9 are used. The minimum keeps the start within
    // the list.
    const std::vector<StepRow> rows(all.begin() + std::min<std::ptrdiff_t>(recorder_->BaseRow(), all.size()),
                                    all.end());
    whatIf_ = ReplayWhatIf(recorder_->Base(), rows, whatIfChoice_);
    const QString count = tr("%1: %2 pixels of %3 differ from what was done")
                              .arg(WhatIfCaption(whatIfChoice_))
                              .arg(whatIf_.differing)
                              .arg(StepPanels::Name(whatIf_.panel));
    whatIfCount_->setText(count);
    whatIfCount_->setAccessibleName(count);
    whatIfWhy_->setText(whatIf_.explanation);
    whatIfWhy_->setAccessibleName(whatIf_.explanation);
    // A null image gives an empty pixmap, which blanks the label. Fast scaling picks existing
    // pixels and does not blend, so differing pixels keep their true colours.
    const auto thumb = [](const QImage& i) {
        return i.isNull() ? QPixmap()
                          : QPixmap::fromImage(
                                i.scaled(kWhatIfSide, kWhatIfSide, Qt::KeepAspectRatio, Qt::FastTransformation));
    };
    whatIfReplayed_->setPixmap(thumb(whatIf_.replayed));
    whatIfReplayed_->setAccessibleName(tr("What if"));
    whatIfReal_->setPixmap(thumb(whatIf_.real));
    whatIfReal_->setAccessibleName(tr("As it was done"));
}
