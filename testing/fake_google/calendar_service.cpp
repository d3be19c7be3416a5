/*
 * Serves Google Calendar v3 requests from a CalendarStore and turns each routed request into a
 * JSON answer shaped like Google's. addRoutes binds each method id and path to a member handler
 * through answering. answering takes the shared context mutex, refuses a bad fields selection,
 * records unsupported parameters, runs the handler and trims its JSON by fields. Handlers return
 * either a resource or a finished error response, and refusalAnswer turns store refusals into
 * Google error bodies. List handlers build the full item list first and then cut one page from it
 * by the request's offset and size.
 */
#include "testing/fake_google/calendar_service.h"

#include <algorithm>
#include <charconv>

#include "testing/fake_google/calendar_event.h"
#include "testing/fake_google/calendar_query.h"
#include "testing/fake_google/calendar_time.h"
#include "testing/fake_google/field_selection.h"
#include "testing/fake_google/time_text.h"

namespace brisvane::fake {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kCalendars = "/calendar/v3/calendars";
constexpr const char* kEvents = "/calendar/v3/calendars/{calendarId}/events";

// Google's page sizes: events.list 250 a page and up to 2500, calendarList.list
// 100 and up to 250; a page size set on the emulator overrides both.
constexpr Paging kEventPaging{250, 2500};
constexpr Paging kCalendarListPaging{100, 250};

// The emulator's paging wins as a whole as soon as either of its fields differs from a
// default-constructed Paging. For example, an emulator default page size of 10 replaces both of
// Google's values, and the maximum becomes whatever the emulator's pair holds.
Paging pagingOf(const Paging& emulator, const Paging& google) {
    const Paging unset;
    const bool set = emulator.defaultPageSize != unset.defaultPageSize ||
                     emulator.maxPageSize != unset.maxPageSize;
    return set ? emulator : google;
}

// Starts from the common error body and adds the refusal's domain to the first errors entry, so
// status, message, reason and domain all come from the one refusal.
ServiceResponse refusalAnswer(const CalendarRefusal& refusal) {
    Json body = googleErrorBody(refusal.status, refusal.message, refusal.reason);
    body["error"]["errors"][0]["domain"] = refusal.domain;
    return jsonResponse(ServiceRequest{}, body, refusal.status);
}

// The body as an object in the order it was written, so stored members keep it.
std::variant<Json, ServiceResponse> orderedObjectBody(const ServiceRequest& request) {
    // The first parse only supplies the error answer for a body it does not accept. On success the
    // text is parsed again as ordered_json so members keep their written order.
    auto body = jsonObjectBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    return Json::parse(request.body);
}

// getEvent also uses this for an unknown event id, so a missing calendar and a missing event give
// the same 404 answer.
ServiceResponse calendarNotFound() {
    return refusalAnswer(CalendarRefusal{404, "Not Found", "notFound"});
}

// The emulator never hands out sync tokens, so any it is given is stale.
ServiceResponse fullSyncRequired() {
    return refusalAnswer(CalendarRefusal{410,
                                         "Sync token is no longer valid, a full sync is required.",
                                         "fullSyncRequired", "calendar"});
}

// The page [offset, offset + size) of the items; nextPageToken before them, as Google writes.
void addItemsPage(Json& answer, std::vector<Json> items, size_t offset, size_t size) {
    // The token is written only when items remain after this page. With 7 items, offset 0 and size
    // 5, the token points at 5 and items 0 to 4 are sent. With offset 5, no token is written and
    // items 5 and 6 follow. An offset past the end gives neither a token nor an items member.
    if (offset + size < items.size()) answer["nextPageToken"] = pageToken(offset + size);
    Json page = Json::array();
    for (size_t i = offset; i < items.size() && i - offset < size; ++i)
        page.push_back(std::move(items[i]));
    if (!page.empty()) answer["items"] = std::move(page);
}

// The request's paging: where the page starts and how long it is, or the 400 answer.
std::variant<std::pair<size_t, size_t>, ServiceResponse> pageOf(const ServiceRequest& request,
                                                                const Paging& paging) {
    // The page size is checked before the page token, so a request wrong in both gets the size
    // error.
    auto size = pageSize(request, paging, "maxResults");
    if (auto* error = std::get_if<ServiceResponse>(&size)) return *error;
    auto offset = pageStart(request);
    if (auto* error = std::get_if<ServiceResponse>(&offset)) return *error;
    return std::make_pair(std::get<size_t>(offset), std::get<size_t>(size));
}

// The zone of the answer's times: the request's timeZone, else the calendar's.
std::string answerZone(const ServiceRequest& request, const std::string& calendarZone) {
    const std::optional<std::string> zone = request.queryValue("timeZone");
    // An unknown zone falls back to the calendar's zone here; noteUnsupported has already recorded
    // it as a violation before the handler ran.
    return zone && isKnownTimeZone(*zone) ? *zone : calendarZone;
}

// Over maxAttendees, Google answers only the account's own attendance and says
// the others were left out.
void limitAttendees(Json& event, const ServiceRequest& request) {
    // An absent, empty or unparsable maxAttendees leaves the event untouched, as does a list no
    // longer than the limit. With maxAttendees=2 and three attendees of which one has self true,
    // only that one stays and attendeesOmitted is set. If none is self, the attendees member is
    // removed but attendeesOmitted is still set.
    const std::string limit = request.queryValue("maxAttendees").value_or("");
    size_t most = 0;
    const auto [end, error] = std::from_chars(limit.data(), limit.data() + limit.size(), most);
    if (limit.empty() || error != std::errc() || !event.contains("attendees") ||
        event["attendees"].size() <= most) {
        return;
    }
    Json kept = Json::array();
    for (const Json& attendee : event["attendees"]) {
        if (attendee.value("self", false)) kept.push_back(attendee);
    }
    if (kept.empty()) {
        event.erase("attendees");
    } else {
        event["attendees"] = std::move(kept);
    }
    event["attendeesOmitted"] = true;
}

// The event as the request asks for it: its times in the answer's zone, its
// attendees up to maxAttendees.
Json answerForm(const StoredEvent& event, const ServiceRequest& request,
                const std::string& calendarZone) {
    // Works on a copy of the stored resource, so rewriting its times and trimming attendees never
    // changes what the store holds.
    Json resource = event.resource;
    writeTimesInZone(resource, EventSpan{event.startMillis, event.endMillis},
                     answerZone(request, calendarZone));
    limitAttendees(resource, request);
    return resource;
}

Json eventsListHead(const StoredCalendar& calendar, const std::vector<StoredEvent>& events,
                    int64_t now, const std::string& zone) {
    // updated is the latest updatedMillis over the events passed in; a calendar with no events
    // reports the given current time instead.
    int64_t updated = 0;
    for (const StoredEvent& event : events) updated = std::max(updated, event.updatedMillis);
    Json answer;
    answer["kind"] = "calendar#events";
    answer["etag"] = calendar.etag;
    answer["summary"] = calendar.summary;
    if (!calendar.description.empty()) answer["description"] = calendar.description;
    answer["updated"] = formatRfc3339Millis(events.empty() ? now : updated);
    answer["timeZone"] = zone;
    answer["accessRole"] = "owner";
    // Only the primary calendar carries default reminders, the same popup reminder the store puts
    // on its calendar list entry.
    if (calendar.primary)
        answer["defaultReminders"] = Json::array({{{"method", "popup"}, {"minutes", 30}}});
    return answer;
}

}  // namespace

