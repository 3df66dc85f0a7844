// SPDX-License-Identifier: MIT
#include "maskbuild/toldputback.h"

#include "toolkit/panel.h"
#include "toolkit/picture.h"

#include <QRect>

namespace ModBitmap {

using namespace tk;

// Describes the raster as a transfer from the origin over its whole size, then hands Announce a
// callback that does the work: it puts the raster into the panel beside an empty picture.
void PutBackTold(Panel& panel, const StdPicture& raster, TransferKind kind, const Panel& from, std::uint32_t rop,
                 Color key)
{
    const int w = raster.Width(), h = raster.Height();
    Transfer t;
    t.kind = kind;
    t.dest = panel.Widget();
    t.source = from.Widget();
    t.rect = QRect(0, 0, w, h);
    t.rop = rop;
    t.color = key;
    Announce(t, [&] {
        panel.PutBack(StdPicture(), raster, w, h);
        return true;
    });
}

} // namespace ModBitmap
