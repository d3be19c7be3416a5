// What the fuzz targets share: their input as text cut into fields, and a
// check that stops the run when a property of the code under test fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace brisvane::fuzz {

inline std::string_view asText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The text cut at its first count-1 line feeds; the last field keeps the rest,
// line feeds included, and missing fields are empty. Seeds stay readable text
// files with one field a line.
inline std::vector<std::string_view> fields(std::string_view text, size_t count) {
    std::vector<std::string_view> cut;
    while (cut.size() + 1 < count) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) break;
        cut.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    cut.push_back(text);
    cut.resize(count);
    return cut;
}

// A failed property is a finding like a crash: libFuzzer keeps the input.
inline void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "fuzz property failed: %s\n", property);
    std::abort();
}

}  // namespace brisvane::fuzz
