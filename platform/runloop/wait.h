// Waiting on the current thread's run loop for something to happen, one
// slice at a time, as the desktop edition waits for a request: the loop turns
// for a slice, the condition is tested, and the wait ends as soon as it holds.
// A slice bounds one step of the wait; it is not a fixed cost.
#pragma once

#include <chrono>
#include <functional>

namespace brisvane::runloop {

// The slice of an awaited request and the number of slices it waits.
inline constexpr double kRequestSliceSeconds = 0.5;
inline constexpr int kRequestSlices = 60;

// The factor BRISVANE_WAIT_SCALE (environment) puts on the length of every
// slice, so tests of a 30-second time-out take a fraction of a second. Read
// once; 1 when unset or not a positive number.
double waitScale();

// baseSeconds × waitScale().
std::chrono::steady_clock::duration waitSlice(double baseSeconds = kRequestSliceSeconds);

// Runs the current thread's loop one slice at a time until done() answers
// true, at most maxSlices slices. Answers whether done() held in the end.
bool waitUntil(const std::function<bool()>& done, int maxSlices,
               double sliceSeconds = kRequestSliceSeconds);

}  // namespace brisvane::runloop
