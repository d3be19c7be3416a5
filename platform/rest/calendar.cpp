/*
 * Declares what the Calendar views read of each answer, and builds the queries for the calendar
 * list, calendar and event methods. The constant shapes nest through inner pointers: an events
 * answer checks each item against Event::kShape, and that checks start, end and originalStartTime
 * against the date-time shape. Each query starts from a path template; calendarQuery and
 * eventQuery fill its {calendarId} and {eventId}, and it is then given its parameters, body and
 * flags. The view methods edit the JSON their JsonObject holds, and some of them make a missing
 * member first.
 */
#include "platform/rest/calendar.h"

namespace brisvane::rest::calendar {

// What the views read of Calendar's answers.
namespace {
using T = MemberType;
constexpr ShapeMember kDateTimeMembers[] = {
    {"date", T::text}, {"dateTime", T::text}, {"timeZone", T::text}};
constexpr AnswerShape kDateTimeShape{kDateTimeMembers};
constexpr ShapeMember kAttendeeMembers[] = {
    {"email", T::text}, {"organizer", T::flag}, {"resource", T::flag}, {"optional", T::flag}};
constexpr AnswerShape kAttendeeShape{kAttendeeMembers};
constexpr ShapeMember kPersonMembers[] = {{"email", T::text}, {"displayName", T::text}};
constexpr AnswerShape kPersonShape{kPersonMembers};
constexpr ShapeMember kAttachmentMembers[] = {{"fileUrl", T::text}};
constexpr AnswerShape kAttachmentShape{kAttachmentMembers};
// The two maps have no inner shape, so the check only requires each to be an object. Their values
// may be of any type, and entries() turns them into text.
constexpr ShapeMember kPropertiesMembers[] = {{"private", T::object}, {"shared", T::object}};
constexpr AnswerShape kPropertiesShape{kPropertiesMembers};
constexpr ShapeMember kEventMembers[] = {
    {"id", T::text},
    {"summary", T::text},
    {"start", T::object, &kDateTimeShape},
    {"end", T::object, &kDateTimeShape},
    {"originalStartTime", T::object, &kDateTimeShape},
    {"updated", T::text},
    {"created", T::text},
    {"status", T::text},
    {"sequence", T::integer},
    {"attendees", T::objects, &kAttendeeShape},
    {"attachments", T::objects, &kAttachmentShape},
    {"organizer", T::object, &kPersonShape},
    {"creator", T::object, &kPersonShape},
    {"extendedProperties", T::object, &kPropertiesShape},
};
// CalendarListEntry reads the reminders and notification settings; Event does not.
constexpr ShapeMember kReminderMembers[] = {{"minutes", T::integer}};
constexpr AnswerShape kReminderShape{kReminderMembers};
constexpr ShapeMember kNotificationMembers[] = {{"method", T::text}, {"type", T::text}};
constexpr AnswerShape kNotificationShape{kNotificationMembers};
constexpr ShapeMember kSettingsMembers[] = {{"notifications", T::objects, &kNotificationShape}};
constexpr AnswerShape kSettingsShape{kSettingsMembers};
constexpr ShapeMember kEntryMembers[] = {
    {"id", T::text},
    {"summary", T::text},
    {"description", T::text},
    {"timeZone", T::text},
    {"primary", T::flag},
    {"deleted", T::flag},
    {"hidden", T::flag},
    {"selected", T::flag},
    {"defaultReminders", T::objects, &kReminderShape},
    {"notificationSettings", T::object, &kSettingsShape},
};
constexpr ShapeMember kCalendarMembers[] = {
    {"id", T::text}, {"summary", T::text}, {"description", T::text}, {"timeZone", T::text}};
// The list shapes point at the views' own kShape. Only the address is taken here, so the order of
// these definitions does not matter.
constexpr ShapeMember kCalendarListMembers[] = {{"items", T::objects, &CalendarListEntry::kShape}};
constexpr ShapeMember kEventsMembers[] = {{"items", T::objects, &Event::kShape}};
}  // namespace

const AnswerShape Event::kShape{kEventMembers};
const AnswerShape CalendarListEntry::kShape{kEntryMembers};
const AnswerShape Calendar::kShape{kCalendarMembers};
const AnswerShape CalendarList::kShape{kCalendarListMembers};
const AnswerShape Events::kShape{kEventsMembers};

namespace {

constexpr char kCalendarList[] = "users/me/calendarList";
constexpr char kCalendars[] = "calendars";
constexpr char kCalendar[] = "calendars/{calendarId}";
constexpr char kEvents[] = "calendars/{calendarId}/events";
constexpr char kEvent[] = "calendars/{calendarId}/events/{eventId}";

template <class Result>
TypedQuery<Result> calendarQuery(const char* method, const char* path,
                                 const std::string& calendarId) {
    TypedQuery<Result> query(method, path);
    query.setPathParameter("calendarId", calendarId);
    return query;
}

template <class Result>
TypedQuery<Result> eventQuery(const char* method, const std::string& calendarId,
                              const std::string& eventId) {
    // Fills {calendarId} through calendarQuery and then {eventId}; kEvent holds both.
    auto query = calendarQuery<Result>(method, kEvent, calendarId);
    query.setPathParameter("eventId", eventId);
    return query;
}

void askForNotifications(Query& query, std::optional<bool> sendNotifications) {
    // With no choice given, the parameter is left out, so the query names no choice.
    if (sendNotifications) query.addBooleanParameter("sendNotifications", *sendNotifications);
}

}  // namespace

EventDateTime EventDateTime::ofDateTime(std::string rfc3339) {
    EventDateTime time;
    // Only "dateTime" is set, so date() and timeZone() of the result read as none.
    time.setValue("dateTime", std::move(rfc3339));
    return time;
}

EventDateTime EventDateTime::ofDate(std::string date) {
    EventDateTime time;
    time.setValue("date", std::move(date));
    return time;
}

std::optional<ExtendedProperties::Entries> ExtendedProperties::entries(
    const std::string& map) const {
    const Json* found = member(map);
    // A map that is missing, or that is not an object, gives none rather than an empty list.
    if (found == nullptr || !found->is_object()) return std::nullopt;
    Entries entries;
    for (const auto& [key, value] : found->items()) {
        // String values are taken as they are. Any other value becomes its JSON text, so 5 gives
        // "5" and true gives "true".
        entries.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
    }
    return entries;
}

void ExtendedProperties::setEntry(const std::string& map, const std::string& key,
                                  std::string value) {
    Json& properties = json();
    // A missing map, or a member of that name that is not an object, is replaced by an empty
    // object before the entry is written. The other keys of a map that is already an object are
    // kept.
    if (!properties.contains(map) || !properties[map].is_object()) properties[map] = Json::object();
    properties[map][key] = std::move(value);
}

void EventReminders::setOverrides(const std::vector<EventReminder>& overrides) {
    // The whole overrides member is replaced; an empty list writes an empty array rather than
    // removing the member.
    Json array = Json::array();
    for (const EventReminder& reminder : overrides) array.push_back(reminder.json());
    setValue("overrides", std::move(array));
}

JsonObject Event::ensureObject(const std::string& key) {
    // When the event holds no object under the key, an empty one is stored first, so the
    // dereference below has a value.
    if (!objectValue<JsonObject>(key)) setValue(key, Json::object());
    return *objectValue<JsonObject>(key);
}

void Event::appendTo(const std::string& key, const JsonObject& element) {
    Json& event = json();
    // A member that is missing or is not an array becomes an empty array first, which drops any
    // value it held. The element's JSON is then appended.
    if (!event.contains(key) || !event[key].is_array()) event[key] = Json::array();
    event[key].push_back(element.json());
}

std::vector<CalendarNotification> CalendarListEntry::notifications() const {
    const auto settings = objectValue<JsonObject>("notificationSettings");
    // Without notificationSettings the list is empty.
    if (!settings) return {};
    return settings->objectValues<CalendarNotification>("notifications");
}

TypedQuery<CalendarList> calendarListList() {
    TypedQuery<CalendarList> query("GET", kCalendarList);
    // Names the member whose items are joined across pages.
    query.setItemsKey("items");
    return query;
}

TypedQuery<Calendar> calendarsGet(const std::string& calendarId) {
    return calendarQuery<Calendar>("GET", kCalendar, calendarId);
}

TypedQuery<Calendar> calendarsInsert(const Calendar& calendar) {
    TypedQuery<Calendar> query("POST", kCalendars);
    query.setBody(calendar);
    query.setIdentifierMember("id");
    return query;
}

TypedQuery<Events> eventsList(const std::string& calendarId, const std::string& searchText,
                              const std::string& fields) {
    auto query = calendarQuery<Events>("GET", kEvents, calendarId);
    // An empty search text or an empty field selection adds no parameter.
    if (!searchText.empty()) query.addParameter("q", searchText);
    if (!fields.empty()) query.addParameter("fields", fields);
    query.setItemsKey("items");
    return query;
}

TypedQuery<Event> eventsGet(const std::string& calendarId, const std::string& eventId) {
    return eventQuery<Event>("GET", calendarId, eventId);
}

TypedQuery<Event> eventsInsert(const std::string& calendarId, const Event& event,
                               std::optional<bool> sendNotifications) {
    auto query = calendarQuery<Event>("POST", kEvents, calendarId);
    askForNotifications(query, sendNotifications);
    query.setBody(event);
    query.setIdentifierMember("id");
    return query;
}

TypedQuery<Event> eventsUpdate(const std::string& calendarId, const Event& event,
                               std::optional<bool> sendNotifications) {
    // The event's own identifier names it in the path; an event without one gives an empty
    // eventId.
    auto query = eventQuery<Event>("PUT", calendarId, event.identifier().value_or(""));
    askForNotifications(query, sendNotifications);
    query.setBody(event);
    // The whole event is replaced: sending it twice leaves the same event.
    query.setRepeatable(true);
    query.setIdentifierMember("id");
    return query;
}

TypedQuery<Empty> eventsDelete(const std::string& calendarId, const std::string& eventId) {
    // Marked repeatable, as eventsUpdate is; the insert queries are not marked.
    auto query = eventQuery<Empty>("DELETE", calendarId, eventId);
    query.setRepeatable(true);
    return query;
}

}  // namespace brisvane::rest::calendar
