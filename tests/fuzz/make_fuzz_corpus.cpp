// Writes the seed corpus of the open fuzz target: small valid pictures in
// every format the loader allows, in the variants their decoders treat
// differently. Qt writes most of them; GIF, CUR, PNG inside ICO, RLE8 BMP
// and the text forms of PBM/PGM/PPM are made byte by byte here.
// Usage: make_fuzz_corpus <folder>

#include "../bytewriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr int kW = 24;
constexpr int kH = 16;

// Shapes on white, a near-white pixel, and (with alpha) a clear strip and a
// half-transparent one.
QImage Scene(QImage::Format format = QImage::Format_ARGB32, int w = kW, int h = kH)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xC0, 0x39, 0x2B));
        p.drawRect(QRect(2, 3, w / 3, h / 2));
        p.setBrush(QColor(0x4F, 0x86, 0xC6));
        p.drawEllipse(QRect(w / 2, 1, w / 3, h / 3));
        p.setBrush(Qt::black);
        p.drawRect(QRect(0, h - 3, w, 2));
    }
    img.setPixel(w - 2, h / 2, qRgb(0xFE, 0xFE, 0xFE));
    if (format == QImage::Format_ARGB32) {
        for (int x = 0; x < w; ++x) {
            img.setPixel(x, 0, qRgba(0x12, 0x34, 0x56, 0));
            img.setPixel(x, h - 1, qRgba(0x80, 0x00, 0x40, 0x80));
        }
        return img;
    }
    return img.convertToFormat(format);
}

QByteArray Write(const QImage& img, const char* format, const std::function<void(QImageWriter&)>& tune = {})
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, format);
    if (tune)
        tune(writer);
    if (!writer.write(img)) {
        std::fprintf(stderr, "make_fuzz_corpus: Qt cannot write %s: %s\n", format,
                     qPrintable(writer.errorString()));
        return QByteArray();
    }
    return bytes;
}

using testbytes::PutBE32;
using testbytes::PutLE16;
using testbytes::PutLE32;
using testbytes::WithExifOrientation;

// --- GIF -------------------------------------------------------------------

// Variable-width LZW as GIF packs it, least significant bit first.
QByteArray Lzw(const std::vector<std::uint8_t>& indices, int minCodeSize)
{
    const int clear = 1 << minCodeSize, end = clear + 1;
    QByteArray out;
    std::uint32_t bits = 0;
    int nbits = 0;
    int codeSize = minCodeSize + 1;
    auto put = [&](int code) {
        bits |= std::uint32_t(code) << nbits;
        nbits += codeSize;
        while (nbits >= 8) {
            out.append(char(bits & 0xFF));
            bits >>= 8;
            nbits -= 8;
        }
    };
    std::map<std::pair<int, int>, int> table;
    int next = end + 1;
    put(clear);
    int prefix = -1;
    for (const std::uint8_t k : indices) {
        if (prefix < 0) {
            prefix = k;
            continue;
        }
        if (const auto it = table.find({prefix, k}); it != table.end()) {
            prefix = it->second;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table[{prefix, k}] = next++;
            if (next > (1 << codeSize) && codeSize < 12)
                ++codeSize;
        } else {
            put(clear);
            table.clear();
            next = end + 1;
            codeSize = minCodeSize + 1;
        }
        prefix = k;
    }
    if (prefix >= 0)
        put(prefix);
    // The decoder adds an entry for that last code and may widen first.
    if (next == (1 << codeSize) && codeSize < 12)
        ++codeSize;
    put(end);
    if (nbits > 0)
        out.append(char(bits & 0xFF));
    return out;
}

void PutSubBlocks(QByteArray& b, const QByteArray& data)
{
    for (qsizetype pos = 0; pos < data.size(); pos += 255) {
        const QByteArray block = data.mid(pos, 255);
        b.append(char(block.size()));
        b.append(block);
    }
    b.append(char(0));
}

struct GifFrame {
    int left = 0, top = 0, w = 0, h = 0;
    std::vector<std::uint8_t> indices;
    int transparent = -1;
    int dispose = 1;
    bool interlaced = false;
};

