// SPDX-License-Identifier: MIT
#include "editor/history/historybudget.h"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// One overload does the arithmetic within these bounds, the other feeds it what the system
// reports.
constexpr std::uint64_t kMost = std::uint64_t(2) << 30;
constexpr std::uint64_t kLeast = std::uint64_t(16) << 20;

} // namespace

std::uint64_t HistoryBudget(std::uint64_t physicalBytes, std::optional<std::uint64_t> addressCap)
{
    // 4 GiB of memory gives 1 GiB; from 8 GiB up, kMost holds.
    std::uint64_t budget = std::min(physicalBytes / 4, kMost);
    if (addressCap)
        budget = std::min(budget, *addressCap / 4);
    // Applied last, the floor beats even the cap: a 32 MiB cap gives 8 MiB, raised to 16.
    return std::max(budget, kLeast);
}

std::uint64_t HistoryBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    // Unknown memory: the most, the cap still applying.
    const std::uint64_t physical = pages > 0 && page > 0 ? std::uint64_t(pages) * std::uint64_t(page) : kMost * 4;
    std::optional<std::uint64_t> cap;
    struct rlimit limit {};
    // Without a limit, or when the call fails, cap stays empty.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        cap = std::uint64_t(limit.rlim_cur);
    return HistoryBudget(physical, cap);
}
