// The second pass over calendar and contact lists: the calendar and contacts
// services honour little of the engine's filter, so the engine narrows their
// lists itself. Both answer a new list of the kept records in input order,
// read the filter state without changing it and report no failure.
#pragma once

#include <string_view>
#include <vector>

#include "engine/filters.h"
#include "platform/rest/calendar.h"
#include "platform/rest/json_object.h"
#include "platform/rest/people.h"

namespace brisvane {

// Last-modified mode keeps the events updated at or after the stamp. Field
// mode keeps an event when any one line matches it: "timeMin" a start on or
// after the line's date, "timeMax" an end on or before it, "updatedMin" an
// update on or after it, "q" and "queryString" every event, any other key
// none. A line's date is read by the date input patterns; one that does not
// read matches nothing. An all-day date counts from local midnight. Neither
// mode: the list unchanged.
std::vector<rest::calendar::Event> applyCalendarFilter(
    const FilterState& state, const std::vector<rest::calendar::Event>& events);

// Field mode with a non-empty text keeps a person when any one line
// "<key>=<value>" matches through ElementExistsInArray: "givenname",
// "familyname" and "displayname" on the names, "organizationname" on the
// organizations, "userdefined" on the names of the user-defined fields. In
// last-modified mode, or without a field filter, the list unchanged.
std::vector<rest::people::Person> applyContactFilter(
    const FilterState& state, const std::vector<rest::people::Person>& people);

// Yes when an entry has the field that `key` names ("givenname", "familyname",
// "displayname", "organizationname", "userdefined") and that field, lower-cased,
// contains `value`, lower-cased. An empty value and any other key match nothing.
bool ElementExistsInArray(const std::vector<rest::JsonObject>& entries, std::string_view key,
                          std::string_view value);

}  // namespace brisvane
