// SPDX-License-Identifier: MIT
#include "loader/internal/pngchunkstream.h"

#include <algorithm>
#include <cstring>

namespace tk::load {

namespace {

bool IsChunkTypeByte(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The decoders need the critical chunks and tRNS; every other ancillary
// chunk is skipped unread, so text and profile chunks cost neither memory
// nor inflating.
bool DecoderNeeds(const std::uint8_t* type)
{
    const bool critical = (type[0] & 0x20) == 0;
    return critical || std::memcmp(type, "tRNS", 4) == 0;
}

} // namespace

bool PngChunkStream::Read(std::uint8_t* out, std::size_t length)
{
    while (length > 0) {
        if (pendingHeader_ > 0) {
            const std::size_t take = std::min<std::size_t>(length, std::size_t(pendingHeader_));
            std::memcpy(out, header_ + (8 - pendingHeader_), take);
            pendingHeader_ -= int(take);
            out += take;
            length -= take;
            continue;
        }
        if (remaining_ == 0) {
            if (!NextChunk())
                return false;
            continue; // its header first
        }
        const qint64 take = std::min<qint64>(qint64(length), remaining_);
        if (!in_.Read(out, take))
            return false;
        remaining_ -= take;
        out += take;
        length -= std::size_t(take);
    }
    return true;
}

bool PngChunkStream::TooManySkipped() const
{
    return skipped_ > kMaxSkippedPngChunks;
}

std::optional<std::uint32_t> PngChunkStream::AtDataOf(const char* type) const
{
    if (!signatureGiven_ || pendingHeader_ != 0 || std::memcmp(header_ + 4, type, 4) != 0)
        return std::nullopt;
    const std::uint32_t length = std::uint32_t(header_[0]) << 24 | std::uint32_t(header_[1]) << 16 |
                                 std::uint32_t(header_[2]) << 8 | header_[3];
    if (remaining_ != qint64(length) + 4)
        return std::nullopt;
    return length;
}

// Finds the next chunk the decoder needs and queues its header; its data
// and CRC follow through remaining_.
bool PngChunkStream::NextChunk()
{
    if (!signatureGiven_) {
        signatureGiven_ = true;
        remaining_ = 8;
        return true;
    }
    endedBetween_ = true; // until a chunk is found
    for (;;) {
        if (!in_.Read(header_, 8))
            return false;
        for (int i = 4; i < 8; ++i)
            if (!IsChunkTypeByte(header_[i]))
                return false; // not a chunk: the decoder reports the file cut short
        const std::uint32_t length = std::uint32_t(header_[0]) << 24 | std::uint32_t(header_[1]) << 16 |
                                     std::uint32_t(header_[2]) << 8 | header_[3];
        if (length > 0x7FFFFFFFu)
            return false;
        if (DecoderNeeds(header_ + 4)) {
            given_ += 12 + qint64(length);
            if (given_ > givenLimit_) {
                overLimit_ = true;
                return false;
            }
            pendingHeader_ = 8;
            remaining_ = qint64(length) + 4;
            endedBetween_ = false;
            return true;
        }
        if (++skipped_ > kMaxSkippedPngChunks || !in_.Skip(qint64(length) + 4))
            return false;
    }
}

} // namespace tk::load
