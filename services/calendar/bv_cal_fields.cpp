// Reading and writing one event field by name. Nothing here sends a request:
// the event changes in memory until the engine saves it.
#include <utility>

#include "common/answers.h"
#include "platform/text/objc.h"
#include "services/calendar/bv_cal.h"
#include "services/calendar/event_dates.h"
#include "services/calendar/event_fields.h"

namespace brisvane {

namespace {

using rest::JsonObject;
using rest::calendar::Event;
using rest::calendar::EventAttachment;
using rest::calendar::EventAttendee;
using rest::calendar::EventDateTime;
using Type = std::optional<std::string>;

// Why a field cannot be written or read.
using Refusal = calendar::FieldRefusal;

// A writer answers false only for a date that no input pattern reads.
using Writer = bool (*)(Event&, const std::string& value, const Type& type);
using Reader = std::string (*)(const Event&, const Type& type);

// One row of the name table, found by ruleFor. A null writer or reader refuses that direction with
// the matching refusal, which report turns into the error. Read-only rows name only writeRefusal
// and leave readRefusal at None, which is never consulted because their reader exists.
struct FieldRule {
    std::string_view name;
    Writer write;  // none: refused as `writeRefusal`
    Reader read;   // none: refused as `readRefusal`
    Refusal writeRefusal = Refusal::None;
    Refusal readRefusal = Refusal::None;
};

// One piece per element, empty ones included.
std::string joined(const std::vector<std::string>& texts, char separator) {
    // For example {"a", "", "b"} joined with ';' gives "a;;b", and an empty vector gives "".
    std::string line;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) line += separator;
        line += texts[i];
    }
    return line;
}

// --- plain members ---

template <const char* kMember>
bool writeText(Event& event, const std::string& value, const Type&) {
    // Stores the text exactly as given, an empty value included, so writing nothing clears the
    // member to "". It never fails.
    event.setValue(kMember, value);
    return true;
}
template <const char* kMember>
std::string readText(const Event& event, const Type&) {
    // An absent member reads as "".
    return event.stringValue(kMember).value_or("");
}

template <const char* kMember>
bool writeFlag(Event& event, const std::string& value, const Type&) {
    // Only "true" in any letter case stores true. Every other text, including "" and "1", stores
    // false.
    event.setValue(kMember, text::lowercase(value) == "true");
    return true;
}
template <const char* kMember>
std::string readFlag(const Event& event, const Type&) {
    // Absent reads as "", present reads as "1" or "0", never "true" or "false".
    const auto flag = event.boolValue(kMember);
    if (!flag) return "";
    return *flag ? "1" : "0";
}

// A member of an object member ("gadget", "source"), made on the first write.
template <const char* kObject, const char* kMember>
bool writeInner(Event& event, const std::string& value, const Type&) {
    // An empty value writes nothing and does not create the object, so the existing inner value
    // stays.
    if (value.empty()) return true;
    event.ensureObject(kObject).setValue(kMember, value);
    return true;
}
template <const char* kObject, const char* kMember>
std::string readInner(const Event& event, const Type&) {
    // Reads "" when either the object or its member is absent.
    const auto inner = event.objectValue<JsonObject>(kObject);
    return inner ? inner->stringValue(kMember).value_or("") : "";
}

bool writeSequence(Event& event, const std::string& value, const Type&) {
    // An empty value leaves any existing sequence unchanged; any other text is stored as the
    // integer text::integerValue gives for it.
    if (!value.empty()) event.setValue("sequence", text::integerValue(value));
    return true;
}
std::string readSequence(const Event& event, const Type&) {
    const auto sequence = event.sequence();
    // Absent sequence reads as "", present as its decimal number.
    return sequence ? std::to_string(*sequence) : "";
}

