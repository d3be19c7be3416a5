/*
 * Turns an engine filter token into the Calendar search text by joining the values of its q lines;
 * for example, "filterstring|q=team\nq=lunch" gives "team lunch".
 */
#include "services/calendar/calendar_filter.h"

#include <vector>

#include "platform/text/objc.h"

namespace brisvane::calendar {

std::string searchTextForFilter(const std::optional<std::string>& filterToken) {
    if (!filterToken) return "";
    const std::vector<std::string> pieces = text::split(*filterToken, "|");
    if (pieces.size() < 2 || pieces[0] != "filterstring") return "";
    std::string search;
    for (const std::string& line : text::split(pieces[1], "\n")) {
        const std::vector<std::string> parts = text::split(line, "=");
        if (parts.size() < 2 || parts[0] != "q") continue;
        // A single blank goes between values and none goes before the first.
        if (!search.empty()) search += ' ';
        search += parts[1];
    }
    return search;
}

}  // namespace brisvane::calendar
