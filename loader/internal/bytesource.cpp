// SPDX-License-Identifier: MIT
#include "loader/internal/bytesource.h"

#include <QFileDevice>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tk::load {

// Copies across as many refills as needed. On false, `out` may already hold the bytes that were
// left.
bool ByteSource::Read(std::uint8_t* out, qint64 n)
{
    while (n > 0) {
        if (pos_ == len_ && !Fill())
            return false;
        const qint64 take = std::min(n, len_ - pos_);
        std::memcpy(out, buf_.data() + pos_, std::size_t(take));
        pos_ += take;
        out += take;
        n -= take;
    }
    return true;
}

bool ByteSource::Skip(qint64 n)
{
    // Short skips stay in the buffer and leave the device alone.
    if (n <= len_ - pos_) {
        pos_ += n;
        return true;
    }
    // Landing exactly on the end succeeds; the next Get() then gives -1.
    const qint64 target = Offset() + n;
    if (target > size_ || !dev_.seek(target))
        return false;
    base_ = target;
    // An empty buffer at the new base makes the next read refill from there.
    pos_ = len_ = 0;
    return true;
}

bool ByteSource::SkipPastFF(qint64 limit)
{
    for (;;) {
        if (Offset() >= limit)
            return false;
        // With an empty buffer memchr searches nothing, and the loop goes on to Fill().
        const auto* start = buf_.data() + pos_;
        if (const void* hit = std::memchr(start, 0xFF, std::size_t(len_ - pos_))) {
            pos_ += static_cast<const std::uint8_t*>(hit) - start + 1;
            return true;
        }
        pos_ = len_;
        if (!Fill())
            return false;
    }
}

// Moves the descriptor behind Qt's back, so the old position is put back before returning.
qint64 ByteSource::FirstHole() const
{
    const auto* file = qobject_cast<const QFileDevice*>(&dev_);
    const int fd = file ? file->handle() : -1;
    if (fd < 0)
        return size_;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0)
        return size_;
    const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    ::lseek(fd, at, SEEK_SET);
    return hole < 0 ? size_ : std::min(size_, qint64(hole));
}

std::optional<std::uint32_t> ByteSource::Number(int bytes, Order order)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const int c = Get();
        if (c < 0)
            return std::nullopt;
        // Bytes 12 34 in hex give 0x1234 big-endian, 0x3412 little-endian.
        v = order == Order::Big ? (v << 8) | std::uint32_t(c) : v | (std::uint32_t(c) << (8 * i));
    }
    return v;
}

bool ByteSource::Fill()
{
    // Call only once the buffer is used up: the base moves past all of it.
    base_ += len_;
    pos_ = 0;
    // A read error (-1) becomes length 0, so it counts as the end of the file.
    len_ = std::max<qint64>(0, dev_.read(reinterpret_cast<char*>(buf_.data()), qint64(buf_.size())));
    return len_ > 0;
}

} // namespace tk::load
