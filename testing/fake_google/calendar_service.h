// Google Calendar API v3 over the in-memory calendar store: the calendar list,
// calendars (get, insert) and events (list, get, insert, update, delete). Every
// answer honours the `fields` parameter.
#pragma once

#include <nlohmann/json.hpp>
#include <variant>

#include "testing/fake_google/calendar_store.h"
#include "testing/fake_google/route_table.h"
#include "testing/fake_google/service_context.h"

namespace brisvane::fake {

class CalendarService {
public:
    CalendarService(CalendarStore& store, ServiceContext context);
    void addRoutes(RouteTable& routes);

private:
    // A resource to answer (shaped by `fields`), or a finished error answer.
    using Answer = std::variant<nlohmann::ordered_json, ServiceResponse>;
    using Handler = Answer (CalendarService::*)(const ServiceRequest&);

    Answer listCalendarList(const ServiceRequest& request);
    Answer getCalendar(const ServiceRequest& request);
    Answer insertCalendar(const ServiceRequest& request);
    Answer listEvents(const ServiceRequest& request);
    Answer getEvent(const ServiceRequest& request);
    Answer insertEvent(const ServiceRequest& request);
    Answer updateEvent(const ServiceRequest& request);
    Answer deleteEvent(const ServiceRequest& request);

    // Runs a handler under the lock and applies `fields` to its answer.
    RouteHandler answering(const char* methodId, Handler handler);
    // Records what the emulator cannot answer as Google would.
    void noteUnsupported(const char* methodId, const ServiceRequest& request);

    CalendarStore& store_;
    ServiceContext context_;
};

}  // namespace brisvane::fake
