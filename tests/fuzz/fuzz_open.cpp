// SPDX-License-Identifier: MIT
// libFuzzer target over opening a picture: the bytes are written to a file
// and opened as "Öffnen" opens the file its dialog returned, which runs the
// loader, the mask builder, the composite and the view update.
#include "editor/form1.h"
#include "loader/loadpicture.h"
#include "support/firstpicture.h"
#include "toolkit/msgbox.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Larger pictures are legal but slow the search down without reaching code
// that small ones do not; the loader's own limits are tested elsewhere.
constexpr std::int64_t kFuzzMaxPixels = 256 * 256;
// What a picture within that budget needs at most (8 bytes a pixel), in MB.
constexpr int kFuzzAllocationLimitMB = 1;

QApplication* app = nullptr;
QTemporaryDir* scratch = nullptr;
QString inputPath;
bool overAllocationLimit = false;

bool WriteInput(const std::uint8_t* data, std::size_t size)
{
    QFile f(inputPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

bool WithinBudget(QSize size)
{
    return std::int64_t(size.width()) * size.height() <= kFuzzMaxPixels;
}

// The formats the loader decodes; others it refuses before decoding, and
// some of Qt's other readers cannot be trusted with damaged files.
bool LoaderDecodes(const QByteArray& format)
{
    for (const char* f : {"bmp", "cur", "gif", "ico", "jpeg", "jpg", "png", "pbm", "pgm", "ppm", "xbm", "xpm",
                          "tif", "tiff", "webp"})
        if (format == f)
            return true;
    return false;
}

// Within the budget by the header's size and by what decoding it takes:
// some headers understate it (a GIF's screen can be far larger than its
// frames), so the picture is decoded once under a small allocation limit.
bool InputWithinBudget()
{
    QImageReader reader(inputPath);
    reader.setDecideFormatFromContent(true);
    if (!LoaderDecodes(reader.format().toLower()))
        return true; // refused without decoding
    if (const QSize size = reader.size(); size.isValid() && !WithinBudget(size))
        return false;
    QImageReader::setAllocationLimit(kFuzzAllocationLimitMB);
    overAllocationLimit = false;
    const QImage image = reader.read();
    return !overAllocationLimit && (image.isNull() || WithinBudget(image.size()));
}

// Decoders warn about every damaged file; printing that slows the search
// to a crawl. Fatal messages still end the run.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (text.contains(QLatin1String("exceeds the current allocation limit")))
        overAllocationLimit = true;
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fuzz_open: %s\n", qPrintable(text));
        std::abort();
    }
}

// The loader's row-by-row path: every row once, top to bottom, the same
// pixels as the picture it returns.
void CheckRowsMatchPicture()
{
    std::vector<std::vector<std::uint32_t>> rows;
    tk::StdPicture picture;
    try {
        picture = tk::LoadPicture(inputPath, [&](int y, const std::uint32_t* row, int width) {
            if (y != int(rows.size()) || width <= 0) {
                std::fprintf(stderr, "fuzz_open: row %d handed on after %zu rows\n", y, rows.size());
                std::abort();
            }
            rows.emplace_back(row, row + width);
        });
    } catch (const tk::PictureLoadError&) {
        return;
    }
    const QImage& image = picture.image();
    if (int(rows.size()) != image.height()) {
        std::fprintf(stderr, "fuzz_open: %zu rows handed on for a picture of %d\n", rows.size(), image.height());
        std::abort();
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        if (int(rows[std::size_t(y)].size()) != image.width() ||
            !std::equal(rows[std::size_t(y)].begin(), rows[std::size_t(y)].end(), line)) {
            std::fprintf(stderr, "fuzz_open: row %d handed on differs from the picture\n", y);
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    app = new QApplication(*argc, *argv);
    testsupport::ReadAPictureHere();
    scratch = new QTemporaryDir();
    if (!scratch->isValid()) {
        std::fprintf(stderr, "fuzz_open: no scratch folder\n");
        std::abort();
    }
    // Named as a TGA: the contents decide every other format, and a TGA,
    // which has no signature, is known by its name where they say nothing,
    // so inputs that fit no format reach the TGA decoder. It needs no
    // budget of its own: it refuses a file too short for its pixels before
    // it allocates them.
    inputPath = scratch->filePath(QStringLiteral("input.tga"));
    // A refused file is told in a message box; nothing must wait for it.
    tk::SetMsgSink([](tk::MsgIcon, const QString&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!WriteInput(data, size)) {
        std::fprintf(stderr, "fuzz_open: cannot write %s\n", qPrintable(inputPath));
        std::abort();
    }
    if (!InputWithinBudget())
        return -1; // not worth keeping in the corpus
    // A window of its own for every input, so that a finding replays alone.
    auto window = std::make_unique<Form1>();
    try {
        window->OpenFile(inputPath);
    } catch (const std::exception& e) {
        // The program would close with this report: a fault of the open.
        std::fprintf(stderr, "fuzz_open: the open raised: %s\n", e.what());
        std::abort();
    }
    CheckRowsMatchPicture();
    return 0;
}
