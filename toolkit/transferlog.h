// SPDX-License-Identifier: MIT
#pragma once
// Watching the raster operations as they happen: an optional sink told of
// each block transfer, box fill, scaled painting and picture put into a
// panel, before and after it. With no sink installed a transfer pays one
// load and one branch.

#include "toolkit/color.h"

#include <QPoint>
#include <QRect>

#include <cstdint>

class QWidget;

namespace tk {

class StdPicture;

// SRCPAINT is not carried out by BitBlt; it names the OR of what-if
// replays.
inline constexpr std::uint32_t kSrcPaint = 0x00EE0086;

enum class TransferKind {
    Block,   // BitBlt: rop is its code
    KeyMask, // a mask made from the key colour: colour to monochrome and back
    Fill,    // a filled box in one colour
    Scaled,  // a scaled copy (PaintPicture)
    Picture, // the panel restarts from a picture
};

struct Transfer {
    TransferKind kind = TransferKind::Block;
    // The panels; null for a memory bitmap or, as source, for none.
    const QWidget* dest = nullptr;
    const QWidget* source = nullptr;
    // The destination block after clipping, and where the source block
    // starts.
    QRect rect;
    QPoint from;
    std::uint32_t rop = 0;
    // Fill: its colour; KeyMask: the key.
    Color color = 0;
    // Picture: what the panel restarts from.
    const StdPicture* picture = nullptr;
};

class TransferSink {
public:
    virtual ~TransferSink();
    virtual void Before(const Transfer& t) = 0;
    // Told after every Before, `done` saying whether the transfer was
    // carried out (not when it ran out of memory or raised).
    virtual void After(const Transfer& t, bool done) = 0;
};

namespace detail {
extern TransferSink* g_transferSink;
}

// Null removes the sink. One sink at a time; the interface thread only.
void SetTransferSink(TransferSink* sink);
inline TransferSink* CurrentTransferSink()
{
    return detail::g_transferSink;
}

// Runs `f` (returning whether it did something) between the sink's Before
// and After when a sink is installed.
template <class F>
bool Announce(const Transfer& t, F&& f)
{
    TransferSink* sink = detail::g_transferSink;
    if (!sink)
        return f();
    sink->Before(t);
    struct Told {
        TransferSink* sink;
        const Transfer& t;
        bool done = false;
        ~Told() { sink->After(t, done); }
    } told{sink, t};
    told.done = f();
    return told.done;
}

} // namespace tk
