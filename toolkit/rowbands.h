// SPDX-License-Identifier: MIT
#pragma once
// Row loops over whole pictures, spread over the toolkit's threads: each
// band of rows is written by one thread only, and the sources are only
// read. A small picture stays on the calling thread.

#include <functional>

namespace tk {

// Calls f(top, end) for consecutive bands of rows [top, end) that together
// cover [0, rows), each once, and returns when all are done, raising the
// first exception any band raised. `width` is the pixels a row, which
// sizes the bands.
void ForEachRowBand(int rows, int width, const std::function<void(int top, int end)>& f);

} // namespace tk
