// SPDX-License-Identifier: MIT
#include "editor/mask/maskmenu.h"

#include "editor/mask/edgeswindow.h"
#include "editor/mask/keypicker.h"
#include "editor/mask/keysettings.h"
#include "editor/mask/tolerancewindow.h"
#include "editor/panels/panelset.h"
#include "maskbuild/keyrulecounts.h"
#include "toolkit/panel.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

using ModBitmap::KeyRule;
using ModBitmap::Reach;

namespace {

// Builds the mask menu and ties its entries, the colour picker and two tool windows to the one
// rule kept in KeySettings. An input copies the rule in force, changes its own part and hands the
// copy to Apply, which re-keys the picture. The way back is ShowRule, which sets the checks, the
// status line and the tool windows from the kept rule, after each Apply and on
// KeySettings::Changed. The menu, picker and status line exist only once createMaskMenu has run;
// the tool windows are made when first asked for.
constexpr tk::Color kKeys[] = {tk::kWhite, ModBitmap::kMagenta, tk::kBlack};

// 0x00BBGGRR, as the program speaks colours.
tk::Color FromQColor(const QColor& c)
{
    // Red 255, green 128, blue 0 gives 0x0080FF.
    return tk::Color(c.red()) | (tk::Color(c.green()) << 8) | (tk::Color(c.blue()) << 16);
}

QColor ToQColor(tk::Color c)
{
    return QColor(int(c & 0xFFu), int((c >> 8) & 0xFFu), int((c >> 16) & 0xFFu));
}

} // namespace

MaskMenu::MaskMenu(QMainWindow& window, const PanelSet& panels, KeySettings& keys, PictureFile& file)
    : window_(window), panels_(panels), keys_(keys), file_(file)
{
    ask_ = [this](QColor initial) -> std::optional<QColor> {
        const QColor c =
            QColorDialog::getColor(initial, &window_, QStringLiteral("Velumbra - ") + tr("Key colour"));
        // QColorDialog reports a cancel as an invalid colour.
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    };
}

MaskMenu::~MaskMenu() = default;

void MaskMenu::createMaskMenu()
{
    auto* menu = new QMenu(tr("&Maske"), &window_);
    menu->setObjectName(QStringLiteral("mnuMaske"));
    QAction* before = nullptr;
    for (QAction* a : window_.menuBar()->actions())
        if (a->text() == QStringLiteral("&Hilfe"))
            before = a;
    // With no "&Hilfe" found, before is null and Qt puts the menu last.
    window_.menuBar()->insertMenu(before, menu);

    QMenu* keyMenu = menu->addMenu(tr("&Schlüsselfarbe"));
    keyMenu->setObjectName(QStringLiteral("mnuKeyColour"));
    auto* group = new QActionGroup(menu);
    // Optional, so that all three can be unchecked when the key is some other colour. Choosing the
    // checked entry again unchecks it, until ShowRule in Apply checks it again.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const char* captions[] = {QT_TR_NOOP("&Weiß"), QT_TR_NOOP("&Magenta"), QT_TR_NOOP("&Schwarz")};
    const char* names[] = {"mnuKeyWhite", "mnuKeyMagenta", "mnuKeyBlack"};
    for (std::size_t i = 0; i < keyActions_.size(); ++i) {
        QAction* a = keyMenu->addAction(tr(captions[i]));
        a->setObjectName(QString::fromLatin1(names[i]));
        a->setCheckable(true);
        group->addAction(a);
        // kKeys, the captions and the names share one order, so the index picks the colour. The
        // lambda takes a copy because it outlives the loop.
        const tk::Color key = kKeys[i];
        connect(a, &QAction::triggered, this, [this, key] { SetKey(key); });
        keyActions_[i] = a;
    }
    picker_ = new KeyPicker(panels_, this);
    connect(picker_, &KeyPicker::Picked, this, [this](tk::Color c) { SetKey(c); });
    QAction* fromPicture = keyMenu->addAction(tr("&Aus dem Bild\u2026"));
    fromPicture->setObjectName(QStringLiteral("mnuKeyFromPicture"));
    connect(fromPicture, &QAction::triggered, picker_, &KeyPicker::Start);
    QAction* other = keyMenu->addAction(tr("A&ndere Farbe\u2026"));
    other->setObjectName(QStringLiteral("mnuKeyOther"));
    connect(other, &QAction::triggered, this, [this] { AskColour(); });

    QAction* tolerance = menu->addAction(tr("&Toleranz\u2026"));
    tolerance->setObjectName(QStringLiteral("mnuTolerance"));
    tolerance->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(tolerance, &QAction::triggered, this, [this] {
        ToleranceWindow* t = Tolerance();
        t->show();
        t->raise();
        // Has to follow show(), as ShowCounts does nothing for a hidden window.
        ShowCounts();
    });

    fromBorder_ = menu->addAction(tr("&Nur vom Rand her"));
    fromBorder_->setObjectName(QStringLiteral("mnuFromBorder"));
    fromBorder_->setCheckable(true);
    // Connected to triggered, not toggled: setChecked in ShowRule emits toggled but not triggered,
    // so showing a rule does not re-key the picture again.
    connect(fromBorder_, &QAction::triggered, this, [this](bool on) {
        KeyRule r = keys_.Rule();
        r.reach = on ? Reach::FromBorder : Reach::Everywhere;
        Apply(r);
    });

    QAction* edges = menu->addAction(tr("&Ränder\u2026"));
    edges->setObjectName(QStringLiteral("mnuEdges"));
    connect(edges, &QAction::triggered, this, [this] {
        EdgesWindow* e = EdgesTool();
        e->show();
        e->raise();
    });

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("keyStatus"));
    window_.statusBar()->addWidget(status_, 1);
    // Starts out hidden; the ShowRule at the end of this method brings the bar in when the kept
    // rule is not the default.
    window_.statusBar()->setVisible(false);

    // Apply calls ShowRule itself, but a rule can also be set from elsewhere, as by undo through
    // PutBackRule, and reaches the menu only this way.
    connect(&keys_, &KeySettings::Changed, this, [this] {
        ShowRule();
        ShowCounts();
    });
    ShowRule();
}

