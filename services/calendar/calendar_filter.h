// The part of the engine's filter token the Calendar service is asked for:
// the search lines, sent as one `q`. The engine narrows the answer by the
// other lines itself.
#pragma once

#include <optional>
#include <string>

namespace brisvane::calendar {

// The values of the token's "q" lines joined by one blank, for a
// "filterstring|" token; "" for any other token. Of a line, the key is the
// text before its first "=" and the value the text between its first and
// second "="; a line without "=" is skipped. The filter text ends at its
// first "|".
std::string searchTextForFilter(const std::optional<std::string>& filterToken);

}  // namespace brisvane::calendar
