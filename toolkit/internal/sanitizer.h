// SPDX-License-Identifier: MIT
#pragma once
// Whether this build runs under AddressSanitizer; GCC and Clang say so in
// different ways. Such builds check correctness, not speed, and the
// sanitizer checks only memory its own allocator hands out.

#include "toolkit/internal/private.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELUMBRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELUMBRA_ADDRESS_SANITIZER 1
#endif
#endif
