#include "services/calendar/bv_cal.h"

#include <chrono>
#include <utility>

#include "common/answers.h"
#include "platform/dates/date_format.h"
#include "platform/runloop/wait.h"
#include "platform/text/objc.h"
#include "services/calendar/calendar_filter.h"
#include "services/calendar/calendar_properties.h"

namespace brisvane {

namespace {

namespace cal = rest::calendar;

constexpr char kNoSuchCalendar[] = "Calendar does not exist.";
constexpr int32_t kNoSuchCalendarCode = -400;
constexpr char kNoCurrentCalendar[] = "No current calendar in memory.";
constexpr int32_t kNoCurrentCalendarCode = -400;
constexpr char kNoTrash[] = "Clearing deleted records is not supported for Calendar folders.";
constexpr int32_t kNoTrashCode = -16006;
constexpr char kNeedsStartAndEnd[] = "Event must have both a start and end date.";
constexpr int32_t kNeedsStartAndEndCode = -4;
constexpr char kSaveLabel[] = "SaveRecord";

// The count asks only for identifiers, and for the page token so that every
// page is counted.
constexpr char kCountFields[] = "nextPageToken,items(id)";

std::vector<cal::Event> keptWith(std::vector<cal::Event> events, const std::string& calendarId) {
    for (cal::Event& event : events) event.setCalendarId(calendarId);
    return events;
}

// Whole wait slices left before `deadline`, a part slice counted whole; 0
// once it has passed.
int slicesLeftUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    const auto slice = runloop::waitSlice();
    return static_cast<int>((left + slice - std::chrono::steady_clock::duration(1)) / slice);
}

bool isDontSend(const std::optional<std::string>& optParams) {
    return optParams && text::lowercase(*optParams) == "dontsend";
}

}  // namespace

// The calendar of the list that holds an event, and the event as it answered.
struct BVCal::Found {
    std::string calendarId;
    std::optional<Event> event;
};

bool BVCal::hasService() {
    if (service()) return true;
    lastError()->setErrorWithText(std::string(adapter_errors::kNoServiceMessage),
                                  adapter_errors::kNoService, "");
    return false;
}

// --- calendars ---

std::optional<std::vector<BVCal::CalendarListEntry>> BVCal::getFolderList(
    const std::optional<std::string>&) {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    const auto outcome = runQuery(cal::calendarListList());
    if (outcome.isFailed()) return std::nullopt;
    if (!outcome.result()) return std::vector<CalendarListEntry>{};
    return outcome.result()->items();
}

std::optional<BVCal::Calendar> BVCal::openFolder(const std::string& calendarId) {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    auto query = cal::calendarsGet(calendarId);
    query.setIdentifierMember("id");  // an answer without it opens no calendar
    const auto outcome = runQuery(query);
    // A failed open leaves no calendar: an event is then looked for in every
    // calendar, never only in the one opened before.
    currentFolder_ = outcome.result();
    return currentFolder_;
}

int64_t BVCal::getCount(const std::string& calendarId) {
    lastError()->clearError();
    if (!hasService()) return -1;
    const auto outcome = runQuery(cal::eventsList(calendarId, "", kCountFields));
    if (outcome.isFailed() || outcome.isTimedOut()) return -1;
    if (!outcome.result()) return 0;
    return static_cast<int64_t>(outcome.result()->items().size());
}

std::optional<std::string> BVCal::getFolderProperty(const CalendarListEntry& calendar,
                                                    std::string_view propName) {
    lastError()->clearError();
    if (!hasService()) return "";
    return calendar::propertyOf(calendar, text::lowercase(propName));
}

