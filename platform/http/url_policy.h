// Which URLs this client fetches: https anywhere, plain http only on the
// loopback host (the local emulator and the sign-in listener).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/error/platform_error.h"

namespace brisvane::http {

// 127.0.0.1, ::1 (bracketed or not) and localhost, in any case.
bool isLoopbackHost(std::string_view host);

// The longest request URL sent. Servers refuse longer ones (Google at some
// 16 KB), so a longer one is refused here, before anything goes out.
inline constexpr std::size_t kMaxUrlBytes = 16 * 1024;

// Why `url` may not be fetched, or none when it may.
std::optional<PlatformError> refuseUrl(std::string_view url);

// Why no URL that holds `value` (an ID, a search) may be fetched, or none
// when one may: a value longer than the longest URL is refused as that URL
// would be, before any is built.
std::optional<PlatformError> refuseUrlValue(std::string_view value);

}  // namespace brisvane::http