bool writeTransparency(Event& event, const std::string& value, const Type&) {
    // Anything but "transparent" in any case is stored as "opaque". For example "Transparent"
    // gives "transparent", and "" or "busy" gives "opaque".
    event.setValue("transparency",
                   text::lowercase(value) == "transparent" ? "transparent" : "opaque");
    return true;
}
std::string readTransparency(const Event& event, const Type&) {
    // An event without the member reads as "opaque", matching what an unknown write stores.
    return event.stringValue("transparency").value_or("opaque");
}

bool writeVisibility(Event& event, const std::string& value, const Type&) {
    const std::string lower = text::lowercase(value);
    // Only the three named values are kept, lower-cased. Any other text, such as "Secret" or "",
    // is stored as "default".
    const bool known = lower == "public" || lower == "private" || lower == "confidential";
    event.setValue("visibility", known ? lower : "default");
    return true;
}
std::string readVisibility(const Event& event, const Type&) {
    // Absent reads as "default", matching the fallback of the writer.
    return event.stringValue("visibility").value_or("default");
}

// --- dates ---

template <const char* kMember>
bool writeStamp(Event& event, const std::string& value, const Type&) {
    // Empty leaves the member as it was. Text that calendar::dateTimeValue cannot read returns
    // false, which writeEventField reports as InvalidDate, and the event stays unchanged.
    if (value.empty()) return true;
    const auto stamp = calendar::dateTimeValue(value);
    if (!stamp) return false;
    event.setValue(kMember, *stamp);
    return true;
}
template <const char* kMember>
std::string readStamp(const Event& event, const Type&) {
    // The stored text, or its absence, is passed as is to calendar::shownDateTime for display.
    return calendar::shownDateTime(event.stringValue(kMember));
}

// A bound that is an all-day date, written instead as the date-time of its
// local midnight; other members stay. None when the date is malformed or its
// midnight lies outside the years RFC 3339 takes: the pair would then be one
// of each, which Google refuses.
std::optional<EventDateTime> timedAtMidnight(const EventDateTime& bound) {
    const auto midnight = calendar::localMidnightOf(bound.date().value_or(""));
    if (!midnight) return std::nullopt;
    // Works on a copy, so the event itself changes only when the caller stores the result.
    EventDateTime timed = bound.copy<EventDateTime>();
    timed.removeValue("date");
    timed.setValue("dateTime", *midnight);
    return timed;
}

bool isAllDay(const std::optional<EventDateTime>& bound) {
    // True only for a bound with a date and no dateTime. A missing bound counts as not all-day, so
    // it never forces a conversion.
    return bound && bound->date() && !bound->dateTime();
}

// A start or end. Google takes two all-day dates or two date-times, never one
// of each: a day alone is an all-day date only while the other bound is one
// too (or not yet written), else its local midnight; and a value with a time
// turns an all-day other bound into its local midnight.
template <const char* kMember, const char* kOther>
bool writeBound(Event& event, const std::string& value, const Type&) {
    // Empty leaves the bound unchanged; unreadable text returns false before anything is written.
    if (value.empty()) return true;
    auto bound = calendar::eventDateTimeValue(value);
    if (!bound) return false;
    const auto other = event.objectValue<EventDateTime>(kOther);
    // Converts only when the other bound exists and differs in kind. Writing a day alone while the
    // other bound has a time stores this bound as its local midnight. Writing a day with a time
    // while the other bound is all-day rewrites the other bound as its midnight. With no other
    // bound, the value is stored as parsed.
    if (other && isAllDay(bound) != isAllDay(other)) {
        if (isAllDay(bound)) {
            bound = timedAtMidnight(*bound);
            if (!bound) return false;
        } else {
            const auto timedOther = timedAtMidnight(*other);
            if (!timedOther) return false;
            // The other bound is replaced before this one is stored. A failed conversion returns
            // false earlier, so on false neither member has changed.
            event.setValue(kOther, timedOther->json());
        }
    }
    event.setValue(kMember, bound->json());
    return true;
}
template <const char* kMember>
std::string readBound(const Event& event, const Type&) {
    // A bound holding both members is shown by its dateTime. A bound with neither passes an absent
    // date to shownDate.
    const auto bound = event.objectValue<EventDateTime>(kMember);
    if (!bound) return "";
    if (bound->dateTime()) return calendar::shownDateTime(bound->dateTime());
    return calendar::shownDate(bound->date());
}

