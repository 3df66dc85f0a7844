// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#include "app/qttranslations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace {

// Removes every translator a test installed, so the next test starts from
// Qt's English.
class QtTranslations : public ::testing::Test {
protected:
    // The translators are found as children of qApp, so one parented elsewhere would outlive the
    // test. findChildren hands back a finished list, which deleting the children inside the loop
    // does not disturb.
    void TearDown() override
    {
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

// Builds a new box on each call, because the button takes its text when it is created. The
// mnemonic's ampersand is stripped, so "&Cancel" and "Cancel" compare equal.
QString CancelText()
{
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
}

TEST_F(QtTranslations, GermanGivesQtsButtonsInGerman)
{
    // The English text is checked first, so that the German below can only come from the install.
    ASSERT_EQ(CancelText(), QStringLiteral("Cancel"));
    ASSERT_TRUE(InstallQtTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany)))
        << "Qt's German translation is missing (Debian package qt6-translations-l10n)";
    EXPECT_EQ(CancelText(), QStringLiteral("Abbrechen"));
    // The file dialog's own labels come from the same translation.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open").remove(QLatin1Char('&')),
              QStringLiteral("Öffnen"));
}

TEST_F(QtTranslations, RegionalLocaleFallsBackToItsLanguage)
{
    ASSERT_TRUE(InstallQtTranslations(*qApp, QLocale(QLocale::German, QLocale::Austria)));
    EXPECT_EQ(CancelText(), QStringLiteral("Abbrechen"));
}

TEST_F(QtTranslations, LanguageWithoutTranslationChangesNothing)
{
    // A refused locale has to return false and also leave no translator behind under qApp.
    EXPECT_FALSE(InstallQtTranslations(*qApp, QLocale(QLocale::C)));
    EXPECT_FALSE(InstallQtTranslations(*qApp, QLocale(QLocale::Zulu)));
    EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
    EXPECT_TRUE(qApp->findChildren<QTranslator*>().isEmpty());
}

} // namespace
