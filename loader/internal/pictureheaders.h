// SPDX-License-Identifier: MIT
#pragma once
// The sides a picture file's header declares, by our own reading of it.
// Qt's readers report some sizes other than the one they then allocate (the
// GIF screen, an icon's own header), and none past their own limits, which
// would leave a huge picture refused as damaged.

#include "loader/internal/bytesource.h"
#include "loader/internal/pictureformat.h"

#include <QByteArray>
#include <QIODevice>

#include <cstdint>
#include <optional>

namespace tk::load {

// Sides as a header declares them, in a range wider than any format's.
struct Sides {
    std::int64_t width = 0, height = 0;
    bool operator==(const Sides&) const = default;
};

inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The readers of binary headers start at the beginning of the file; each
// gives nothing when the header is not there or is cut short.
std::optional<Sides> PngDeclaredSides(ByteSource& in);
std::optional<Sides> BmpDeclaredSides(ByteSource& in);
std::optional<Sides> GifDeclaredSides(ByteSource& in);
std::optional<Sides> IconDeclaredSides(ByteSource& in);
std::optional<Sides> TiffDeclaredSides(ByteSource& in);
std::optional<Sides> WebpDeclaredSides(ByteSource& in);
// The first frame header's sides; Qt's reader applies the orientation tag
// after, which does not change the pixel count.
std::optional<Sides> JpegDeclaredSides(ByteSource& in);

// The readers of text headers take the start of the file.
std::optional<Sides> PnmDeclaredSides(const QByteArray& text);
std::optional<Sides> XpmDeclaredSides(const QByteArray& text);
std::optional<Sides> XbmDeclaredSides(const QByteArray& text);

// The fields of a BMP header that its completeness depends on.
struct BmpHeader {
    std::uint32_t pixelOffset = 0;
    std::int64_t width = 0, height = 0; // height made positive
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageBytes = 0;
};
std::optional<BmpHeader> ReadBmpHeader(ByteSource& in);

// Skips a GIF's data sub-blocks up to and past their zero terminator; false
// when the file ends first.
bool SkipGifSubBlocks(ByteSource& in);

// Text headers are short; the limit only bounds what is read for them.
inline constexpr qint64 kTextHeaderBytes = 64 * 1024;

// The start of a file, as much as a text header needs.
QByteArray HeadOf(QIODevice& dev, qint64 bytes = kTextHeaderBytes);

// The declared sides of a file of `kind`, read from its start.
std::optional<Sides> DeclaredSides(Kind kind, QIODevice& dev);

} // namespace tk::load
