// SPDX-License-Identifier: MIT
#pragma once
// A PNG file as its decoders see it: the signature and the chunks they
// need, in order; the others are skipped by seeking. The bytes of the
// chunks given are bounded by what the picture can need, so that a huge or
// sparse file is refused after reading about as much as a real picture
// holds.

#include "loader/internal/private.h"

#include "loader/internal/bytesource.h"

#include <QIODevice>

#include <cstdint>
#include <optional>

namespace tk::load {

class PngChunkStream {
public:
    explicit PngChunkStream(QIODevice& dev) : in_(dev) {}

    // Exactly `length` bytes of the chunks given, headers and CRCs
    // included; false when the file ends, stops holding chunks or passes
    // the limit first.
    bool Read(std::uint8_t* out, std::size_t length);

    // Set once the header is known: what the chunks given may hold in all.
    void LimitGiven(qint64 bytes) { givenLimit_ = bytes; }
    bool OverLimit() const { return overLimit_; }
    bool TooManySkipped() const;
    // The file ended (or stopped holding chunks) where a chunk would begin:
    // every chunk given before was given whole, CRC included.
    bool EndedBetweenChunks() const { return endedBetween_ && !overLimit_ && !TooManySkipped(); }

    // The length of the chunk of `type` whose data comes next, when what
    // comes next is the start of such a chunk's data.
    std::optional<std::uint32_t> AtDataOf(const char* type) const;

private:
    bool NextChunk();

    ByteSource in_;
    bool signatureGiven_ = false;
    std::uint8_t header_[8] = {};
    int pendingHeader_ = 0;
    qint64 remaining_ = 0;
    qint64 given_ = 0;
    qint64 givenLimit_ = std::int64_t(1) << 62;
    bool overLimit_ = false;
    int skipped_ = 0;
    bool endedBetween_ = false;
};

// Skipping a chunk costs a header read; past this many a file is refused
// rather than walked for ever.
inline constexpr int kMaxSkippedPngChunks = 65536;

} // namespace tk::load
