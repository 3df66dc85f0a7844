// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#pragma once
// Qt's own texts (the file dialog's labels and buttons, message box
// buttons) in the user's language. The program's own menus and messages are
// not translated and stay as they are.

#include <QLocale>

class QCoreApplication;

// Loads Qt's translation for LOCALE from Qt's translations folder (Debian:
// qt6-translations-l10n) and installs it in APP, which owns it. Returns
// false, changing nothing, when there is none for that language.
bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale);
