// Google Calendar API v3: typed views of the resources the system reads and
// writes, and the queries of the methods it calls. Dates stay texts here, as
// the service writes them (RFC 3339 date-times, "yyyy-MM-dd" all-day dates);
// the readers decide in which zone a date-time is shown.
// A view an answer is read as states in kShape what it reads of it (and of
// the views inside it); an answer that does not fit is refused when read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rest/answer_shape.h"
#include "platform/rest/json_object.h"
#include "platform/rest/query.h"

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

    // A start or end of one kind only: the other kind and any zone are left out.
    static EventDateTime ofDateTime(std::string rfc3339);
    static EventDateTime ofDate(std::string date);
};

class EventAttendee : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> email() const { return stringValue("email"); }
    void setEmail(std::string email) { setValue("email", std::move(email)); }
    std::optional<bool> organizer() const { return boolValue("organizer"); }
    void setOrganizer(bool on) { setValue("organizer", on); }
    std::optional<bool> resource() const { return boolValue("resource"); }
    void setResource(bool on) { setValue("resource", on); }
    std::optional<bool> optional() const { return boolValue("optional"); }
    void setOptional(bool on) { setValue("optional", on); }
};

// The organizer or creator of an event.
class EventPerson : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> email() const { return stringValue("email"); }
    void setEmail(std::string email) { setValue("email", std::move(email)); }
    std::optional<std::string> displayName() const { return stringValue("displayName"); }
    void setDisplayName(std::string name) { setValue("displayName", std::move(name)); }
};

class EventAttachment : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> fileUrl() const { return stringValue("fileUrl"); }
    void setFileUrl(std::string url) { setValue("fileUrl", std::move(url)); }
};

// The two maps of text values, "private" and "shared", kept in the order the
// service wrote their keys.
class ExtendedProperties : public JsonObject {
public:
    using JsonObject::JsonObject;
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // The map's entries; none when the map is missing.
    std::optional<Entries> entries(const std::string& map) const;
    // Sets one entry, making the map when it is missing.
    void setEntry(const std::string& map, const std::string& key, std::string value);
};

// One reminder of an event: how it reminds ("popup", "email") and how many
// minutes before the start.
class EventReminder : public JsonObject {
public:
    using JsonObject::JsonObject;
    void setMethod(std::string method) { setValue("method", std::move(method)); }
    void setMinutes(int64_t minutes) { setValue("minutes", minutes); }
};

// An event's reminders: the calendar's default ones, or the overrides.
class EventReminders : public JsonObject {
public:
    using JsonObject::JsonObject;
    void setUseDefault(bool on) { setValue("useDefault", on); }
    void setOverrides(const std::vector<EventReminder>& overrides);
};

class Event : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::optional<std::string> summary() const { return stringValue("summary"); }
    void setSummary(std::string summary) { setValue("summary", std::move(summary)); }
    void setDescription(std::string text) { setValue("description", std::move(text)); }
    void setLocation(std::string location) { setValue("location", std::move(location)); }
    std::optional<EventDateTime> start() const { return objectValue<EventDateTime>("start"); }
    void setStart(const EventDateTime& start) { setValue("start", start.json()); }
    std::optional<EventDateTime> end() const { return objectValue<EventDateTime>("end"); }
    void setEnd(const EventDateTime& end) { setValue("end", end.json()); }
    void setReminders(const EventReminders& reminders) { setValue("reminders", reminders.json()); }
    std::optional<EventDateTime> originalStartTime() const {
        return objectValue<EventDateTime>("originalStartTime");
    }
    // The last modification, RFC 3339.
    std::optional<std::string> updated() const { return stringValue("updated"); }
    std::optional<std::string> created() const { return stringValue("created"); }
    std::optional<std::string> status() const { return stringValue("status"); }
    std::optional<int64_t> sequence() const { return int64Value("sequence"); }

    // Absent members read as none; the attendees in the service's order.
    std::vector<EventAttendee> attendees() const {
        return objectValues<EventAttendee>("attendees");
    }
    void appendAttendee(const EventAttendee& attendee) { appendTo("attendees", attendee); }
    std::vector<EventAttachment> attachments() const {
        return objectValues<EventAttachment>("attachments");
    }
    void appendAttachment(const EventAttachment& file) { appendTo("attachments", file); }
    std::optional<EventPerson> organizer() const { return objectValue<EventPerson>("organizer"); }
    std::optional<EventPerson> creator() const { return objectValue<EventPerson>("creator"); }
    std::optional<ExtendedProperties> extendedProperties() const {
        return objectValue<ExtendedProperties>("extendedProperties");
    }
    // The member as a view, made empty first when the event has none.
    JsonObject ensureObject(const std::string& key);

    // The calendar the event was read from or saved to; not part of the
    // resource and never sent. None for an event made here and not yet saved.
    const std::optional<std::string>& calendarId() const { return calendarId_; }
    void setCalendarId(std::optional<std::string> id) { calendarId_ = std::move(id); }

