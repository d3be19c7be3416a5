// One Calendar event as Google checks and writes it: the instants its start and
// end name, and the resource built from a request body with the members the
// service owns (id, etag, created, updated, creator, organizer, ...).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "testing/fake_google/calendar_store.h"

namespace brisvane::fake {

struct EventSpan {
    int64_t startMillis = 0;
    int64_t endMillis = 0;
};

// The instants of the body's start and end; an all-day date is read in its
// timeZone, else in the calendar's. Google's refusal for a missing, malformed or
// empty range.
std::variant<EventSpan, CalendarRefusal> eventSpan(const nlohmann::ordered_json& body,
                                                   const std::string& calendarZone);

// What the service sets on an event whatever the body says.
struct EventIdentity {
    std::string id;
    std::string etag;
    std::string created;
    std::string updated;
    int64_t sequence = 0;
    std::string htmlLink;
    nlohmann::ordered_json creator;
    nlohmann::ordered_json organizer;
    std::string accountEmail;
};

// The stored resource, Google's members in Google's order, then any others the
// body gave; empty arrays are left out. A refusal for an attendee without email.
std::variant<nlohmann::ordered_json, CalendarRefusal> eventResource(
    const nlohmann::ordered_json& body, const EventIdentity& identity);

// Writes the event's start and end dateTime (not an all-day date) in the zone,
// as Google answers them: in the calendar's zone or the one the request names.
void writeTimesInZone(nlohmann::ordered_json& event, const EventSpan& span,
                      const std::string& zone);

// Whether a change of the event moves it in time or place (and so raises its sequence).
bool isSignificantChange(const nlohmann::ordered_json& before, const nlohmann::ordered_json& after);

}  // namespace brisvane::fake
