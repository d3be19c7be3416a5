/*
 * Narrows lists of events and people already fetched, following the engine's filter state. A
 * filter text is split into lines, and each line at "=" into a key and an optional value. Calendar
 * lines become CalendarLine objects whose date is read once; an event is then kept when any line
 * matches it. Contact lines choose, by key, which entries of a person to search and which member
 * to compare, and ElementExistsInArray does the case-blind substring test. keptInOrder copies the
 * kept records so their input order survives.
 */
#include "engine/post_filters.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "platform/dates/date_format.h"
#include "platform/dates/input_date.h"
#include "platform/dates/rfc3339.h"
#include "platform/text/objc.h"

namespace brisvane {
namespace {

using dates::Instant;
using rest::calendar::Event;
using rest::calendar::EventDateTime;
using rest::people::Person;

// A filter line "<key>=<value>": the pieces before the first and second "=".
struct FilterLine {
    std::string key;
    // Absent when the line has no "=", which leaves a calendar line matching nothing unless its
    // key is q or queryString, and a contact line matching nothing.
    std::optional<std::string> value;
};

std::vector<FilterLine> filterLines(const std::string& filterText) {
    std::vector<FilterLine> lines;
    for (const std::string& line : text::split(filterText, "\n")) {
        auto pieces = text::split(line, "=");
        // With "a=b=c" the key is "a" and the value "b", and what follows a second "=" is dropped;
        // an empty line gives key "" and no value.
        lines.push_back({pieces[0], pieces.size() > 1 ? std::optional(pieces[1]) : std::nullopt});
    }
    return lines;
}

std::optional<Instant> parseInputInstant(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto parsed = dates::parseInputDate(*text);
    if (!parsed) return std::nullopt;
    return parsed->instant;
}

// An all-day date is read as the start of that day in the local zone, as the
// user's own dates are. Leniency lets a day whose midnight the zone skips
// start at the first hour it has.
std::optional<Instant> localMidnight(const std::optional<std::string>& date) {
    // The text must be a plain RFC 3339 date before the lenient local parse runs, so a malformed
    // date gives no instant rather than a guess.
    if (!date || !dates::parseRfc3339Date(*date)) return std::nullopt;
    return dates::parse(*date, "yyyy-MM-dd", dates::kPosixLocale, dates::kLocalZone, true);
}

std::optional<Instant> rfc3339Instant(const std::optional<std::string>& dateTime) {
    if (!dateTime) return std::nullopt;
    return dates::parseRfc3339(*dateTime);
}

// Whether the all-day date, or else the date and time, passes `test`.
template <class Test>
bool eventTimePasses(const std::optional<EventDateTime>& when, Test test) {
    // An absent start or end fails any test, so such an event never passes timeMin or timeMax.
    if (!when) return false;
    const auto allDay = localMidnight(when->date());
    // The all-day reading is tried first; the date and time are consulted only when there is no
    // readable date or it fails the test.
    if (allDay && test(*allDay)) return true;
    const auto timed = rfc3339Instant(when->dateTime());
    return timed && test(*timed);
}

// A calendar filter line made ready for many events: its date is read once.
class CalendarLine {
public:
    explicit CalendarLine(const FilterLine& line)
        : key_(line.key), bound_(parseInputInstant(line.value)) {}