CalendarService::CalendarService(CalendarStore& store, ServiceContext context)
    : store_(store), context_(std::move(context)) {}

void CalendarService::addRoutes(RouteTable& routes) {
    const std::string calendars = kCalendars;
    const std::string events = kEvents;
    // Every route is wrapped by answering, which captures this, so the service must outlive the
    // route table holding these handlers.
    const auto add = [&](const char* id, const char* method, const std::string& path,
                         Handler handler) { routes.add(id, method, path, answering(id, handler)); };
    add("calendar.calendarList.list", "GET", "/calendar/v3/users/me/calendarList",
        &CalendarService::listCalendarList);
    add("calendar.calendars.get", "GET", calendars + "/{calendarId}",
        &CalendarService::getCalendar);
    add("calendar.calendars.insert", "POST", calendars, &CalendarService::insertCalendar);
    add("calendar.events.list", "GET", events, &CalendarService::listEvents);
    add("calendar.events.get", "GET", events + "/{eventId}", &CalendarService::getEvent);
    add("calendar.events.insert", "POST", events, &CalendarService::insertEvent);
    add("calendar.events.update", "PUT", events + "/{eventId}", &CalendarService::updateEvent);
    add("calendar.events.delete", "DELETE", events + "/{eventId}", &CalendarService::deleteEvent);
}

