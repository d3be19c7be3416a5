// The Google Calendar adapter: calendars as folders, events as records. A
// calendar reached through the calendar list is a CalendarListEntry; one
// opened by its identifier is a Calendar, served by the "Cal" variants.
// Every operation clears lastError first and answers its failure value with
// -16003 when there is no service; a failed request leaves the service's
// error there. A request that gets no answer within the wait reports nothing
// and the operation answers its time-out value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rest/calendar.h"
#include "services/adapter_session.h"

namespace brisvane {

class BVCal : public AdapterSession {
public:
    using CalendarListEntry = rest::calendar::CalendarListEntry;
    using Calendar = rest::calendar::Calendar;
    using Event = rest::calendar::Event;

    void setService(std::shared_ptr<rest::Service> service) {
        setServiceObject(std::move(service));
    }

    // --- calendars ---

    // The user's calendar list in the service's order; none on failure, empty
    // after a time-out. The argument is not read.
    std::optional<std::vector<CalendarListEntry>> getFolderList(
        const std::optional<std::string>& ignored = std::nullopt);
    // Fetches the calendar and makes it m_currentFolder, so later event
    // look-ups go to it. A failure or a time-out leaves none.
    std::optional<Calendar> openFolder(const std::string& calendarId);
    // The number of events of the calendar over every result page; -1 on
    // failure and after a time-out.
    int64_t getCount(const std::string& calendarId);
    // A list entry's property by lower-cased name, without a request; none
    // for an absent text, "" for a name outside the table.
    std::optional<std::string> getFolderProperty(const CalendarListEntry& calendar,
                                                 std::string_view propName);
    // The same property of the calendar's entry in the calendar list, the name
    // matched exactly as passed. "!!ERROR!!" with -400 when the list holds no
    // such calendar or cannot be read.
    std::optional<std::string> getCalFolderProperty(const Calendar& calendar,
                                                    std::string_view propName);
    // Calendars have no trash: always NO, with -16006.
    bool clearDeletedRecords();
    // Creates a calendar of that name in the local time zone (the account's
    // when the local zone has no IANA name) and makes it
    // m_currentFolder; YES also after a time-out (m_currentFolder then none).
    // newFolder keeps `parent` in m_currentFolderParent; newCalFolder ignores it.
    bool newFolder(const CalendarListEntry& parent, const std::string& name);
    bool newCalFolder(const Calendar& parent, const std::string& name);
    // m_currentFolder; none with -400 when there is none.
    std::optional<Calendar> getCurrentFolder();

    // --- events ---

    // The events of the calendar, searched for the search lines of the filter
    // token; each keeps the calendar's id. None on failure, empty after a
    // time-out.
    std::optional<std::vector<Event>> getRecordList(const CalendarListEntry& calendar,
                                                    const std::optional<std::string>& filterToken);
    std::optional<std::vector<Event>> getCalRecordList(
        const Calendar& calendar, const std::optional<std::string>& filterToken);
    // The event in m_currentFolder when there is one, else in the first
    // calendar of the list that holds it, the search within one wait. None
    // with a clear record when no calendar does or the wait ran out; none
    // with the failure when a request failed otherwise than for want of the
    // event (Google's 404 or 400), which the engine then tells apart.
    std::optional<Event> openRecord(const std::string& eventId);
    // A new empty event, not kept.
    std::optional<Event> newRecord();
    // Whether a calendar of the list holds the event; failures are not reported.
    bool recordExists(const std::string& eventId);
    // Deletes the event from the first calendar of the list that holds it and
    // waits for the service: YES once it confirmed; NO with its error when it
    // refused, with a clear record after a time-out or when no calendar holds
    // the event.
    bool deleteRecord(const std::string& eventId, bool permanently);
    // Inserts a new event into the calendar `parentId`, or replaces an
    // existing one in the calendar it was read from; attendees are notified
    // unless optParams is "dontsend" in any case. The answer is the saved
    // event's id, which becomes m_currentEvent. "!!ERROR!!" with -4 for an
    // event without start or end, -16007 for a new event with no calendar,
    // the service's error on failure, and an empty record after a time-out.
    std::optional<std::string> saveRecord(const Event& event,
                                          const std::optional<std::string>& parentId,
                                          const std::optional<std::string>& optParams, bool isNew);

    // --- fields (bv_cal_fields.cpp) ---

    // Writes one field by lower-cased name into the event; nothing is sent.
    // `type` is an attendee's role for "attendees" and is read nowhere else.
    bool setFieldData(Event& event, const std::string& name,
                      const std::optional<std::string>& value,
                      const std::optional<std::string>& type);
    // One field as text; "" for a value the event does not hold.
    std::optional<std::string> getFieldData(const Event& event, const std::string& name,
                                            const std::optional<std::string>& type);

    // --- members ---

    const std::optional<Event>& m_currentEvent() const { return currentEvent_; }
    void setCurrentEvent(std::optional<Event> event) { currentEvent_ = std::move(event); }

    const std::optional<Calendar>& m_currentFolder() const { return currentFolder_; }
    void setCurrentFolder(std::optional<Calendar> calendar) {
        currentFolder_ = std::move(calendar);
    }

    // Kept from the last newFolder, never read.
    const std::optional<CalendarListEntry>& m_currentFolderParent() const {
        return currentFolderParent_;
    }

private:
    bool hasService();
    std::optional<std::vector<Event>> listEvents(const std::optional<std::string>& calendarId,
                                                 const std::optional<std::string>& filterToken);
    bool createCalendar(const std::string& name);
    struct Found;
    Found searchCalendars(const std::string& eventId);
    rest::Outcome<Event> eventIn(const std::string& calendarId, const std::string& eventId,
                                 int maxSlices);

    std::optional<Event> currentEvent_;
    std::optional<Calendar> currentFolder_;
    std::optional<CalendarListEntry> currentFolderParent_;
};

}  // namespace brisvane