ToleranceWindow* MaskMenu::Tolerance()
{
    if (!tolerance_) {
        tolerance_ = new ToleranceWindow(window_);
        // Filled in before the connection is made, so that the first values cannot come back as a
        // change of rule.
        tolerance_->ShowRule(keys_.Rule());
        connect(tolerance_, &ToleranceWindow::ToleranceChanged, this, [this](int t, RekeyPhase phase) {
            KeyRule r = keys_.Rule();
            r.tolerance = t;
            // The window's phase goes on to Rekey with the rule; the other callers of Apply leave
            // it at Done.
            Apply(r, phase);
        });
    }
    return tolerance_;
}

EdgesWindow* MaskMenu::EdgesTool()
{
    if (!edges_) {
        edges_ = new EdgesWindow(window_);
        edges_->ShowRule(keys_.Rule());
        connect(edges_, &EdgesWindow::EdgesChanged, this, [this](ModBitmap::Edges e, int distance) {
            // Copied at the moment of the change, not when the window was made, so a key,
            // tolerance or reach set in between is kept.
            KeyRule r = keys_.Rule();
            r.edges = e;
            r.edgeDistance = distance;
            Apply(r);
        });
    }
    return edges_;
}

KeyRule MaskMenu::WithKey(tk::Color key) const
{
    KeyRule r = keys_.Rule();
    // Drops the top byte and keeps the three colour bytes: 0xFF0080FF becomes 0x0080FF.
    r.key = key & 0x00FFFFFFu;
    return r;
}

void MaskMenu::Apply(const KeyRule& rule, RekeyPhase phase)
{
    file_.Rekey(rule, phase);
    // The same rule again changes no setting, and tells nothing.
    ShowRule();
}

void MaskMenu::AskColour()
{
    if (const std::optional<QColor> c = ask_(ToQColor(keys_.Rule().key)))
        SetKey(FromQColor(*c));
}

void MaskMenu::ShowRule()
{
    // The widgets below are checked for null because the tool windows may not have been asked for
    // yet.
    const KeyRule& r = keys_.Rule();
    for (std::size_t i = 0; i < keyActions_.size(); ++i)
        if (keyActions_[i])
            keyActions_[i]->setChecked(r.key == kKeys[i]);
    if (fromBorder_)
        fromBorder_->setChecked(r.reach == Reach::FromBorder);
    if (status_) {
        status_->setText(ModBitmap::StatusText(r));
        ShowStatusBar(r != KeyRule());
    }
    if (tolerance_)
        tolerance_->ShowRule(r);
    if (edges_)
        edges_->ShowRule(r);
}

void MaskMenu::ShowStatusBar(bool shown)
{
    // With the default rule the window is exactly its designed self; under
    // any other the rule is in sight, on a bar that adds to the window
    // rather than taking from the panels' room.
    QStatusBar* bar = window_.statusBar();
    // Asks whether the bar would be seen if the window were. isVisible() is false for everything
    // in a window not yet shown, so a bar turned on by then could not be turned off again.
    if (bar->isVisibleTo(&window_) == shown)
        return;
    const int grow = bar->sizeHint().height();
    // Taken before the bar changes, because activating the layout can resize the window by itself.
    // With a bar 22 high, a window of 480 goes to 502, and back to 480 when the bar is hidden.
    const QSize before = window_.size();
    bar->setVisible(shown);
    // The window's least size follows the bar now, not at the next layout.
    if (QLayout* layout = window_.layout())
        layout->activate();
    // A maximized or full-screen window keeps its size, and the bar then takes its room from
    // inside it.
    if (window_.isVisible() && !(window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        window_.resize(before.width(), before.height() + (shown ? grow : -grow));
}

QString MaskMenu::LoupeLines(const tk::Panel* panel, QPoint p)
{
    return probe_.Lines(panels_, keys_.Rule(), panel, p);
}

void MaskMenu::ShowCounts()
{
    // The counts are seen only in the tolerance window, so nothing is counted while it is not made
    // or is hidden.
    if (!tolerance_ || !tolerance_->isVisible())
        return;
    const tk::StdPicture picture = panels_.PicDatei->Picture();
    // Without an opened picture the null pointer stands for no counts, as distinct from counts of
    // zero.
    if (!file_.HasOpened() || picture.IsEmpty()) {
        tolerance_->ShowCounts(nullptr);
        return;
    }
    const ModBitmap::KeyRuleCounts counts = ModBitmap::CountKeyRule(picture, keys_.Rule());
    // Points to a local, so it is good only for the length of this call.
    tolerance_->ShowCounts(&counts);
}
