// Google Calendar API v3: typed views of the resources the system reads.
// Dates stay texts here, as the service writes them (RFC 3339); the readers
// decide in which zone an all-day date is read.
#pragma once

#include <optional>
#include <string>

#include "platform/rest/json_object.h"

namespace brisvane::rest::calendar {

// The start or end of an event: "date" for an all-day event, else "dateTime".
class EventDateTime : public JsonObject {
public:
    using JsonObject::JsonObject;
    // "yyyy-MM-dd".
    std::optional<std::string> date() const { return stringValue("date"); }
    // RFC 3339 with an offset or "Z".
    std::optional<std::string> dateTime() const { return stringValue("dateTime"); }
    std::optional<std::string> timeZone() const { return stringValue("timeZone"); }
};

class Event : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> summary() const { return stringValue("summary"); }
    std::optional<EventDateTime> start() const;
    std::optional<EventDateTime> end() const;
    // The last modification, RFC 3339.
    std::optional<std::string> updated() const { return stringValue("updated"); }
};

// A calendar as the user's calendar list shows it.
class CalendarListEntry : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> summary() const { return stringValue("summary"); }
    std::optional<std::string> description() const { return stringValue("description"); }
    std::optional<std::string> timeZone() const { return stringValue("timeZone"); }
    std::optional<bool> primary() const { return boolValue("primary"); }
};

// A calendar fetched by its identifier.
class Calendar : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> summary() const { return stringValue("summary"); }
    std::optional<std::string> description() const { return stringValue("description"); }
    std::optional<std::string> timeZone() const { return stringValue("timeZone"); }
};

}  // namespace brisvane::rest::calendar
