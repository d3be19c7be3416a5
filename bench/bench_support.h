// What the benchmarks share: test bytes of a given size and the process's
// own memory figures.
#pragma once

#include <cstddef>
#include <string>

namespace brisvane::bench {

inline constexpr double kMiB = 1024.0 * 1024.0;

// `size` bytes that do not compress (xorshift), the same on every run.
std::string pseudoRandomBytes(std::size_t size);

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when absent.
double statusBytes(const std::string& key);

// Brings the high-water mark down to the present RSS, so a peak read later
// belongs to what ran after it. False where the kernel refuses.
bool resetPeak();

}  // namespace brisvane::bench
