/*
 * Converts task-list and task records into their Tasks API JSON, and reads a client's Task body
 * into TaskContent. Output members follow a fixed order, and optional ones are left out when unset
 * or empty. Every etag comes from the record's version through tasksEtag. taskContentOf checks
 * status, then due, then completed, and answers 400 for the first bad one.
 */
#include "testing/fake_google/tasks_json.h"

#include "testing/fake_google/mime_codec.h"
#include "testing/fake_google/time_text.h"

namespace brisvane::fake {
namespace {

using Json = nlohmann::ordered_json;

// A string member; none when absent or null. A member of another type throws,
// which the emulator answers as Google answers a malformed body.
std::optional<std::string> optionalString(const nlohmann::json& body, const char* name) {
    if (!body.contains(name) || body[name].is_null()) return std::nullopt;
    // get<std::string> throws for a number, boolean or object, unlike the null case above, which
    // yields none.
    return body[name].get<std::string>();
}

ServiceResponse invalidValue(const char* name) {
    return invalidArgument(std::string("Invalid value for: ") + name);
}

}  // namespace

std::string tasksEtag(uint64_t version) {
    // The decimal text of version * 7919 + 104729 is web-safe base64 encoded, its '=' padding is
    // removed, and the result is wrapped in double quotes. Version 0 encodes the text 104729.
    std::string text = webSafeBase64Encode(std::to_string(version * 7919 + 104729));
    std::erase(text, '=');
    return "\"" + text + "\"";
}

Json taskListJson(const TaskListRecord& list, const std::string& root) {
    Json json;
    json["kind"] = "tasks#taskList";
    json["id"] = list.id;
    json["etag"] = tasksEtag(list.version);
    json["title"] = list.title;
    json["updated"] = formatRfc3339Millis(list.updatedMillis);
    json["selfLink"] = root + "/tasks/v1/users/@me/lists/" + list.id;
    return json;
}

Json taskJson(const TaskRecord& task, const std::string& root) {
    Json json;
    json["kind"] = "tasks#task";
    json["id"] = task.id;
    json["etag"] = tasksEtag(task.version);
    json["title"] = task.title;
    json["updated"] = formatRfc3339Millis(task.updatedMillis);
    json["selfLink"] = root + "/tasks/v1/lists/" + task.listId + "/tasks/" + task.id;
    if (task.parent) json["parent"] = *task.parent;
    json["position"] = task.position;
    if (!task.notes.empty()) json["notes"] = task.notes;
    json["status"] = task.completed ? "completed" : "needsAction";
    // due is stored as a day, so it is written out as that day's midnight UTC with milliseconds.
    if (task.due) json["due"] = *task.due + "T00:00:00.000Z";
    if (task.completedMillis) json["completed"] = formatRfc3339Millis(*task.completedMillis);
    if (task.deleted) json["deleted"] = true;
    if (task.hidden) json["hidden"] = true;
    if (!task.links.empty()) {
        Json links = Json::array();
        for (const TaskLink& link : task.links) {
            links.push_back(
                Json{{"type", link.type}, {"description", link.description}, {"link", link.link}});
        }
        json["links"] = std::move(links);
    }
    return json;
}

std::variant<TaskContent, ServiceResponse> taskContentOf(const nlohmann::json& body) {
    TaskContent content;
    content.title = optionalString(body, "title").value_or("");
    content.notes = optionalString(body, "notes").value_or("");
    // A missing or null status counts as needsAction. Because status is checked before due and
    // completed, a body that is bad in several places gets the status error.
    const std::string status = optionalString(body, "status").value_or("needsAction");
    if (status != "needsAction" && status != "completed") return invalidValue("status");
    content.completed = status == "completed";
    if (const std::optional<std::string> due = optionalString(body, "due")) {
        content.due = rfc3339Day(*due);
        if (!content.due) return invalidValue("due");
    }
    if (const std::optional<std::string> completed = optionalString(body, "completed")) {
        content.completedMillis = parseRfc3339Millis(*completed);
        if (!content.completedMillis) return invalidValue("completed");
        // A completed time is still validated when the status is needsAction, and only then
        // dropped, so such a task carries no completion time.
        if (!content.completed) content.completedMillis.reset();
    }
    // deleted changes only when the member is present and non-null; a non-boolean value throws
    // from get<bool>.
    if (body.contains("deleted") && !body["deleted"].is_null())
        content.deleted = body["deleted"].get<bool>();
    return content;
}

}  // namespace brisvane::fake
