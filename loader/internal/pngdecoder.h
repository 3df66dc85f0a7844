// SPDX-License-Identifier: MIT
#pragma once
// PNG: the header through libspng; the pixels of the common 8-bit pictures
// by our own row decoder, which inflates, unfilters and widens rows on
// three threads at once; everything else, and every file that strays from
// the plain case, through libspng: exact for every bit depth and colour
// type, tRNS applied, every chunk's CRC and the zlib checksum checked. Only
// the chunks that make the pixels reach the decoders (IHDR, PLTE, tRNS,
// IDAT, IEND and any unknown critical chunk, which they refuse); every
// other ancillary chunk is skipped unread, so text and profile chunks cost
// neither memory nor inflating.

#include "loader/internal/private.h"

#include "loader/internal/pictureheaders.h"
#include "loader/internal/pngchunkstream.h"
#include "loader/internal/pngrowdecoder.h"
#include "loader/internal/rowsink.h"

#include <QIODevice>
#include <QImage>

#include <memory>
#include <optional>

struct spng_ctx;

namespace tk::load {

class PngDecoder {
public:
    // Who decodes the pixels: our own row decoder where it takes the
    // picture (libspng where it does not), or libspng alone.
    enum class Route { Own, Libspng };

    // Reads up to the image header from the start of `file`; refuses a file
    // whose header libspng does not accept.
    explicit PngDecoder(QIODevice& file, Route route = Route::Own);
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    Sides Size() const { return size_; }

    // Decodes the picture as opaque RGB32 over white, or as ARGB32 when the
    // sink says to keep alpha. A picture that is not
    // interlaced is handed to `sink` row by row as each is decoded; an
    // interlaced one once its last pass is done. Refuses damaged data and
    // pictures memory cannot hold.
    QImage Decode(const RowSink& sink);

    // Our own row decoder decodes the pixels (unless the file strays from
    // the plain case).
    bool Own() const { return own_.has_value(); }

private:
    QImage DecodeWithLibspng(const RowSink& sink);
    std::optional<PngLayout> OwnLayout() const;
    void Narrow(const std::uint8_t* in, std::uint32_t* out, int width, AlphaRule alpha) const;
    template <typename RefuseDecode>
    void FinishChunks(const RefuseDecode& refuseDecode);

    // Frees the decoder's context, also when the constructor refuses the
    // file part way.
    struct ContextFree {
        void operator()(spng_ctx* ctx) const;
    };

    QIODevice& file_;
    std::unique_ptr<PngChunkStream> stream_;
    std::unique_ptr<spng_ctx, ContextFree> ctx_;
    Sides size_;
    int bitDepth_ = 8;
    int colourType_ = 0;
    bool interlaced_ = false;
    std::optional<PngLayout> own_;
    bool probed_ = false; // libspng's state was used in looking for own_
};

} // namespace tk::load
