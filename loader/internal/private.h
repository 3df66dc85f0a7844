// SPDX-License-Identifier: MIT
#pragma once
// The headers in loader/internal/ are the loader's own: the byte source, the
// format detection, the header and completeness walks, the decoders and the
// decoding thread's row handover.
// Nothing else builds on them, so they may change with the loader. Targets
// that must look inside (the header and row-handover tests) link
// velumbra_loader_internal, which says so.

#ifndef VELUMBRA_LOADER_INTERNAL
#error "loader/internal/ is private to the loader: include loader/loadpicture.h, or link velumbra_loader_internal"
#endif
