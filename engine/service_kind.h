// The four services a folder or record type names, and how the engine's
// operations read a type text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brisvane {

enum class ServiceKind { Mail, Calendar, Contact, Task };

// "mail", "calendar", "contact" or "task": the literal the engine stores as a
// folder or record type.
std::string_view typeName(ServiceKind kind);

// The kind of a folder type matched exactly.
std::optional<ServiceKind> folderKind(std::string_view type);
// The same, for a record type: "event" also names the calendar.
std::optional<ServiceKind> recordKind(std::string_view type);
// A folder type matched without regard to case.
std::optional<ServiceKind> folderKindIgnoringCase(std::string_view type);

// The type text lower-cased; none stays none.
std::optional<std::string> lowercased(const std::optional<std::string>& type);

}  // namespace brisvane
