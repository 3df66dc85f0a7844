// SPDX-License-Identifier: MIT
#pragma once
// How the process's heap treats the memory that panels free, and memory
// for whole pictures.

#include <QImage>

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

// How a new picture's pages are faulted in: all at once, spread over the
// toolkit's threads, for a picture written in any order; or from the front
// by a helper thread, ahead of a writer that begins at once with the first
// row and goes on to the last (a decode). The helper only asks the system
// to map the pages (it writes nothing), so the block may be freed while it
// runs.
enum class Faulting { AtOnce, Ahead };

// `bytes` of memory for a picture that is about to be written whole, to be
// released with std::free; null when there is not enough. Large blocks are
// asked for in the system's large pages where it has them (a fresh picture
// otherwise takes a page fault every 4 KiB, which cost about a quarter of
// decoding one).
void* AllocatePicture(std::size_t bytes, Faulting faulting = Faulting::AtOnce);

// A w x h image of 4-byte pixels in `format` over such memory, freed with
// the image; its pixels are undefined. Null when there is not enough
// memory.
QImage AllocatePictureImage(int w, int h, QImage::Format format, Faulting faulting = Faulting::AtOnce);

} // namespace tk
