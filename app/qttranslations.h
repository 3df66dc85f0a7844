// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#pragma once
// The user's language: Qt's own texts (the file dialog's labels and
// buttons, message box buttons) and the program's own messages. The menu
// items of "&Datei" the window was designed with, the open dialog's title
// and filter and the panels' labels are never translated; the other menus
// are German in every language.

#include <QLocale>

class QCoreApplication;

// Loads Qt's translation for LOCALE from Qt's translations folder (Debian:
// qt6-translations-l10n) and installs it in APP, which owns it. Returns
// false, changing nothing, when there is none for that language.
bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale);

// Loads the program's own translation for LOCALE, which the program carries
// (German: app/translations/velumbra_de.ts), and installs it in APP, which
// owns it. Returns false, changing nothing, when there is none for that
// language: the program then speaks English.
bool InstallOwnTranslations(QCoreApplication& app, const QLocale& locale);

// Where the program's own translations are: ":/i18n", holding
// velumbra_LANG.qm.
QString OwnTranslationsFolder();
