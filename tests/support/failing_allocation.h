// Memory that runs out on purpose. A test program that links
// failing_allocation.cpp replaces the global allocation functions; a test then
// says, for its own thread only, when allocations start failing, so threads it
// did not arm (an emulator's, say) go on as usual. A program of its own, so no
// other test runs under them.
#pragma once

#include <cstddef>

namespace brisvane::testing {

// From `allowed` more allocations on, every allocation of this thread fails,
// until the scope ends: memory truly exhausted.
class MemoryRunsOutAfter {
public:
    explicit MemoryRunsOutAfter(long allowed);
    ~MemoryRunsOutAfter();
    MemoryRunsOutAfter(const MemoryRunsOutAfter&) = delete;
    MemoryRunsOutAfter& operator=(const MemoryRunsOutAfter&) = delete;
};

// Once `allowed` allocations of at least `bytes` bytes have been made, every
// further one of this thread fails, until the scope ends: an answer too large
// for the memory that is left, while small allocations still succeed.
class LargeAllocationsFail {
public:
    LargeAllocationsFail(std::size_t bytes, long allowed);
    ~LargeAllocationsFail();
    LargeAllocationsFail(const LargeAllocationsFail&) = delete;
    LargeAllocationsFail& operator=(const LargeAllocationsFail&) = delete;
};

// Counts this thread's allocations, and the largest, while it lives.
class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    long count() const;
    std::size_t largest() const;
};

}  // namespace brisvane::testing
