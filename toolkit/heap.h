// SPDX-License-Identifier: MIT
#pragma once
// How the process's heap treats the memory that panels free, and memory
// for whole pictures.

#include <cstddef>

namespace tk {

// Keeps freed heap in the process instead of returning it to the kernel.
// Tiles are freed and made by the thousand when a large panel is rewritten;
// giving the freed heap back would make every later tile fault its pages in
// afresh, which costs more than the writing itself. Also keeps the threads
// to a few heaps, each of which holds address space. This is process-wide,
// so the program's main() asks for it; linking the toolkit alone changes
// nothing about the allocator.
void KeepFreedHeap();

// `bytes` of memory for a picture that is about to be written whole, to be
// released with std::free; null when there is not enough. Large blocks are
// asked for in the system's large pages where it has them (a fresh picture
// otherwise takes a page fault every 4 KiB, which cost about a quarter of
// decoding one), and are faulted in at once, spread over the toolkit's
// threads.
void* AllocatePicture(std::size_t bytes);

// The same for a picture written from its first row to its last as it is
// decoded: the caller may begin writing at once, while a helper thread
// faults the pages in from the front, ahead of the rows. The helper only
// asks the system to map the pages (it writes nothing), so the block may be
// freed while it runs.
void* AllocatePictureAhead(std::size_t bytes);

} // namespace tk