const std::vector<QRgb> kGifPalette = {qRgb(255, 255, 255), qRgb(0xC0, 0x39, 0x2B), qRgb(0x4F, 0x86, 0xC6),
                                       qRgb(0, 0, 0)};

std::vector<std::uint8_t> GifPicture(int w, int h, int shift)
{
    std::vector<std::uint8_t> px(std::size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[std::size_t(y * w + x)] = std::uint8_t(((x + shift) / 4 + y / 5) % 4 == 0 ? 0 : (x * 3 + y + shift) % 4);
    return px;
}

// The rows in the order an interlaced frame stores them.
std::vector<std::uint8_t> Interlace(const std::vector<std::uint8_t>& px, int w, int h)
{
    std::vector<std::uint8_t> out;
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < h; y += step[pass])
            out.insert(out.end(), px.begin() + y * w, px.begin() + (y + 1) * w);
    return out;
}

QByteArray Gif(int w, int h, const std::vector<GifFrame>& frames, bool globalTable = true)
{
    QByteArray b(frames.size() > 1 || frames.front().transparent >= 0 ? "GIF89a" : "GIF87a");
    PutLE16(b, std::uint16_t(w));
    PutLE16(b, std::uint16_t(h));
    b.append(char(globalTable ? 0x80 | (1 << 4) | 1 : 0)); // 4 entries
    b.append(char(0));
    b.append(char(0));
    auto putTable = [&b] {
        for (const QRgb c : kGifPalette) {
            b.append(char(qRed(c)));
            b.append(char(qGreen(c)));
            b.append(char(qBlue(c)));
        }
    };
    if (globalTable)
        putTable();
    if (frames.size() > 1) {
        b.append("\x21\xFF\x0B", 3);
        b.append("NETSCAPE2.0", 11);
        b.append("\x03\x01\x00\x00\x00", 5);
    }
    for (const GifFrame& f : frames) {
        if (frames.size() > 1 || f.transparent >= 0) {
            b.append("\x21\xF9\x04", 3);
            b.append(char((f.dispose << 2) | (f.transparent >= 0 ? 1 : 0)));
            PutLE16(b, 10);
            b.append(char(f.transparent >= 0 ? f.transparent : 0));
            b.append(char(0));
        }
        b.append(char(0x2C));
        PutLE16(b, std::uint16_t(f.left));
        PutLE16(b, std::uint16_t(f.top));
        PutLE16(b, std::uint16_t(f.w));
        PutLE16(b, std::uint16_t(f.h));
        b.append(char((globalTable ? 0 : 0x81) | (f.interlaced ? 0x40 : 0)));
        if (!globalTable)
            putTable();
        b.append(char(2)); // minimum code size
        PutSubBlocks(b, Lzw(f.interlaced ? Interlace(f.indices, f.w, f.h) : f.indices, 2));
    }
    b.append(char(0x3B));
    return b;
}

// --- ICO, CUR, BMP ---------------------------------------------------------

// A 32-bit BGRA DIB as icons hold it: doubled height, bottom-up rows, then
// the 1-bit AND mask.
QByteArray IconDib(const QImage& argb)
{
    const int w = argb.width(), h = argb.height();
    QByteArray b;
    PutLE32(b, 40);
    PutLE32(b, std::uint32_t(w));
    PutLE32(b, std::uint32_t(2 * h));
    PutLE16(b, 1);
    PutLE16(b, 32);
    PutLE32(b, 0);
    const int maskStride = (w + 31) / 32 * 4;
    PutLE32(b, std::uint32_t(w * h * 4 + maskStride * h));
    for (int i = 0; i < 4; ++i)
        PutLE32(b, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = argb.pixel(x, y);
            b.append(char(qBlue(c)));
            b.append(char(qGreen(c)));
            b.append(char(qRed(c)));
            b.append(char(qAlpha(c)));
        }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(argb.pixel(x, y)) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        b.append(row);
    }
    return b;
}

