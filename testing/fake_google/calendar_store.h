// The in-memory Google Calendar of one account: its calendars (the primary one,
// whose id is the account's email address, first) and their events, kept as the
// JSON resources Google answers. Writes check an event as Google does and refuse
// it in Google's words. Every member function takes the emulator's lock, so tests
// may call them while the server runs.
#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brisvane::fake {

// Google's answer to a write it refuses.
struct CalendarRefusal {
    int status = 400;
    std::string message;
    std::string reason;
    std::string domain = "global";
};

// An event as stored: the resource and the instants it spans.
struct StoredEvent {
    nlohmann::ordered_json resource;
    int64_t startMillis = 0;
    int64_t endMillis = 0;  // exclusive
    int64_t updatedMillis = 0;

    std::string id() const { return resource.at("id").get<std::string>(); }
    bool cancelled() const { return resource.value("status", "") == "cancelled"; }
    bool recurring() const { return resource.contains("recurrence"); }
};

struct StoredCalendar {
    std::string id;
    std::string summary;
    std::string description;
    std::string timeZone;
    std::string etag;
    std::string colorId;
    bool primary = false;
    std::vector<StoredEvent> events;  // in order of insertion
};

class CalendarStore {
public:
    using Json = nlohmann::ordered_json;
    template <typename T>
    using Written = std::variant<T, CalendarRefusal>;

    explicit CalendarStore(std::recursive_mutex& mutex);

    std::string accountEmail() const;
    // The primary calendar takes the new address as its id.
    void setAccountEmail(std::string email);
    // The clock of created and updated; the system clock unless a test set a time.
    int64_t nowMillis() const;
    void setNowMillis(std::optional<int64_t> millis);

    std::string primaryId() const;
    // The id of a calendar named by its id or by "primary"; none for an unknown one.
    std::optional<std::string> resolve(std::string_view calendarId) const;
    // For tests and the demo: a new secondary calendar, also in the calendar list;
    // answers its id (one as Google generates unless `id` names one).
    std::string addCalendar(const std::string& summary, const std::string& timeZone = "UTC",
                            const std::string& description = "", const std::string& id = "");
    void setTimeZone(std::string_view calendarId, const std::string& timeZone);
    // calendars.insert: a calendar#calendar resource, also put in the calendar list.
    Written<Json> insertCalendar(const nlohmann::ordered_json& body);
    std::optional<Json> calendar(std::string_view calendarId) const;  // calendar#calendar
    std::optional<StoredCalendar> storedCalendar(std::string_view calendarId) const;
    std::vector<Json> calendarList() const;  // calendar#calendarListEntry, primary first

    Written<Json> insertEvent(std::string_view calendarId, const nlohmann::ordered_json& body);
    // Full replacement; ifMatch, when given, must be the event's etag.
    Written<Json> updateEvent(std::string_view calendarId, std::string_view eventId,
                              const nlohmann::ordered_json& body,
                              const std::optional<std::string>& ifMatch);
    // Marks the event cancelled; 404 for an unknown one, 410 for one already deleted.
    std::optional<CalendarRefusal> deleteEvent(std::string_view calendarId,
                                               std::string_view eventId);
    // For tests and the demo: inserts as events.insert does and answers the id;
    // throws std::invalid_argument with Google's message when it refuses.
    std::string addEvent(std::string_view calendarId, const nlohmann::ordered_json& event);
    std::optional<Json> event(std::string_view calendarId, std::string_view eventId) const;
    // Every event of the calendar, deleted ones too (status "cancelled").
    std::vector<Json> events(std::string_view calendarId) const;
    std::vector<StoredEvent> storedEvents(std::string_view calendarId) const;

private:
    StoredCalendar* find(std::string_view calendarId);
    const StoredCalendar* find(std::string_view calendarId) const;
    std::string newEtag();
    std::string newId();
    Written<StoredEvent> buildEvent(const StoredCalendar& calendar,
                                    const nlohmann::ordered_json& body, const std::string& id,
                                    const StoredEvent* previous);

    std::recursive_mutex& mutex_;
    std::string accountEmail_ = "me@example.com";
    std::optional<int64_t> now_;
    std::vector<StoredCalendar> calendars_;  // the primary calendar first
    uint64_t serial_ = 0;
};

}  // namespace brisvane::fake
