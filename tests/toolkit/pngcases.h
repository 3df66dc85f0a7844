// SPDX-License-Identifier: MIT
#pragma once
// Pictures for the PNG encoder's tests, and what every reader must give
// back of them: made row by row from a seed, with flat runs, gradients and
// noise so that every filter has rows it wins.

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace pngcases {

enum class Kind { Rgba, Rgb, Grey, Mono, MonoWhiteFirst, Premultiplied };

const char* Name(Kind kind);

inline constexpr Kind kKinds[] = {Kind::Rgba,           Kind::Rgb,          Kind::Grey, Kind::Mono,
                                  Kind::MonoWhiteFirst, Kind::Premultiplied};

// A w × h picture of `kind` from `seed`.
QImage Picture(Kind kind, int w, int h, std::uint32_t seed);

// The picture as straight (not premultiplied) R, G, B, A bytes, row after
// row, read a pixel at a time from its rows: the plain model of every
// decoder's answer.
std::vector<std::uint8_t> Rgba(const QImage& image);

// What the file says of itself, with every chunk's CRC and the zlib
// stream's Adler-32 checked.
struct Parsed {
    bool valid = false;
    std::string why; // when not valid
    int width = 0, height = 0, depth = 0, colour = -1;
    int idatChunks = 0;
    QByteArray inflated; // the filtered rows
};
Parsed Parse(const QByteArray& png);

} // namespace pngcases
