// SPDX-License-Identifier: MIT
// What the undo history may keep: a quarter of the memory, at most 2 GiB,
// a quarter of a capped address space, and never less than 16 MiB.
#include "editor/history/historybudget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;

TEST(HistoryBudget, AQuarterOfMemoryWithinItsBounds)
{
    struct Case {
        std::uint64_t physical;
        std::optional<std::uint64_t> cap;
        std::uint64_t budget;
    };
    for (const Case& c : {
             Case{4 * kGiB, std::nullopt, kGiB},
             Case{64 * kGiB, std::nullopt, 2 * kGiB},
             Case{16 * kGiB, 2 * kGiB, 512 * kMiB},
             Case{16 * kGiB, 64 * kGiB, 2 * kGiB},
             Case{32 * kMiB, std::nullopt, 16 * kMiB},
             Case{16 * kGiB, 8 * kMiB, 16 * kMiB},
         }) {
        SCOPED_TRACE(c.physical);
        EXPECT_EQ(HistoryBudget(c.physical, c.cap), c.budget);
    }
    const std::uint64_t here = HistoryBudget();
    EXPECT_GE(here, 16 * kMiB);
    EXPECT_LE(here, 2 * kGiB);
}

} // namespace
