// SPDX-License-Identifier: MIT
#pragma once
// How the process's heap treats the memory that panels free.

namespace tk {

// Keeps freed heap in the process instead of returning it to the kernel.
// Tiles are freed and made by the thousand when a large panel is rewritten;
// giving the freed heap back would make every later tile fault its pages in
// afresh, which costs more than the writing itself. This is process-wide,
// so the program's main() asks for it; linking the toolkit alone changes
// nothing about the allocator.
void KeepFreedHeap();

} // namespace tk