bool writeOriginalStart(Event& event, const std::string& value, const Type&) {
    if (value.empty()) return true;
    const auto stamp = calendar::dateTimeValue(value);
    if (!stamp) return false;
    // Always stored as a date-time bound, even for input that names a day only. Its reader looks
    // at dateTime alone.
    event.setValue("originalStartTime", EventDateTime::ofDateTime(*stamp).json());
    return true;
}
std::string readOriginalStart(const Event& event, const Type&) {
    const auto start = event.originalStartTime();
    return start ? calendar::shownDateTime(start->dateTime()) : "";
}

// --- people, lists and maps ---

bool writeAttachment(Event& event, const std::string& value, const Type&) {
    // Each non-empty write appends one more attachment with that file URL. Earlier attachments
    // stay, so repeated writes accumulate.
    if (value.empty()) return true;
    EventAttachment file;
    file.setFileUrl(value);
    event.appendAttachment(file);
    return true;
}
std::string readAttachments(const Event& event, const Type&) {
    std::vector<std::string> urls;
    // An attachment without a URL still gives an empty line, keeping one line per attachment.
    for (const auto& file : event.attachments()) urls.push_back(file.fileUrl().value_or(""));
    return joined(urls, '\n');
}

void replaceOrganizer(Event& event, const std::string& address) {
    // The organizer gets the address as both its displayName and its email.
    JsonObject organizer = event.ensureObject("organizer");
    organizer.setValue("displayName", address);
    organizer.setValue("email", address);
}

bool writeAttendees(Event& event, const std::string& value, const Type& type) {
    if (value.empty()) return true;
    // No type gives an empty role, which falls to the last branch: a required, non-optional
    // attendee.
    const std::string role = text::lowercase(type.value_or(""));
    // Each ";" piece appends one attendee. For example, two addresses with type "optional" append
    // two attendees, both marked optional; existing attendees stay.
    for (const std::string& address : text::split(value, ";")) {
        EventAttendee attendee;
        attendee.setEmail(address);
        if (role == "organizer") {
            attendee.setOrganizer(true);
            // The organizer object is dropped and rebuilt for each address. With several addresses
            // and role "organizer", all are flagged organizer, but the event's organizer is the
            // last one.
            event.removeValue("organizer");
            replaceOrganizer(event, address);
        } else if (role == "resource") {
            attendee.setResource(true);
        } else {
            // Every role other than organizer and resource, unknown ones included, writes the
            // optional flag explicitly, true only for "optional".
            attendee.setOptional(role == "optional");
        }
        event.appendAttendee(attendee);
    }
    return true;
}
std::string readAttendees(const Event& event, const Type& type) {
    const std::string role = text::lowercase(type.value_or(""));
    std::vector<std::string> addresses;
    for (const EventAttendee& attendee : event.attendees()) {
        // With no role or an unknown role the flag stays true and every attendee is listed. A
        // known role lists only attendees whose flag is present and true.
        std::optional<bool> flag = true;
        if (role == "organizer") flag = attendee.organizer();
        if (role == "resource") flag = attendee.resource();
        if (role == "optional") flag = attendee.optional();
        if (flag.value_or(false)) addresses.push_back(attendee.email().value_or(""));
    }
    return joined(addresses, ';');
}

bool writeOrganizer(Event& event, const std::string& value, const Type&) {
    // Sets only the organizer object and adds no attendee, unlike "attendees" with the organizer
    // role.
    if (!value.empty()) replaceOrganizer(event, value);
    return true;
}

