// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// Loads BASE_LANG.qm from FOLDER for LOCALE and installs it in APP.
bool Install(QCoreApplication& app, const QLocale& locale, const QString& base, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>(&app);
    // Tries each of the locale's UI languages, most specific first
    // (qtbase_de_AT, then qtbase_de).
    if (!translator->load(locale, base, QStringLiteral("_"), folder))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    translator.release(); // owned by app from here on
    return true;
}

} // namespace

bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale)
{
    return Install(app, locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool InstallOwnTranslations(QCoreApplication& app, const QLocale& locale)
{
    return Install(app, locale, QStringLiteral("velumbra"), OwnTranslationsFolder());
}

QString OwnTranslationsFolder()
{
    return QStringLiteral(":/i18n");
}