std::optional<std::string> BVCal::getCalFolderProperty(const Calendar& calendar,
                                                       std::string_view propName) {
    lastError()->clearError();
    if (!hasService()) return "";
    const auto outcome = runQuery(cal::calendarListList());
    if (outcome.isAnswered() && outcome.result()) {
        for (const CalendarListEntry& entry : outcome.result()->items()) {
            if (entry.identifier() == calendar.identifier())
                return calendar::propertyOf(entry, propName);
        }
    }
    lastError()->setErrorWithText(kNoSuchCalendar, kNoSuchCalendarCode, "");
    return answers::error();
}

bool BVCal::clearDeletedRecords() {
    lastError()->clearError();
    if (!hasService()) return false;
    lastError()->setErrorWithText(kNoTrash, kNoTrashCode, "");
    return false;
}

bool BVCal::newFolder(const CalendarListEntry& parent, const std::string& name) {
    lastError()->clearError();
    if (!hasService()) return false;
    currentFolderParent_ = parent;
    return createCalendar(name);
}

bool BVCal::newCalFolder(const Calendar&, const std::string& name) {
    lastError()->clearError();
    if (!hasService()) return false;
    return createCalendar(name);
}

bool BVCal::createCalendar(const std::string& name) {
    Calendar calendar;
    calendar.setSummary(name);
    // A zone without an IANA name is left out: Google then takes the
    // account's zone rather than refusing the name.
    if (const auto zone = dates::localTimeZoneName()) calendar.setTimeZone(*zone);
    const auto outcome = runQuery(cal::calendarsInsert(calendar));
    if (outcome.isFailed()) return false;
    currentFolder_ = outcome.result();
    // Unconfirmed after a time-out: the calendar may exist, but no answer says so.
    return outcome.isAnswered();
}

std::optional<BVCal::Calendar> BVCal::getCurrentFolder() {
    lastError()->clearError();
    if (!currentFolder_)
        lastError()->setErrorWithText(kNoCurrentCalendar, kNoCurrentCalendarCode, "");
    return currentFolder_;
}

// --- event lists ---

std::optional<std::vector<BVCal::Event>> BVCal::getRecordList(
    const CalendarListEntry& calendar, const std::optional<std::string>& filterToken) {
    return listEvents(calendar.identifier(), filterToken);
}

std::optional<std::vector<BVCal::Event>> BVCal::getCalRecordList(
    const Calendar& calendar, const std::optional<std::string>& filterToken) {
    return listEvents(calendar.identifier(), filterToken);
}

std::optional<std::vector<BVCal::Event>> BVCal::listEvents(
    const std::optional<std::string>& calendarId, const std::optional<std::string>& filterToken) {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    const std::string id = calendarId.value_or("");
    const auto outcome = runQuery(cal::eventsList(id, calendar::searchTextForFilter(filterToken)));
    if (outcome.isFailed()) return std::nullopt;
    if (!outcome.result()) return std::vector<Event>{};
    return keptWith(outcome.result()->items(), id);
}

// --- one event ---

// One event request, given `maxSlices` of the wait; a failure stays in
// lastError for the caller to weigh.
rest::Outcome<BVCal::Event> BVCal::eventIn(const std::string& calendarId,
                                           const std::string& eventId, int maxSlices) {
    RunOptions options;
    options.maxSlices = maxSlices;
    auto query = cal::eventsGet(calendarId, eventId);
    query.setIdentifierMember("id");  // an answer without it is no event
    auto outcome = runQuery(query, options);
    if (outcome.result()) {
        Event event = *outcome.result();
        event.setCalendarId(calendarId);
        return rest::Outcome<Event>::answered(std::move(event));
    }
    return outcome;
}

