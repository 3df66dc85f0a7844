// SPDX-License-Identifier: MIT
// Writes the seed corpus of the open fuzz target: small valid pictures in
// every format the loader allows, in the variants their decoders treat
// differently. Qt writes most of them; GIF, CUR, PNG inside ICO, RLE8 BMP,
// TGA and the text forms of PBM/PGM/PPM are made byte by byte here.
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
using testbytes::MakePng;
using testbytes::PngChunk;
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
            px[std::size_t(y * w + x)] =
                std::uint8_t(((x + shift) / 4 + y / 5) % 4 == 0 ? 0 : (x * 3 + y + shift) % 4);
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

// A run-length BMP around its encoded pixels: the file and info headers and
// the four colours of the GIF palette.
QByteArray RunLengthBmp(int w, int h, std::uint16_t bitsPerPixel, std::uint32_t compression,
                        const QByteArray& pixels)
{
    const std::uint32_t offset = 14 + 40 + 4 * 4;
    QByteArray b("BM");
    PutLE32(b, offset + std::uint32_t(pixels.size()));
    PutLE32(b, 0);
    PutLE32(b, offset);
    PutLE32(b, 40);
    PutLE32(b, w);
    PutLE32(b, h);
    PutLE16(b, 1);
    PutLE16(b, bitsPerPixel);
    PutLE32(b, compression);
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
    pixels.append("\x00\x01", 2);            // end of bitmap
    return RunLengthBmp(w, h, 8, 1, pixels); // BI_RLE8
}

// A 4-bit run-length BMP: encoded runs of two alternating colours, an odd
// literal stretch, an early end of line and an early end of bitmap (the
// pixels skipped are transparent).
QByteArray BmpRle4()
{
    const int w = 20, h = 10;
    QByteArray pixels;
    for (int y = 0; y < h - 2; ++y) {
        pixels.append(char(9));
        pixels.append(char(0x12));
        pixels.append(char(0));
        pixels.append(char(5)); // literal of 5, in 3 bytes, padded to 4
        pixels.append("\x31\x23\x10\x00", 4);
        if (y % 3 == 0) {
            pixels.append("\x00\x00", 2); // end of line, 6 pixels early
            continue;
        }
        pixels.append(char(6));
        pixels.append(char(0x33));
        pixels.append("\x00\x00", 2);
    }
    pixels.append("\x00\x01", 2);            // end of bitmap, two rows early
    return RunLengthBmp(w, h, 4, 2, pixels); // BI_RLE4
}

// --- PNG variants Qt does not write: every colour type with tRNS, low bit
// depths, Adam7, text chunks ---------------------------------------------------

// Rows of `bytesPerRow` bytes from `at(x, y)` for the pixel bytes, each led
// by filter type `filter` (0..4 all appear across the rows when -1).
QByteArray Filtered(int bytesPerRow, int rows, const std::function<std::uint8_t(int, int)>& at, int filter = -1)
{
    QByteArray out;
    for (int y = 0; y < rows; ++y) {
        out.append(char(filter < 0 ? y % 5 : filter));
        for (int i = 0; i < bytesPerRow; ++i)
            out.append(char(at(i, y)));
    }
    return out;
}

// Adam7 passes of a picture of `w` x `h` pixels of `bytesPerPixel`.
QByteArray Adam7(int w, int h, int bytesPerPixel, const std::function<std::uint8_t(int, int, int)>& at)
{
    static constexpr int kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static constexpr int kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    QByteArray out;
    for (int p = 0; p < 7; ++p) {
        const int pw = (w - kStart[p][0] + kStep[p][0] - 1) / kStep[p][0];
        const int ph = (h - kStart[p][1] + kStep[p][1] - 1) / kStep[p][1];
        if (pw <= 0 || ph <= 0)
            continue;
        for (int j = 0; j < ph; ++j) {
            out.append(char(0));
            for (int i = 0; i < pw; ++i)
                for (int k = 0; k < bytesPerPixel; ++k)
                    out.append(char(at(kStart[p][0] + i * kStep[p][0], kStart[p][1] + j * kStep[p][1], k)));
        }
    }
    return out;
}

QByteArray Be16(std::uint16_t a, std::uint16_t b, std::uint16_t c)
{
    QByteArray v;
    testbytes::PutBE16(v, a);
    testbytes::PutBE16(v, b);
    testbytes::PutBE16(v, c);
    return v;
}