template <const char* kPerson>
std::string readPersonEmail(const Event& event, const Type&) {
    // The email of the creator or organizer object; "" when the object or its email is absent.
    const auto person = event.objectValue<JsonObject>(kPerson);
    return person ? person->stringValue("email").value_or("") : "";
}

// "key=value" pieces separated by ";"; a piece without "=" is skipped.
template <const char* kMap>
bool writeProperties(Event& event, const std::string& value, const Type&) {
    if (value.empty()) return true;
    // Both maps live under one extendedProperties object, created on the first non-empty write.
    auto properties =
        event.ensureObject("extendedProperties").as<rest::calendar::ExtendedProperties>();
    for (const std::string& piece : text::split(value, ";")) {
        // Only parts[0] and parts[1] are used, so any further "=" pieces are dropped. A repeated
        // key is set again by each piece.
        const std::vector<std::string> parts = text::split(piece, "=");
        if (parts.size() < 2) continue;
        properties.setEntry(kMap, parts[0], parts[1]);
    }
    return true;
}
template <const char* kMap>
std::string readProperties(const Event& event, const Type&) {
    // Lists the chosen map as "key=value" lines separated by newlines, although writing takes ";"
    // between pieces. A missing map reads as "".
    const auto properties = event.extendedProperties();
    if (!properties) return "";
    std::vector<std::string> lines;
    for (const auto& [key, value] :
         properties->entries(kMap).value_or(rest::calendar::ExtendedProperties::Entries{}))
        lines.push_back(key + "=" + value);
    return joined(lines, '\n');
}

// Member names, one constant each, for the templates above.
constexpr char kAnyoneCanAddSelf[] = "anyoneCanAddSelf";
constexpr char kAttendeesOmitted[] = "attendeesOmitted";
constexpr char kColorId[] = "colorId";
constexpr char kCreated[] = "created";
constexpr char kCreator[] = "creator";
constexpr char kDescription[] = "description";
constexpr char kEnd[] = "end";
constexpr char kEndTimeUnspecified[] = "endTimeUnspecified";
constexpr char kEtag[] = "etag";
constexpr char kGadget[] = "gadget";
constexpr char kDisplay[] = "display";
constexpr char kLink[] = "link";
constexpr char kTitle[] = "title";
constexpr char kType[] = "type";
constexpr char kGuestsCanInviteOthers[] = "guestsCanInviteOthers";
constexpr char kGuestsCanModify[] = "guestsCanModify";
constexpr char kGuestsCanSeeOtherGuests[] = "guestsCanSeeOtherGuests";
constexpr char kHangoutLink[] = "hangoutLink";
constexpr char kHtmlLink[] = "htmlLink";
constexpr char kICalUID[] = "iCalUID";
constexpr char kId[] = "id";
constexpr char kKind[] = "kind";
constexpr char kLocation[] = "location";
constexpr char kLocked[] = "locked";
constexpr char kOrganizer[] = "organizer";
constexpr char kPrivateCopy[] = "privateCopy";
constexpr char kPrivate[] = "private";
constexpr char kShared[] = "shared";
constexpr char kSource[] = "source";
constexpr char kUrl[] = "url";
constexpr char kStart[] = "start";
constexpr char kStatus[] = "status";
constexpr char kSummary[] = "summary";
constexpr char kUpdated[] = "updated";

// Short names for the refusals used in the table rows.
constexpr Refusal kReadOnly = Refusal::ReadOnly;
constexpr Refusal kNotAvailable = Refusal::NotAvailable;
constexpr Refusal kNotSupported = Refusal::NotSupported;
constexpr Refusal kInvalidName = Refusal::InvalidName;

