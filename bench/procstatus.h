// SPDX-License-Identifier: MIT
#pragma once
// A process's resident memory as the kernel reports it: this process's,
// or that of the process `pid`.

#include <sys/types.h>

namespace bench {

// A field of the process's /proc status in bytes ("VmRSS", "VmHWM"), or -1.
long long StatusBytes(const char* field);
long long StatusBytes(pid_t pid, const char* field);

// Starts the process's peak (VmHWM) again from what is resident now, where
// the kernel allows.
bool ResetPeak();
bool ResetPeak(pid_t pid);

} // namespace bench
