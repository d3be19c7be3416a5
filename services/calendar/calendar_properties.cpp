/*
 * Answers a calendar-list entry's property by name through one table that pairs each lower-case
 * property name with a reader function. Text members are read from the entry by member name. Flags
 * become "true" or "false". The default reminders and notification settings are flattened into
 * newline-separated lines. propertyOf walks the table in order and hands the entry to the first
 * reader whose name matches.
 */
#include "services/calendar/calendar_properties.h"

#include <utility>

namespace brisvane::calendar {

namespace {

using rest::calendar::CalendarListEntry;
using Reader = std::optional<std::string> (*)(const CalendarListEntry&);

// An absent flag reads as false, so a flag property never answers none.
std::string flagText(const std::optional<bool>& flag) {
    return flag.value_or(false) ? "true" : "false";
}

// There is one line per default reminder, holding its minutes, and a reminder without minutes
// writes 0; reminders of 10 and 30 minutes give "10\n30". With no reminders the answer is ""
// rather than none.
std::optional<std::string> reminderLines(const CalendarListEntry& entry) {
    std::string lines;
    for (const auto& reminder : entry.defaultReminders()) {
        if (!lines.empty()) lines += '\n';
        lines += std::to_string(reminder.minutes().value_or(0));
    }
    return lines;
}

// There is one line per notification, and an absent method or type leaves its slot empty, as in
// "Method: , Type: ".
std::optional<std::string> notificationLines(const CalendarListEntry& entry) {
    std::string lines;
    for (const auto& notification : entry.notifications()) {
        if (!lines.empty()) lines += '\n';
        lines += "Method: " + notification.method().value_or("") +
                 ", Type: " + notification.type().value_or("");
    }
    return lines;
}

// The member name is a template argument, so each table entry is a plain function pointer that
// carries no state.
template <const char* kMember>
std::optional<std::string> textMember(const CalendarListEntry& entry) {
    return entry.stringValue(kMember);
}

template <const char* kMember>
std::optional<std::string> flagMember(const CalendarListEntry& entry) {
    return flagText(entry.boolValue(kMember));
}

constexpr char kAccessRole[] = "accessRole";
constexpr char kBackgroundColor[] = "backgroundColor";
constexpr char kColorId[] = "colorId";
constexpr char kDeleted[] = "deleted";
constexpr char kDescription[] = "description";
constexpr char kEtag[] = "etag";
constexpr char kForegroundColor[] = "foregroundColor";
constexpr char kHidden[] = "hidden";
constexpr char kKind[] = "kind";
constexpr char kLocation[] = "location";
constexpr char kPrimary[] = "primary";
constexpr char kSelected[] = "selected";
constexpr char kSummary[] = "summary";
constexpr char kSummaryOverride[] = "summaryOverride";
constexpr char kTimeZone[] = "timeZone";

// Keys are lower-case and compared exactly, so a name such as "timeZone" matches no entry.
constexpr std::pair<std::string_view, Reader> kProperties[] = {
    {"accessrole", textMember<kAccessRole>},
    {"backgroundcolor", textMember<kBackgroundColor>},
    {"colorid", textMember<kColorId>},
    {"defaultreminders", reminderLines},
    {"deleted", flagMember<kDeleted>},
    {"description", textMember<kDescription>},
    {"etag", textMember<kEtag>},
    {"foregroundcolor", textMember<kForegroundColor>},
    {"hidden", flagMember<kHidden>},
    {"kind", textMember<kKind>},
    {"location", textMember<kLocation>},
    {"notificationsettings", notificationLines},
    {"primary", flagMember<kPrimary>},
    {"selected", flagMember<kSelected>},
    {"summary", textMember<kSummary>},
    {"summaryoverride", textMember<kSummaryOverride>},
    {"timezone", textMember<kTimeZone>},
};

}  // namespace

// An unknown name answers "", while a known text member the entry lacks answers none; a caller can
// tell the two apart only by that difference.
std::optional<std::string> propertyOf(const CalendarListEntry& entry, std::string_view name) {
    for (const auto& [property, reader] : kProperties) {
        if (property == name) return reader(entry);
    }
    return "";
}

}  // namespace brisvane::calendar
