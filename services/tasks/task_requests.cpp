#include "services/tasks/task_requests.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/dates/date_format.h"
#include "platform/dates/input_date.h"
#include "platform/dates/rfc3339.h"
#include "platform/text/objc.h"

namespace brisvane::tasks {

namespace {

// Instants, read in the local zone. The due bounds are calendar dates, as
// `due` is: see dueFromTyped().
constexpr std::string_view kInstantKeys[] = {"completedMax", "completedMin", "updatedMin"};
constexpr std::string_view kDueKeys[] = {"dueMax", "dueMin"};
constexpr std::string_view kTruthKeys[] = {"showCompleted", "showDeleted", "showHidden"};

template <size_t N>
bool isOneOf(const std::string& key, const std::string_view (&keys)[N]) {
    for (std::string_view known : keys) {
        if (key == known) return true;
    }
    return false;
}

// A "lastmod" stamp: the engine's own RFC 3339 form first, then what a user types.
std::optional<dates::Instant> readStamp(const std::string& stamp) {
    if (auto instant = dates::parse(stamp, dates::kRfc3339Pattern, dates::kPosixLocale,
                                    dates::kUtcZone, false))
        return instant;
    if (auto typed = dates::parseInputDate(stamp)) return typed->instant;
    return std::nullopt;
}

// A date value replaces the parameter; one that no pattern reads, or whose
// instant RFC 3339 cannot write, removes it.
void setDateParameter(rest::Query& query, const std::string& key,
                      const std::optional<std::string>& date) {
    if (date) {
        query.setParameter(key, *date);
    } else {
        query.removeParameter(key);
    }
}

// A line holds "key=value"; without "=" there is no value to act on. The
// engine writes an empty line for a field name the service has no filter for.
[[noreturn]] void throwLineWithoutValue(size_t number, const std::string& line) {
    const std::string which = "Task filter line " + std::to_string(number);
    if (line.empty()) {
        throw std::out_of_range(
            which +
            " is empty and has no value: its field name is not one of the task filter "
            "fields.");
    }
    throw std::out_of_range(which + " has no value: \"" + line + "\" has no \"=\".");
}

void applyFilterLine(rest::Query& query, size_t number, const std::string& line) {
    const std::vector<std::string> pieces = text::split(line, "=");
    if (pieces.size() < 2) throwLineWithoutValue(number, line);
    const std::string& key = pieces[0];
    const std::string& value = pieces[1];
    if (isOneOf(key, kInstantKeys)) {
        const std::optional<dates::InputDate> date = dates::parseInputDate(value);
        setDateParameter(query, key, date ? dates::formatRfc3339(date->instant) : std::nullopt);
    } else if (isOneOf(key, kDueKeys)) {
        setDateParameter(query, key, dueFromTyped(value));
    } else if (key == "maxResults") {
        query.setParameter(key, std::to_string(text::integerValue(value)));
    } else if (isOneOf(key, kTruthKeys)) {
        query.setParameter(key, text::boolValue(value) ? "true" : "false");
    }
}

void applyFilter(rest::Query& query, const std::string& filterToken) {
    const std::vector<std::string> pieces = text::split(filterToken, "|");
    if (pieces.size() < 2)
        throw std::out_of_range("The filter \"" + filterToken + "\" has no \"|\".");
    const std::string& text = pieces[1];
    if (pieces.front() == "lastmod") {
        const auto instant = readStamp(text);
        if (const auto stamp = instant ? dates::formatRfc3339(*instant) : std::nullopt)
            query.setParameter("updatedMin", *stamp);
        return;
    }
    const std::vector<std::string> lines = text::split(text, "\n");
    for (size_t i = 0; i < lines.size(); ++i) applyFilterLine(query, i + 1, lines[i]);
}

}  // namespace

rest::TypedQuery<rest::tasks::Tasks> taskListQuery(const std::string& taskListId,
                                                   const std::optional<std::string>& filterToken) {
    auto query = rest::tasks::tasksList(taskListId);
    if (filterToken && !filterToken->empty()) applyFilter(query, *filterToken);
    return query;
}

rest::TypedQuery<rest::tasks::Tasks> taskCountQuery(const std::string& taskListId) {
    auto query = rest::tasks::tasksList(taskListId);
    // The page token must stay in the answer, or the count would stop at the first page.
    query.addParameter("fields", "nextPageToken,items(id)");
    return query;
}

std::optional<std::string> dueFromTyped(const std::string& typed) {
    if (typed.empty()) return std::nullopt;
    const auto date = dates::parseInputDate(typed, dates::kCurrentLocale, dates::kUtcZone);
    if (!date) return std::nullopt;
    return dates::format(date->instant, "yyyy-MM-dd", dates::kPosixLocale, dates::kUtcZone) +
           "T00:00:00.000Z";
}

}  // namespace brisvane::tasks
