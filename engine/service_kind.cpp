/*
 * Maps each service kind to the lower-case type literal stored for folders and records, and maps
 * type text back to a kind, by a linear search of one four-entry table. Record types add "event"
 * as a second name for the calendar.
 */
#include "engine/service_kind.h"

#include <array>
#include <utility>

#include "platform/text/objc.h"

namespace brisvane {

namespace {

// Each name and each kind appears once, so typeName and folderKind undo each other.
constexpr std::array<std::pair<std::string_view, ServiceKind>, 4> kFolderTypes{{
    {"mail", ServiceKind::Mail},
    {"calendar", ServiceKind::Calendar},
    {"contact", ServiceKind::Contact},
    {"task", ServiceKind::Task},
}};

}  // namespace

std::string_view typeName(ServiceKind kind) {
    for (const auto& [name, named] : kFolderTypes) {
        if (named == kind) return name;
    }
    return "";
}

std::optional<ServiceKind> folderKind(std::string_view type) {
    for (const auto& [name, kind] : kFolderTypes) {
        if (name == type) return kind;
    }
    return std::nullopt;
}

std::optional<ServiceKind> recordKind(std::string_view type) {
    // Checked before the table, so "event" gives Calendar while typeName(Calendar) still answers
    // "calendar".
    if (type == "event") return ServiceKind::Calendar;
    return folderKind(type);
}

std::optional<ServiceKind> folderKindIgnoringCase(std::string_view type) {
    for (const auto& [name, kind] : kFolderTypes) {
        if (text::caseInsensitiveEquals(name, type)) return kind;
    }
    return std::nullopt;
}

std::optional<std::string> lowercased(const std::optional<std::string>& type) {
    if (!type) return std::nullopt;
    return text::lowercase(*type);
}

}  // namespace brisvane