// Names are lower-case because ruleFor lower-cases the requested name before a linear search.
// "body" is another name for description. "resourcename" reads the id, but writing it is refused
// as an invalid name. "updatedraw" refuses writing as not available and reading as an invalid
// name.
constexpr FieldRule kFields[] = {
    {"anyonecanaddself", writeFlag<kAnyoneCanAddSelf>, readFlag<kAnyoneCanAddSelf>},
    {"attachments", writeAttachment, readAttachments},
    {"attendees", writeAttendees, readAttendees},
    {"attendeesomitted", writeFlag<kAttendeesOmitted>, readFlag<kAttendeesOmitted>},
    {"colorid", writeText<kColorId>, readText<kColorId>},
    {"created", writeStamp<kCreated>, readStamp<kCreated>},
    {"createdraw", nullptr, nullptr, kNotAvailable, kNotAvailable},
    {"creator", nullptr, readPersonEmail<kCreator>, kReadOnly},
    {"description", writeText<kDescription>, readText<kDescription>},
    {"body", writeText<kDescription>, readText<kDescription>},
    {"end", writeBound<kEnd, kStart>, readBound<kEnd>},
    {"endtimeunspecified", writeFlag<kEndTimeUnspecified>, readFlag<kEndTimeUnspecified>},
    {"etag", writeText<kEtag>, readText<kEtag>},
    {"gadgetdisplay", writeInner<kGadget, kDisplay>, readInner<kGadget, kDisplay>},
    {"gadgetlink", writeInner<kGadget, kLink>, readInner<kGadget, kLink>},
    {"gadgettitle", writeInner<kGadget, kTitle>, readInner<kGadget, kTitle>},
    {"gadgettype", writeInner<kGadget, kType>, readInner<kGadget, kType>},
    {"guestscaninviteothers", writeFlag<kGuestsCanInviteOthers>, readFlag<kGuestsCanInviteOthers>},
    {"guestscanmodify", writeFlag<kGuestsCanModify>, readFlag<kGuestsCanModify>},
    {"guestscanseeotherguests", writeFlag<kGuestsCanSeeOtherGuests>,
     readFlag<kGuestsCanSeeOtherGuests>},
    {"hangoutlink", nullptr, readText<kHangoutLink>, kReadOnly},
    {"htmllink", nullptr, readText<kHtmlLink>, kReadOnly},
    {"icaluid", nullptr, readText<kICalUID>, kReadOnly},
    {"id", nullptr, readText<kId>, kReadOnly},
    {"resourcename", nullptr, readText<kId>, kInvalidName},
    {"kind", nullptr, readText<kKind>, kReadOnly},
    {"location", writeText<kLocation>, readText<kLocation>},
    {"locked", nullptr, readFlag<kLocked>, kReadOnly},
    {"organizer", writeOrganizer, readPersonEmail<kOrganizer>},
    {"originalstarttime", writeOriginalStart, readOriginalStart},
    {"privatecopy", writeFlag<kPrivateCopy>, readFlag<kPrivateCopy>},
    {"privateextendedproperties", writeProperties<kPrivate>, readProperties<kPrivate>},
    {"recurrence", nullptr, nullptr, kNotSupported, kNotSupported},
    {"recurringeventid", nullptr, nullptr, kNotSupported, kNotSupported},
    {"reminders", nullptr, nullptr, kNotSupported, kNotSupported},
    {"sequence", writeSequence, readSequence},
    {"sharedextendedproperties", writeProperties<kShared>, readProperties<kShared>},
    {"source", writeInner<kSource, kUrl>, readInner<kSource, kUrl>},
    {"start", writeBound<kStart, kEnd>, readBound<kStart>},
    {"status", writeText<kStatus>, readText<kStatus>},
    {"summary", writeText<kSummary>, readText<kSummary>},
    {"transparency", writeTransparency, readTransparency},
    {"updated", writeStamp<kUpdated>, readStamp<kUpdated>},
    {"updatedraw", nullptr, nullptr, kNotAvailable, kInvalidName},
    {"visibility", writeVisibility, readVisibility},
};

// Answered for any name outside the table, refused both ways as an invalid field name.
constexpr FieldRule kUnknownField{"", nullptr, nullptr, kInvalidName, kInvalidName};

