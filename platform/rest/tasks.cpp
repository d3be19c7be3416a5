#include "platform/rest/tasks.h"

namespace brisvane::rest::tasks {

namespace {

constexpr const char* kListsPath = "tasks/v1/users/@me/lists";
constexpr const char* kListPath = "tasks/v1/users/@me/lists/{tasklist}";
constexpr const char* kTasksPath = "tasks/v1/lists/{tasklist}/tasks";
constexpr const char* kTaskPath = "tasks/v1/lists/{tasklist}/tasks/{task}";

template <class Result>
TypedQuery<Result> inList(const char* method, const char* path, const std::string& taskListId) {
    TypedQuery<Result> query(method, path);
    query.setPathParameter("tasklist", taskListId);
    return query;
}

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
    query.setItemsKey("items");
    return query;
}

TypedQuery<TaskList> tasklistsGet(const std::string& taskListId) {
    return inList<TaskList>("GET", kListPath, taskListId);
}

TypedQuery<TaskList> tasklistsInsert(const TaskList& taskList) {
    TypedQuery<TaskList> query("POST", kListsPath);
    query.setBody(taskList);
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
    return query;
}

TypedQuery<Task> tasksUpdate(const std::string& taskListId, const std::string& taskId,
                             const Task& task) {
    auto query = onTask<Task>("PUT", taskListId, taskId);
    query.setBody(task);
    // Writing the same content twice leaves the same task.
    query.setRepeatable(true);
    return query;
}

TypedQuery<JsonObject> tasksDelete(const std::string& taskListId, const std::string& taskId) {
    auto query = onTask<JsonObject>("DELETE", taskListId, taskId);
    query.setRepeatable(true);
    return query;
}

}  // namespace brisvane::rest::tasks
