// The platform error for an HTTP answer that reports a failure.
#pragma once

#include "platform/error/platform_error.h"
#include "platform/http/message.h"

namespace brisvane::rest {

// Code for a 2xx answer whose body is not JSON.
inline constexpr int64_t kCannotParseResponse = -1017;

// From Google's error body {"error":{"code","message",...}}: description =
// its message, code = its code; from an OAuth error body {"error": "...",
// "error_description": "..."} the description. Where the body says nothing,
// the HTTP status stands in. Details = the body as received (none when
// empty). Header fields are never looked at, so no token can leak in.
PlatformError errorFromResponse(const http::Response& response);

}  // namespace brisvane::rest
