// Reading an answer whose one string member dwarfs the rest, such as an
// attachment's "data" (some 33 MB for a 25 MB file). Building the whole
// document would copy that text token by token; here a reader made for large
// documents finds the member, the rest of the answer is read as before, and
// the member's text is moved to the front of the answer's own buffer, which
// becomes the member's string.
#pragma once

#include <string>
#include <string_view>

#include "platform/rest/json_object.h"

namespace brisvane::rest {

// The document the answer holds, exactly as parseJson() reads it (a member
// named twice keeps its last value), or a discarded value when the answer is
// not JSON or nests too deep. The answer's buffer may become the member's text, leaving
// `answer` empty; a discarded value leaves it as it came.
Json parseWithLargeString(std::string& answer, std::string_view key);

}  // namespace brisvane::rest