    bool matches(const Event& event) const {
        // Checked before the bound, so these lines keep every event even with no value; the search
        // text itself is not applied.
        if (key_ == "q" || key_ == "queryString") return true;
        if (!bound_) return false;
        const Instant bound = *bound_;
        if (key_ == "timeMin") {
            return eventTimePasses(event.start(), [bound](Instant t) { return t >= bound; });
        }
        if (key_ == "timeMax") {
            // timeMax tests the event's end, not its start: an event ending after the bound fails
            // even when it starts before it.
            return eventTimePasses(event.end(), [bound](Instant t) { return t <= bound; });
        }
        if (key_ == "updatedMin") {
            const auto updated = rfc3339Instant(event.updated());
            return updated && *updated >= bound;
        }
        return false;
    }

private:
    std::string key_;
    std::optional<Instant> bound_;
};

template <class Record, class Keep>
std::vector<Record> keptInOrder(const std::vector<Record>& records, Keep keep) {
    std::vector<Record> kept;
    std::copy_if(records.begin(), records.end(), std::back_inserter(kept), keep);
    return kept;
}

std::vector<Event> eventsUpdatedSince(const std::string& stamp, const std::vector<Event>& events) {
    // The stamp is read once; when it does not read, no event is kept, rather than all of them.
    const auto since = parseInputInstant(stamp);
    return keptInOrder(events, [&since](const Event& event) {
        const auto updated = rfc3339Instant(event.updated());
        return since && updated && *updated >= *since;
    });
}

std::vector<Event> eventsMatchingAnyLine(const std::string& filterText,
                                         const std::vector<Event>& events) {
    std::vector<CalendarLine> lines;
    // An empty filter text gives one line with key "" and no value, which matches nothing, so
    // every event is dropped.
    for (const FilterLine& line : filterLines(filterText)) lines.emplace_back(line);
    return keptInOrder(events, [&lines](const Event& event) {
        return std::any_of(lines.begin(), lines.end(),
                           [&event](const CalendarLine& line) { return line.matches(event); });
    });
}

template <class View>
std::vector<rest::JsonObject> asEntries(const std::vector<View>& views) {
    return std::vector<rest::JsonObject>(views.begin(), views.end());
}

// The entries of a person that a contact filter key tests.
std::vector<rest::JsonObject> entriesFor(const Person& person, std::string_view key) {
    // Keys are compared exactly and only in lower case: a line keyed "givenName" tests no entries.
    if (key == "givenname" || key == "familyname" || key == "displayname") {
        return asEntries(person.names());
    }
    if (key == "organizationname") return asEntries(person.organizations());
    if (key == "userdefined") return asEntries(person.userDefined());
    return {};
}

// The JSON member of an entry that a contact filter key names.
std::optional<std::string_view> entryMember(std::string_view key) {
    if (key == "givenname") return "givenName";
    if (key == "familyname") return "familyName";
    if (key == "displayname") return "displayName";
    if (key == "organizationname") return "name";
    if (key == "userdefined") return "key";  // the field's name, not its value
    return std::nullopt;
}

}  // namespace

std::vector<Event> applyCalendarFilter(const FilterState& state, const std::vector<Event>& events) {
    if (state.m_bFilterByLastMod) return eventsUpdatedSince(state.m_strFilterLastMod, events);
    if (state.m_bFilterByFilterString)
        return eventsMatchingAnyLine(state.m_strFilterString, events);
    return events;
}

std::vector<Person> applyContactFilter(const FilterState& state,
                                       const std::vector<Person>& people) {
    // Unlike the calendar filter, an empty field text keeps every person, and last-modified mode
    // is not applied to contacts at all.
    if (state.m_bFilterByLastMod || !state.m_bFilterByFilterString ||
        state.m_strFilterString.empty()) {
        return people;
    }
    const auto lines = filterLines(state.m_strFilterString);
    return keptInOrder(people, [&lines](const Person& person) {
        return std::any_of(lines.begin(), lines.end(), [&person](const FilterLine& line) {
            // The key chooses both the entries and the member compared; a line with no value is
            // passed as "" and so matches nothing.
            return ElementExistsInArray(entriesFor(person, line.key), line.key,
                                        line.value.value_or(""));
        });
    });
}

bool ElementExistsInArray(const std::vector<rest::JsonObject>& entries, std::string_view key,
                          std::string_view value) {
    const auto member = entryMember(key);
    // An empty value would be found in every field, so it is refused before the search.
    if (!member || value.empty()) return false;
    const std::string wanted = text::lowercase(value);
    return std::any_of(entries.begin(), entries.end(), [&](const rest::JsonObject& entry) {
        const auto field = entry.stringValue(*member);
        // A substring test: value "ann" matches a given name "Joanne".
        return field && text::lowercase(*field).find(wanted) != std::string::npos;
    });
}

}  // namespace brisvane
