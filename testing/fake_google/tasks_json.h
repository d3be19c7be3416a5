// The Tasks API's JSON forms of task lists and tasks, and the Task body a client
// sends to tasks.insert and tasks.update.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "testing/fake_google/service_exchange.h"
#include "testing/fake_google/tasks_store.h"

namespace brisvane::fake {

// `root` is where selfLinks point: "http://127.0.0.1:PORT".
nlohmann::ordered_json taskListJson(const TaskListRecord& list, const std::string& root);
nlohmann::ordered_json taskJson(const TaskRecord& task, const std::string& root);
// An etag as Google quotes it, from a version number.
std::string tasksEtag(uint64_t version);

// The writable members of a Task body; a 400 answer for a status other than
// "needsAction" or "completed", or a due or completed time that is no RFC 3339 time.
// Read-only members (id, parent, position, hidden, links, ...) are ignored.
std::variant<TaskContent, ServiceResponse> taskContentOf(const nlohmann::json& body);

}  // namespace brisvane::fake
