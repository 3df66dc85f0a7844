// SPDX-License-Identifier: MIT
#include "maskbuild/modbitmap.h"

#include "toolkit/errors.h"
#include "toolkit/gdi.h"
#include "toolkit/numbers.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"

#include <new>

namespace ModBitmap {

using namespace tk;

void PreparePanel(Panel& source, Panel& target)
{
    // In one step what setting the width, the height, clearing and
    // dropping the picture leave: the background at the source's size, no
    // picture (each of those steps would rebuild the whole panel).
    target.PutBack(StdPicture(), StdPicture(), source.Width(), source.Height());
}

void MakeMask(Panel& source, Color key, Panel& mask, Panel& inverse, Panel& image)
{
    HDC monoDc = 0, invMonoDc = 0;
    HBITMAP monoBmp = 0, invMonoBmp = 0;
    HGDIOBJ oldMono = 0, oldInvMono = 0;
    try {
        PreparePanel(source, mask);
        PreparePanel(source, inverse);
        PreparePanel(source, image);

        const std::int32_t w = RoundToInt32(source.Width());
        const std::int32_t h = RoundToInt32(source.Height());

        monoDc = CreateCompatibleDC(mask.hDC());
        invMonoDc = CreateCompatibleDC(mask.hDC());
        monoBmp = CreateBitmap(w, h, 1, 1, nullptr);
        invMonoBmp = CreateBitmap(w, h, 1, 1, nullptr);
        oldMono = SelectObject(monoDc, monoBmp);
        oldInvMono = SelectObject(invMonoDc, invMonoBmp);

        SetBkColor(source.hDC(), key);

        BitBlt(monoDc, 0, 0, w, h, source.hDC(), 0, 0, SRCCOPY);     // 1 at the key
        BitBlt(mask.hDC(), 0, 0, w, h, monoDc, 0, 0, SRCCOPY);       // key -> mask's BackColor
        BitBlt(invMonoDc, 0, 0, w, h, monoDc, 0, 0, NOTSRCCOPY);     // 1 off the key
        BitBlt(inverse.hDC(), 0, 0, w, h, invMonoDc, 0, 0, SRCCOPY); // off the key -> white
        BitBlt(image.hDC(), 0, 0, w, h, source.hDC(), 0, 0, SRCCOPY);
        BitBlt(image.hDC(), 0, 0, w, h, inverse.hDC(), 0, 0, SRCAND); // black at the key
    } catch (const ToolkitError&) {
        // The outputs stay as far as they got; the clean-up below still runs.
    } catch (const std::bad_alloc&) {
        // Memory can also run out below the toolkit's own checks (its
        // bookkeeping, a thread's scratch row): the same failure, the same
        // clean-up.
    }
    DeleteObject(SelectObject(monoDc, oldMono));
    DeleteObject(SelectObject(invMonoDc, oldInvMono));
    DeleteDC(monoDc);
    DeleteDC(invMonoDc);
    // A bitmap made for a device that could not be made was never selected;
    // release it too. Deleting a released handle has no effect.
    DeleteObject(monoBmp);
    DeleteObject(invMonoBmp);
}

} // namespace ModBitmap
