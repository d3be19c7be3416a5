// Reading the date of an HTTP header field (Retry-After, Date).
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace brisvane::http {

// The instant an HTTP date names (IMF-fixdate, RFC 850 or asctime form).
std::optional<std::chrono::system_clock::time_point> parseHttpDate(std::string_view text);

}  // namespace brisvane::http
