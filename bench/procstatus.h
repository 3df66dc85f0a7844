// SPDX-License-Identifier: MIT
#pragma once
// This process's resident memory as the kernel reports it.

namespace bench {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
long long StatusBytes(const char* field);

// Starts the peak (VmHWM) again from what is resident now, where the
// kernel allows.
bool ResetPeak();

} // namespace bench
