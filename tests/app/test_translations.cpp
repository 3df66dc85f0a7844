// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
// Every translation the program carries is whole: each text translated,
// none left unfinished, the placeholders kept, and the program's copy
// built from the translation as it stands. The program speaks German where
// the locale is German and English elsewhere.
#include "app/qttranslations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <vector>

namespace {

// One message of a translation source file. The context is copied in from the enclosing element,
// and the line is the one where the message's start tag was read, for use in failure texts.
struct Entry {
    QString context, source, comment;
    QStringList translations; // one, or one a plural form
    QString type;             // "unfinished", "vanished", "obsolete" or empty
    qint64 line = 0;
};

// Streams through the file and adds an entry when a translation element ends, so source and
// comment have to come before it, and a message without that element yields no entry. `error` is
// written only on failure, so the caller passes it in empty. A file that cannot be opened gives no
// entries; one with broken XML gives those read up to the break.
std::vector<Entry> ReadTs(const QString& path, QString* language, QString* error)
{
    std::vector<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Entry e;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // This is a view into the reader that the next read may invalidate, so the inner loop
        // below asks for the name afresh.
        const auto name = xml.name();
        if (name == QLatin1String("TS")) {
            *language = xml.attributes().value(QLatin1String("language")).toString();
        } else if (name == QLatin1String("context") || name == QLatin1String("message")) {
            // Starting over here keeps the comment and the plural forms of one message from
            // leaking into the next.
            if (name == QLatin1String("message"))
                e = Entry{context, {}, {}, {}, {}, xml.lineNumber()};
        } else if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("source")) {
            e.source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            e.comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            e.type = xml.attributes().value(QLatin1String("type")).toString();
            // Either the text itself or one <numerusform> a plural form.
            QString text;
            // Walked by hand, since readElementText raises an error on child elements by default.
            // Characters can arrive in several pieces, hence the appending.
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType t = xml.readNext();
                if (t == QXmlStreamReader::Characters) {
                    text += xml.text();
                } else if (t == QXmlStreamReader::StartElement && xml.name() == QLatin1String("numerusform")) {
                    // This reads past the form's own end tag, so the loop goes on to the next form
                    // or to the end of the translation.
                    e.translations << xml.readElementText();
                } else if (t == QXmlStreamReader::EndElement && xml.name() == QLatin1String("translation")) {
                    break;
                }
            }
            // With plural forms, `text` holds just the white space between them and is dropped.
            // Without any, it is the translation, and an empty one is still stored so that the
            // blank check in the test can report it.
            if (e.translations.isEmpty())
                e.translations << text;
            entries.push_back(e);
        } else {
            // Elements not named above are passed over whole, so nothing nested in them is taken
            // for a message's text.
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError())
        *error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return entries;
}

// The placeholders a text fills in (%1 to %99, %n and %Ln), each once, in
// order: a translation may move them.
std::string Placeholders(const QString& text)
{
    // Up to two digits are taken greedily, so "%12" is one placeholder and not "%1" followed by a
    // 2.
    static const QRegularExpression re(QStringLiteral("%(L?n|\\d{1,2})"));
    QStringList found;
    for (const QRegularExpressionMatch& m : re.globalMatch(text))
        if (!found.contains(m.captured(0)))
            found << m.captured(0);
    // Sorting makes the order in the sentence irrelevant: "%2 of %1, %1" and "%1: %2" both give
    // "%1 %2". The order is by text, which is enough for comparing two results.
    found.sort();
    return found.join(QLatin1Char(' ')).toStdString();
}

QString Where(const QString& path, const Entry& e)
{
    // Context and source go in through one call, so a percent sequence inside the context is not
    // filled in with the source.
    return QStringLiteral("%1:%2 [%3] \"%4\"")
        .arg(QFileInfo(path).fileName())
        .arg(e.line)
        .arg(e.context, e.source);
}