RouteHandler CalendarService::answering(const char* methodId, Handler handler) {
    return [this, methodId, handler](const ServiceRequest& request) {
        // The lock covers parsing, the handler and shaping the answer, so each request reads and
        // changes the store as one step.
        std::lock_guard lock(context_.mutex);
        std::optional<FieldSelection> fields;  // none keeps everything
        if (const std::optional<std::string> text = request.queryValue("fields")) {
            fields = FieldSelection::parse(*text);
            // A bad field selection is answered before the handler runs, so a write request with
            // bad fields changes nothing.
            if (!fields) {
                return googleError(400, "Invalid field selection " + *text, "invalidParameter");
            }
        }
        noteUnsupported(methodId, request);
        // Calls the member handler through its pointer; an error response it returns goes back as
        // is, untouched by fields.
        Answer answer = (this->*handler)(request);
        if (auto* response = std::get_if<ServiceResponse>(&answer)) return *response;
        const Json& body = std::get<Json>(answer);
        return jsonResponse(request, fields ? fields->apply(body) : body);
    };
}

void CalendarService::noteUnsupported(const char* methodId, const ServiceRequest& request) {
    const std::optional<std::string> zone = request.queryValue("timeZone");
    // The request still goes on, and answerZone then uses the calendar's zone for the answer.
    if (zone && !isKnownTimeZone(*zone)) {
        context_.recordViolation(std::string(methodId) + ": timeZone=" + *zone +
                                 ": no time zone the emulator knows");
    }
}

CalendarService::Answer CalendarService::listCalendarList(const ServiceRequest& request) {
    // Any syncToken is refused with 410 before paging is checked.
    if (request.queryValue("syncToken")) return fullSyncRequired();
    auto page = pageOf(request, pagingOf(context_.paging, kCalendarListPaging));
    if (auto* error = std::get_if<ServiceResponse>(&page)) return *error;
    const auto [offset, size] = std::get<std::pair<size_t, size_t>>(page);
    Json answer;
    answer["kind"] = "calendar#calendarList";
    // A fixed etag, not derived from the entries, so it does not change when calendars are added.
    answer["etag"] = "\"p32g9nbhbvr9o2g\"";
    // Entries follow the store's calendar order, with the primary calendar first.
    addItemsPage(answer, store_.calendarList(), offset, size);
    return answer;
}

CalendarService::Answer CalendarService::getCalendar(const ServiceRequest& request) {
    std::optional<Json> calendar = store_.calendar(request.param("calendarId"));
    if (!calendar) return calendarNotFound();
    return std::move(*calendar);
}

CalendarService::Answer CalendarService::insertCalendar(const ServiceRequest& request) {
    auto body = orderedObjectBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    auto inserted = store_.insertCalendar(std::get<Json>(body));
    if (auto* refusal = std::get_if<CalendarRefusal>(&inserted)) return refusalAnswer(*refusal);
    return std::move(std::get<Json>(inserted));
}

