// SPDX-License-Identifier: MIT
#pragma once
// Qt's painting and image conversion spread large pictures over Qt's global
// thread pool and wait for every piece. A pool thread that cannot be
// started (the address space or the thread limit reached) never runs its
// piece, and the wait never ends. Starting the pool's threads once, while
// the program is young, and keeping them for good leaves Qt nothing to
// start later.

namespace tk {

// Starts Qt's pool threads and keeps them; at most a second when some
// cannot be started, and then the pool is held to those that could.
void StartQtPoolThreads();

} // namespace tk
