// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
// Qt's own translations change Qt's texts, never the window's; the
// program's own translation changes its messages and leaves the window's
// designed texts as they are.
#include "app/qttranslations.h"
#include "editor/form1.h"
#include "editor/view/probe.h"
#include "maskbuild/keycounts.h"
#include "toolkit/commondialog.h"
#include "toolkit/msgbox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>

#include <optional>

namespace {

// Removes every translator a test installed, so the next test starts from
// Qt's English.
class TranslatedWindow : public ::testing::Test {
protected:
    // Runs after every test, even one that an ASSERT ended early, so that hooks and translators do
    // not reach the next test.
    void TearDown() override
    {
        // The responder and the sink set by OpenMissingFile refer to a Seen local to that
        // function, so both are replaced here before another test can call them.
        tk::CommonDialog::SetResponder({});
        tk::SetMsgSink({});
        // findChildren returns a list of its own, so deleting a translator inside the loop does
        // not disturb the iteration. It finds only translators that are children of the
        // application object.
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

// With French installed, a menu text that went through Qt's translations would no longer read
// German, so the German literals below tell the two apart.
TEST_F(TranslatedWindow, OurOwnMenusStayAsTheyAre)
{
    // Installed before the window is built, so that texts set during construction already meet the
    // translators.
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

// Plain copies of the texts, which stay readable after OpenMissingFile has destroyed its window.
struct Seen {
    QString menuTitle;
    QStringList items, labels;
    QString caption, dialogTitle, dialogFilter, message;
};

// The window's designed texts, and the message that "Öffnen" of a file
// that is not there gives.
Seen OpenMissingFile()
{
    Seen seen;
    // Keeps the text alone, and the last one if several messages come; without a message the field
    // stays empty and the comparison fails.
    tk::SetMsgSink([&](tk::MsgIcon, const QString&, const QString& text) { seen.message = text; });
    Form1 w;
    seen.menuTitle = w.menuBar()->actions().first()->text();
    for (int i = 0; i < 4; ++i)
        seen.items << w.MenuItem(i)->text();
    // The order here is the order of the list in ExpectDesignedTexts: Label8 pairs with
    // "Picture1", Label9 with "Thumbnail". A label added here needs its text at the same place
    // there.
    for (const char* name :
         {"Label8", "Label1", "Label7", "Label2", "Label3", "Label4", "Label5", "Label6", "Label9"})
        seen.labels << w.findChild<QLabel*>(QString::fromLatin1(name))->text();
    seen.caption = w.windowTitle();
    tk::CommonDialog::SetResponder([&](const tk::CommonDialog& d) {
        seen.dialogTitle = d.DialogTitle;
        seen.dialogFilter = d.Filter;
        return std::optional<QString>(QStringLiteral("/nonexistent/missing.png"));
    });
    // Both hooks must be set by now, and the dialog and the message must have come when trigger
    // returns, because seen is handed back next.
    w.MenuItem(0)->trigger();
    return seen;
}

// Called with German and with no translation installed, against the same literals. EXPECT rather
// than ASSERT reports each text that differs, not just the first.
void ExpectDesignedTexts(const Seen& seen)
{
    EXPECT_EQ(seen.menuTitle, QStringLiteral("&Datei"));
    EXPECT_EQ(seen.items, QStringList({QStringLiteral("Öffnen"), QStringLiteral("Markieren"),
                                       QStringLiteral("Kopieren"), QStringLiteral("Alles Markieren")}));
    EXPECT_EQ(
        seen.labels,
        QStringList({QStringLiteral("Picture1"), QStringLiteral("Picture2"), QStringLiteral("Picture1Copy"),
                     QStringLiteral("PicImage"), QStringLiteral("PicMask"), QStringLiteral("PicScaleImage"),
                     QStringLiteral("PicScaleMask"), QStringLiteral("PicDatei"), QStringLiteral("Thumbnail")}));
    EXPECT_EQ(seen.caption, QStringLiteral("Velumbra"));
    EXPECT_EQ(seen.dialogTitle, QStringLiteral("Velumbra - Open"));
    EXPECT_EQ(seen.dialogFilter, QStringLiteral("Icon Files (*.*)|*.*"));
}

TEST_F(TranslatedWindow, GermanMessagesAroundTheDesignedTexts)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    ASSERT_TRUE(InstallQtTranslations(*qApp, german));
    ASSERT_TRUE(InstallOwnTranslations(*qApp, german));
    const Seen seen = OpenMissingFile();
    ExpectDesignedTexts(seen);
    // Only the file's name appears, not its folder. U+201C closes the quotation in German but
    // opens it in the English message below.
    EXPECT_EQ(seen.message,
              QStringLiteral("\u201Emissing.png\u201C kann nicht ge\u00F6ffnet werden: die Datei gibt es nicht."));
}

// Numbers are written as the text's language writes them.
TEST_F(TranslatedWindow, GermanCountsLine)
{
    ModBitmap::KeyCounts counts;
    counts.pixels = 12936;
    // 4812 of 12936 is 37.198 percent, which the line shows rounded to 37.2.
    counts.key = 4812;
    counts.nearKey = 1;
    EXPECT_EQ(CountsLine(counts),
              QStringLiteral("4,812 transparent pixels (37.2 %) \u00B7 1 near-white pixel stays opaque"));
    // The same counts give German text from here on, so the line's text must be looked up on each
    // call and not kept from the first.
    ASSERT_TRUE(InstallOwnTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(CountsLine(counts),
              QStringLiteral("4.812 transparente Pixel (37,2 %) \u00B7 1 fast wei\u00DFes Pixel bleibt deckend"));
    // A count other than 1 takes the plural "bleiben", and seven digits need two group separators.
    counts.nearKey = 1234567;
    EXPECT_EQ(CountsLine(counts),
              QStringLiteral(
                  "4.812 transparente Pixel (37,2 %) \u00B7 1.234.567 fast wei\u00DFe Pixel bleiben deckend"));
}

TEST_F(TranslatedWindow, EnglishWhereThereIsNoTranslation)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // False means that nothing was installed, and the texts in the source then serve as the
    // English ones.
    EXPECT_FALSE(InstallOwnTranslations(*qApp, english));
    const Seen seen = OpenMissingFile();
    ExpectDesignedTexts(seen);
    EXPECT_EQ(seen.message, QStringLiteral("Cannot open \u201Cmissing.png\u201D: the file does not exist."));
}

} // namespace
