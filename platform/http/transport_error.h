// The codes of failures where no HTTP answer came back. They follow the
// numbering of the platform's URL-loading errors, which callers may show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error/platform_error.h"

namespace brisvane::http {

inline constexpr int64_t kUnknownFailure = -1;
inline constexpr int64_t kCancelled = -999;
inline constexpr int64_t kMalformedRequest = -1000;
inline constexpr int64_t kTimedOut = -1001;
// The platform's description of kTimedOut, also for a wait that ran out.
inline constexpr std::string_view kTimedOutDescription = "The request timed out.";
inline constexpr int64_t kUnsupportedUrl = -1002;
inline constexpr int64_t kCannotFindHost = -1003;
inline constexpr int64_t kCannotConnectToHost = -1004;
inline constexpr int64_t kConnectionLost = -1005;
inline constexpr int64_t kBadServerResponse = -1011;
// An answer that cannot be read: one that is not what was asked for (the
// REST layer's JSON), or one memory ran out for while it was read. Both read
// the same to a script.
inline constexpr int64_t kCannotParseResponse = -1017;
inline constexpr std::string_view kCannotParseResponseDescription =
    "The service's answer could not be read as JSON.";
inline constexpr int64_t kInsecureConnectionRefused = -1022;
inline constexpr int64_t kResponseTooLarge = -1103;
inline constexpr int64_t kSecureConnectionFailed = -1200;
inline constexpr int64_t kServerCertificateUntrusted = -1202;

inline PlatformError transportFailure(int64_t code, std::string description) {
    return PlatformError{std::move(description), code, std::nullopt};
}

// True for failures that another attempt may not meet (a time-out, a lost or
// refused connection, a name look-up): the ones worth retrying.
bool isTransientFailure(int64_t code);

}  // namespace brisvane::http
