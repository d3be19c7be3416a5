/*
 * Replaces the global allocation functions so that each thread, through its own thread-local plan,
 * can make allocations fail after a count or at or above a size, and can count what it allocates.
 * The scope classes at the end set the plan in their constructors and switch it off in their
 * destructors. allocate() applies the count limit first and then the size limit, and records only
 * allocations that pass both. Every form of delete frees with std::free, to match the std::malloc
 * in allocate.
 */
#include "tests/support/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {

// Plain values only: they are read inside operator new, before and after
// anything else of the thread exists.
struct ThreadPlan {
    long allocationsLeft = -1;   // negative: no limit
    std::size_t largeBytes = 0;  // 0: no large allocation fails
    // How many more allocations of at least largeBytes may still succeed; once it reaches 0, every
    // further one fails.
    long largeLeft = 0;
    bool watching = false;
    long made = 0;
    std::size_t largest = 0;
};

thread_local ThreadPlan plan;

void* allocate(std::size_t size) noexcept {
    // With allocationsLeft at 2, two allocations succeed and the third returns nullptr. The count
    // then stays at 0, so every later allocation fails too.
    if (plan.allocationsLeft >= 0) {
        if (plan.allocationsLeft == 0) return nullptr;
        --plan.allocationsLeft;
    }
    if (plan.largeBytes > 0 && size >= plan.largeBytes) {
        if (plan.largeLeft == 0) return nullptr;
        --plan.largeLeft;
    }
    if (plan.watching) {
        ++plan.made;
        if (size > plan.largest) plan.largest = size;
    }
    // A request for zero bytes asks malloc for one byte, because malloc(0) may return null, which
    // the callers here would take as a failure.
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
    // The throwing forms turn nullptr into std::bad_alloc; the nothrow forms below hand nullptr
    // straight back.
    if (void* block = allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* block = allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace brisvane::testing {

MemoryRunsOutAfter::MemoryRunsOutAfter(long allowed) {
    plan.allocationsLeft = allowed;
}
MemoryRunsOutAfter::~MemoryRunsOutAfter() {
    plan.allocationsLeft = -1;
}

LargeAllocationsFail::LargeAllocationsFail(std::size_t bytes, long allowed) {
    plan.largeBytes = bytes;
    plan.largeLeft = allowed;
}
LargeAllocationsFail::~LargeAllocationsFail() {
    // Resetting largeBytes to 0 alone turns the size check off, whatever count largeLeft still
    // holds.
    plan.largeBytes = 0;
}

// The counters are zeroed when the watch starts, so count() and largest() cover only this watch's
// lifetime.
AllocationWatch::AllocationWatch() {
    plan.made = 0;
    plan.largest = 0;
    plan.watching = true;
}
AllocationWatch::~AllocationWatch() {
    plan.watching = false;
}
long AllocationWatch::count() const {
    return plan.made;
}
std::size_t AllocationWatch::largest() const {
    return plan.largest;
}

}  // namespace brisvane::testing
