// Google Tasks API v1: typed views of the task lists and tasks the system
// reads. Times stay texts here, as the service writes them (RFC 3339).
#pragma once

#include <optional>
#include <string>

#include "platform/rest/json_object.h"

namespace brisvane::rest::tasks {

class TaskList : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> title() const { return stringValue("title"); }
    std::optional<std::string> etag() const { return stringValue("etag"); }
    // The last modification, RFC 3339.
    std::optional<std::string> updated() const { return stringValue("updated"); }
};

class Task : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> title() const { return stringValue("title"); }
    std::optional<std::string> notes() const { return stringValue("notes"); }
    // "needsAction" or "completed".
    std::optional<std::string> status() const { return stringValue("status"); }
    // RFC 3339; the service keeps only the date of a due time.
    std::optional<std::string> due() const { return stringValue("due"); }
    std::optional<std::string> completed() const { return stringValue("completed"); }
    std::optional<std::string> updated() const { return stringValue("updated"); }
    // The identifier of the parent task; none for a top-level task.
    std::optional<std::string> parent() const { return stringValue("parent"); }
    std::optional<std::string> position() const { return stringValue("position"); }
    std::optional<bool> deleted() const { return boolValue("deleted"); }
    std::optional<bool> hidden() const { return boolValue("hidden"); }
};

}  // namespace brisvane::rest::tasks
