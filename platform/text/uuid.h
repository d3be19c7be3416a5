// Random UUIDs (version 4) in the canonical upper-case text form:
// 32 hex digits in groups of 8-4-4-4-12 joined by "-".
#pragma once

#include <string>

namespace brisvane::text {

// A fresh UUID from the system's cryptographic random source. Throws
// std::runtime_error when that source fails.
std::string makeUuid();

}  // namespace brisvane::text
