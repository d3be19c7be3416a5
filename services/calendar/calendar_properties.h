// The properties of a calendar-list entry by name, as ZORV_GetFolderProperty
// answers them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/rest/calendar.h"

namespace brisvane::calendar {

// The property named exactly `name` (the caller lower-cases it when it
// should): a text member's value or none when absent; "true" or "false" for a
// flag; lines for the default reminders and notification settings. "" for a
// name outside the table.
std::optional<std::string> propertyOf(const rest::calendar::CalendarListEntry& entry,
                                      std::string_view name);

}  // namespace brisvane::calendar
