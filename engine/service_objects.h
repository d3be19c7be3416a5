// The folder and record objects the engine holds: the services' own typed
// views, shared with the adapter that produced them. An adapter takes only
// its own kind; handing it another raises instead of reading the wrong
// fields.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/rest/calendar.h"
#include "platform/rest/gmail.h"
#include "platform/rest/people.h"
#include "platform/rest/tasks.h"
#include "services/mail/qrv_mail_msg.h"

namespace brisvane {

// A Gmail label, a calendar from the calendar list or opened by its
// identifier, a contact group or a task list.
using Folder =
    std::variant<rest::gmail::Label, rest::calendar::CalendarListEntry, rest::calendar::Calendar,
                 rest::people::ContactGroup, rest::tasks::TaskList>;

// A Gmail message, a mail being composed, an event, a person or a task.
using Record = std::variant<rest::gmail::Message, std::shared_ptr<QRVMailMsg>,
                            rest::calendar::Event, rest::people::Person, rest::tasks::Task>;

// A folder or record list as last fetched; none until fetched or when the
// fetch failed.
template <class View>
using ObjectList = std::optional<std::vector<View>>;

// The kind of an object in words, for the message of a mismatch.
template <class T>
inline constexpr std::string_view kKindName = "object";
template <>
inline constexpr std::string_view kKindName<rest::gmail::Label> = "Gmail label";
template <>
inline constexpr std::string_view kKindName<rest::calendar::CalendarListEntry> =
    "calendar-list entry";
template <>
inline constexpr std::string_view kKindName<rest::calendar::Calendar> = "calendar";
template <>
inline constexpr std::string_view kKindName<rest::people::ContactGroup> = "contact group";
template <>
inline constexpr std::string_view kKindName<rest::tasks::TaskList> = "task list";
template <>
inline constexpr std::string_view kKindName<rest::gmail::Message> = "Gmail message";
template <>
inline constexpr std::string_view kKindName<std::shared_ptr<QRVMailMsg>> = "mail being composed";
template <>
inline constexpr std::string_view kKindName<rest::calendar::Event> = "event";
template <>
inline constexpr std::string_view kKindName<rest::people::Person> = "person";
template <>
inline constexpr std::string_view kKindName<rest::tasks::Task> = "task";

template <class Variant>
std::string_view kindName(const Variant& object) {
    return std::visit([](const auto& held) { return kKindName<std::decay_t<decltype(held)>>; },
                      object);
}

// What an object of one kind handed where another is wanted is told by.
inline std::string kindMismatch(std::string_view wanted, std::string_view held) {
    return "Expected a " + std::string(wanted) + ", got a " + std::string(held) + ".";
}

// The object as the kind an adapter takes; std::invalid_argument naming both
// kinds when it is another.
template <class Wanted, class Variant>
auto& objectAs(Variant& object) {
    auto* wanted = std::get_if<Wanted>(&object);
    if (!wanted) throw std::invalid_argument(kindMismatch(kKindName<Wanted>, kindName(object)));
    return *wanted;
}

// The identifier the engine answers: a contact group's or a person's
// resourceName, any other object's "id". A mail being composed has none.
std::optional<std::string> folderId(const Folder& folder);
std::optional<std::string> recordId(const Record& record);

// The "id" of any folder, contact groups included.
std::optional<std::string> folderIdentifier(const Folder& folder);

}  // namespace brisvane
