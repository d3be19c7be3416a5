// Member names that all share one std::hash<std::string_view> value, as a
// hostile server could send them to make a hash table of names quadratic.
// libstdc++ hashes a text by a fixed-seed MurmurHash2 over its 8-byte words:
// each word's mixing step can be undone, so for a known state a second pair
// of words can be found that leads to the same state as a first. Names made
// of such blocks, either pair in each, all end in one state. Only lower-case
// letters and printable ASCII appear, so any JSON reader takes them as they
// are.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace brisvane::testing {

namespace colliding {

inline constexpr uint64_t kMul = (uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
inline constexpr uint64_t kSeed = 0xc70f6907;  // std::hash's seed for texts

constexpr uint64_t inverseOf(uint64_t odd) {
    uint64_t x = odd;  // Newton's iteration doubles the correct low bits each time
    for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
    return x;
}
inline constexpr uint64_t kInverse = inverseOf(kMul);

inline uint64_t mixed(uint64_t word) {
    uint64_t v = word * kMul;
    v ^= v >> 47;
    return v * kMul;
}
inline uint64_t unmixed(uint64_t data) {
    uint64_t v = data * kInverse;
    v ^= v >> 47;  // its own inverse for a shift of more than half the width
    return v * kInverse;
}
inline uint64_t step(uint64_t state, uint64_t word) {
    return (state ^ mixed(word)) * kMul;
}
inline bool printable(uint64_t word) {
    for (int i = 0; i < 8; ++i) {
        const auto c = static_cast<unsigned char>(word >> (8 * i));
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
    }
    return true;
}

}  // namespace colliding

// 2^blocks distinct names of 16 * blocks bytes, all of one hash value.
inline std::vector<std::string> collidingNames(int blocks) {
    using namespace colliding;
    std::mt19937_64 random(7);
    const auto letters = [&] {
        uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word |= uint64_t('a' + random() % 26) << (8 * i);
        return word;
    };
    // Per block, two pairs of words that take the state before it to one state after.
    std::vector<std::array<uint64_t, 4>> pairs;
    uint64_t state = kSeed ^ (uint64_t(16 * blocks) * kMul);
    for (int b = 0; b < blocks; ++b) {
        const uint64_t x0 = letters(), y0 = letters();
        const uint64_t after = step(step(state, x0), y0);
        for (;;) {
            const uint64_t x1 = letters();
            const uint64_t y1 = unmixed((after * kInverse) ^ step(state, x1));
            if (printable(y1)) {
                pairs.push_back({x0, y0, x1, y1});
                break;
            }
        }
        state = after;
    }
    std::vector<std::string> names;
    names.reserve(size_t{1} << blocks);
    for (size_t n = 0; n < (size_t{1} << blocks); ++n) {
        std::string name(16 * blocks, '\0');
        for (int b = 0; b < blocks; ++b) {
            const size_t second = (n >> b) & 1;
            std::memcpy(&name[16 * b], &pairs[b][2 * second], 8);
            std::memcpy(&name[16 * b + 8], &pairs[b][2 * second + 1], 8);
        }
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace brisvane::testing
