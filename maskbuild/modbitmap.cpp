// SPDX-License-Identifier: MIT
#include "maskbuild/modbitmap.h"

#include "toolkit/errors.h"
#include "toolkit/gdi.h"
#include "toolkit/keysplit.h"
#include "toolkit/numbers.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"
#include "toolkit/transferlog.h"

#include <new>

namespace ModBitmap {

using namespace tk;

namespace {

// The colours of a NOTSRCCOPY transfer's result: the complement in the
// colour bits, opaque.
constexpr std::uint32_t Not(std::uint32_t stored)
{
    return ~stored | kOpaque;
}

// What the transfers would write: the mask's expansion writes its device's
// background colour where the bitmap has a 1 (the key) and its text colour
// elsewhere; the inverse's bitmap is the mask's NOT, so its background goes
// off the key.
SplitWords WordsOf(Color key, const Panel& mask, const Panel& inverse)
{
    SplitWords w;
    w.key = ToStored(key) & 0x00FFFFFFu;
    w.maskKey = ToStored(GetBkColor(mask.hDC()));
    w.maskOther = ToStored(GetTextColor(mask.hDC()));
    w.inverseKey = ToStored(GetTextColor(inverse.hDC()));
    w.inverseOther = ToStored(GetBkColor(inverse.hDC()));
    return w;
}

bool InverseIsNotOfMask(const SplitWords& w)
{
    return w.inverseKey == Not(w.maskKey) && w.inverseOther == Not(w.maskOther);
}

// One step of the derivation as a watcher sees it: `panel` takes `raster`,
// told as the transfer from `from` that would have made it.
void Show(Panel& panel, const StdPicture& raster, TransferKind kind, const Panel& from, std::uint32_t rop,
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

enum class Made { Shown, NoMemory, Unsplittable };

// `r`: the rasters the outputs held before, to be written over in place.
Made ShowSplit(Panel& source, Color key, Panel& mask, Panel& inverse, Panel& image, SplitRasters& r)
{
    const SplitWords words = WordsOf(key, mask, inverse);
    const bool notOfMask = InverseIsNotOfMask(words);
    const StdPicture picture = source.Image();
    switch (SplitByKey(picture, words, r)) {
    case SplitOutcome::Done: break;
    case SplitOutcome::NoMemory: return Made::NoMemory;
    case SplitOutcome::Unsplittable: return Made::Unsplittable;
    }
    Show(mask, r.mask, TransferKind::KeyMask, source, SRCCOPY, key);
    if (notOfMask)
        Show(inverse, r.inverse, TransferKind::Block, mask, NOTSRCCOPY, key);
    else
        Show(inverse, r.inverse, TransferKind::KeyMask, source, SRCCOPY, key);
    // A watcher also sees the cut-out start as the picture; nobody else
    // needs that state.
    if (CurrentTransferSink())
        Show(image, picture, TransferKind::Block, source, SRCCOPY, key);
    Show(image, r.image, TransferKind::Block, inverse, SRCAND, key);
    return Made::Shown;
}

void Transfers(Panel& source, Color key, Panel& mask, Panel& inverse, Panel& image)
{
    HDC monoDc = 0, invMonoDc = 0;
    HBITMAP monoBmp = 0, invMonoBmp = 0;
    HGDIOBJ oldMono = 0, oldInvMono = 0;
    try {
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

// Gives the three outputs the source's size; false when a panel refused.
bool PrepareAll(Panel& source, Panel& mask, Panel& inverse, Panel& image)
{
    try {
        PreparePanel(source, mask);
        PreparePanel(source, inverse);
        PreparePanel(source, image);
        return true;
    } catch (const ToolkitError&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}

} // namespace

void PreparePanel(Panel& source, Panel& target)
{
    // In one step what setting the width, the height, clearing and
    // dropping the picture leave: the background at the source's size, no
    // picture (each of those steps would rebuild the whole panel).
    target.PutBack(StdPicture(), StdPicture(), source.Width(), source.Height());
}

void MakeMask(Panel& source, Color key, Panel& mask, Panel& inverse, Panel& image)
{
    // What the outputs hold now: once the panels let go of it, the pass
    // writes over what nothing else holds instead of taking fresh memory.
    SplitRasters held{mask.Image(), inverse.Image(), image.Image()};
    if (!PrepareAll(source, mask, inverse, image))
        return;
    try {
        SetBkColor(source.hDC(), key);
        if (source.Width() <= 0 || source.Height() <= 0)
            return; // nothing to key: the outputs are empty
        if (ShowSplit(source, key, mask, inverse, image, held) != Made::Unsplittable)
            return;
    } catch (const ToolkitError&) {
        // A panel refused its raster: the outputs stay as far as they got.
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    Transfers(source, key, mask, inverse, image);
}

void MakeMaskByTransfers(Panel& source, Color key, Panel& mask, Panel& inverse, Panel& image)
{
    if (PrepareAll(source, mask, inverse, image))
        Transfers(source, key, mask, inverse, image);
}

} // namespace ModBitmap
