/*
 * Produces repeatable test bytes and reads the process's own memory figures from /proc/self, for
 * all the benchmarks to share.
 */
#include "bench/bench_support.h"

#include <cstdint>
#include <fstream>

namespace brisvane::bench {

std::string pseudoRandomBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // A fixed, nonzero seed, so every call gives the same bytes; a zero state would make xorshift
    // give only zeros.
    uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

double statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key + ":") {
            double kib = 0;
            status >> kib;
            return kib * 1024.0;
        }
    }
    return 0;
}

bool resetPeak() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return clearRefs.good();
}

}  // namespace brisvane::bench
