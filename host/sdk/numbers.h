// How this host converts between its numbers and texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brisvane::host::sdk {

// The shortest plain decimal text that reads back as the number: "3", "1.9",
// "-2.5", "100000000000000000000". A number that a double holds exactly is
// written as that double, so 1.9 given as a double still reads "1.9".
std::string shortestDecimal(long double number);

// The number a text starts with, read as strtold reads it in the C locale;
// 0 when the text starts with none.
long double leadingNumber(std::string_view utf8);

// The number truncated toward zero and clamped to the int64 range; NaN is 0.
int64_t wholeNumber(long double number);

}  // namespace brisvane::host::sdk
