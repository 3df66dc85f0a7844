// SPDX-License-Identifier: MIT
#include "loader/internal/idatinflater.h"

#include "loader/internal/adler32.h"

#include <algorithm>
#include <cstring>

namespace tk::load {

namespace {

std::uint32_t Be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t TypeCrc(const char* type)
{
    return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(type), 4));
}

} // namespace

IdatInflater::IdatInflater(PngChunkStream& stream, std::uint32_t length)
    : stream_(stream), chunkLeft_(length), crc_(TypeCrc("IDAT"))
{
    started_ = inflateInit(&z_) == Z_OK;
    // The checksum is ours, faster than zlib's; zlib still reads it.
    if (started_)
        inflateValidate(&z_, 0);
}

IdatInflater::~IdatInflater()
{
    if (started_)
        inflateEnd(&z_);
}

// The CRC after the current chunk's data, and the header of the next:
// true when it is another IDAT, whose data then comes.
bool IdatInflater::EndChunk()
{
    std::uint8_t crc[4];
    if (!stream_.Read(crc, 4) || Be32(crc) != crc_)
        return false;
    std::uint8_t header[8];
    if (!stream_.Read(header, 8) || std::memcmp(header + 4, "IDAT", 4) != 0)
        return false;
    chunkLeft_ = Be32(header);
    crc_ = TypeCrc("IDAT");
    return true;
}

// More of the stream for inflating, from the current chunk or the next.
bool IdatInflater::Refill()
{
    while (chunkLeft_ == 0)
        if (!EndChunk())
            return false;
    const std::uint32_t take = std::min<std::uint32_t>(chunkLeft_, std::uint32_t(in_.size()));
    KeepTail();
    if (!stream_.Read(in_.data(), take))
        return false;
    crc_ = std::uint32_t(crc32(crc_, in_.data(), take));
    chunkLeft_ -= take;
    z_.next_in = in_.data();
    z_.avail_in = take;
    return true;
}

// The last bytes of the input buffer before it is filled again: the
// stream's checksum may begin in them.
void IdatInflater::KeepTail()
{
    const auto used = std::size_t(z_.next_in ? z_.next_in - in_.data() : 0);
    for (std::size_t i = used > 4 ? used - 4 : 0; i < used; ++i) {
        std::memmove(tail_.data(), tail_.data() + 1, tail_.size() - 1);
        tail_.back() = in_[i];
    }
}

// The stream has ended: its checksum, the four bytes before the next one
// unread, against the one of what it inflated to.
bool IdatInflater::ChecksumMatches() const
{
    std::array<std::uint8_t, 8> last{};
    std::memcpy(last.data(), tail_.data(), 4);
    const auto used = std::size_t(z_.next_in - in_.data());
    std::size_t have = 4;
    for (std::size_t i = used > 4 ? used - 4 : 0; i < used; ++i)
        last[have++] = in_[i];
    return Be32(last.data() + have - 4) == adler_;
}

bool IdatInflater::Fill(std::uint8_t* out, std::size_t n)
{
    if (!started_ || ended_)
        return false;
    z_.next_out = out;
    z_.avail_out = uInt(n);
    bool whole = true;
    while (z_.avail_out > 0) {
        if (z_.avail_in == 0 && !Refill()) {
            whole = false;
            break;
        }
        const int result = inflate(&z_, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended_ = true;
            whole = z_.avail_out == 0;
            break;
        }
        if (result != Z_OK && !(result == Z_BUF_ERROR && z_.avail_in == 0)) {
            whole = false;
            break;
        }
    }
    adler_ = Adler32(adler_, out, n - z_.avail_out);
    return whole && (!ended_ || ChecksumMatches());
}

bool IdatInflater::Finish()
{
    if (!started_)
        return false;
    // The end of the stream and its checksum, with nothing more inflated.
    std::uint8_t spare = 0;
    while (!ended_) {
        z_.next_out = &spare;
        z_.avail_out = 1;
        if (z_.avail_in == 0 && !Refill())
            return false;
        const int result = inflate(&z_, Z_NO_FLUSH);
        if (z_.avail_out == 0)
            return false; // more data than the picture holds
        if (result == Z_STREAM_END) {
            ended_ = true;
            if (!ChecksumMatches())
                return false;
        } else if (result != Z_OK && !(result == Z_BUF_ERROR && z_.avail_in == 0))
            return false;
    }
    if (z_.avail_in != 0 || chunkLeft_ != 0)
        return false;
    std::uint8_t crc[4];
    if (!stream_.Read(crc, 4) || Be32(crc) != crc_)
        return false;
    std::uint8_t header[8];
    if (!stream_.Read(header, 8))
        return stream_.EndedBetweenChunks(); // lacks only its IEND
    if (std::memcmp(header, "\0\0\0\0IEND", 8) != 0 || !stream_.Read(crc, 4))
        return false;
    return Be32(crc) == TypeCrc("IEND");
}

} // namespace tk::load