std::map<const char*, QByteArray> PngVariants()
{
    const int w = 12, h = 9;
    auto wave = [](int i, int y) { return std::uint8_t((i * 37 + y * 11) & 0xFF); };
    QByteArray palette, alpha;
    for (int i = 0; i < 8; ++i) {
        palette.append(char(i * 32)).append(char(255 - i * 32)).append(char(i * 16));
        alpha.append(char(i * 36));
    }
    return {
        {"png-rgb16-trns.png",
         MakePng(w, h, 16, 2,
                 Filtered(w * 6, h, [](int i, int y) { return std::uint8_t(i % 6 < 2 ? 0x12 : (i + y) * 9); }),
                 {{"tRNS", Be16(0x1212, 0x1212, 0x1212)}})},
        {"png-gray16-trns.png",
         MakePng(w, h, 16, 0, Filtered(w * 2, h, wave), {{"tRNS", Be16(0x2525, 0, 0).left(2)}})},
        {"png-gray2-trns.png",
         MakePng(w, h, 2, 0, Filtered((w * 2 + 7) / 8, h, wave), {{"tRNS", QByteArray("\0\x02", 2)}})},
        {"png-gray1.png", MakePng(w, h, 1, 0, Filtered((w + 7) / 8, h, wave))},
        {"png-palette4-trns.png",
         MakePng(w, h, 4, 3,
                 Filtered((w * 4 + 7) / 8, h,
                          [](int i, int y) { return std::uint8_t(((i + y) % 8) * 0x11 & 0x77); }, 0),
                 {{"PLTE", palette}, {"tRNS", alpha}})},
        {"png-graya8.png", MakePng(w, h, 8, 4, Filtered(w * 2, h, wave))},
        // The kinds our own row decoder takes, each filter in turn: tRNS
        // colours that match some pixels, a palette with alpha, and a
        // stream cut into IDAT chunks of a few bytes.
        {"png-rgb8-trns.png",
         MakePng(w, h, 8, 2, Filtered(w * 3, h, [](int i, int y) { return std::uint8_t(i % 3 == 0 ? 0 : i * y); }),
                 {{"tRNS", Be16(0, 0, 0)}})},
        {"png-gray8-trns.png", MakePng(w, h, 8, 0, Filtered(w, h, wave), {{"tRNS", Be16(0x25, 0, 0).left(2)}})},
        {"png-palette8-trns.png", MakePng(w, h, 8, 3,
                                          Filtered(
                                              w, h, [](int i, int y) { return std::uint8_t((i + y) % 8); }, 0),
                                          {{"PLTE", palette}, {"tRNS", alpha}})},
        {"png-rgba8-small-idats.png", MakePng(w, h, 8, 6, Filtered(w * 4, h, wave), {}, false, 7)},
        {"png-rgba16.png", MakePng(w, h, 16, 6, Filtered(w * 8, h, wave))},
        {"png-interlaced.png", MakePng(w, h, 8, 6,
                                       Adam7(w, h, 4,
                                             [](int x, int y, int k) {
                                                 return std::uint8_t(k == 3 ? (x * 20)
                                                                            : (x * 17 + y * 29 + k * 80));
                                             }),
                                       {}, true)},
        {"png-interlaced16.png",
         MakePng(w, h, 16, 2,
                 Adam7(w, h, 6, [](int x, int y, int k) { return std::uint8_t(x * 13 + y * 7 + k * 50); }), {},
                 true)},
        {"png-text-chunks.png",
         MakePng(w, h, 8, 2, Filtered(w * 3, h, wave),
                 {{"tEXt", QByteArray("Comment\0a few words", 19)},
                  {"zTXt", QByteArray("Title\0\0", 7) + qCompress(QByteArray(400, 'x')).mid(4)},
                  {"iCCP", QByteArray("icc\0\0", 5) + qCompress(QByteArray(64, '\0')).mid(4)}},
                 false, 50)},
    };
}

// --- the text forms of PBM, PGM, PPM ---------------------------------------

QByteArray PnmText(char kind, const QImage& rgb)
{
    const int w = rgb.width(), h = rgb.height();
    QByteArray b = QByteArray("P") + kind + "\n# made for the fuzz corpus\n" + QByteArray::number(w) + " " +
                   QByteArray::number(h) + "\n";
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
                b += QByteArray::number(qRed(c)) + " " + QByteArray::number(qGreen(c)) + " " +
                     QByteArray::number(qBlue(c)) + " ";
        }
        b += "\n";
    }
    return b;
}

// --- TGA: every colour type, plain and run-length, alpha and origins ---------

// The pixel bytes of row `y` of `img` as a TGA of `bits` stores them (B, G,
// R, A; 5-5-5 with the attribute bit set; grey or colour index a byte).
QByteArray TgaRow(const QImage& img, int y, int bits, bool rightFirst)
{
    QByteArray row;
    const uchar* line = img.constScanLine(y);
    for (int i = 0; i < img.width(); ++i) {
        const int x = rightFirst ? img.width() - 1 - i : i;
        if (bits == 8) {
            row.append(char(line[x]));
            continue;
        }
        const QRgb c = reinterpret_cast<const QRgb*>(line)[x];
        if (bits == 16) {
            PutLE16(row,
                    std::uint16_t(0x8000 | ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3)));
            continue;
        }
        row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        if (bits == 32)
            row.append(char(qAlpha(c)));
    }
    return row;
}

