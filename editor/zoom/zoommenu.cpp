// SPDX-License-Identifier: MIT
#include "editor/zoom/zoommenu.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>

// Offers the zoom as menu items and shows its state in the ticks and the status bar. The items
// only ask zoom_ for a step; the display follows from its Changed signal through Show, so a zoom
// by Ctrl+wheel updates it just the same. createZoomItems must run once before the zoom first
// changes, because Show uses the actions and the label made there.
ZoomMenu::ZoomMenu(QMainWindow& window, const PanelSet& panels, PanelLayout& layout)
    : QObject(&window), window_(window), zoom_(panels, layout, this)
{
    connect(&zoom_, &PanelZoom::Changed, this, &ZoomMenu::Show);
}

void ZoomMenu::createZoomItems(QMenu* view)
{
    view->addSeparator();
    in_ = view->addAction(QStringLiteral("&Vergrößern"));
    in_->setObjectName(QStringLiteral("viewZoomIn"));
    // The equals key is there for keyboards where plus is its shifted sign.
    in_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(in_, &QAction::triggered, &zoom_, &PanelZoom::In);
    out_ = view->addAction(QStringLiteral("Ver&kleinern"));
    out_->setObjectName(QStringLiteral("viewZoomOut"));
    out_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(out_, &QAction::triggered, &zoom_, &PanelZoom::Out);
    QAction* one = view->addAction(QStringLiteral("&Originalgröße"));
    one->setObjectName(QStringLiteral("viewZoomOne"));
    one->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(one, &QAction::triggered, &zoom_, &PanelZoom::One);
    QAction* fit = view->addAction(QStringLiteral("&Einpassen"));
    fit->setObjectName(QStringLiteral("viewZoomFit"));
    fit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_9));
    connect(fit, &QAction::triggered, &zoom_, &PanelZoom::Fit);

    QMenu* steps = view->addMenu(QStringLiteral("&Zoom"));
    steps->setObjectName(QStringLiteral("viewZoomSteps"));
    // An action group is exclusive by default, so ticking one step in Show unticks the one before.
    auto* group = new QActionGroup(steps);
    // steps_ gets one action per zoom step in the same order, so Show can use a step as the index
    // into both.
    for (std::size_t i = 0; i < tk::kZoomSteps.size(); ++i) {
        QAction* a = steps->addAction(PanelZoom::StepName(tk::kZoomSteps[i]));
        a->setObjectName(QStringLiteral("viewZoomStep%1").arg(i));
        a->setCheckable(true);
        group->addAction(a);
        // triggered comes from the user's choice and not from setChecked, so the tick set in Show
        // does not start another zoom.
        connect(a, &QAction::triggered, &zoom_, [this, i] { zoom_.SetStep(int(i)); });
        steps_.push_back(a);
    }

    status_ = new QLabel(&window_);
    status_->setObjectName(QStringLiteral("zoomStatus"));
    window_.statusBar()->addPermanentWidget(status_);
    // At one the window is as designed, with no bar below its panels; the
    // bar takes its room from the scrolling area, the window keeps its size.
    window_.statusBar()->hide();
    // No Changed has been sent for the starting step, so the display is set by hand.
    Show(zoom_.Step());
}

void ZoomMenu::Show(int step)
{
    const tk::Zoom z = tk::kZoomSteps[std::size_t(step)];
    steps_[std::size_t(step)]->setChecked(true);
    in_->setEnabled(step + 1 < int(tk::kZoomSteps.size()));
    out_->setEnabled(step > 0);
    // Four significant digits without trailing zeros, in the user's number format: a factor of
    // 0.125 reads 12.5 and a factor of 2 reads 200.
    const QString percent = QLocale().toString(z.Factor() * 100.0, 'g', 4);
    status_->setText(tr("Zoom %1 %").arg(percent));
    status_->setAccessibleName(tr("Zoom level"));
    status_->setAccessibleDescription(status_->text());
    window_.statusBar()->setVisible(!z.IsOne());
}
