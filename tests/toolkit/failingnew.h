// SPDX-License-Identifier: MIT
#pragma once
// Allocation failure on demand, for the programs that link failingnew.cpp:
// it stands in for operator new and delete, and can make one allocation of
// the calling thread fail, as the small allocations of bookkeeping do when
// memory runs out. Other threads are never refused.

namespace testsupport {

// While one lives, the allocation `after` allocations from now on this
// thread throws std::bad_alloc (0: the next one); the others succeed.
class FailingAllocation {
public:
    explicit FailingAllocation(int after);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the refusal came: false when the work needed fewer
    // allocations than `after` + 1.
    bool Refused() const;
};

} // namespace testsupport
