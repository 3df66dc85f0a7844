// SPDX-License-Identifier: MIT
// The recovery file on its own: every panel's pixels back exactly, whatever
// their sizes; tiles shared between panels written once; a file of
// another shape refused; the key rule kept, an old copy without one read
// with the default; and the lock that tells a running window's copy.
#include "editor/recovery/copylock.h"
#include "editor/recovery/recoveryformat.h"
#include "support/images.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

// Seeded noise with a solid band, so that tiles of every kind occur:
// solid, distinct, and (between panels) shared.
QImage Noise(int w, int h, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Format_RGB32 keeps four bytes a pixel, so a scan line can be written as 32-bit words,
        // with the top byte set to FF in both kinds of pixel.
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        // The generator runs only from row 130 down, so a picture of 130 rows or fewer, such as
        // 129 by 127 or 1 by 1, is solid white whatever its seed.
        for (int x = 0; x < w; ++x)
            row[x] = y < 130 ? 0xFFFFFFFFu : (0xFF000000u | (rng() & 0xFFFFFFu));
    }
    return img;
}

RecoveryCopy SampleCopy()
{
    RecoveryCopy c;
    c.info.sourcePath = QStringLiteral("/pictures/bild \u00E4.png");
    c.info.title = QStringLiteral("bild \u00E4.png");
    // The odd 123 milliseconds matter: a file that kept whole seconds would fail the comparison of
    // `changed` after reading.
    c.info.changed = QDateTime::fromMSecsSinceEpoch(1766700000123);
    c.info.pid = 4242;
    const tk::StdPicture shared(Noise(300, 259, 1));
    // The sizes come round twice over the ten panels: one pixel, an empty panel, and sides just
    // off 128 and 256, so that partly filled tiles at the right and bottom edges occur.
    const int sides[][2] = {{300, 259}, {1, 1}, {129, 127}, {0, 0}, {257, 300}};
    for (int i = 0; i < 10; ++i) {
        PanelState p;
        const auto* s = sides[i % 5];
        p.width = s[0];
        p.height = s[1];
        p.back = tk::Color(0xFF000000u | std::uint32_t(i * 0x101010));
        if (s[0] > 0) {
            // Panels 0, 6 and 9 hold the shared picture (panel 3 would too, but it has no size).
            // Panel 6 is 1 by 1 and panel 9 is 257 by 300, yet both carry 300 by 259 pixels, so a
            // picture's size has to be kept apart from its panel's.
            p.image = i % 3 == 0 ? shared : tk::StdPicture(Noise(s[0], s[1], std::uint32_t(i + 7)));
            if (i % 2 == 0)
                p.picture = tk::StdPicture(Noise(s[0], s[1], std::uint32_t(i + 100)));
        }
        c.state.panels.push_back(p);
    }
    // Negative values and 32767, the largest signed 16-bit number, show a field that loses its
    // sign or its width on the way through the file.
    c.state.selection.Tool = 1;
    c.state.selection.Lifted = -1;
    c.state.selection.X1 = -7;
    c.state.selection.Y2 = 32767;
    c.state.selection.FrameShown = 1;
    return c;
}

testing::AssertionResult SamePicture(const tk::StdPicture& got, const tk::StdPicture& want)
{
    // Emptiness is compared first, so that a lost or gained picture is named as such and the pixel
    // comparison only ever sees two pictures that are there.
    if (got.IsEmpty() != want.IsEmpty())
        return testing::AssertionFailure() << (got.IsEmpty() ? "lost a picture" : "gained a picture");
    if (got.IsEmpty())
        return testing::AssertionSuccess();
    return testsupport::SameImage(got.image(), want.image());
}

