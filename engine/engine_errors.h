// The codes and messages the engine sets itself, and the labels its
// operations name themselves with in the extended text of their errors.
#pragma once

#include <cstdint>
#include <string_view>

namespace brisvane::engine_errors {

inline constexpr int32_t kNotAuthenticated = -16001;
inline constexpr std::string_view kNotAuthenticatedMessage =
    "System not authenticated. Please authenticate with Google before proceeding.";

inline constexpr int32_t kEmptySessionData = -16008;
inline constexpr std::string_view kEmptySessionDataMessage =
    "Session Data parameter cannot be empty.";

// Any exception an operation catches: "Exception: " and its description.
inline constexpr int32_t kException = -400;
inline constexpr std::string_view kExceptionPrefix = "Exception: ";

namespace label {
inline constexpr std::string_view kAuthorize = "Authorize";
inline constexpr std::string_view kDisconnect = "Disconnect";
inline constexpr std::string_view kSaveSession = "SaveSession";
inline constexpr std::string_view kLoadSession = "LoadSession";
}  // namespace label

}  // namespace brisvane::engine_errors
