// SPDX-License-Identifier: MIT
// The menu bar's access letters: no two items of one menu share one, every
// item added around "&Datei"'s first four has one, and those four are as
// they always were.
#include "editor/form1.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <string>

namespace {

// The access letter of a caption, lower case; 0 for none. "&&" is an
// ampersand shown, not a letter.
QChar AccessLetter(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

// Menus whose items are a list to walk with the arrows (the zoom's steps,
// numbers that cannot all have letters of their own).
bool ListMenu(const QMenu* m)
{
    return m->objectName() == QStringLiteral("viewZoomSteps");
}

enum class Depth { ThisMenu, WithSubmenus };
// Whether the menu's first four items are the window's own, which carry no
// access letters.
enum class FirstFour { Added, Designed };

void CheckMenu(const QString& path, const QList<QAction*>& items, FirstFour first,
               Depth depth = Depth::WithSubmenus)
{
    std::map<QChar, QString> taken;
    int index = 0;
    for (QAction* a : items) {
        if (a->isSeparator())
            continue;
        const bool designedItem = first == FirstFour::Designed && index < 4;
        ++index;
        const QString where = path + QStringLiteral(" > ") + a->text();
        const QChar letter = AccessLetter(a->text());
        if (letter.isNull()) {
            const QMenu* parent = qobject_cast<const QMenu*>(a->parent());
            EXPECT_TRUE(designedItem || (parent && ListMenu(parent)) || a->text().isEmpty())
                << where.toStdString() << " has no access letter";
        } else {
            EXPECT_FALSE(designedItem) << where.toStdString() << ": the first four items carry no letter";
            const auto [it, fresh] = taken.emplace(letter, a->text());
            EXPECT_TRUE(fresh) << where.toStdString() << " shares its access letter with "
                               << it->second.toStdString();
        }
        if (a->menu() && depth == Depth::WithSubmenus)
            CheckMenu(where, a->menu()->actions(), FirstFour::Added);
    }
}

} // namespace

TEST(AccessLetters, NoClashesInAnyMenuAndEveryAddedItemHasOne)
{
    Form1 w;
    const QList<QAction*> top = w.menuBar()->actions();
    ASSERT_FALSE(top.isEmpty());
    CheckMenu(QStringLiteral("menu bar"), top, FirstFour::Added, Depth::ThisMenu);
    for (QAction* m : top) {
        ASSERT_NE(m->menu(), nullptr) << m->text().toStdString();
        CheckMenu(m->text(), m->menu()->actions(),
                  m->text() == QStringLiteral("&Datei") ? FirstFour::Designed : FirstFour::Added);
    }
    // The first four stay as they are, names and keys.
    const QString four[] = {QStringLiteral("Öffnen"), QStringLiteral("Markieren"), QStringLiteral("Kopieren"),
                            QStringLiteral("Alles Markieren")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.MenuItem(i)->text(), four[i]);
}

TEST(AccessLetters, TheLetterIsReadAsQtReadsIt)
{
    EXPECT_EQ(AccessLetter(QStringLiteral("&Datei")), QLatin1Char('d'));
    EXPECT_EQ(AccessLetter(QStringLiteral("Ver&kleinern")), QLatin1Char('k'));
    EXPECT_EQ(AccessLetter(QStringLiteral("Schwarz && Weiß")), QChar());
    EXPECT_EQ(AccessLetter(QStringLiteral("A && &B")), QLatin1Char('b'));
    EXPECT_EQ(AccessLetter(QStringLiteral("Lupe")), QChar());
}
