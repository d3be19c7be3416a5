// The text bodies of a Gmail message, collected from its tree of parts.
#pragma once

#include <optional>
#include <string>

#include "platform/rest/gmail.h"

namespace brisvane::mail {

enum class BodyType { Plain, Html };

// The plain or HTML body under the payload. A single-part message gives its
// own text when its type matches, else ""; none when its data is not Base64.
// A multipart message gives the matching leaves of its parts joined without a
// separator; the walk follows the first part that has parts of its own and
// visits no sibling after it. A matching leaf whose data is not Base64 raises
// std::runtime_error.
std::optional<std::string> messageBody(const rest::gmail::MessagePart& payload, BodyType type);

// Whether the message's body is HTML: the single part's type, or the first
// leaf with a body and an HTML type along the same walk.
bool isBodyHTML(const rest::gmail::MessagePart& payload);

// A part's text: its data decoded from web-safe Base64 and read in the
// charset of its Content-Type header. "" without a body or data; none when
// the data is not Base64.
std::optional<std::string> partText(const rest::gmail::MessagePart& part);

}  // namespace brisvane::mail
