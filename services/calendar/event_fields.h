// Writing an event's fields without an adapter or a cursor: the field table
// behind setFieldData, and the members that only a whole new event sets.
// Nothing here sends a request or touches an error record.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/rest/calendar.h"

namespace brisvane::calendar {

// Why a field was not written; None when it was.
enum class FieldRefusal { None, InvalidDate, ReadOnly, NotAvailable, NotSupported, InvalidName };

// Writes one field, its name in any case, into the event. `type` is an
// attendee's role for "attendees" and is read nowhere else.
FieldRefusal writeEventField(rest::calendar::Event& event, const std::string& name,
                             const std::string& value,
                             const std::optional<std::string>& type = std::nullopt);

// A start or end (`member` "start" or "end") holding only a date-time, even
// for a value that names a day alone (the field "start" or "end" writes an
// all-day date for it). False, and the event untouched, for a text no input
// pattern reads.
bool writeTimedBound(rest::calendar::Event& event, std::string_view member,
                     const std::string& typed);

// In place of the calendar's default reminders, one popup `minutes` before
// the start. No field writes reminders.
void setPopupReminder(rest::calendar::Event& event, int minutes);

}  // namespace brisvane::calendar
