#include "platform/http/http_date.h"

#include <curl/curl.h>

#include <string>

namespace brisvane::http {

std::optional<std::chrono::system_clock::time_point> parseHttpDate(std::string_view text) {
    // libcurl's reader knows the three forms HTTP allows (and is lenient beyond them).
    const time_t seconds = curl_getdate(std::string(text).c_str(), nullptr);
    if (seconds == -1) return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

}  // namespace brisvane::http
