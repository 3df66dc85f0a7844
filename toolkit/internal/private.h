// SPDX-License-Identifier: MIT
#pragma once
// The headers in toolkit/internal/ are the toolkit's own: the tile storage,
// the span loops, the thread pool, the kept image and the panel devices.
// Nothing else builds on them, so they may change with the toolkit. Targets
// that must look inside (storage and loop tests, reference benchmarks) link
// velumbra_toolkit_internal, which says so.

#ifndef VELUMBRA_TOOLKIT_INTERNAL
#error                                                                                                            \
    "toolkit/internal/ is private to the toolkit: include the public toolkit headers, or link velumbra_toolkit_internal"
#endif
