// SPDX-License-Identifier: MIT
#pragma once
// Decoding on a thread of its own while the calling thread hands the
// finished rows on, so that what is done with the rows (a mask built, a
// progress bar moved, the window repainted) costs the decoding no time.

#include "loader/internal/private.h"

#include <functional>

namespace tk::load {

struct RowsPlan {
    int rows = 0;
    // Rows are handed over `batch` at a time (the last ones when they are
    // made), and at most `ahead` rows (at least two batches) are made and
    // not yet handed on: a maker writing into a ring of that many rows
    // never overwrites one still to be handed on.
    int batch = 1;
    int ahead = 2;
    std::function<void(int k)> make; // on the other thread, in order
    std::function<void()> finish;    // there, after the last row
    std::function<void(int k)> handOn;
};

// Runs make(0) ... make(rows - 1), then finish(), on another thread, and
// meanwhile handOn(k) on this one for each row k once make(k) has returned,
// in order. An exception from make or finish ends the making; the rows
// handed over before it are handed on, then it comes out here. An
// exception from handOn stops the making and comes out here once the other
// thread has stopped. Where no thread can be started, everything runs on
// this one, each row handed on as soon as it is made.
void RowsAlongside(const RowsPlan& plan);

} // namespace tk::load
