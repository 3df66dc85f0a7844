// SPDX-License-Identifier: MIT
#include "editor/mask/keyedpanels.h"

#include "editor/panels/panelset.h"
#include "maskbuild/keyedrasters.h"
#include "maskbuild/maskrows.h"
#include "maskbuild/modbitmap.h"
#include "toolkit/errors.h"
#include "toolkit/panel.h"

#include <new>
#include <utility>

using namespace tk;

// Builds the three panels by one of two routes. An exact-key rule, or a shortage of memory, goes
// through the mask builder with the key alone; any other rule is worked out into rasters first,
// which are then put into the panels. With buffers passed, two raster sets change places from call
// to call, one shown and one free to be written.
bool MakeKeyedPanels(const PanelSet& p, const ModBitmap::KeyRule& rule, ModBitmap::MaskRows* rows,
                     KeyedBuffers* buffers)
{
    const ModBitmap::KeyRule r = rule.Held();
    const auto exact = [&] {
        if (rows)
            rows->MakeMask(*p.PicDatei, r.key, *p.PicMask, *p.PicDummy, *p.PicImage);
        else
            ModBitmap::MakeMask(*p.PicDatei, r.key, *p.PicMask, *p.PicDummy, *p.PicImage);
    };
    if (r.IsExactKey()) {
        exact();
        return true;
    }
    try {
        const StdPicture picture = p.PicDatei->Picture();
        ModBitmap::KeyedRasters k = buffers ? std::move(buffers->spare) : ModBitmap::KeyedRasters();
        ModBitmap::MakeKeyedRasters(picture, r, k);
        // Null rasters take the same way out as a failed allocation, before any panel is touched.
        if (k.IsNull())
            throw std::bad_alloc();
        const int w = p.PicDatei->Width(), h = p.PicDatei->Height();
        p.PicMask->PutBack(StdPicture(), StdPicture(k.mask), w, h);
        p.PicDummy->PutBack(StdPicture(), StdPicture(k.inverse), w, h);
        p.PicImage->PutBack(StdPicture(), StdPicture(k.image), w, h);
        if (buffers) {
            // The order matters: the set shown until now becomes the spare before the new one
            // takes its place.
            buffers->spare = std::move(buffers->shown);
            buffers->shown = std::move(k);
        }
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const ToolkitError&) {
    }
    // Without memory for the rule, the key alone: the technique's panels,
    // never half of them.
    exact();
    return false;
}
