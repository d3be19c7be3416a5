// The Objective-C style text helpers whose exact rules the plug-in relies on.
#pragma once

#include <string_view>

namespace brisvane::text {

// True when, after leading white space, an optional sign and leading zeros,
// the next character is Y, y, T, t or a digit 1 to 9.
bool boolValue(std::string_view s);

}  // namespace brisvane::text
