// The session string: how a FileMaker solution carries the user's
// authorization out of the plug-in and back in. It is standard Base64 of the
// UTF-8 inner text, which is "session_source=MAC&" followed by a persistence
// string (the form this system writes), or "session_source=WIN&" followed by a
// JSON object with "access_token" and "refresh_token" (the form other software
// writes). Nothing here logs or reports any part of the texts it reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/error/platform_error.h"

namespace brisvane {

inline constexpr std::string_view kMacSessionSource = "session_source=MAC";
inline constexpr std::string_view kMacSessionPrefix = "session_source=MAC&";
inline constexpr std::string_view kWinSessionPrefix = "session_source=WIN&";

// The code of a session text whose JSON cannot be read (the platform's code
// for unreadable JSON).
inline constexpr int64_t kJsonReadError = 3840;

// Standard Base64 of the text's UTF-8 bytes, no line breaks.
std::string base64Encode(std::string_view text);

// The Base64 text decoded and read as UTF-8. Any character outside the Base64
// alphabet and its "=" padding (blanks and line breaks included) or bytes that
// are not UTF-8 give none.
std::optional<std::string> base64Decode(std::string_view text);

// "access_token=…&refresh_token=…&scope=…", each value percent-encoded with
// the set a URL fragment allows (a blank becomes "%20"). None when either token
// is none or empty; a none or empty scope is replaced by the default scope.
std::optional<std::string> generatePersistenceString(const std::optional<std::string>& accessToken,
                                                     const std::optional<std::string>& refreshToken,
                                                     const std::optional<std::string>& scope);

// What a decoded session text holds.
struct SessionContent {
    // The MAC form: found wherever "session_source=MAC" stands in the text.
    bool macForm = false;
    // The persistence string to rebuild the authorization from; none when a
    // WIN-form object lacks a token.
    std::optional<std::string> persistenceString;
};

// Reads a decoded session text (none when it was not Base64 of UTF-8). The
// MAC form keeps the text with every "session_source=MAC&" taken out; any
// other text is read as the WIN form, and fails when it is not JSON (code
// kJsonReadError; the details name the position, never the text).
std::variant<SessionContent, PlatformError> readSessionText(
    const std::optional<std::string>& decoded);

}  // namespace brisvane
