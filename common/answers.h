// The texts every operation answers besides a value, and the codes and
// messages the four service adapters share. Defined once here so the engine,
// the adapters and the handlers cannot drift apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisvane::answers {

// A text operation's failure value.
inline constexpr std::string_view kError = "!!ERROR!!";
// A walk past the last folder or record, or over an empty list.
inline constexpr std::string_view kEnd = "END";
// A yes/no operation's yes, as the handlers answer it.
inline constexpr std::string_view kSuccess = "0";

inline std::optional<std::string> error() {
    return std::string(kError);
}
inline std::optional<std::string> end() {
    return std::string(kEnd);
}
inline bool isError(const std::optional<std::string>& answer) {
    return answer == kError;
}

}  // namespace brisvane::answers

namespace brisvane::adapter_errors {

// An adapter called before sign-in, or after sign-out.
inline constexpr int32_t kNoService = -16003;
inline constexpr std::string_view kNoServiceMessage =
    "Google service handler is invalid or system not authenticated.";

// An operation that needs the engine's current folder and got none.
inline constexpr int32_t kNoFolderOpened = -16007;
inline constexpr std::string_view kNoFolderOpenedMessage = "No folder currently opened.";

inline constexpr int32_t kIndexOutOfBounds = -16007;
inline constexpr std::string_view kIndexOutOfBoundsMessage = "Index out of bounds.";

inline constexpr int32_t kReadOnlyField = -16013;
inline constexpr std::string_view kReadOnlyFieldMessage = "This field is a read-only field.";

// The calendar's and contacts' wording of a read-only field.
inline constexpr std::string_view kFieldIsReadOnlyMessage = "This field is read-only.";

// Fields the service has and the plug-in does not read or write.
inline constexpr int32_t kUnsupportedField = -16016;
inline constexpr std::string_view kUnsupportedFieldMessage = "This field is not supported.";
inline constexpr std::string_view kFieldNotAvailableMessage = "Field not available on Mac.";

// A date field given a text no date input pattern reads.
inline constexpr int32_t kInvalidDate = -4;
inline constexpr std::string_view kInvalidDateMessage = "Invalid date time format specified.";

// Google's answer to a request for one object that it does not hold (404) or
// whose ID it cannot take (400): no such object, as opposed to an outage.
inline bool meansNoSuchObject(int64_t code) {
    return code == 404 || code == 400;
}

inline constexpr int32_t kInvalidFieldName = -16014;
inline constexpr std::string_view kInvalidFieldNameMessage = "Invalid field name specified.";

}  // namespace brisvane::adapter_errors
