// The demo's calendars and events, kept in demo/calendar.json (compiled in):
// the primary calendar, "Work" and "Holidays", with timed, all-day, recurring
// and multi-attendee events.
#pragma once

#include "testing/fake_google/calendar_store.h"

namespace brisvane::fake {

// Fills the store with the demo account's calendars and events. Throws
// std::runtime_error when the file is not compiled in, std::invalid_argument
// when Google would refuse one of its events.
void loadDemoCalendar(CalendarStore& store);

}  // namespace brisvane::fake
