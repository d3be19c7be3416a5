// Answers of adapter operations written as text, so that one table of cases
// can hold operations of every answer type and compare them with one
// expectation. A suite adds its own overloads for its single objects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brisvane::testing {

// A list by its length, "[2]"; "none" for no list (a failure).
template <class T>
std::string shown(const std::optional<std::vector<T>>& items) {
    return items ? "[" + std::to_string(items->size()) + "]" : "none";
}
inline std::string shown(const std::optional<std::string>& text) {
    return text.value_or("none");
}
inline std::string shown(bool yes) {
    return yes ? "YES" : "NO";
}
inline std::string shown(int64_t count) {
    return std::to_string(count);
}

}  // namespace brisvane::testing
