// SPDX-License-Identifier: MIT
#pragma once
// Small pictures for the tests: made from a function, read a pixel at a
// time, and compared with a readable account of the first difference.

#include "toolkit/color.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>

// Readable failure output for strings.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testsupport {

// Pure colours, 0x00BBGGRR.
inline constexpr tk::Color kRed = 0x0000FF;
inline constexpr tk::Color kGreen = 0x00FF00;
inline constexpr tk::Color kBlue = 0xFF0000;

// A w x h RGB32 image filled by f(x, y) -> 0x00BBGGRR.
QImage MakeImage(int w, int h, const std::function<tk::Color(int, int)>& f);

// A w x h RGB32 image of colours drawn at random from `seed`: every seed
// the same picture each run.
QImage Noise(int w, int h, unsigned seed);
// The same drawn from `rng`, for a sequence of pictures from one seed.
QImage Noise(int w, int h, std::mt19937& rng);

// The colour (0x00BBGGRR) of pixel (x, y) of an RGB32 image.
tk::Color ColorAt(const QImage& img, int x, int y);
// The raw stored word, fourth byte included.
std::uint32_t WordAt(const QImage& img, int x, int y);

// "0xBBGGRR", for failure messages.
std::string Hex(tk::Color c);

// Equal size and equal colour at every pixel; on failure, how many pixels
// differ and the first of them.
testing::AssertionResult SameImage(const QImage& actual, const QImage& expected);

} // namespace testsupport