const FieldRule& ruleFor(const std::string& name) {
    // The name match ignores letter case, so "Summary" and "SUMMARY" find the same row.
    const std::string lower = text::lowercase(name);
    for (const FieldRule& rule : kFields) {
        if (rule.name == lower) return rule;
    }
    return kUnknownField;
}

// Maps each refusal to a message and code, naming the field. None shares the invalid-name case so
// the switch covers every value; no table row without a function leaves its refusal at None.
void report(BVError& error, Refusal refusal, const std::string& name) {
    using namespace adapter_errors;
    switch (refusal) {
        case Refusal::InvalidDate:
            error.setErrorWithText(std::string(kInvalidDateMessage), kInvalidDate, name);
            break;
        case Refusal::ReadOnly:
            error.setErrorWithText(std::string(kFieldIsReadOnlyMessage), kReadOnlyField, name);
            break;
        case Refusal::NotAvailable:
            error.setErrorWithText(std::string(kFieldNotAvailableMessage), kUnsupportedField, name);
            break;
        case Refusal::NotSupported:
            error.setErrorWithText(std::string(kUnsupportedFieldMessage), kUnsupportedField, name);
            break;
        case Refusal::InvalidName:
        case Refusal::None:
            error.setErrorWithText(std::string(kInvalidFieldNameMessage), kInvalidFieldName, name);
            break;
    }
}

}  // namespace

namespace calendar {

// Does the table lookup and write without the service check or error reporting of BVCal. It
// answers None on success, the row's writeRefusal when there is no writer, and InvalidDate when
// the writer returns false, which only date writers do.
FieldRefusal writeEventField(Event& event, const std::string& name, const std::string& value,
                             const std::optional<std::string>& type) {
    const FieldRule& rule = ruleFor(name);
    if (!rule.write) return rule.writeRefusal;
    return rule.write(event, value, type) ? FieldRefusal::None : FieldRefusal::InvalidDate;
}

// Stores the member directly as a date-time bound, without the pairing with the other bound that
// writeBound keeps. Unreadable text returns false and leaves the event unchanged.
bool writeTimedBound(Event& event, std::string_view member, const std::string& typed) {
    const auto dateTime = dateTimeValue(typed);
    if (!dateTime) return false;
    event.setValue(member, EventDateTime::ofDateTime(*dateTime).json());
    return true;
}

// Replaces all reminders with a single popup override and turns the calendar's default reminders
// off. For example, 15 leaves exactly one popup 15 minutes ahead.
void setPopupReminder(Event& event, int minutes) {
    rest::calendar::EventReminder popup;
    popup.setMethod("popup");
    popup.setMinutes(minutes);
    rest::calendar::EventReminders reminders;
    reminders.setUseDefault(false);
    reminders.setOverrides({popup});
    event.setReminders(reminders);
}

}  // namespace calendar

bool BVCal::setFieldData(Event& event, const std::string& name,
                         const std::optional<std::string>& value,
                         const std::optional<std::string>& type) {
    // Cleared first so that a successful write leaves no earlier error behind.
    lastError()->clearError();
    if (!hasService()) return false;
    // An absent value is written as "". Most writers then leave the event unchanged, but text
    // members are set to "", flags to false, transparency to "opaque" and visibility to "default".
    const Refusal refusal = calendar::writeEventField(event, name, value.value_or(""), type);
    if (refusal == Refusal::None) return true;
    report(*lastError(), refusal, name);
    return false;
}

std::optional<std::string> BVCal::getFieldData(const Event& event, const std::string& name,
                                               const std::optional<std::string>& type) {
    lastError()->clearError();
    // Without a service the answer is the error value, and the lastError left by hasService stays.
    if (!hasService()) return answers::error();
    const FieldRule& rule = ruleFor(name);
    if (!rule.read) {
        report(*lastError(), rule.readRefusal, name);
        return answers::error();
    }
    // The reader's text is answered even when empty; readers give "" for values the event does not
    // hold.
    return rule.read(event, type);
}

}  // namespace brisvane
