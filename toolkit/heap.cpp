// SPDX-License-Identifier: MIT
#include "toolkit/heap.h"

#include <malloc.h>

namespace tk {

void KeepFreedHeap()
{
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

} // namespace tk
