// SPDX-License-Identifier: MIT
#include "editor/mask/backgroundview.h"

#include "editor/mask/backgroundwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

// Ties a checkable menu item to the background window, so that either one can open or close the
// view and both agree. Ticking the item makes the window on first use and shows it, and the
// window's Shown signal sets the tick in return. createViewItem has to run before the first call
// of Window(), which connects that signal only if the item exists.
BackgroundView::BackgroundView(QMainWindow& window, const PanelSet& panels, const SelectionState& selection)
    : window_(window), panels_(panels), selection_(selection)
{
}

void BackgroundView::createViewItem()
{
    QMenu* view = window_.menuBar()->findChild<QMenu*>(QStringLiteral("View"));
    if (!view)
        view = window_.findChild<QMenu*>(QStringLiteral("View"));
    if (!view)
        return;
    // Stays null when the menu has no separator; insertAction then appends the item.
    QAction* before = nullptr;
    for (QAction* a : view->actions())
        if (a->isSeparator()) {
            before = a;
            break;
        }
    item_ = new QAction(QCoreApplication::translate("BackgroundView", "Auf &Hintergrund"), view);
    item_->setObjectName(QStringLiteral("viewOnBackground"));
    item_->setCheckable(true);
    view->insertAction(before, item_);
    QObject::connect(item_, &QAction::toggled, item_, [this](bool on) {
        if (on)
            Window()->show();
        else if (background_)
            background_->hide();
    });
}

BackgroundWindow* BackgroundView::Window()
{
    if (!background_) {
        background_ = new BackgroundWindow(window_, panels_, selection_);
        // Closing the window unticks the item.
        if (item_)
            QObject::connect(background_, &BackgroundWindow::Shown, item_, &QAction::setChecked);
    }
    return background_;
}