TEST(RecoveryFormat, EveryPanelComesBackExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.vrec"));
    const RecoveryCopy copy = SampleCopy();
    // An empty string means the write succeeded; any other result is the reason it failed.
    ASSERT_EQ(WriteRecoveryFile(copy, path), QString());
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));

    // The second argument is the number of panels the caller expects, ten as in SampleCopy. A
    // different count makes the read fail.
    const RecoveryRead info = ReadRecoveryInfo(path, 10);
    ASSERT_TRUE(info.copy) << info.why.toStdString();
    EXPECT_EQ(info.copy->info.title, copy.info.title);

    const RecoveryRead read = ReadRecoveryFile(path, 10);
    // This has to be an ASSERT: without a copy the next line would dereference nothing.
    ASSERT_TRUE(read.copy) << read.why.toStdString();
    const RecoveryCopy& got = *read.copy;
    EXPECT_EQ(got.info.sourcePath, copy.info.sourcePath);
    EXPECT_EQ(got.info.changed, copy.info.changed);
    EXPECT_EQ(got.info.pid, copy.info.pid);
    EXPECT_EQ(got.state.selection.X1, -7);
    EXPECT_EQ(got.state.selection.Y2, 32767);
    EXPECT_EQ(got.state.selection.Lifted, -1);
    // The sizes must agree before the loop, which indexes both lists by the same i.
    ASSERT_EQ(got.state.panels.size(), copy.state.panels.size());
    for (std::size_t i = 0; i < copy.state.panels.size(); ++i) {
        SCOPED_TRACE(i);
        const PanelState& a = got.state.panels[i];
        const PanelState& b = copy.state.panels[i];
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.back, b.back);
        EXPECT_TRUE(SamePicture(a.image, b.image));
        EXPECT_TRUE(SamePicture(a.picture, b.picture));
    }
}

TEST(RecoveryFormat, SharedTilesAreWrittenOnce)
{
    QTemporaryDir dir;
    RecoveryCopy one, many;
    const tk::StdPicture p(Noise(512, 512, 3));
    // `one` holds the picture a single time, in its first panel; `many` holds it twice in each of
    // four panels, eight times in all. Both have four panels of the same size, so the files differ
    // by seven holders.
    for (int i = 0; i < 4; ++i) {
        one.state.panels.push_back(PanelState{{}, i == 0 ? p : tk::StdPicture(), 512, 512, 0});
        many.state.panels.push_back(PanelState{p, p, 512, 512, 0});
    }
    const QString a = dir.filePath(QStringLiteral("one.vrec")), b = dir.filePath(QStringLiteral("many.vrec"));
    ASSERT_EQ(WriteRecoveryFile(one, a), QString());
    ASSERT_EQ(WriteRecoveryFile(many, b), QString());
    // Seven more holders of the same 16 tiles cost a reference each.
    EXPECT_LT(QFileInfo(b).size() - QFileInfo(a).size(), 7 * 16 * 16);
    // A small file alone would also result from dropped pictures, so all eight holders are read
    // back and compared.
    const RecoveryRead read = ReadRecoveryFile(b, 4);
    ASSERT_TRUE(read.copy);
    for (const PanelState& s : read.copy->state.panels) {
        EXPECT_TRUE(SamePicture(s.picture, p));
        EXPECT_TRUE(SamePicture(s.image, p));
    }
}

TEST(RecoveryFormat, AFileForAnotherWindowIsRefusedAsDamaged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.vrec"));
    ASSERT_EQ(WriteRecoveryFile(SampleCopy(), path), QString());
    // The file has ten panels and is intact, so asking for nine or eleven fails on the count
    // alone. Both readers have to check it, the one for the information as well as the full one.
    for (const RecoveryRead& r : {ReadRecoveryInfo(path, 9), ReadRecoveryFile(path, 11)}) {
        EXPECT_FALSE(r.copy);
        EXPECT_EQ(r.fault, RecoveryFault::Damaged);
    }
    // A file that isn't there is told apart from one whose contents are refused.
    const RecoveryRead missing = ReadRecoveryFile(dir.filePath(QStringLiteral("none.vrec")), 10);
    EXPECT_EQ(missing.fault, RecoveryFault::Unreadable);
}

