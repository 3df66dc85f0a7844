// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#include "editor/about.h"
#include "editor/form1.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>

#include <memory>

namespace {

// Checks the about box from the menu entry to its contents. The box is inspected once on its own,
// built without being shown, and once through the menu item, where a timer reads and closes it
// while it is open. PlainText strips the markup so that the texts compare by their words.
QString PlainText(const QString& rich)
{
    QTextDocument doc;
    doc.setHtml(rich);
    return doc.toPlainText();
}

TEST(About, IsTheLastMenuWithOneItem)
{
    Form1 w;
    const QList<QAction*> menus = w.menuBar()->actions();
    // An assertion, because last() must not be called on an empty list.
    ASSERT_FALSE(menus.isEmpty());
    QMenu* hilfe = menus.last()->menu();
    ASSERT_NE(hilfe, nullptr);
    EXPECT_EQ(menus.last()->text(), QStringLiteral("&Hilfe"));
    ASSERT_EQ(hilfe->actions().size(), 1);
    EXPECT_EQ(hilfe->actions().first()->text(), QStringLiteral("&Über Velumbra"));
}

TEST(About, NamesTheProgramVersionPurposeAndLicence)
{
    // Without a parent no widget deletes the box, so the unique_ptr does.
    const std::unique_ptr<QMessageBox> box(CreateAboutBox(nullptr));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Velumbra - About"));
    EXPECT_EQ(PlainText(box->text()), QStringLiteral("Velumbra %1").arg(QStringLiteral(VELUMBRA_VERSION)));
    const QString more = PlainText(box->informativeText());
    EXPECT_TRUE(more.contains(QStringLiteral("transparent colour by the mask technique"))) << more.toStdString();
    EXPECT_TRUE(more.contains(QStringLiteral("MIT licence"))) << more.toStdString();
    EXPECT_TRUE(more.contains(QStringLiteral("The Velumbra developers"))) << more.toStdString();
    EXPECT_FALSE(box->iconPixmap().isNull());
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
}

TEST(About, TheMenuItemShowsTheBoxOverTheWindowAndChangesNothing)
{
    Form1 w;
    w.show();
    QAction* item = w.menuBar()->actions().last()->menu()->actions().first();
    QString seenTitle;
    QWidget* seenParent = nullptr;
    // Set before the trigger, so that it fires in the event loop the modal box runs; accept() then
    // closes the box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Without a box the title stays empty and the parent null, so the expectations below fail.
        if (!box)
            return;
        seenTitle = box->windowTitle();
        seenParent = box->parentWidget();
        box->accept();
    });
    item->trigger();
    EXPECT_EQ(seenTitle, QStringLiteral("Velumbra - About"));
    EXPECT_EQ(seenParent, &w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velumbra"));
    EXPECT_EQ(w.State().Tool, 0);
}

} // namespace
