// SPDX-License-Identifier: MIT
#pragma once
// The zlib stream of a PNG's IDAT chunks, inflated by our own reading of
// the chunks: each chunk's CRC and the stream's checksum checked. It takes
// only files that keep to the rules plainly (the stream ends with the last
// IDAT's data, IEND or the end of the file after it); anything else it
// only reports, for a reader that says exactly what is wrong to decide.

#include "loader/internal/private.h"

#include "loader/internal/pngchunkstream.h"

#include <zlib.h>

#include <array>
#include <cstdint>

namespace tk::load {

class IdatInflater {
public:
    // `stream` is at the data of the first IDAT chunk, `length` bytes.
    IdatInflater(PngChunkStream& stream, std::uint32_t length);
    ~IdatInflater();
    IdatInflater(const IdatInflater&) = delete;
    IdatInflater& operator=(const IdatInflater&) = delete;

    // The next `n` bytes of the inflated stream; false when they cannot be
    // had plainly.
    bool Fill(std::uint8_t* out, std::size_t n);
    // After the last byte wanted: true when the stream ends there, with its
    // chunk, and IEND or the end of the file comes next.
    bool Finish();

private:
    bool Refill();
    bool EndChunk();
    void KeepTail();
    bool ChecksumMatches() const;

    PngChunkStream& stream_;
    z_stream z_{};
    bool started_ = false;
    bool ended_ = false;
    std::uint32_t chunkLeft_;
    std::uint32_t crc_ = 0;
    std::uint32_t adler_ = 1;
    // The last four bytes inflated from before the input buffer's present
    // contents.
    std::array<std::uint8_t, 4> tail_{};
    std::array<std::uint8_t, 64 * 1024> in_{};
};

} // namespace tk::load
