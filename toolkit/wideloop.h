// SPDX-License-Identifier: MIT
#pragma once
// VELUMBRA_WIDE_LOOP marks a loop written plainly for the compiler to
// vectorise: on x86-64 it is also built for AVX2, chosen at load time where
// the processor has it. Sanitized builds keep the plain loop: their
// instrumented code cannot run in the resolvers that choose at load time.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELUMBRA_WIDE_LOOP_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELUMBRA_WIDE_LOOP_PLAIN 1
#endif
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(VELUMBRA_WIDE_LOOP_PLAIN)
#define VELUMBRA_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define VELUMBRA_WIDE_LOOP
#endif
