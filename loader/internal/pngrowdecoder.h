// SPDX-License-Identifier: MIT
#pragma once
// The PNGs nearly every program writes, decoded by our own code: 8 bits a
// sample, not interlaced, grey, grey and alpha, RGB, RGBA or a palette,
// with or without tRNS. One thread only inflates, another unfilters, and
// the caller's widens each row into the picture and hands it on as it
// comes (two threads where a third cannot be started). A file
// that strays from the plain case in any way (a CRC, the checksum, the end
// of the stream, a palette index) is not judged here: Decode stops with
// Unclean, and the caller has it decoded by a reader that says exactly
// what is wrong.

#include "loader/internal/private.h"

#include "loader/internal/pictureheaders.h"
#include "loader/internal/pngchunkstream.h"
#include "loader/internal/rowsalongside.h"
#include "loader/internal/rowsink.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace tk::load {

struct PngLayout {
    Sides size;
    int colourType = 2;
    // RGBA for each palette index, alpha from tRNS; `paletteSize` of them
    // are in the palette.
    std::array<std::uint8_t, 256 * 4> palette{};
    int paletteSize = 0;
    // The tRNS colour of a grey or RGB picture (grey in the first).
    std::optional<std::array<std::uint16_t, 3>> key;
};

class PngRowDecoder {
public:
    struct Unclean {};
    // What the sink has been given so far.
    struct Handed {
        bool sides = false;
        int rows = 0;
    };

    // `stream` is at the data of the first IDAT chunk, `idatLength` bytes.
    PngRowDecoder(const PngLayout& layout, PngChunkStream& stream, std::uint32_t idatLength);

    // The picture as PngDecoder::Decode gives it. `handed` says what went
    // to `sink`, also when it throws Unclean.
    QImage Decode(const RowSink& sink, Handed& handed);

private:
    using Unfilter = std::function<void(int row, std::uint8_t* out, const std::uint8_t* prior)>;
    using WidenRow = std::function<void(int row, const std::uint8_t* unfiltered)>;
    bool InThreeThreads(const RowsPlan& inflate, const Unfilter& unfilter, const WidenRow& widen,
                        std::size_t unfilteredBytes);
    void Widen(const std::uint8_t* row, std::uint8_t* wide, std::uint32_t* out, AlphaRule alpha) const;
    void Expand(const std::uint8_t* row, std::uint8_t* rgba) const;

    PngLayout layout_;
    PngChunkStream& stream_;
    std::uint32_t idatLength_;
};

} // namespace tk::load