// ICONDIR with one entry: type 1 icon, type 2 cursor (planes and bit count
// become the hotspot).
QByteArray IconFile(int type, int w, int h, const QByteArray& payload, int hotX = 0, int hotY = 0)
{
    QByteArray b;
    PutLE16(b, 0);
    PutLE16(b, std::uint16_t(type));
    PutLE16(b, 1);
    b.append(char(w & 0xFF));
    b.append(char(h & 0xFF));
    b.append(char(0));
    b.append(char(0));
    PutLE16(b, std::uint16_t(type == 2 ? hotX : 1));
    PutLE16(b, std::uint16_t(type == 2 ? hotY : 32));
    PutLE32(b, std::uint32_t(payload.size()));
    PutLE32(b, 6 + 16);
    b.append(payload);
    return b;
}

// An 8-bit run-length BMP: runs, a literal stretch, a delta and the ends.
QByteArray BmpRle8()
{
    const int w = 20, h = 10;
    QByteArray pixels;
    for (int y = 0; y < h; ++y) {
        if (y == 4) {
            pixels.append("\x00\x02\x03\x01", 4); // delta: 3 right, 1 down
            continue;
        }
        pixels.append(char(8));
        pixels.append(char(y % 3));
        pixels.append(char(0));
        pixels.append(char(4)); // literal of 4
        pixels.append("\x01\x02\x03\x01", 4);
        pixels.append(char(8));
        pixels.append(char(0));
        pixels.append("\x00\x00", 2); // end of line
    }
    pixels.append("\x00\x01", 2); // end of bitmap
    const std::uint32_t offset = 14 + 40 + 4 * 4;
    QByteArray b("BM");
    PutLE32(b, offset + std::uint32_t(pixels.size()));
    PutLE32(b, 0);
    PutLE32(b, offset);
    PutLE32(b, 40);
    PutLE32(b, w);
    PutLE32(b, h);
    PutLE16(b, 1);
    PutLE16(b, 8);
    PutLE32(b, 1); // BI_RLE8
    PutLE32(b, std::uint32_t(pixels.size()));
    PutLE32(b, 2835);
    PutLE32(b, 2835);
    PutLE32(b, 4);
    PutLE32(b, 0);
    for (const QRgb c : kGifPalette)
        PutLE32(b, c & 0xFFFFFF);
    b.append(pixels);
    return b;
}

// --- the text forms of PBM, PGM, PPM ---------------------------------------

