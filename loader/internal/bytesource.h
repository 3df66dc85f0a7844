// SPDX-License-Identifier: MIT
#pragma once
// Forward reader over a device, for the loader's own look at headers and
// structure: buffered, with long skips done by seeking.

#include "loader/internal/private.h"

#include <QIODevice>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace tk::load {

class ByteSource {
public:
    explicit ByteSource(QIODevice& dev) : dev_(dev), size_(dev.size()) {}

    // The next byte, or -1 at the end of the file.
    int Get()
    {
        if (pos_ == len_ && !Fill())
            return -1;
        return buf_[std::size_t(pos_++)];
    }

    // False when the file ends first.
    bool Read(std::uint8_t* out, qint64 n);
    // False when the skip would pass the end of the file.
    bool Skip(qint64 n);
    // Advances to just past the next 0xFF byte; false at the end of the file,
    // or when none is found before `limit` (a file offset).
    bool SkipPastFF(qint64 limit = std::numeric_limits<qint64>::max());

    std::optional<std::uint32_t> BE32() { return Number(4, Order::Big); }
    std::optional<std::uint32_t> BE16() { return Number(2, Order::Big); }
    std::optional<std::uint32_t> LE32() { return Number(4, Order::Little); }
    std::optional<std::uint32_t> LE16() { return Number(2, Order::Little); }

    qint64 Offset() const { return base_ + pos_; }

    // Where the first hole of a sparse file begins (bytes never written,
    // read as zeros), or the size when there is none or it cannot be told.
    qint64 FirstHole() const;
    qint64 Size() const { return size_; }

private:
    enum class Order { Big, Little };

    std::optional<std::uint32_t> Number(int bytes, Order order);
    bool Fill();

    QIODevice& dev_;
    qint64 size_;
    std::array<std::uint8_t, 64 * 1024> buf_{};
    qint64 base_ = 0; // file offset of buf_[0]
    qint64 pos_ = 0;
    qint64 len_ = 0;
};

} // namespace tk::load
