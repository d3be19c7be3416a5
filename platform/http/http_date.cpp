#include "platform/http/http_date.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace brisvane::http {

std::optional<std::chrono::system_clock::time_point> parseHttpDate(std::string_view text) {
    // libcurl's reader knows the three forms HTTP allows (and is lenient beyond them).
    const time_t seconds = curl_getdate(std::string(text).c_str(), nullptr);
    if (seconds == -1) return std::nullopt;
    // A date past what the clock can hold (curl reads years far beyond 2262)
    // is the clock's last moment, not an overflow.
    using std::chrono::system_clock;
    constexpr auto kLimit =
        std::chrono::duration_cast<std::chrono::seconds>(system_clock::duration::max()).count() - 1;
    const auto clamped = std::clamp<int64_t>(seconds, -kLimit, kLimit);
    return system_clock::time_point(std::chrono::seconds(clamped));
}

}  // namespace brisvane::http
