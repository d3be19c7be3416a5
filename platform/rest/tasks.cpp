/*
 * Declares what the Tasks views read of each answer and builds the typed queries for task lists
 * and tasks. Shapes nest by address: the list answers point at the shape of their items, and a
 * task's "links" point at kLinkShape. Each query starts from a method and a path template. inList
 * fills {tasklist}, and onTask fills {task} as well. List queries name "items" as their items key.
 * Queries with a body name "id" as the identifier member, and PUT and DELETE are marked
 * repeatable.
 */
#include "platform/rest/tasks.h"

namespace brisvane::rest::tasks {

// What the views read of Tasks' answers.
namespace {
using T = MemberType;
// Each entry pairs an answer member with the type it is read as; members not named here are not
// checked.
constexpr ShapeMember kTaskListMembers[] = {
    {"id", T::text},   {"title", T::text},    {"etag", T::text},
    {"kind", T::text}, {"selfLink", T::text}, {"updated", T::text},
};
constexpr ShapeMember kLinkMembers[] = {
    {"type", T::text}, {"description", T::text}, {"link", T::text}};
// TaskLink has no kShape of its own; this shape exists only for the "links" member of a task.
constexpr AnswerShape kLinkShape{kLinkMembers};
constexpr ShapeMember kTaskMembers[] = {
    {"id", T::text},       {"title", T::text},  {"notes", T::text},
    {"status", T::text},   {"due", T::text},    {"completed", T::text},
    {"updated", T::text},  {"etag", T::text},   {"kind", T::text},
    {"selfLink", T::text}, {"parent", T::text}, {"position", T::text},
    {"deleted", T::flag},  {"hidden", T::flag}, {"links", T::objects, &kLinkShape},
};
// The items of a list answer are checked against the item view's own shape, so TaskLists and Tasks
// refuse an answer whose entries do not fit TaskList or Task.
constexpr ShapeMember kTaskListsMembers[] = {{"items", T::objects, &TaskList::kShape}};
constexpr ShapeMember kTasksMembers[] = {{"items", T::objects, &Task::kShape}};
}  // namespace

const AnswerShape TaskList::kShape{kTaskListMembers};
const AnswerShape TaskLists::kShape{kTaskListsMembers};
const AnswerShape Task::kShape{kTaskMembers};
const AnswerShape Tasks::kShape{kTasksMembers};

namespace {

// "@me" is literal text; only the parts in braces are filled.
constexpr const char* kListsPath = "tasks/v1/users/@me/lists";
constexpr const char* kListPath = "tasks/v1/users/@me/lists/{tasklist}";
constexpr const char* kTasksPath = "tasks/v1/lists/{tasklist}/tasks";
constexpr const char* kTaskPath = "tasks/v1/lists/{tasklist}/tasks/{task}";

// Every query scoped to one list goes through here, so {tasklist} is set in one place whatever the
// path.
template <class Result>
TypedQuery<Result> inList(const char* method, const char* path, const std::string& taskListId) {
    TypedQuery<Result> query(method, path);
    query.setPathParameter("tasklist", taskListId);
    return query;
}

// Always uses kTaskPath, and both ids are set as path parameters, never pasted into the path.
template <class Result>
TypedQuery<Result> onTask(const char* method, const std::string& taskListId,
                          const std::string& taskId) {
    auto query = inList<Result>(method, kTaskPath, taskListId);
    query.setPathParameter("task", taskId);
    return query;
}

}  // namespace

TypedQuery<TaskLists> tasklistsList() {
    TypedQuery<TaskLists> query("GET", kListsPath);
    // Marks where the entries of each answer sit; the single-resource queries set no items key.
    query.setItemsKey("items");
    return query;
}

TypedQuery<TaskList> tasklistsGet(const std::string& taskListId) {
    return inList<TaskList>("GET", kListPath, taskListId);
}

TypedQuery<TaskList> tasklistsInsert(const TaskList& taskList) {
    // Posts to the collection path; the new list's identifier is named by the "id" member.
    TypedQuery<TaskList> query("POST", kListsPath);
    query.setBody(taskList);
    query.setIdentifierMember("id");
    return query;
}

TypedQuery<Tasks> tasksList(const std::string& taskListId) {
    auto query = inList<Tasks>("GET", kTasksPath, taskListId);
    query.setItemsKey("items");
    return query;
}

TypedQuery<Task> tasksGet(const std::string& taskListId, const std::string& taskId) {
    return onTask<Task>("GET", taskListId, taskId);
}

TypedQuery<Task> tasksInsert(const std::string& taskListId, const Task& task) {
    auto query = inList<Task>("POST", kTasksPath, taskListId);
    query.setBody(task);
    query.setIdentifierMember("id");
    return query;
}

TypedQuery<Task> tasksUpdate(const std::string& taskListId, const std::string& taskId,
                             const Task& task) {
    // PUT sends the whole task as the body to the task's own path.
    auto query = onTask<Task>("PUT", taskListId, taskId);
    query.setBody(task);
    // Writing the same content twice leaves the same task.
    query.setRepeatable(true);
    query.setIdentifierMember("id");
    return query;
}

TypedQuery<Empty> tasksDelete(const std::string& taskListId, const std::string& taskId) {
    // Empty is the result type because the answer has no body; deleting twice is treated as
    // repeatable, like the PUT above.
    auto query = onTask<Empty>("DELETE", taskListId, taskId);
    query.setRepeatable(true);
    return query;
}

}  // namespace brisvane::rest::tasks
