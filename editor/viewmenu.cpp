// SPDX-License-Identifier: MIT
// "&Ansicht": the loupe, its near-white marks, and the side-by-side layout.
#include "editor/form1.h"

#include "editor/loupewindow.h"
#include "editor/panellayout.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// Adds the "&Ansicht" menu to the form and wires its ticks to the loupe and the panel arrangement.
// It must run before Loupe() is called, because a new loupe reads the near-white tick and is
// connected to the "Lupe" action. The loupe's Shown signal sets that tick in turn, and the
// exchange stops there because toggled fires only on a real change.
void Form1::createViewMenu()
{
    auto* view = new QMenu(QStringLiteral("&Ansicht"), this);
    view->setObjectName(QStringLiteral("View"));
    // After the menus before it, before "&Hilfe" when that is already there.
    QAction* before = nullptr;
    // Compared by the visible title including its ampersand; if no title matches, `before` stays
    // null and the menu goes to the end of the bar.
    for (QAction* a : menuBar()->actions())
        if (a->text() == QStringLiteral("&Hilfe"))
            before = a;
    menuBar()->insertMenu(before, view);

    lupeAction_ = view->addAction(QStringLiteral("Lupe"));
    lupeAction_->setObjectName(QStringLiteral("viewLoupe"));
    lupeAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    lupeAction_->setCheckable(true);
    connect(lupeAction_, &QAction::toggled, this, [this](bool on) {
        if (on) {
            LoupeWindow* l = Loupe();
            l->PlaceBeside();
            l->show();
        } else if (loupe_) {
            loupe_->hide();
        }
    });

    nearWhiteAction_ = view->addAction(QStringLiteral("Fast-Weiß hervorheben"));
    nearWhiteAction_->setObjectName(QStringLiteral("viewNearWhite"));
    nearWhiteAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    nearWhiteAction_->setCheckable(true);
    connect(nearWhiteAction_, &QAction::toggled, this, [this](bool on) { Loupe()->SetHighlight(on); });

    sideBySideAction_ = view->addAction(QStringLiteral("Nebeneinander"));
    sideBySideAction_->setObjectName(QStringLiteral("viewSideBySide"));
    sideBySideAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    sideBySideAction_->setCheckable(true);
    // layout_ is read when the item is toggled, not when the menu is made.
    connect(sideBySideAction_, &QAction::toggled, this, [this](bool on) {
        layout_->SetArrangement(on ? PanelLayout::Arrangement::Grid : PanelLayout::Arrangement::Designed);
    });
}

LoupeWindow* Form1::Loupe()
{
    // Made on first use: a loupe never shown costs nothing.
    if (!loupe_) {
        loupe_ = new LoupeWindow(*this);
        // The tick may have been set before this loupe existed.
        loupe_->SetHighlight(nearWhiteAction_->isChecked());
        // Closing the window unticks "Lupe".
        connect(loupe_, &LoupeWindow::Shown, lupeAction_, &QAction::setChecked);
    }
    return loupe_;
}
