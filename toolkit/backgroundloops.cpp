// SPDX-License-Identifier: MIT
#include "toolkit/backgroundloops.h"

#include "toolkit/internal/parallel.h"

namespace tk {

// Switches the thread to the background lane, keeping the previous lane for the destructor.
BackgroundLoops::BackgroundLoops() : was_(int(SetLane(Lane::Background)))
{
}

BackgroundLoops::~BackgroundLoops()
{
    SetLane(Lane(was_));
}

} // namespace tk
