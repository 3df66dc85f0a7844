// SPDX-License-Identifier: MIT
#pragma once
// How much memory the undo history may keep beyond the panels' own.

#include <cstdint>
#include <optional>

// A quarter of the machine's memory, at most 2 GiB; a quarter of the
// address space when that is capped (ulimit -v) and smaller; never less
// than 16 MiB, so that a small machine still undoes a step or two.
std::uint64_t HistoryBudget(std::uint64_t physicalBytes, std::optional<std::uint64_t> addressCap);
// The same for this machine and this process.
std::uint64_t HistoryBudget();
