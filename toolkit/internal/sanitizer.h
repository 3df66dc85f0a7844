// SPDX-License-Identifier: MIT
#pragma once
// Whether this build runs under a sanitizer; GCC and Clang say so in
// different ways. Such builds check correctness, not speed.
//
// VELUMBRA_ADDRESS_SANITIZER: AddressSanitizer checks only memory its own
// allocator hands out.
// VELUMBRA_SANITIZED: any of AddressSanitizer and ThreadSanitizer, whose
// instrumented code cannot run in the resolvers that pick a loop for the
// processor at load time (ThreadSanitizer is not set up yet then).

#include "toolkit/internal/private.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELUMBRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELUMBRA_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define VELUMBRA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELUMBRA_THREAD_SANITIZER 1
#endif
#endif

#if defined(VELUMBRA_ADDRESS_SANITIZER) || defined(VELUMBRA_THREAD_SANITIZER)
#define VELUMBRA_SANITIZED 1
#endif