CalendarService::Answer CalendarService::listEvents(const ServiceRequest& request) {
    const std::optional<StoredCalendar> calendar =
        store_.storedCalendar(request.param("calendarId"));
    // Checks run in this order: unknown calendar gives 404, then a syncToken gives 410, then
    // paging and query problems give 400.
    if (!calendar) return calendarNotFound();
    if (request.queryValue("syncToken")) return fullSyncRequired();
    auto page = pageOf(request, pagingOf(context_.paging, kEventPaging));
    if (auto* error = std::get_if<ServiceResponse>(&page)) return *error;
    auto query = EventQuery::parse(request);
    if (auto* error = std::get_if<ServiceResponse>(&query)) return *error;
    // select filters and orders a copy of the calendar's events taken under the store lock. Paging
    // applies afterwards, so page offsets count matching events only.
    const std::vector<StoredEvent> found = std::get<EventQuery>(query).select(calendar->events);
    const std::string zone = answerZone(request, calendar->timeZone);
    std::vector<Json> items;
    for (const StoredEvent& event : found) {
        // Recurring events are returned as single entries; when singleEvents is set, each one is
        // recorded as a violation on every request that returns it.
        if (event.recurring() && std::get<EventQuery>(query).singleEvents) {
            context_.recordViolation("calendar.events.list: singleEvents=true: the instances of " +
                                     event.id() + " are not expanded");
        }
        items.push_back(answerForm(event, request, calendar->timeZone));
    }
    // The head is built from all of the calendar's events, not only the matching ones, so its
    // updated time does not change with the filters.
    Json answer = eventsListHead(*calendar, calendar->events, store_.nowMillis(), zone);
    const auto [offset, size] = std::get<std::pair<size_t, size_t>>(page);
    addItemsPage(answer, std::move(items), offset, size);
    return answer;
}

CalendarService::Answer CalendarService::getEvent(const ServiceRequest& request) {
    const std::optional<StoredCalendar> calendar =
        store_.storedCalendar(request.param("calendarId"));
    if (!calendar) return calendarNotFound();
    for (const StoredEvent& event : calendar->events) {
        // Deleted events stay stored with status cancelled, so they are still found and returned
        // here.
        if (event.id() == request.param("eventId"))
            return answerForm(event, request, calendar->timeZone);
    }
    return calendarNotFound();
}

CalendarService::Answer CalendarService::insertEvent(const ServiceRequest& request) {
    // The calendar is checked before the body, so an unknown calendar gives 404 even when the body
    // is malformed.
    if (!store_.resolve(request.param("calendarId"))) return calendarNotFound();
    auto body = orderedObjectBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    auto inserted = store_.insertEvent(request.param("calendarId"), std::get<Json>(body));
    if (auto* refusal = std::get_if<CalendarRefusal>(&inserted)) return refusalAnswer(*refusal);
    return std::move(std::get<Json>(inserted));
}

CalendarService::Answer CalendarService::updateEvent(const ServiceRequest& request) {
    if (!store_.resolve(request.param("calendarId"))) return calendarNotFound();
    auto body = orderedObjectBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    // The If-Match header goes to the store, which answers 412 when it is neither * nor the
    // event's current etag.
    auto updated = store_.updateEvent(request.param("calendarId"), request.param("eventId"),
                                      std::get<Json>(body), request.header("If-Match"));
    if (auto* refusal = std::get_if<CalendarRefusal>(&updated)) return refusalAnswer(*refusal);
    return std::move(std::get<Json>(updated));
}

CalendarService::Answer CalendarService::deleteEvent(const ServiceRequest& request) {
    // The store reports an unknown calendar or event as 404 and a second delete of the same event
    // as 410.
    const std::optional<CalendarRefusal> refusal =
        store_.deleteEvent(request.param("calendarId"), request.param("eventId"));
    if (refusal) return refusalAnswer(*refusal);
    return noContent();
}

}  // namespace brisvane::fake
