// SPDX-License-Identifier: MIT
#include "editor/view/viewmenu.h"

#include "editor/panels/panellayout.h"
#include "editor/stepbystep/stepwindow.h"
#include "toolkit/panel.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <utility>

// Builds the "&Ansicht" menu and lets its ticks drive the loupe, the step window and the
// arrangement of the panels. createViewMenu must run before Loupe or Steps, because both use the
// actions it makes. Each window is made on first demand and kept from then on, and its Shown
// signal feeds back into the tick that opens it. Once both windows exist, Link passes the loupe's
// pinned pixel on to the step window.
ViewMenu::ViewMenu(QMainWindow& window, const PanelSet& panels, const SelectionState& selection,
                   LoupeWindow::Counts counts)
    : window_(window), panels_(panels), selection_(selection), counts_(std::move(counts))
{
}

// `layout` is captured by reference in the "Nebeneinander" handler, so it must outlive that
// action.
void ViewMenu::createViewMenu(PanelLayout& layout)
{
    auto* view = new QMenu(QCoreApplication::translate("ViewMenu", "&Ansicht"), &window_);
    view->setObjectName(QStringLiteral("View"));
    // After the menus before it, before "&Hilfe" when that is already there.
    QAction* before = nullptr;
    // Found by object name, so a translated title does not matter.
    for (QAction* a : window_.menuBar()->actions())
        if (a->menu() && a->menu()->objectName() == QStringLiteral("mnuHilfe"))
            before = a;
    // With `before` still null, Qt appends the menu at the end of the bar.
    window_.menuBar()->insertMenu(before, view);

    lupeAction_ = view->addAction(QCoreApplication::translate("ViewMenu", "&Lupe"));
    lupeAction_->setObjectName(QStringLiteral("viewLoupe"));
    lupeAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    lupeAction_->setCheckable(true);
    // toggled fires only when the tick really changes. So when Shown sets the tick to the state it
    // already has, the round trip between window and action ends there.
    QObject::connect(lupeAction_, &QAction::toggled, lupeAction_, [this](bool on) {
        if (on) {
            LoupeWindow* l = Loupe();
            l->PlaceBeside();
            l->show();
        } else if (loupe_) {
            loupe_->hide();
        }
    });

    nearWhiteAction_ = view->addAction(QCoreApplication::translate("ViewMenu", "&Fast-Weiß hervorheben"));
    nearWhiteAction_->setObjectName(QStringLiteral("viewNearWhite"));
    nearWhiteAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    nearWhiteAction_->setCheckable(true);
    // A loupe made by this call already got the new tick in Loupe(); setting it again here serves
    // the loupe that existed before.
    QObject::connect(nearWhiteAction_, &QAction::toggled, nearWhiteAction_,
                     [this](bool on) { Loupe()->SetHighlight(on); });

    sideBySideAction_ = view->addAction(QCoreApplication::translate("ViewMenu", "&Nebeneinander"));
    sideBySideAction_->setObjectName(QStringLiteral("viewSideBySide"));
    sideBySideAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    sideBySideAction_->setCheckable(true);
    QObject::connect(sideBySideAction_, &QAction::toggled, sideBySideAction_, [&layout](bool on) {
        layout.SetArrangement(on ? PanelLayout::Arrangement::Grid : PanelLayout::Arrangement::Designed);
    });

    stepsAction_ = view->addAction(QCoreApplication::translate("ViewMenu", "&Schritt für Schritt"));
    stepsAction_->setObjectName(QStringLiteral("viewStepByStep"));
    stepsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    stepsAction_->setCheckable(true);
    QObject::connect(stepsAction_, &QAction::toggled, stepsAction_, [this](bool on) {
        if (on) {
            StepWindow* s = Steps();
            s->Place();
            s->show();
        } else if (steps_)
            steps_->hide();
    });
}

StepWindow* ViewMenu::Steps()
{
    // Made on first use; it records only while shown.
    if (!steps_) {
        // steps_ has to be set before Link(), which tests both pointers.
        steps_ = new StepWindow(window_, panels_, stepsAction_);
        QObject::connect(steps_, &StepWindow::Shown, stepsAction_, &QAction::setChecked);
        Link();
    }
    return steps_;
}

LoupeWindow* ViewMenu::Loupe()
{
    // Made on first use: a loupe never shown costs nothing.
    if (!loupe_) {
        loupe_ = new LoupeWindow(window_, panels_, selection_, counts_);
        // The tick and the extra lines may have been set while there was no loupe, so a new one
        // catches up here.
        loupe_->SetHighlight(nearWhiteAction_->isChecked());
        loupe_->SetMoreLines(more_);
        // Closing the window unticks "Lupe".
        QObject::connect(loupe_, &LoupeWindow::Shown, lupeAction_, &QAction::setChecked);
        Link();
    }
    return loupe_;
}

void ViewMenu::SetLoupeLines(LoupeWindow::MoreLines more)
{
    // Kept even when there is no loupe yet: Loupe() hands it to the one made later.
    more_ = std::move(more);
    if (loupe_)
        loupe_->SetMoreLines(more_);
}

void ViewMenu::Link()
{
    // Both makers call this, and each does so once, right after making its window. The first call
    // finds the other window missing and does nothing; the second connects, so there is exactly
    // one connection whichever window comes first.
    if (loupe_ && steps_)
        QObject::connect(loupe_, &LoupeWindow::PinnedAt, steps_, [s = steps_](const tk::Panel* panel, QPoint p) {
            s->ChoosePanelPixel(panel ? panel->Widget() : nullptr, p);
        });
}

void ViewMenu::PictureOpened()
{
    // Does not go through Loupe(), so opening a picture never makes a loupe.
    if (loupe_)
        loupe_->PictureOpened();
}
