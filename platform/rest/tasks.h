// Google Tasks API v1: typed views of the task lists and tasks the system
// reads and writes, and the queries that fetch and change them. Times stay
// texts here, as the service writes them (RFC 3339).
// A view an answer is read as states in kShape what it reads of it (and of
// the views inside it); an answer that does not fit is refused when read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/rest/answer_shape.h"
#include "platform/rest/json_object.h"
#include "platform/rest/query.h"

namespace brisvane::rest::tasks {

// The list "@default" names: the user's first task list.
inline constexpr const char* kDefaultTaskList = "@default";

class TaskList : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::optional<std::string> title() const { return stringValue("title"); }
    void setTitle(std::string title) { setValue("title", std::move(title)); }
    std::optional<std::string> etag() const { return stringValue("etag"); }
    std::optional<std::string> kind() const { return stringValue("kind"); }
    std::optional<std::string> selfLink() const { return stringValue("selfLink"); }
    // The last modification, RFC 3339.
    std::optional<std::string> updated() const { return stringValue("updated"); }
};

// The answer of tasklists.list.
class TaskLists : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::vector<TaskList> items() const { return objectValues<TaskList>("items"); }
};

// A link the service attached to a task (an email it was made from, ...).
class TaskLink : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> type() const { return stringValue("type"); }
    std::optional<std::string> description() const { return stringValue("description"); }
    std::optional<std::string> link() const { return stringValue("link"); }
};

// A task. A setter given none removes the member, so it is not sent.
class Task : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::optional<std::string> title() const { return stringValue("title"); }
    void setTitle(std::optional<std::string> value) { setText("title", std::move(value)); }
    std::optional<std::string> notes() const { return stringValue("notes"); }
    void setNotes(std::optional<std::string> value) { setText("notes", std::move(value)); }
    // "needsAction" or "completed".
    std::optional<std::string> status() const { return stringValue("status"); }
    void setStatus(std::optional<std::string> value) { setText("status", std::move(value)); }
    // RFC 3339; the service keeps only the date of a due time.
    std::optional<std::string> due() const { return stringValue("due"); }
    void setDue(std::optional<std::string> value) { setText("due", std::move(value)); }
    std::optional<std::string> completed() const { return stringValue("completed"); }
    void setCompleted(std::optional<std::string> value) { setText("completed", std::move(value)); }
    std::optional<std::string> updated() const { return stringValue("updated"); }
    void setUpdated(std::optional<std::string> value) { setText("updated", std::move(value)); }
    std::optional<std::string> etag() const { return stringValue("etag"); }
    void setEtag(std::optional<std::string> value) { setText("etag", std::move(value)); }
    std::optional<std::string> kind() const { return stringValue("kind"); }
    std::optional<std::string> selfLink() const { return stringValue("selfLink"); }
    void setSelfLink(std::optional<std::string> value) { setText("selfLink", std::move(value)); }
    // The identifier of the parent task; none for a top-level task.
    std::optional<std::string> parent() const { return stringValue("parent"); }
    std::optional<std::string> position() const { return stringValue("position"); }
    std::optional<bool> deleted() const { return boolValue("deleted"); }
    void setDeleted(bool deleted) { setValue("deleted", deleted); }
    std::optional<bool> hidden() const { return boolValue("hidden"); }
    std::vector<TaskLink> links() const { return objectValues<TaskLink>("links"); }

    // The task list the task was read from or saved to; not part of the
    // resource and never sent. None for a task made here and not yet saved.
    const std::optional<std::string>& taskListId() const { return taskListId_; }
    void setTaskListId(std::optional<std::string> id) { taskListId_ = std::move(id); }

private:
    void setText(const char* key, std::optional<std::string> value) {
        if (value) {
            setValue(key, std::move(*value));
        } else {
            removeValue(key);
        }
    }

    std::optional<std::string> taskListId_;
};

// The answer of tasks.list.
class Tasks : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::vector<Task> items() const { return objectValues<Task>("items"); }
};

// tasklists.list, every page.
TypedQuery<TaskLists> tasklistsList();
TypedQuery<TaskList> tasklistsGet(const std::string& taskListId);
TypedQuery<TaskList> tasklistsInsert(const TaskList& taskList);

// tasks.list of the list, every page.
TypedQuery<Tasks> tasksList(const std::string& taskListId);
TypedQuery<Task> tasksGet(const std::string& taskListId, const std::string& taskId);
TypedQuery<Task> tasksInsert(const std::string& taskListId, const Task& task);
TypedQuery<Task> tasksUpdate(const std::string& taskListId, const std::string& taskId,
                             const Task& task);
// Answered with an empty body.
TypedQuery<Empty> tasksDelete(const std::string& taskListId, const std::string& taskId);

}  // namespace brisvane::rest::tasks