// The calendar list, then each calendar in turn until one holds the event,
// all within one wait: once it has run out the search ends with a clear
// record, and the engine reports the time-out. A calendar that does not hold
// the event (Google's 404, or 400 for an ID it cannot take) is passed over;
// any other failure is kept in lastError when no later calendar holds the
// event, since the event may be in the calendar that failed. A failed list
// request leaves its error in lastError.
BVCal::Found BVCal::searchCalendars(const std::string& eventId) {
    const auto deadline =
        std::chrono::steady_clock::now() + runloop::kRequestSlices * runloop::waitSlice();
    const auto listed = runQuery(cal::calendarListList());
    if (!listed.result()) return {};
    std::optional<PlatformError> failure;
    bool ranOut = false;
    for (const CalendarListEntry& entry : listed.result()->items()) {
        const int slices = slicesLeftUntil(deadline);
        if (slices == 0) {
            // Slow answers used the wait up without a request running out
            // of it: the search reads as one whose request did.
            noteAwaitedInVain();
            ranOut = true;
            break;
        }
        const std::string calendarId = entry.identifier().value_or("");
        auto outcome = eventIn(calendarId, eventId, slices);
        if (outcome.result()) {
            lastError()->clearError();
            return {calendarId, outcome.result()};
        }
        if (outcome.isTimedOut()) {
            ranOut = true;
            break;
        }
        if (outcome.isFailed() && !adapter_errors::meansNoSuchObject(outcome.error()->code)) {
            failure = outcome.error();
        }
    }
    lastError()->clearError();
    if (failure && !ranOut) lastError()->setErrorWithNSError(*failure);
    return {};
}

std::optional<BVCal::Event> BVCal::openRecord(const std::string& eventId) {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    if (currentFolder_) {
        return eventIn(currentFolder_->identifier().value_or(""), eventId, runloop::kRequestSlices)
            .result();
    }
    return searchCalendars(eventId).event;
}

std::optional<BVCal::Event> BVCal::newRecord() {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    return Event();
}

bool BVCal::recordExists(const std::string& eventId) {
    lastError()->clearError();
    if (!hasService()) return false;
    const Found found = searchCalendars(eventId);
    lastError()->clearError();
    return found.event && found.event->identifier() == eventId;
}

bool BVCal::deleteRecord(const std::string& eventId, bool) {
    lastError()->clearError();
    if (!hasService()) return false;
    const Found found = searchCalendars(eventId);
    lastError()->clearError();
    if (!found.event) return false;
    const auto outcome = runQuery(cal::eventsDelete(found.calendarId, eventId));
    return outcome.isAnswered();
}

std::optional<std::string> BVCal::saveRecord(const Event& event,
                                             const std::optional<std::string>& parentId,
                                             const std::optional<std::string>& optParams,
                                             bool isNew) {
    lastError()->clearError();
    if (!hasService()) return answers::error();
    if (!event.start() || !event.end()) {
        lastError()->setErrorWithText(kNeedsStartAndEnd, kNeedsStartAndEndCode, kSaveLabel);
        return answers::error();
    }
    // An existing event stays in the calendar it was read from.
    const std::optional<std::string> calendarId =
        (!isNew && event.calendarId()) ? event.calendarId() : parentId;
    if (!calendarId || calendarId->empty()) {
        lastError()->setErrorWithText(std::string(adapter_errors::kNoFolderOpenedMessage),
                                      adapter_errors::kNoFolderOpened, kSaveLabel);
        return answers::error();
    }
    // The server edition names the choice either way; the desktop asks for
    // notifications or leaves the parameter out.
    const bool notify = !isDontSend(optParams);
    const std::optional<bool> sendNotifications =
        (notify || requestForm() == editions::RequestForm::sessionBearer)
            ? std::optional<bool>(notify)
            : std::nullopt;
    const auto outcome = runQuery(isNew ? cal::eventsInsert(*calendarId, event, sendNotifications)
                                        : cal::eventsUpdate(*calendarId, event, sendNotifications));
    if (outcome.isFailed()) return answers::error();
    if (outcome.isTimedOut() || !outcome.result()) {
        lastError()->setErrorWithText("", 0, "");
        return answers::error();
    }
    Event saved = *outcome.result();
    saved.setCalendarId(*calendarId);
    currentEvent_ = saved;
    return saved.identifier().value_or("");
}

}  // namespace brisvane