// Packets over the whole pixel stream, so that they run on across rows: a
// run for two or more equal pixels, else raw pixels, at most 128 a packet.
QByteArray RunLength(const QByteArray& pixels, int bytes)
{
    QByteArray out;
    const qsizetype count = pixels.size() / bytes;
    auto at = [&](qsizetype i) { return pixels.mid(i * bytes, bytes); };
    for (qsizetype i = 0; i < count;) {
        qsizetype run = 1;
        while (i + run < count && run < 128 && at(i + run) == at(i))
            ++run;
        if (run > 1) {
            out.append(char(0x80 | (run - 1))).append(at(i));
            i += run;
            continue;
        }
        qsizetype raw = 1;
        while (i + raw < count && raw < 128 && (i + raw + 1 >= count || at(i + raw) != at(i + raw + 1)))
            ++raw;
        out.append(char(raw - 1)).append(pixels.mid(i * bytes, raw * bytes));
        i += raw;
    }
    return out;
}

// `img` (RGB32, ARGB32, Grayscale8 or Indexed8) as a TGA of image type
// `type`; `descriptor` gives the origin and the attribute bits.
QByteArray Tga(const QImage& img, int type, int bits, int descriptor)
{
    testbytes::TgaFields f;
    f.imageType = type;
    f.width = img.width();
    f.height = img.height();
    f.pixelBits = bits;
    f.descriptor = descriptor;
    QByteArray map;
    if ((type & ~8) == 1) {
        f.colourMapType = 1;
        f.mapLength = int(img.colorCount());
        f.mapEntryBits = 24;
        for (const QRgb c : img.colorTable())
            map.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
    }
    const bool top = descriptor & 0x20, right = descriptor & 0x10;
    QByteArray pixels;
    for (int i = 0; i < img.height(); ++i)
        pixels.append(TgaRow(img, top ? i : img.height() - 1 - i, bits, right));
    return testbytes::MakeTga(f, map, (type & 8) ? RunLength(pixels, (bits + 7) / 8) : pixels);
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
        // Complete data without the closing marker: these open.
        {"jpeg-no-eoi.jpg", Write(rgb, "jpeg").chopped(2)},
        {"jpeg-progressive-no-eoi.jpg",
         Write(rgb, "jpeg", [](QImageWriter& w) { w.setProgressiveScanWrite(true); }).chopped(2)},
        {"gif-no-trailer.gif", Gif(kW, kH, {still}).chopped(1)},
        {"bmp-rle4.bmp", BmpRle4()},
        {"ppm-maxval-100.ppm",
         QByteArray("P6\n# a comment\n3 2\n100\n") +
             QByteArray("\x00\x32\x64\x64\x00\x10\x01\x02\x03\x63\x62\x61\x00\x00\x00\x64\x64\x64", 18)},
        {"pgm-16bit.pgm", QByteArray("P5 2 2 1000\n") + QByteArray("\x00\x00\x01\xF4\x03\xE8\x02\x00", 8)},
        {"tga-true24.tga", Tga(rgb, 2, 24, 0)},
        {"tga-true32-alpha.tga", Tga(argb, 2, 32, 0x28)},
        {"tga-true16.tga", Tga(rgb, 2, 16, 0x21)},
        {"tga-rle24-topright.tga", Tga(rgb, 10, 24, 0x30)},
        {"tga-rle32-alpha.tga", Tga(argb, 10, 32, 0x08)},
        {"tga-grey8-rle.tga", Tga(gray, 11, 8, 0)},
        {"tga-mapped8.tga", Tga(indexed, 1, 8, 0x20)},
        {"tga-mapped8-rle.tga", Tga(indexed, 9, 8, 0)},
        {"xbm-x10.xbm",
         QByteArray("#define a_width 16\n#define a_height 2\nstatic short a_bits[] = {\n 0x0f0f, 0xf00f };\n")},
    };
    std::vector<std::pair<const char*, QByteArray>> all = files;
    for (auto& [name, bytes] : PngVariants())
        all.emplace_back(name, bytes);

    int failures = 0;
    for (const auto& [name, bytes] : all) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "make_fuzz_corpus: cannot write %s\n", name);
            ++failures;
            continue;
        }
        // A seed that does not decode would only teach the fuzzer refusals.
        // Qt reads no TGA of these kinds; the seed test opens them with the
        // loader and compares them with the PNG seeds of the same pictures.
        if (!QByteArray(name).endsWith(".tga") && QImage::fromData(bytes).isNull()) {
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
