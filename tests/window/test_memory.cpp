// SPDX-License-Identifier: MIT
// Memory under hostile files: a file that declares a huge size is refused
// before anything near that size is allocated, and a long run of refused
// files leaves resident memory flat.
#include "editor/form1.h"
#include "fixtures.h"
#include "loader/loadpicture.h"
#include "support/images.h"
#include "toolkit/commondialog.h"
#include "toolkit/limits.h"
#include "toolkit/msgbox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELUMBRA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELUMBRA_ASAN 1
#endif
#endif

#ifdef VELUMBRA_ASAN
// Gives the blocks held in AddressSanitizer's quarantine back, so that
// resident memory shows what the program keeps rather than what it freed.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));
#endif

using tk::PictureLoadError;
using Reason = PictureLoadError::Reason;

namespace {

// What a refused file may cost: far below any size these files declare,
// and below the loader's own decoding limit. AddressSanitizer builds set
// no cap.
[[maybe_unused]] constexpr long kBudgetBytes = 128L * 1024 * 1024;

// Pages of the process, from /proc/self/statm: field 0 is the address
// space, field 1 what is resident.
std::optional<long> StatmBytes(int field)
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return std::nullopt;
    long v[2] = {0, 0};
    const int read = std::fscanf(f, "%ld %ld", &v[0], &v[1]);
    std::fclose(f);
    if (read != 2)
        return std::nullopt;
    return v[field] * sysconf(_SC_PAGESIZE);
}

QImage Small()
{
    return testsupport::MakeImage(8, 8, [](int x, int y) { return tk::Color(x * 0x200010 + y * 0x001020); });
}

// --- declared sizes beyond the limits --------------------------------------

struct HugeFile {
    const char* label;
    QString name;
    std::function<QByteArray()> bytes;
    // Set where the huge part is never decoded: the picture opens at this
    // size instead of being refused.
    std::optional<QSize> opensAs = std::nullopt;
};

void PrintTo(const HugeFile& h, std::ostream* os)
{
    *os << h.label;
}

QByteArray Jpeg(std::uint16_t w, std::uint16_t h)
{
    return fixtures::WithJpegSize(fixtures::Encode(Small(), "jpeg"), w, h);
}

QByteArray PngInside(std::uint32_t w, std::uint32_t h)
{
    return fixtures::PngHeaderOnly(w, h);
}

const std::vector<HugeFile> kHugeFiles = {
    {"Png65535Square", "huge.png", [] { return fixtures::PngHeaderOnly(65535, 65535); }},
    {"PngWidth2To31", "wide.png", [] { return fixtures::PngHeaderOnly(0x7FFFFFFF, 2); }},
    {"Bmp30000Square", "huge.bmp", [] { return fixtures::BmpHeaderOnly(30000, 30000); }},
    {"BmpTopDown2To31", "tall.bmp", [] { return fixtures::BmpHeaderOnly(4, -0x7FFFFFFF); }},
    {"GifScreen65535Square", "screen.gif", [] { return fixtures::GifFrameHeaderOnly(65535, 65535, 1, 1); }},
    // A frame is clipped to the screen.
    {"GifFrame65535SquareOnA1x1Screen", "frame.gif",
     [] { return fixtures::GifFrameHeaderOnly(1, 1, 65535, 65535); }, QSize(1, 1)},
    // A screen without size takes its first frame's.
    {"GifFrame65535SquareOnAnEmptyScreen", "empty.gif",
     [] { return fixtures::GifFrameHeaderOnly(0, 0, 65535, 65535); }},
    {"Jpeg65500Square", "huge.jpg", [] { return Jpeg(65500, 65500); }},
    {"Jpeg65500x20000", "wide.jpg", [] { return Jpeg(65500, 20000); }},
    {"Tiff100000Square", "huge.tif", [] { return fixtures::TiffHeaderOnly(100000, 100000); }},
    {"TiffWidth2To32", "wide.tif", [] { return fixtures::TiffHeaderOnly(0xFFFFFFFF, 1); }},
    {"WebpCanvas2To24", "huge.webp", [] { return fixtures::WebpCanvas(1u << 24, 1u << 24); }},
    {"WebpCanvas40000x10", "wide.webp", [] { return fixtures::WebpCanvas(40000, 10); }},
    {"Ppm100000Square", "huge.ppm", [] { return fixtures::PnmHeaderOnly("P6", 100000, 100000); }},
    {"PgmText100000Square", "huge.pgm", [] { return fixtures::PnmHeaderOnly("P2", 100000, 100000); }},
    {"Pbm100000Square", "huge.pbm", [] { return fixtures::PnmHeaderOnly("P4", 100000, 100000); }},
    {"Ppm2To32", "over.ppm", [] { return fixtures::PnmHeaderOnly("P6", 4294967296ull, 4294967296ull); }},
    {"Xpm100000Square", "huge.xpm", [] { return fixtures::XpmHeaderOnly(100000, 100000); }},
    {"Xpm40000x10", "wide.xpm", [] { return fixtures::XpmHeaderOnly(40000, 10); }},
    {"Xbm100000Square", "huge.xbm", [] { return fixtures::XbmHeaderOnly(100000, 100000); }},
    {"IcoDib100000Square", "huge.ico", [] { return fixtures::IconFile(1, fixtures::IconDib(100000, 100000)); }},
    {"IcoPng30000Square", "png.ico", [] { return fixtures::IconFile(1, PngInside(30000, 30000)); }},
    {"CurDib100000Square", "huge.cur", [] { return fixtures::IconFile(2, fixtures::IconDib(100000, 100000)); }},
};

