// SPDX-License-Identifier: MIT
#pragma once
// A raster the mask builder computed itself, handed to a panel as the
// transfer that would have made it, so that a watcher of transfers sees
// each step of the derivation.

#include "toolkit/color.h"
#include "toolkit/transferlog.h"

#include <cstdint>

namespace tk {
class Panel;
class StdPicture;
} // namespace tk

namespace ModBitmap {

// `panel` takes `raster` (its whole size), told as the transfer of `kind`
// and `rop` from `from`, keyed on `key`.
void PutBackTold(tk::Panel& panel, const tk::StdPicture& raster, tk::TransferKind kind, const tk::Panel& from,
                 std::uint32_t rop, tk::Color key);

} // namespace ModBitmap
