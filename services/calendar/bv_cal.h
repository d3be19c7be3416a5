// The Google Calendar adapter: calendars as folders, events as records. A
// calendar reached through the calendar list is a CalendarListEntry; one
// opened by its identifier is a Calendar, served by the "Cal" variants.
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

    // The user's calendar list in the service's order; none on failure. The
    // argument is not read.
    std::optional<std::vector<CalendarListEntry>> getFolderList(
        const std::optional<std::string>& ignored = std::nullopt);
    std::optional<Calendar> openFolder(const std::string& calendarId);
    // The number of events of the calendar; negative on failure.
    int64_t getCount(const std::string& calendarId);
    std::optional<std::string> getFolderProperty(const CalendarListEntry& calendar,
                                                 std::string_view propName);
    std::optional<std::string> getCalFolderProperty(const Calendar& calendar,
                                                    std::string_view propName);
    bool clearDeletedRecords();
    bool newFolder(const CalendarListEntry& parent, const std::string& name);
    bool newCalFolder(const Calendar& parent, const std::string& name);

    // --- events ---

    // The events of the calendar narrowed by the filter token; none on failure.
    std::optional<std::vector<Event>> getRecordList(const CalendarListEntry& calendar,
                                                    const std::optional<std::string>& filterToken);
    std::optional<std::vector<Event>> getCalRecordList(
        const Calendar& calendar, const std::optional<std::string>& filterToken);
    std::optional<Event> openRecord(const std::string& eventId);
    std::optional<Event> newRecord();
    bool recordExists(const std::string& eventId);
    bool deleteRecord(const std::string& eventId, bool permanently);
    // The saved event's identifier, or "!!ERROR!!"; the saved event becomes
    // m_currentEvent.
    std::optional<std::string> saveRecord(const Event& event,
                                          const std::optional<std::string>& parentId,
                                          const std::optional<std::string>& optParams, bool isNew);
    // `type` is an attendee's role where the field takes one.
    bool setFieldData(Event& event, const std::string& name,
                      const std::optional<std::string>& value,
                      const std::optional<std::string>& type);
    std::optional<std::string> getFieldData(const Event& event, const std::string& name,
                                            const std::optional<std::string>& type);

    const std::optional<Event>& m_currentEvent() const { return currentEvent_; }
    void setCurrentEvent(std::optional<Event> event) { currentEvent_ = std::move(event); }

private:
    std::optional<Event> currentEvent_;
};

}  // namespace brisvane
