// SPDX-License-Identifier: MIT
#pragma once
// Whole-picture block transfers spread their tiles over the machine's
// threads: each tile is written by one thread only, and the sources are
// only read. Small blocks, such as a drag's, stay on the calling thread.

#include "toolkit/internal/private.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tk {

// How the indices are dealt out: one contiguous run a thread, or many
// short runs, each taken by whichever thread is free, so that a thread the
// system holds up delays the batch by one short run only.
enum class Runs { OneAThread, Short };

// Calls f(i) for every i in [0, n), each once, and returns when all are
// done. `pixels` is the work in all; below a threshold everything runs here.
void ForEachInParallel(std::size_t n, std::int64_t pixels, const std::function<void(std::size_t)>& f,
                       Runs runs = Runs::OneAThread);

// Which threads the calling thread's batches run on: the interface's, or
// those of work done in the background (a copy's PNG, an export), so that
// a batch of the interface thread never waits for a background one.
enum class Lane { Interface, Background };
Lane CurrentLane();
// Sets the calling thread's lane; returns the one it had.
Lane SetLane(Lane lane);

// Threads a large batch may run on, the calling thread included: the
// machine's, unless held lower by HoldThreadsTo.
int BatchThreads();
// Holds batches to at most n threads (at least 1); 0 lets them have the
// machine's again. For measuring a loop on one thread against the same
// loop on all.
void HoldThreadsTo(int n);

} // namespace tk
