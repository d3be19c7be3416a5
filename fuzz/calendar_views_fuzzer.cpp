// Calendar's answers as the calendar adapter reads them: any JSON document
// taken by the conversion as an event, a calendar, a list entry or a list;
// every event field read under every type and written back, every calendar
// property read. Nothing a document holds may crash a read or a write, and
// every text read is UTF-8.
#include "fuzz/fuzz_environment.h"
#include "fuzz/view_fuzzing.h"
#include "platform/rest/calendar.h"
#include "services/calendar/bv_cal.h"

using namespace brisvane;
namespace calendar = rest::calendar;

namespace {

// Event field names in lower case. The final entry names no field, so the adapter's answer to an
// unknown name is exercised on every input.
constexpr const char* kEventFields[] = {"anyonecanaddself",
                                        "attachments",
                                        "attendees",
                                        "attendeesomitted",
                                        "body",
                                        "colorid",
                                        "created",
                                        "createdraw",
                                        "creator",
                                        "description",
                                        "end",
                                        "endtimeunspecified",
                                        "etag",
                                        "gadgetdisplay",
                                        "gadgetlink",
                                        "gadgettitle",
                                        "gadgettype",
                                        "guestscaninviteothers",
                                        "guestscanmodify",
                                        "guestscanseeotherguests",
                                        "hangoutlink",
                                        "htmllink",
                                        "icaluid",
                                        "id",
                                        "kind",
                                        "location",
                                        "locked",
                                        "organizer",
                                        "originalstarttime",
                                        "privatecopy",
                                        "privateextendedproperties",
                                        "recurrence",
                                        "recurringeventid",
                                        "reminders",
                                        "resourcename",
                                        "sequence",
                                        "sharedextendedproperties",
                                        "source",
                                        "start",
                                        "status",
                                        "summary",
                                        "transparency",
                                        "updated",
                                        "updatedraw",
                                        "visibility",
                                        "no-such-field"};

// Calendar property names, read from each list entry. The final entry is unknown, for the same
// reason as with the event fields.
constexpr const char* kCalendarProperties[] = {"accessrole",
                                               "backgroundcolor",
                                               "colorid",
                                               "defaultreminders",
                                               "deleted",
                                               "description",
                                               "etag",
                                               "foregroundcolor",
                                               "hidden",
                                               "kind",
                                               "location",
                                               "notificationsettings",
                                               "primary",
                                               "selected",
                                               "summary",
                                               "summaryoverride",
                                               "timezone",
                                               "id",
                                               "no-such-property"};

// The calendar adapter that every read and write goes through. It is obtained from
// fuzz::offlineAdapter with a factory that makes a default BVCal.
BVCal& adapter() {
    return fuzz::offlineAdapter<BVCal>([] { return std::make_shared<BVCal>(); });
}

// Reads every listed property of one entry and requires each answer to pass requireText. This is
// used both for a lone entry and for each item of a calendar list.
void readEntry(const calendar::CalendarListEntry& entry) {
    for (const char* name : kCalendarProperties)
        fuzz::requireText(adapter().getFolderProperty(entry, name));
}

}  // namespace

// Called once before the first input, so every input is read under the same settings.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFixedLocaleAndZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Input that is not JSON is skipped, and returning 0 lets the run go on to the next input.
    const std::optional<rest::Json> json = fuzz::parsedAnswer(data, size);
    if (!json) return 0;
    // Each conversion is tried on its own, so one document may be read as several kinds.
    if (const auto event = fuzz::convertedAs<calendar::Event>(*json))
        fuzz::readAndWriteEveryField(adapter(), *event, kEventFields);
    if (const auto entry = fuzz::convertedAs<calendar::CalendarListEntry>(*json)) readEntry(*entry);
    if (const auto list = fuzz::convertedAs<calendar::CalendarList>(*json)) {
        for (const auto& entry : list->items()) readEntry(entry);
    }
    // Each item of an events list is read under every field name, including the unknown one.
    if (const auto events = fuzz::convertedAs<calendar::Events>(*json)) {
        for (const auto& event : events->items())
            fuzz::readEveryField(adapter(), event, kEventFields);
    }
    // The result is dropped, so for a calendar only the conversion itself is exercised.
    fuzz::convertedAs<calendar::Calendar>(*json);
    return 0;
}
