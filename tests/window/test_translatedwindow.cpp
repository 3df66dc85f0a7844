// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
// Qt's own translations change Qt's texts, never the window's.
#include "app/qttranslations.h"
#include "editor/form1.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>

namespace {

// Removes every translator a test installed, so the next test starts from
// Qt's English.
class TranslatedWindow : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

TEST_F(TranslatedWindow, OurOwnMenusStayAsTheyAre)
{
    ASSERT_TRUE(InstallQtTranslations(*qApp, QLocale(QLocale::French, QLocale::France)));
    Form1 w;
    QStringList titles;
    for (QAction* a : w.menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles.first(), QStringLiteral("&Datei"));
    EXPECT_EQ(titles.last(), QStringLiteral("&Hilfe"));
    EXPECT_EQ(w.MenuItem(0)->text(), QStringLiteral("Öffnen"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velumbra"));
}

} // namespace
