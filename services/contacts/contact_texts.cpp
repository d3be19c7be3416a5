#include "services/contacts/contact_texts.h"

#include <chrono>

#include "platform/dates/date_format.h"
#include "platform/dates/input_date.h"
#include "platform/text/objc.h"

namespace brisvane::contacts {

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    return joined;
}

bool sameType(const std::optional<std::string>& entryType,
              const std::optional<std::string>& requested) {
    if (!entryType || !requested) return !entryType && !requested;
    return text::caseInsensitiveEquals(*entryType, *requested);
}

std::optional<std::string> typeArgument(const std::optional<std::string>& type) {
    if (!type || type->empty()) return std::nullopt;
    return type;
}

std::optional<rest::people::Date> parsedDate(std::string_view text) {
    const auto parsed = dates::parseInputDate(text);
    if (!parsed) return std::nullopt;
    const std::chrono::year_month_day date = dates::localDate(parsed->instant);
    return rest::people::Date(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                              static_cast<unsigned>(date.day()));
}

std::string dateText(const rest::people::Date& date) {
    const std::chrono::year_month_day day{
        std::chrono::year(static_cast<int>(date.year().value_or(1))),
        std::chrono::month(static_cast<unsigned>(date.month().value_or(1))),
        std::chrono::day(static_cast<unsigned>(date.day().value_or(1)))};
    return dates::formatDate(day);
}

std::string numericDateText(const rest::people::Date& date) {
    return std::to_string(date.month().value_or(0)) + "/" + std::to_string(date.day().value_or(0)) +
           "/" + std::to_string(date.year().value_or(0));
}

}  // namespace brisvane::contacts