QByteArray PnmText(char kind, const QImage& rgb)
{
    const int w = rgb.width(), h = rgb.height();
    QByteArray b = QByteArray("P") + kind + "\n# made for the fuzz corpus\n" + QByteArray::number(w) + " "
                   + QByteArray::number(h) + "\n";
    if (kind != '1')
        b += "255\n";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = rgb.pixel(x, y);
            if (kind == '1')
                b += qGray(c) < 128 ? "1 " : "0 ";
            else if (kind == '2')
                b += QByteArray::number(qGray(c)) + " ";
            else
                b += QByteArray::number(qRed(c)) + " " + QByteArray::number(qGreen(c)) + " "
                     + QByteArray::number(qBlue(c)) + " ";
        }
        b += "\n";
    }
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus <folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make_fuzz_corpus: cannot make %s\n", argv[1]);
        return 1;
    }

    const QImage argb = Scene();
    const QImage rgb = Scene(QImage::Format_RGB32);
    const QImage indexed = Scene(QImage::Format_Indexed8);
    const QImage gray = Scene(QImage::Format_Grayscale8);
    const QImage mono = rgb.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);

    std::vector<std::uint8_t> gifPx = GifPicture(kW, kH, 0);
    GifFrame still{0, 0, kW, kH, gifPx};
    GifFrame first{0, 0, kW, kH, gifPx, 0, 1};
    GifFrame second{4, 3, 12, 8, GifPicture(12, 8, 2), 0, 2};
    GifFrame interlaced = still;
    interlaced.interlaced = true;

    QByteArray pngInIco = Write(argb.scaled(16, 16), "png");

    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"bmp-24bit.bmp", Write(rgb, "bmp")},
        {"bmp-8bit.bmp", Write(indexed, "bmp")},
        {"bmp-1bit.bmp", Write(mono, "bmp")},
        {"bmp-rle8.bmp", BmpRle8()},
        {"cur-32bit.cur", IconFile(2, 16, 16, IconDib(argb.scaled(16, 16)), 3, 5)},
        {"gif-still.gif", Gif(kW, kH, {still})},
        {"gif-local-table.gif", Gif(kW, kH, {still}, false)},
        {"gif-interlaced.gif", Gif(kW, kH, {interlaced})},
        {"gif-animated.gif", Gif(kW, kH, {first, second})},
        {"ico-qt.ico", Write(argb.scaled(16, 16), "ico")},
        {"ico-32bit.ico", IconFile(1, 16, 16, IconDib(argb.scaled(16, 16)))},
        {"ico-png.ico", IconFile(1, 16, 16, pngInIco)},
        {"jpeg-baseline.jpg", Write(rgb, "jpeg", [](QImageWriter& w) { w.setQuality(80); })},
        {"jpeg-gray.jpg", Write(gray, "jpeg")},
        {"jpeg-progressive.jpg", Write(rgb, "jpeg", [](QImageWriter& w) { w.setProgressiveScanWrite(true); })},
        {"jpeg-rotated.jpg", WithExifOrientation(Write(Scene(QImage::Format_RGB32, 16, 12), "jpeg"), 6)},
        {"png-rgb.png", Write(rgb, "png")},
        {"png-alpha.png", Write(argb, "png")},
        {"png-indexed.png", Write(indexed, "png")},
        {"png-gray.png", Write(gray, "png")},
        {"png-mono.png", Write(mono, "png")},
        {"png-16bit.png", Write(argb.convertToFormat(QImage::Format_RGBA64), "png")},
        {"pbm-raw.pbm", Write(mono, "pbm")},
        {"pbm-text.pbm", PnmText('1', rgb)},
        {"pgm-raw.pgm", Write(gray, "pgm")},
        {"pgm-text.pgm", PnmText('2', rgb)},
        {"ppm-raw.ppm", Write(rgb, "ppm")},
        {"ppm-text.ppm", PnmText('3', Scene(QImage::Format_RGB32, 10, 6))},
        {"xbm.xbm", Write(mono, "xbm")},
        {"xpm-alpha.xpm", Write(argb, "xpm")},
        {"xpm-rgb.xpm", Write(rgb, "xpm")},
        {"tiff-plain.tif", Write(rgb, "tiff")},
        {"tiff-lzw.tif", Write(argb, "tiff", [](QImageWriter& w) { w.setCompression(1); })},
        {"tiff-mono.tif", Write(mono, "tiff")},
        {"tiff-indexed.tif", Write(indexed, "tiff")},
        {"webp-lossy.webp", Write(rgb, "webp", [](QImageWriter& w) { w.setQuality(75); })},
        {"webp-lossless.webp", Write(rgb, "webp", [](QImageWriter& w) { w.setQuality(100); })},
        {"webp-alpha.webp", Write(argb, "webp", [](QImageWriter& w) { w.setQuality(75); })},
    };

    int failures = 0;
    for (const auto& [name, bytes] : files) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "make_fuzz_corpus: cannot write %s\n", name);
            ++failures;
            continue;
        }
        // A seed that does not decode would only teach the fuzzer refusals.
        if (QImage::fromData(bytes).isNull()) {
            std::fprintf(stderr, "make_fuzz_corpus: %s does not decode\n", name);
            ++failures;
        }
    }
    // The hand-made LZW must give back the pixels it was given.
    for (const char* name : {"gif-still.gif", "gif-interlaced.gif"}) {
        const QImage back = QImage(dir.filePath(QString::fromLatin1(name))).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < kH && !back.isNull(); ++y)
            for (int x = 0; x < kW; ++x)
                if ((back.pixel(x, y) & 0xFFFFFF) != (kGifPalette[gifPx[std::size_t(y * kW + x)]] & 0xFFFFFF)) {
                    std::fprintf(stderr, "make_fuzz_corpus: %s differs at (%d, %d)\n", name, x, y);
                    ++failures;
                    y = kH;
                    break;
                }
    }
    return failures == 0 ? 0 : 1;
}
