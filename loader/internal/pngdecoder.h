// SPDX-License-Identifier: MIT
#pragma once
// PNG through libspng: exact for every bit depth and colour type, tRNS
// applied, every chunk's CRC and the zlib checksum checked. Only the chunks
// that make the pixels reach the decoder (IHDR, PLTE, tRNS, IDAT, IEND and
// any unknown critical chunk, which it refuses); every other ancillary chunk
// is skipped unread, so text and profile chunks cost neither memory nor
// inflating.

#include "loader/internal/private.h"

#include "loader/internal/bytesource.h"
#include "loader/internal/pictureheaders.h"
#include "loader/internal/rowsink.h"

#include <QIODevice>
#include <QImage>

#include <memory>

struct spng_ctx;

namespace tk::load {

class PngDecoder {
public:
    // Reads up to the image header from the start of `file`; refuses a file
    // whose header libspng does not accept.
    explicit PngDecoder(QIODevice& file);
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

    // The chunks the decoder is given, as its read callback sees them.
    class Stream;

private:
    void Narrow(const std::uint8_t* in, std::uint32_t* out, int width, AlphaRule alpha) const;
    template <typename RefuseDecode>
    void FinishChunks(const RefuseDecode& refuseDecode);

    // Frees the decoder's context, also when the constructor refuses the
    // file part way.
    struct ContextFree {
        void operator()(spng_ctx* ctx) const;
    };

    std::unique_ptr<Stream> stream_;
    std::unique_ptr<spng_ctx, ContextFree> ctx_;
    Sides size_;
    int bitDepth_ = 8;
    int colourType_ = 0;
    bool interlaced_ = false;
};

} // namespace tk::load
