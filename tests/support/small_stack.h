// Running a piece of a test on a thread with a small stack, as a host's
// secondary thread may have: what nests calls with the depth of its input
// overflows there long before it would on the main thread. std::thread cannot
// choose its stack size; pthread attributes can.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace brisvane::testing {

inline constexpr std::size_t kSmallStack = 512 * 1024;

// Runs `work` on a new thread of the given stack size and waits for it.
inline void runOnStackOf(std::size_t stackSize, std::function<void()> work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackSize), 0);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            (*static_cast<std::function<void()>*>(argument))();
            return nullptr;
        },
        &work);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(started, 0);
    pthread_join(thread, nullptr);
}

}  // namespace brisvane::testing