TEST(RecoveryFormat, AFailedWriteLeavesTheCopyBefore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.vrec"));
    ASSERT_EQ(WriteRecoveryFile(SampleCopy(), path), QString());
    const qint64 size = QFileInfo(path).size();
    // A write told to stop (a clean quit while it runs).
    const std::atomic<bool> stop{true};
    // The flag is already set when the write begins, so it must give a reason, clear away its
    // temporary file and leave the finished copy as it was.
    EXPECT_NE(WriteRecoveryFile(SampleCopy(), path, &stop), QString());
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));
    EXPECT_EQ(QFileInfo(path).size(), size);
    // The temporary file cannot be made: a folder stands in its place.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("c.vrec.part")));
    // The copy offered here has no panels, so if it did replace the file, both the size and the
    // read for ten panels below would show it.
    EXPECT_NE(WriteRecoveryFile(RecoveryCopy{}, path), QString());
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_TRUE(ReadRecoveryFile(path, 10).copy);
}

// CRC-32 as zlib and PNG have it, to write a header of another shape.
std::uint32_t Crc32(const QByteArray& b, qsizetype n)
{
    // The register starts as all ones and is inverted at the end, so zero bytes give a checksum of
    // 0. The count n may be less than the array's length, which lets RewriteMeta leave out the
    // checksum field at the end.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < n; ++i) {
        // The cast stops sign extension: where char is signed, a byte of FF would otherwise widen
        // to FFFFFFFF and disturb the upper 24 bits too.
        crc ^= std::uint8_t(b[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// Writes v with its lowest byte first, so 300 (0x12C) becomes 2C 01 00 00. It overwrites and never
// grows the array: the four bytes from `at` on must already exist.
void PutU32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(std::uint8_t(v >> (8 * i)));
}

// The file at `path` with its header's metadata changed by `change` and
// both checksums made right again: a file another version could have
// written.
void RewriteMeta(const QString& path, const std::function<void(QJsonObject&)>& change)
{
    QFile f(path);
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the
    // test that called it.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // The metadata's length stands in bytes 8 to 11, lowest byte first: 2C 01 00 00 is 44 + 256 =
    // 300. The metadata follows from byte 12, then its four-byte checksum, then the rest of the
    // file.
    const qsizetype n = qsizetype(std::uint8_t(bytes[8])) | qsizetype(std::uint8_t(bytes[9])) << 8 |
                        qsizetype(std::uint8_t(bytes[10])) << 16 | qsizetype(std::uint8_t(bytes[11])) << 24;
    QJsonObject meta = QJsonDocument::fromJson(bytes.mid(12, n)).object();
    change(meta);
    const QByteArray m = QJsonDocument(meta).toJson(QJsonDocument::Compact);
    // The new metadata may have another length than the old, so the file is put together afresh,
    // with four zero bytes each for the length and the metadata's checksum. The tail from 12 + n +
    // 4 on is taken over unchanged, the old final checksum included.
    QByteArray out = bytes.left(8) + QByteArray(4, 0) + m + QByteArray(4, 0) + bytes.mid(12 + n + 4);
    PutU32(out, 8, std::uint32_t(m.size()));
    PutU32(out, 12 + m.size(), Crc32(m, m.size()));
    // This comes last because the final checksum covers everything before it, including the length
    // and the metadata checksum just filled in.
    PutU32(out, out.size() - 4, Crc32(out, out.size() - 4));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(out);
}

TEST(RecoveryFormat, TheKeyRuleComesBackAndAnOldCopyHasTheDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.vrec"));
    RecoveryCopy copy = SampleCopy();
    // 255 and 0 are values at the edge: 255 must be accepted, while the test of bad rules below
    // has 256 refused.
    copy.state.key.tolerance = 255;
    copy.state.key.reach = ModBitmap::Reach::FromBorder;
    copy.state.key.edges = ModBitmap::Edges::Soft;
    copy.state.key.edgeDistance = 0;
    // A key whose bytes differ, so that their order shows.
    copy.state.key.key = 0x7F3F10; // #103F7F
    ASSERT_EQ(WriteRecoveryFile(copy, path), QString());
    for (const RecoveryRead& r : {ReadRecoveryInfo(path, 10), ReadRecoveryFile(path, 10)}) {
        ASSERT_TRUE(r.copy) << r.why.toStdString();
        EXPECT_EQ(r.copy->state.key, copy.state.key);
    }

    // As a copy from before the rule was kept: the default rule.
    RewriteMeta(path, [](QJsonObject& o) { o.remove(QStringLiteral("key")); });
    const RecoveryRead old = ReadRecoveryFile(path, 10);
    ASSERT_TRUE(old.copy) << old.why.toStdString();
    EXPECT_EQ(old.copy->state.key, ModBitmap::KeyRule());
    // Only the rule falls back to its default; the rest of the old copy is still read from the
    // file.
    EXPECT_EQ(old.copy->state.selection.X1, -7);
}

// One way to spoil a rule: `field` is the entry inside the "key" object that gets `value`, and
// `name` labels the row in a failure.
struct BadRuleRow {
    const char* name;
    const char* field;
    QJsonValue value;
};

TEST(RecoveryFormat, ARuleThatIsNoneOfOursIsRefusedAsDamaged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.vrec"));
    // "ff00ff0" has seven characters, as many as a proper "#ff00ff", so a check of the length
    // alone would let it through. The missing distance is a JSON null: the entry is present but
    // holds no number.
    const std::vector<BadRuleRow> rows = {
        {"colour without #", "colour", QStringLiteral("ff00ff0")},
        {"colour not hex", "colour", QStringLiteral("#ff00zz")},
        {"colour short", "colour", QStringLiteral("#fff")},
        {"tolerance too large", "tolerance", 256},
        {"tolerance negative", "tolerance", -1},
        {"distance missing", "edgeDistance", QJsonValue()},
        {"unknown reach", "reach", QStringLiteral("inside")},
        {"unknown edges", "edges", QStringLiteral("sideways")},
    };
    for (const BadRuleRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a freshly written file, so the field spoiled by the row before is
        // valid again.
        ASSERT_EQ(WriteRecoveryFile(SampleCopy(), path), QString());
        RewriteMeta(path, [&](QJsonObject& o) {
            // toObject() gives a copy, so the changed rule has to be put back into the metadata
            // afterwards.
            QJsonObject rule = o.value(QStringLiteral("key")).toObject();
            rule[QLatin1String(row.field)] = row.value;
            o[QStringLiteral("key")] = rule;
        });
        for (const RecoveryRead& r : {ReadRecoveryInfo(path, 10), ReadRecoveryFile(path, 10)}) {
            EXPECT_FALSE(r.copy);
            // RewriteMeta made both checksums right again, so the refusal can only come from the
            // value itself.
            EXPECT_EQ(r.fault, RecoveryFault::Damaged);
        }
    }
    ASSERT_EQ(WriteRecoveryFile(SampleCopy(), path), QString());
    // A "key" that is there but is no object counts as damage, unlike an absent one, which gives
    // the default rule.
    RewriteMeta(path, [](QJsonObject& o) { o[QStringLiteral("key")] = QStringLiteral("magenta"); });
    EXPECT_EQ(ReadRecoveryFile(path, 10).fault, RecoveryFault::Damaged);
}

TEST(CopyLock, HeldByOneHolderAtATime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.lock"));
    {
        std::optional<CopyLock> first = CopyLock::Take(path);
        ASSERT_TRUE(first);
        EXPECT_FALSE(CopyLock::Take(path)) << "a held lock is not taken twice";
        // Moving out of an optional leaves `first` engaged with a moved-from lock. Both are
        // destroyed at the end of the block, and only then may the path be free again.
        std::optional<CopyLock> moved = std::move(first);
        EXPECT_FALSE(CopyLock::Take(path)) << "a moved lock is still held";
    }
    std::optional<CopyLock> again = CopyLock::Take(path);
    ASSERT_TRUE(again) << "a lock let go is free";
    again->Remove();
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
