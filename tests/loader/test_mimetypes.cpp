// SPDX-License-Identifier: MIT
// The file types the desktop entry and the software centre's metadata say
// the program opens are the ones the loader opens, no more and no fewer.
#include "loader/internal/pictureformat.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QStringList>
#include <QXmlStreamReader>

#include <set>
#include <string>

namespace {

// The stem shared by both files; each reader adds its own suffix. The source directory macro must
// be a string literal, since it is joined to the path at compile time.
const QString kData = QStringLiteral(VELUMBRA_SOURCE_DIR "/data/io.github.velumbra.Velumbra");

std::set<std::string> DesktopTypes()
{
    QFile f(kData + QStringLiteral(".desktop"));
    // EXPECT, not ASSERT, because ASSERT can't be used in a function that returns a value. A file
    // that fails to open leaves the set empty.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    // The prefix "MimeType=" is 9 bytes long, hence mid(9). A list that ends in a semicolon splits
    // into a last, empty piece, which is dropped.
    std::set<std::string> types;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("MimeType="))
            for (const QByteArray& t : line.mid(9).split(';'))
                if (!t.isEmpty())
                    types.insert(t.toStdString());
    return types;
}

std::set<std::string> MetainfoTypes()
{
    QFile f(kData + QStringLiteral(".metainfo.xml.in"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    QXmlStreamReader xml(&f);
    std::set<std::string> types;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("mediatype"))
            types.insert(xml.readElementText().toStdString());
    }
    // The loop also stops at a parse error, so without this check a broken file would pass for one
    // with fewer types.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return types;
}

} // namespace

TEST(MimeTypes, TheDesktopEntryNamesWhatTheLoaderOpens)
{
    const std::set<std::string> listed = DesktopTypes();
    for (const std::string& t : listed)
        EXPECT_TRUE(tk::load::KindOfMimeType(QString::fromStdString(t))) << t << " is listed but not opened";
    // The other direction can only be asked of types the MIME database knows, so one it lacks is
    // not caught here.
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
        if (tk::load::KindOfMimeType(type.name())) {
            EXPECT_EQ(listed.count(type.name().toStdString()), 1u)
                << type.name().toStdString() << " opens but is not listed";
        }
    EXPECT_EQ(listed.count("image/x-tga"), 1u);
}

TEST(MimeTypes, TheMetadataNamesTheSameTypes)
{
    // Compared as sets: the order of the entries and repeated ones make no difference.
    EXPECT_EQ(MetainfoTypes(), DesktopTypes());
}
