/*
 * Turns a Calendar event request body into an EventSpan of UTC milliseconds, after the checks
 * Google makes on start and end, and into the stored resource, whose service-owned members come
 * from an EventIdentity and whose other members come from the body. Both read the raw body on
 * their own, so a caller can refuse on eventSpan() before building anything with eventResource().
 * writeTimesInZone() then rewrites stored dateTime texts from a span, and isSignificantChange()
 * compares two stored resources. Refusals come back in the variant rather than being thrown.
 */
#include "testing/fake_google/calendar_event.h"

#include <array>
#include <optional>

#include "testing/fake_google/calendar_time.h"
#include "testing/fake_google/time_text.h"

namespace brisvane::fake {
namespace {

using Json = nlohmann::ordered_json;

CalendarRefusal badRequest(const std::string& message, const char* reason) {
    return CalendarRefusal{400, message, reason};
}

// contains() must come first because operator[] on a const JSON object must not be used with a
// missing key; a present member that is not a string counts as absent.
bool hasText(const nlohmann::ordered_json& object, const char* name) {
    return object.contains(name) && object[name].is_string();
}

// A start or end that names a time: an object with a date or a dateTime.
bool namesTime(const nlohmann::ordered_json& body, const char* which) {
    // A start given as a plain string, or as an object holding neither text member, is treated as
    // missing.
    return body.contains(which) && body[which].is_object() &&
           (hasText(body[which], "date") || hasText(body[which], "dateTime"));
}

bool isRecurring(const nlohmann::ordered_json& body) {
    return body.contains("recurrence") && body["recurrence"].is_array() &&
           !body["recurrence"].empty();
}

// The instant of one start or end; `which` is "start" or "end".
std::variant<int64_t, CalendarRefusal> instantOf(const nlohmann::ordered_json& body,
                                                 const char* which,
                                                 const std::string& calendarZone) {
    // Relies on eventSpan() having made sure that body[which] names a time with date or dateTime
    // but not both. A named timeZone must be known even for an all-day date; without one, the
    // calendar's zone is used.
    const nlohmann::ordered_json& time = body[which];
    const std::string name = which;
    const bool zoned = hasText(time, "timeZone");
    const std::string zone = zoned ? time["timeZone"].get<std::string>() : calendarZone;
    if (zoned && !isKnownTimeZone(zone))
        return badRequest("Invalid time zone definition for " + name + " time.", "invalid");
    if (hasText(time, "date")) {
        const std::optional<int64_t> day = dayStartMillis(time["date"].get<std::string>());
        if (!day) return badRequest("Invalid " + name + " time.", "invalid");
        return zonedToUtcMillis(*day, zone);
    }
    const std::optional<WallTime> wall = parseDateTime(time["dateTime"].get<std::string>());
    if (!wall) return badRequest("Invalid " + name + " time.", "invalid");
    // A recurring event needs the zone its instances repeat in.
    if ((!wall->offsetMinutes || isRecurring(body)) && !zoned)
        return badRequest("Missing time zone definition for " + name + " time.", "required");
    // An explicit offset wins over any zone: 10:00 at +02:00 is local 10:00 minus 120 × 60000 ms,
    // which is 08:00 UTC. A dateTime without an offset reaches the next line only with its own
    // timeZone, because the check above refused it otherwise.
    if (wall->offsetMinutes) return wall->localMillis - *wall->offsetMinutes * 60000LL;
    return zonedToUtcMillis(wall->localMillis, zone);
}

// Members the service sets itself; a body's values for them are ignored.
constexpr std::array<const char*, 10> kServiceMembers = {
    "kind",    "etag",    "id",        "htmlLink", "created",
    "updated", "creator", "organizer", "iCalUID",  "sequence"};

// Google's order of an event's members.
constexpr std::array<const char*, 33> kMemberOrder = {"kind",
                                                      "etag",
                                                      "id",
                                                      "status",
                                                      "htmlLink",
                                                      "created",
                                                      "updated",
                                                      "summary",
                                                      "description",
                                                      "location",
                                                      "colorId",
                                                      "creator",
                                                      "organizer",
                                                      "start",
                                                      "end",
                                                      "endTimeUnspecified",
                                                      "recurrence",
                                                      "recurringEventId",
                                                      "originalStartTime",
                                                      "transparency",
                                                      "visibility",
                                                      "iCalUID",
                                                      "sequence",
                                                      "attendees",
                                                      "attendeesOmitted",
                                                      "extendedProperties",
                                                      "hangoutLink",
                                                      "conferenceData",
                                                      "anyoneCanAddSelf",
                                                      "guestsCanInviteOthers",
                                                      "guestsCanModify",
                                                      "reminders",
                                                      "eventType"};

bool isOneOf(const std::string& name, const auto& names) {
    for (const char* known : names) {
        if (name == known) return true;
    }
    return false;
}

// Called only with names from kServiceMembers; any name not tested above, which among those is
// only "sequence", gets the sequence number.
Json serviceValue(const std::string& name, const EventIdentity& identity) {
    if (name == "kind") return "calendar#event";
    if (name == "etag") return identity.etag;
    if (name == "id") return identity.id;
    if (name == "htmlLink") return identity.htmlLink;
    if (name == "created") return identity.created;
    if (name == "updated") return identity.updated;
    if (name == "creator") return identity.creator;
    if (name == "organizer") return identity.organizer;
    if (name == "iCalUID") return identity.id + "@google.com";
    return identity.sequence;
}

std::variant<Json, CalendarRefusal> attendeeJson(const nlohmann::ordered_json& given,
                                                 const EventIdentity& identity) {
    // An entry that is not an object, lacks a string email or has an empty one refuses the whole
    // event.
    if (!given.is_object() || !hasText(given, "email") ||
        given["email"].get<std::string>().empty()) {
        return badRequest("Missing attendee email.", "required");
    }
    const std::string email = given["email"].get<std::string>();
    Json attendee;
    attendee["email"] = email;
    if (given.contains("displayName")) attendee["displayName"] = given["displayName"];
    // organizer and self come only from the identity; the loop below skips the entry's own values
    // for them, so a request body cannot set either flag.
    if (email == identity.organizer.value("email", "")) attendee["organizer"] = true;
    if (email == identity.accountEmail) attendee["self"] = true;
    for (const char* name : {"resource", "optional"}) {
        if (given.contains(name)) attendee[name] = given[name];
    }
    attendee["responseStatus"] = given.value("responseStatus", "needsAction");
    // ordered_json keeps insertion order, so the known members stay first and the entry's other
    // members follow in the entry's own order.
    for (const auto& [name, value] : given.items()) {
        if (!attendee.contains(name) && name != "self" && name != "organizer")
            attendee[name] = value;
    }
    return attendee;
}

std::variant<Json, CalendarRefusal> attendeesJson(const nlohmann::ordered_json& given,
                                                  const EventIdentity& identity) {
    Json attendees = Json::array();
    for (const nlohmann::ordered_json& entry : given) {
        auto attendee = attendeeJson(entry, identity);
        // The first refused entry stops the loop and its refusal is returned; otherwise attendees
        // keep the body's order.
        if (auto* refusal = std::get_if<CalendarRefusal>(&attendee)) return *refusal;
        attendees.push_back(std::move(std::get<Json>(attendee)));
    }
    return attendees;
}

// The body's value of a member as stored: defaults for status, reminders and
// eventType; none for an absent member or an empty array.
std::optional<Json> bodyValue(const nlohmann::ordered_json& body, const std::string& name) {
    // A null member counts as absent, so a null status still becomes "confirmed", and an empty
    // array is left out of the resource.
    if (!body.contains(name) || body[name].is_null()) {
        if (name == "status") return Json("confirmed");
        if (name == "reminders") return Json{{"useDefault", true}};
        if (name == "eventType") return Json("default");
        return std::nullopt;
    }
    if (body[name].is_array() && body[name].empty()) return std::nullopt;
    return Json(body[name]);
}

}  // namespace

std::variant<EventSpan, CalendarRefusal> eventSpan(const nlohmann::ordered_json& body,
                                                   const std::string& calendarZone) {
    // The checks run in a fixed order, end before start, so a body missing both is refused for its
    // end; mixed or doubled date kinds are refused before any instant is computed.
    if (!namesTime(body, "end")) return badRequest("Missing end time.", "required");
    if (!namesTime(body, "start")) return badRequest("Missing start time.", "required");
    for (const char* which : {"start", "end"}) {
        if (hasText(body[which], "date") && hasText(body[which], "dateTime"))
            return badRequest("Invalid " + std::string(which) + " time.", "invalid");
    }
    if (hasText(body["start"], "date") != hasText(body["end"], "date")) {
        return badRequest("Start and end times must either both be date or both be dateTime.",
                          "invalid");
    }
    auto start = instantOf(body, "start", calendarZone);
    if (auto* refusal = std::get_if<CalendarRefusal>(&start)) return *refusal;
    auto end = instantOf(body, "end", calendarZone);
    if (auto* refusal = std::get_if<CalendarRefusal>(&end)) return *refusal;
    const EventSpan span{std::get<int64_t>(start), std::get<int64_t>(end)};
    // An all-day event's end date is exclusive: it must come after the start date.
    const bool allDay = hasText(body["start"], "date");
    // A timed event may start and end at the same instant; only an all-day one with equal
    // instants, or any event ending before it starts, is refused.
    if (span.endMillis < span.startMillis || (allDay && span.endMillis == span.startMillis)) {
        return CalendarRefusal{400, "The specified time range is empty.", "timeRangeEmpty",
                               "calendar"};
    }
    return span;
}

std::variant<Json, CalendarRefusal> eventResource(const nlohmann::ordered_json& body,
                                                  const EventIdentity& identity) {
    // Walking kMemberOrder into an ordered_json is what gives the resource Google's member order.
    Json event;
    for (const char* member : kMemberOrder) {
        const std::string name = member;
        // Every service member is also in kMemberOrder, so a body's value for any of them is
        // copied neither here nor by the extras loop below.
        if (isOneOf(name, kServiceMembers)) {
            event[name] = serviceValue(name, identity);
        } else if (name == "attendees" && body.contains(name) && body[name].is_array() &&
                   !body[name].empty()) {
            // Only a non-empty attendees array goes through attendeesJson(); an empty one is
            // dropped by bodyValue(), and a non-array value is copied unchecked.
            auto attendees = attendeesJson(body[name], identity);
            if (auto* refusal = std::get_if<CalendarRefusal>(&attendees)) return *refusal;
            event[name] = std::move(std::get<Json>(attendees));
        } else if (std::optional<Json> value = bodyValue(body, name)) {
            event[name] = std::move(*value);
        }
    }
    // Members outside kMemberOrder follow in the body's own order, with empty arrays left out as
    // above.
    for (const auto& [name, value] : body.items()) {
        if (!isOneOf(name, kMemberOrder) && !(value.is_array() && value.empty()))
            event[name] = value;
    }
    return event;
}

void writeTimesInZone(Json& event, const EventSpan& span, const std::string& zone) {
    for (const auto& [which, millis] :
         {std::pair{"start", span.startMillis}, {"end", span.endMillis}}) {
        // An all-day date is left alone; only a stored dateTime is rewritten from the span's UTC
        // instants, so a time sent with an offset comes back written in the zone.
        if (event.contains(which) && event[which].contains("dateTime"))
            event[which]["dateTime"] = formatZonedMillis(millis, zone);
    }
}

bool isSignificantChange(const Json& before, const Json& after) {
    for (const char* name : {"start", "end", "recurrence", "location"}) {
        // An absent member compares as null, so adding or removing a location counts as a change,
        // while a change of summary or attendees never does.
        if (before.value(name, Json()) != after.value(name, Json())) return true;
    }
    return false;
}

}  // namespace brisvane::fake