QStringList ShippedTranslations()
{
    return QString::fromUtf8(VELUMBRA_TRANSLATION_FILES).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// With an empty list the loops over the files below would pass without checking anything.
TEST(Translations, SomeAreShipped)
{
    EXPECT_FALSE(ShippedTranslations().isEmpty());
}

// Each text of each translation is there, finished, in the program's copy
// as written, and fills in the same placeholders as the English.
TEST(Translations, EveryTextIsTranslatedAndCarried)
{
    for (const QString& path : ShippedTranslations()) {
        SCOPED_TRACE(path.toStdString());
        QString language, error;
        const std::vector<Entry> entries = ReadTs(path, &language, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_FALSE(entries.empty());
        ASSERT_FALSE(language.isEmpty()) << "the translation names no language";

        // Loaded on its own and never installed, so lookups through the application stay in
        // English. The name follows the source file: "x.ts" is looked for as "x.qm".
        QTranslator carried;
        const QString qm = QFileInfo(path).completeBaseName() + QStringLiteral(".qm");
        ASSERT_TRUE(carried.load(qm, OwnTranslationsFolder()))
            << "the program does not carry " << qm.toStdString();
        for (const Entry& e : entries) {
            const std::string where = Where(path, e).toStdString();
            EXPECT_TRUE(e.type.isEmpty()) << where << " is marked " << e.type.toStdString();
            for (const QString& t : e.translations) {
                EXPECT_FALSE(t.trimmed().isEmpty()) << where << " has no translation";
                // Plural forms are held to this one by one, so a singular form that drops %n fails
                // too.
                EXPECT_EQ(Placeholders(t), Placeholders(e.source)) << where << " -> \"" << t.toStdString() << "\"";
            }
            // The lookup below passes no count, so it cannot choose among plural forms; entries
            // with several are not compared with the carried copy.
            if (e.translations.size() == 1) {
                EXPECT_EQ(carried.translate(e.context.toUtf8().constData(), e.source.toUtf8().constData(),
                                            e.comment.isEmpty() ? nullptr : e.comment.toUtf8().constData()),
                          e.translations[0])
                    << where << ": the program carries an older translation";
            }
        }
    }
}

// A text with a count says it once, as %n, and each translation gives
// every count its own form: no "step(s)".
TEST(Translations, CountsTakeTheirPluralForms)
{
    // The bracket has to touch the word: "step(s)" matches, "step (s)" does not.
    const QRegularExpression bracketed(QStringLiteral("\\w\\((s|es|e|en|n)\\)"));
    for (const QString& path : ShippedTranslations()) {
        SCOPED_TRACE(path.toStdString());
        QString language, error;
        for (const Entry& e : ReadTs(path, &language, &error)) {
            const std::string where = Where(path, e).toStdString();
            EXPECT_FALSE(bracketed.match(e.source).hasMatch()) << where << ": a plural in brackets";
            for (const QString& t : e.translations)
                EXPECT_FALSE(bracketed.match(t).hasMatch()) << where << " -> \"" << t.toStdString() << "\"";
            if (e.source.contains(QLatin1String("%n"))) {
                EXPECT_GE(e.translations.size(), 2) << where << " has one form for every count";
            }
        }
    }
}

class OwnLanguage : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    // Looks the text up anew on each call, so it follows whatever translators are installed at
    // that moment.
    static QString Message() { return QCoreApplication::translate("Loader", "the file is empty"); }
};

TEST_F(OwnLanguage, GermanLocaleGivesGermanMessages)
{
    for (const QLocale& locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::German, QLocale::Austria),
          QLocale(QLocale::German, QLocale::Switzerland)}) {
        SCOPED_TRACE(locale.name().toStdString());
        ASSERT_TRUE(InstallOwnTranslations(*qApp, locale));
        EXPECT_EQ(Message(), QStringLiteral("die Datei ist leer"));
        // Called by hand so that the next locale starts from English and cannot pass on the
        // translator of the one before. The framework's own call afterwards then finds nothing to
        // remove.
        TearDown();
    }
}

TEST_F(OwnLanguage, GermanCountsTakeTheirForms)
{
    ASSERT_TRUE(InstallOwnTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany)));
    // This is the lookup key and has to match the program's source text exactly, or the English
    // comes back.
    const char* text = "Undo keeps at most %1 MiB: %n of the oldest steps can no longer be undone.";
    // The last argument is the count: it picks the form and replaces %n, while %1 stays unfilled.
    // So 1 gives the singular, and 3 gives the plural with the number in it.
    EXPECT_TRUE(
        QCoreApplication::translate("UndoRedo", text, nullptr, 1).contains(QStringLiteral("der älteste Schritt")));
    EXPECT_TRUE(QCoreApplication::translate("UndoRedo", text, nullptr, 3)
                    .contains(QStringLiteral("die ältesten 3 Schritte")));
}

TEST_F(OwnLanguage, OtherLocalesKeepTheEnglish)
{
    for (const QLocale& locale : {QLocale(QLocale::C), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::French)}) {
        SCOPED_TRACE(locale.name().toStdString());
        EXPECT_FALSE(InstallOwnTranslations(*qApp, locale));
        EXPECT_EQ(Message(), QStringLiteral("the file is empty"));
    }
    // A false return alone would not show that nothing was left attached to the application.
    EXPECT_TRUE(qApp->findChildren<QTranslator*>().isEmpty());
}

} // namespace
