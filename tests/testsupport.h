#pragma once
// Helpers shared by the tests: small pictures, pixel reads, panel pixels.

#include "toolkit/color.h"
#include "toolkit/picturebox.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

// A w x h RGB32 image filled by f(x, y) -> 0x00BBGGRR.
QImage MakeImage(int w, int h, const std::function<tk::Color(int, int)>& f);

// The colour (0x00BBGGRR) of pixel (x, y) of an RGB32 image.
tk::Color ColorAt(const QImage& img, int x, int y);
// The raw stored word, fourth byte included.
std::uint32_t WordAt(const QImage& img, int x, int y);

// The panel's kept image.
inline QImage Kept(const tk::PictureBox& p) { return p.Image().image(); }
inline tk::Color PanelColor(const tk::PictureBox& p, int x, int y) { return ColorAt(Kept(p), x, y); }

} // namespace testsupport
