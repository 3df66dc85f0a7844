// SPDX-License-Identifier: MIT
#pragma once
// Lets go of what is no longer needed on a thread of its own.
//
// The last holder of a large picture's tiles frees thousands of buffers
// and recipes: a window state replaced on every move of a whole-picture
// drag took a fifth of the move. Tiles are made to be let go on any
// thread (their counts are atomic, their kept blocks behind a lock), so
// the interface thread hands such things over instead and goes on.

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tk {

// `held` is let go on another thread, soon; on this one, now, when there
// is no such thread.
void LetGoInBackground(std::shared_ptr<const void> held) noexcept;

// The same for a value moved in. Without the memory to move it, it stays
// with the caller, who lets go of it as usual.
template <class T>
void LetGoInBackground(T&& value) noexcept
{
    static_assert(std::is_rvalue_reference_v<T&&>, "moved in, not copied");
    std::shared_ptr<const void> held;
    try {
        held = std::make_shared<const std::decay_t<T>>(std::move(value));
    } catch (const std::bad_alloc&) {
        return;
    }
    LetGoInBackground(std::move(held));
}

// Returns once everything handed over so far is gone: for measuring
// memory, and for tests.
void LetGoneSoFar();

} // namespace tk
