// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#include "editor/about.h"

#include "editor/windowicon.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <memory>

// Builds the about box and a help menu whose entry opens a fresh box at each trigger, so nothing
// is kept between showings.
QMessageBox* CreateAboutBox(QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setWindowTitle(QCoreApplication::translate("About", "Velumbra - About"));
    box->setIconPixmap(VelumbraIcon().pixmap(32, 32));
    box->setTextFormat(Qt::RichText);
    // QStringLiteral pastes a prefix onto its argument, so VELUMBRA_VERSION must expand to a
    // string literal.
    box->setText(QStringLiteral("<b>Velumbra %1</b>").arg(QStringLiteral(VELUMBRA_VERSION)));
    box->setInformativeText(QCoreApplication::translate(
        "About", "<p>Shows, step by step, how a picture is drawn with a transparent colour by the mask "
                 "technique.</p>"
                 "<p>Copyright 2026 The Velumbra developers.<br>"
                 "Free software under the MIT licence.</p>"));
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

void ShowAbout(QWidget* parent)
{
    // The box is also a child of `parent`; deleting it here takes it off the parent's list, so
    // closed boxes do not pile up until the window goes.
    const std::unique_ptr<QMessageBox> box(CreateAboutBox(parent));
    box->exec();
}

void CreateHelpMenu(QMainWindow& window)
{
    QMenu* hilfe = window.menuBar()->addMenu(QCoreApplication::translate("About", "&Hilfe"));
    hilfe->setObjectName(QStringLiteral("mnuHilfe"));
    QAction* about = hilfe->addAction(QCoreApplication::translate("About", "&Über Velumbra"));
    about->setObjectName(QStringLiteral("mnuAbout"));
    // On macOS this role moves the entry into the application menu.
    about->setMenuRole(QAction::AboutRole);
    // With the window as context, the connection ends with it, so the captured reference is not
    // used afterwards.
    QObject::connect(about, &QAction::triggered, &window, [&window] { ShowAbout(&window); });
}