private:
    void appendTo(const std::string& key, const JsonObject& element);

    std::optional<std::string> calendarId_;
};

class DefaultReminder : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<int64_t> minutes() const { return int64Value("minutes"); }
};

class CalendarNotification : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> method() const { return stringValue("method"); }
    std::optional<std::string> type() const { return stringValue("type"); }
};

// A calendar as the user's calendar list shows it.
class CalendarListEntry : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::optional<std::string> summary() const { return stringValue("summary"); }
    std::optional<std::string> description() const { return stringValue("description"); }
    std::optional<std::string> timeZone() const { return stringValue("timeZone"); }
    std::optional<bool> primary() const { return boolValue("primary"); }
    std::optional<bool> deleted() const { return boolValue("deleted"); }
    std::optional<bool> hidden() const { return boolValue("hidden"); }
    std::optional<bool> selected() const { return boolValue("selected"); }
    std::vector<DefaultReminder> defaultReminders() const {
        return objectValues<DefaultReminder>("defaultReminders");
    }
    // The notifications of "notificationSettings".
    std::vector<CalendarNotification> notifications() const;
};

// A calendar fetched by its identifier, or one to create.
class Calendar : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::optional<std::string> summary() const { return stringValue("summary"); }
    void setSummary(std::string summary) { setValue("summary", std::move(summary)); }
    std::optional<std::string> description() const { return stringValue("description"); }
    std::optional<std::string> timeZone() const { return stringValue("timeZone"); }
    void setTimeZone(std::string zone) { setValue("timeZone", std::move(zone)); }
};

class CalendarList : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::vector<CalendarListEntry> items() const {
        return objectValues<CalendarListEntry>("items");
    }
};

class Events : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::vector<Event> items() const { return objectValues<Event>("items"); }
};

// calendarList.list: every page, joined.
TypedQuery<CalendarList> calendarListList();
TypedQuery<Calendar> calendarsGet(const std::string& calendarId);
TypedQuery<Calendar> calendarsInsert(const Calendar& calendar);
// events.list: every page, joined; `fields` when not empty selects what the
// answer holds and must name nextPageToken for the pages to be followed.
TypedQuery<Events> eventsList(const std::string& calendarId, const std::string& searchText = "",
                              const std::string& fields = "");
TypedQuery<Event> eventsGet(const std::string& calendarId, const std::string& eventId);
// `sendNotifications` names the choice in the query; none leaves it out.
TypedQuery<Event> eventsInsert(const std::string& calendarId, const Event& event,
                               std::optional<bool> sendNotifications);
TypedQuery<Event> eventsUpdate(const std::string& calendarId, const Event& event,
                               std::optional<bool> sendNotifications);
// Answered with an empty body.
TypedQuery<Empty> eventsDelete(const std::string& calendarId, const std::string& eventId);

}  // namespace brisvane::rest::calendar