class HugeFiles : public ::testing::TestWithParam<HugeFile> {
protected:
    static void SetUpTestSuite()
    {
        // Every reader is loaded before any cap: loading one reserves
        // address space of its own.
        for (const char* format : {"png", "bmp", "jpeg", "tiff", "webp", "ppm", "xpm", "xbm", "ico", "cur"})
            QImage::fromData(fixtures::Encode(Small(), format), format);
        QImage::fromData(fixtures::GifFrameHeaderOnly(1, 1, 1, 1), "gif");
    }
};

// The child's exit status: 10 + the reason of the refusal, 1 it opened,
// 2 out of memory, 3 another error, 4 the cap could not be set.
enum Exit { kOpened = 1, kOutOfMemory = 2, kOtherError = 3, kNoCap = 4, kRefused = 10 };

// In a forked child: caps the address space at what is in use now plus
// `budget`, or ends the child with kNoCap when that cannot be done.
[[maybe_unused]] void CapAddressSpaceOrExit(long budget)
{
    const std::optional<long> used = StatmBytes(0);
    if (!used)
        _exit(kNoCap);
    const rlimit limit{rlim_t(*used + budget), rlim_t(*used + budget)};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(kNoCap);
}

int LoadInChild(const QString& path, std::optional<long> cap)
{
    const pid_t child = fork();
    if (child == 0) {
        if (cap) {
            CapAddressSpaceOrExit(*cap);
        }
        try {
            tk::LoadPicture(path);
            _exit(kOpened);
        } catch (const PictureLoadError& e) {
            _exit(kRefused + int(e.reason()));
        } catch (const std::bad_alloc&) {
            _exit(kOutOfMemory);
        } catch (...) {
            _exit(kOtherError);
        }
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    if (WIFSIGNALED(status))
        return -100 - WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Describe(int status)
{
    if (status <= -100)
        return "killed by signal " + std::to_string(-100 - status);
    switch (status) {
    case kOpened: return "opened";
    case kOutOfMemory: return "ran out of memory";
    case kOtherError: return "raised another error";
    case kNoCap: return "could not cap its address space";
    default: break;
    }
    if (status >= kRefused)
        return "refused with reason " + std::to_string(status - kRefused);
    return "ended with status " + std::to_string(status);
}

TEST_P(HugeFiles, AreRefusedAsTooLargeWithinTheBudget)
{
    const HugeFile& h = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray bytes = h.bytes();
    ASSERT_FALSE(bytes.isEmpty());
    const QString path = fixtures::WriteFile(dir, h.name, bytes);
    ASSERT_FALSE(path.isEmpty());

    const int expected = h.opensAs ? int(kOpened) : kRefused + int(Reason::TooLarge);
#ifdef VELUMBRA_ASAN
    // AddressSanitizer reserves terabytes of address space for its shadow
    // memory, so no cap on the address space can be set; the refusal
    // itself is still checked.
    const std::optional<long> cap;
#else
    const std::optional<long> cap = kBudgetBytes;
#endif
    const int status = LoadInChild(path, cap);
    EXPECT_EQ(status, expected) << h.label << ": " << Describe(status);
    if (h.opensAs && status == kOpened) {
        const tk::StdPicture picture = tk::LoadPicture(path);
        EXPECT_EQ(QSize(picture.Width(), picture.Height()), *h.opensAs);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HugeFiles, ::testing::ValuesIn(kHugeFiles),
                         [](const auto& info) { return std::string(info.param.label); });

// The cap is real: the same child, asked for more than the budget, runs
// out of memory instead of succeeding.
TEST(Budget, StopsAnAllocationPastIt)
{
#ifdef VELUMBRA_ASAN
    GTEST_SKIP() << "no address space cap under AddressSanitizer";
#else
    const pid_t child = fork();
    if (child == 0) {
        CapAddressSpaceOrExit(kBudgetBytes);
        const QImage big(8192, 8192, QImage::Format_RGB32); // 256 MB
        _exit(big.isNull() ? kOutOfMemory : kOpened);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kOutOfMemory) << Describe(WEXITSTATUS(status));
#endif
}

// --- a long run of refused files -------------------------------------------

TEST(RefusedFiles, TwoHundredInARowLeaveResidentMemoryFlat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray png = fixtures::Encode(
        testsupport::MakeImage(
            64, 64, [](int x, int y) { return tk::Color((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFF; }),
        "png");
    const QByteArray jpeg = fixtures::Encode(Small(), "jpeg");
    std::vector<QString> paths = {
        fixtures::WriteFile(dir, "cut.png", png.left(png.size() / 2)),
        fixtures::WriteFile(dir, "cut.jpg", jpeg.left(jpeg.size() / 2)),
        fixtures::WriteFile(dir, "notes.png", "Not a picture.\n"),
        fixtures::WriteFile(dir, "apple.icns", fixtures::IcnsHeader()),
        fixtures::WriteFile(dir, "huge.png", fixtures::PngHeaderOnly(20000, 20000)),
        fixtures::WriteFile(dir, "huge.gif", fixtures::GifFrameHeaderOnly(65535, 65535, 1, 1)),
        fixtures::WriteFile(dir, "huge.tif", fixtures::TiffHeaderOnly(100000, 100000)),
        fixtures::WriteFile(dir, "empty.bmp", QByteArray()),
        dir.filePath("absent.png"),
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    paths.push_back(dir.filePath("folder.png"));
    for (const QString& p : paths)
        ASSERT_FALSE(p.isEmpty());

    int messages = 0;
    tk::SetMsgSink([&](tk::MsgIcon, const QString&, const QString&) { ++messages; });
    Form1 w;
    ASSERT_FALSE(fixtures::WriteFile(dir, "good.png", fixtures::Encode(Small(), "png")).isEmpty());
    w.OpenFile(dir.filePath("good.png"));
    ASSERT_EQ(messages, 0);

    std::size_t next = 0;
    auto openNext = [&] {
        const QString path = paths[next++ % paths.size()];
        tk::CommonDialog::SetResponder([path](const tk::CommonDialog&) { return std::optional<QString>(path); });
        w.MenuItem(0)->trigger();
    };
    auto resident = [] {
#ifdef VELUMBRA_ASAN
        if (__sanitizer_purge_allocator)
            __sanitizer_purge_allocator();
#endif
        return StatmBytes(1);
    };

    for (int i = 0; i < 3 * int(paths.size()); ++i)
        openNext();
    const std::optional<long> before = resident();
    ASSERT_TRUE(before);
    messages = 0;
    for (int i = 0; i < 200; ++i)
        openNext();
    const std::optional<long> after = resident();
    ASSERT_TRUE(after);
    tk::CommonDialog::SetResponder({});
    tk::SetMsgSink({});

    EXPECT_EQ(messages, 200) << "every refused file gives one message";
#ifdef VELUMBRA_ASAN
    // AddressSanitizer's shadow pages and size-class caches are counted as
    // resident too and do not all go back when purged; its leak checker
    // finds real leaks there.
    constexpr long kSlack = 8L * 1024 * 1024;
#else
    constexpr long kSlack = 4L * 1024 * 1024;
#endif
    EXPECT_LE(*after - *before, kSlack)
        << "resident memory grew from " << *before / 1024 << " KiB to " << *after / 1024 << " KiB";
}

} // namespace

// A picture within the limits that memory cannot hold is refused as such,
// with what it needs, and not as damaged. The files are small: a flat
// 8192 x 8192 picture compresses to a few KB.
TEST(OutOfMemory, IsItsOwnReasonWithWhatThePictureNeeds)
{
#ifdef VELUMBRA_ASAN
    GTEST_SKIP() << "AddressSanitizer's shadow memory leaves no address space cap to set";
#else
    const QByteArray flat = fixtures::MakePng(8192, 8192, 1, 0, [] {
        QByteArray rows;
        const QByteArray row(1 + 1024, '\0');
        for (int y = 0; y < 8192; ++y)
            rows.append(row);
        return rows;
    }());
    QImage grey(8192, 8192, QImage::Format_Grayscale8);
    grey.fill(0x80);
    const QByteArray jpeg = fixtures::Encode(grey, "jpeg", 50);
    grey = QImage();
    ASSERT_FALSE(jpeg.isEmpty());
    QTemporaryDir dir;
    for (const auto& [name, bytes] : {std::pair{"flat.png", flat}, std::pair{"flat.jpg", jpeg}}) {
        SCOPED_TRACE(name);
        const QString path = fixtures::WriteFile(dir, name, bytes);
        const pid_t child = fork();
        if (child == 0) {
            CapAddressSpaceOrExit(kBudgetBytes);
            try {
                tk::LoadPicture(path);
                _exit(kOpened);
            } catch (const PictureLoadError& e) {
                const bool says = e.message().contains(
                    QLatin1String("not enough memory to open it (8192 x 8192 pixels need about 256 MB)"));
                _exit(e.reason() == Reason::OutOfMemory && says ? 0 : kRefused + int(e.reason()));
            } catch (...) {
                _exit(kOtherError);
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
        EXPECT_EQ(WEXITSTATUS(status), 0) << Describe(WEXITSTATUS(status));
    }
#endif
}
