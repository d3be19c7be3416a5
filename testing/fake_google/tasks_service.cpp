/*
 * Serves the Tasks API's tasklists and tasks methods over a TasksStore. addRoutes registers each
 * handler wrapped by withFields, which holds the shared context mutex for the whole call.
 * withFields also refuses a fields selection that does not parse before the handler runs, and
 * answer later applies that selection to the JSON. List handlers validate page size and page token
 * before building items, and they filter tasks before paging. selfLinks come from the request's
 * Host header.
 */
#include "testing/fake_google/tasks_service.h"

#include <algorithm>

#include "testing/fake_google/field_selection.h"
#include "testing/fake_google/tasks_json.h"
#include "testing/fake_google/time_text.h"

namespace brisvane::fake {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kLists = "/tasks/v1/users/@me/lists";
constexpr const char* kTasks = "/tasks/v1/lists/{tasklist}/tasks";
// Google's limits: task lists come 1000 a page, tasks 20 a page and at most 100.
constexpr Paging kTaskListPaging{1000, 1000};
// These limits apply only while the shared context paging is left at its default; see pageSizeOf.
constexpr Paging kTaskPaging{20, 100};

// Where selfLinks point: the emulator, as the client reached it.
std::string linkRoot(const ServiceRequest& request) {
    return "http://" + request.header("Host").value_or("127.0.0.1");
}

std::variant<bool, ServiceResponse> flag(const ServiceRequest& request, const char* name,
                                         const char* field, bool byDefault) {
    const std::optional<std::string> text = request.queryValue(name);
    if (!text) return byDefault;
    // Only the exact lowercase words are accepted. A value such as "1" or "True" gives a 400
    // naming the proto field, for example show_deleted.
    if (*text == "true" || *text == "false") return *text == "true";
    return invalidArgument(std::string("Invalid value at '") + field + "' (TYPE_BOOL), \"" + *text +
                           "\"");
}

std::variant<std::optional<int64_t>, ServiceResponse> timeBound(const ServiceRequest& request,
                                                                const char* name) {
    const std::optional<std::string> text = request.queryValue(name);
    if (!text) return std::optional<int64_t>();
    const std::optional<int64_t> millis = parseRfc3339Millis(*text);
    // The error names the query parameter, for example dueMin, rather than the proto field.
    if (!millis) return invalidArgument(std::string("Invalid value for: ") + name);
    return millis;
}

// Lower bounds hold their own instant, upper bounds do not; a task without the
// time a bound names is not listed.
struct Bounds {
    std::optional<int64_t> min;
    std::optional<int64_t> max;

    bool admit(std::optional<int64_t> time) const {
        // Example: with min 1000 and max 2000, the times 1000 and 1999 pass but 2000 does not.
        if (!min && !max) return true;
        return time && (!min || *time >= *min) && (!max || *time < *max);
    }
};

struct TaskFilter {
    bool showCompleted = true;
    bool showDeleted = false;
    bool showHidden = false;
    Bounds completed, due, updated;

    bool admit(const TaskRecord& task) const {
        // The visibility flags are checked before the bounds. A task that is both deleted and
        // hidden needs both showDeleted and showHidden.
        if ((task.completed && !showCompleted) || (task.deleted && !showDeleted) ||
            (task.hidden && !showHidden)) {
            return false;
        }
        // A due day is compared as the instant dayStartMillis gives for it. A task without a due
        // day therefore fails any due bound.
        const std::optional<int64_t> dueMillis =
            task.due ? dayStartMillis(*task.due) : std::nullopt;
        return completed.admit(task.completedMillis) && due.admit(dueMillis) &&
               updated.admit(task.updatedMillis);
    }
};

std::variant<TaskFilter, ServiceResponse> taskFilter(const ServiceRequest& request) {
    TaskFilter filter;
    // Each flag defaults to the value already in its field, so showCompleted starts true and the
    // other two start false. The first bad flag or time returns its 400, and later parameters are
    // not checked.
    for (auto [name, field, target] :
         {std::tuple{"showCompleted", "show_completed", &filter.showCompleted},
          std::tuple{"showDeleted", "show_deleted", &filter.showDeleted},
          std::tuple{"showHidden", "show_hidden", &filter.showHidden}}) {
        auto value = flag(request, name, field, *target);
        if (auto* error = std::get_if<ServiceResponse>(&value)) return *error;
        *target = std::get<bool>(value);
    }
    // Only five time parameters are read, so updated has a lower bound from the query but no upper
    // one.
    for (auto [name, target] :
         {std::pair{"completedMin", &filter.completed.min},
          std::pair{"completedMax", &filter.completed.max}, std::pair{"dueMin", &filter.due.min},
          std::pair{"dueMax", &filter.due.max}, std::pair{"updatedMin", &filter.updated.min}}) {
        auto value = timeBound(request, name);
        if (auto* error = std::get_if<ServiceResponse>(&value)) return *error;
        *target = std::get<std::optional<int64_t>>(value);
    }
    return filter;
}

}  // namespace

TasksService::TasksService(TasksStore& store, ServiceContext context)
    : store_(store), context_(std::move(context)) {}

void TasksService::addRoutes(RouteTable& routes) {
    const std::string lists = kLists;
    const std::string tasks = kTasks;
    const auto add = [&](const char* id, const char* method, const std::string& path,
                         ServiceResponse (TasksService::*handler)(const ServiceRequest&)) {
        // Every route keeps the default needsAccessToken. Each handler goes through withFields, so
        // locking and fields validation apply to all of them.
        routes.add(id, method, path, withFields(handler));
    };
    add("tasks.tasklists.list", "GET", lists, &TasksService::listTaskLists);
    add("tasks.tasklists.get", "GET", lists + "/{tasklist}", &TasksService::getTaskList);
    add("tasks.tasklists.insert", "POST", lists, &TasksService::insertTaskList);
    add("tasks.tasks.list", "GET", tasks, &TasksService::listTasks);
    add("tasks.tasks.get", "GET", tasks + "/{task}", &TasksService::getTask);
    add("tasks.tasks.insert", "POST", tasks, &TasksService::insertTask);
    add("tasks.tasks.update", "PUT", tasks + "/{task}", &TasksService::updateTask);
    add("tasks.tasks.delete", "DELETE", tasks + "/{task}", &TasksService::deleteTask);
    add("tasks.tasks.clear", "POST", "/tasks/v1/lists/{tasklist}/clear", &TasksService::clearTasks);
}

RouteHandler TasksService::withFields(
    ServiceResponse (TasksService::*handler)(const ServiceRequest&)) {
    // The lambda captures this, so the service must outlive any route table holding these
    // handlers.
    return [this, handler](const ServiceRequest& request) {
        // This is the context's one lock over all state. Being a recursive_mutex, it may be locked
        // again by the same thread, and it stays held through the handler and its store calls.
        std::lock_guard lock(context_.mutex);
        const std::optional<std::string> fields = request.queryValue("fields");
        if (fields && !FieldSelection::parse(*fields))
            return invalidArgument("Invalid field selection " + *fields);
        return (this->*handler)(request);
    };
}

ServiceResponse TasksService::answer(const ServiceRequest& request, const Json& body) const {
    const std::optional<std::string> fields = request.queryValue("fields");
    if (!fields) return jsonResponse(request, body);
    // The dereference relies on withFields having already refused a fields value that does not
    // parse.
    return jsonResponse(request, FieldSelection::parse(*fields)->apply(body));
}

std::variant<size_t, ServiceResponse> TasksService::pageSizeOf(const ServiceRequest& request,
                                                               Paging own) const {
    // The shared paging differs from its default (Gmail's) only when a test set
    // one page size for every list.
    const Paging& shared = context_.paging;
    // Paging{} is 100 and 500. If a test changed either value, the shared paging overrides each
    // list's own limits.
    const bool testSized = shared.defaultPageSize != Paging{}.defaultPageSize ||
                           shared.maxPageSize != Paging{}.maxPageSize;
    const Paging& paging = testSized ? shared : own;
    // 0 is proto3's unset value: Google answers the default page.
    if (request.queryValue("maxResults") == "0")
        return std::min(paging.defaultPageSize, paging.maxPageSize);
    // Example for tasks with the shared paging at its default: maxResults=0 gives 20 through the
    // branch above, 250 gives 100, and -1 gives a 400 naming max_results.
    return pageSize(request, paging, "max_results");
}

ServiceResponse TasksService::listTaskLists(const ServiceRequest& request) {
    // Page size is validated before the token, so a request that is bad in both gets the
    // maxResults error.
    auto size = pageSizeOf(request, kTaskListPaging);
    if (auto* error = std::get_if<ServiceResponse>(&size)) return *error;
    auto offset = pageStart(request);
    if (auto* error = std::get_if<ServiceResponse>(&offset)) return *error;
    std::vector<Json> items;
    uint64_t version = 0;
    for (const TaskListRecord& list : store_.lists()) {
        items.push_back(taskListJson(list, linkRoot(request)));
        // The collection etag follows the highest list version; an empty store yields
        // tasksEtag(0).
        version = std::max(version, list.version);
    }
    Json body = {{"kind", "tasks#taskLists"}, {"etag", tasksEtag(version)}};
    addPage(body, "items", std::move(items), std::get<size_t>(offset), std::get<size_t>(size));
    return answer(request, body);
}

ServiceResponse TasksService::getTaskList(const ServiceRequest& request) {
    const std::optional<TaskListRecord> list = store_.list(request.param("tasklist"));
    if (!list) return notFound();
    return answer(request, taskListJson(*list, linkRoot(request)));
}

ServiceResponse TasksService::insertTaskList(const ServiceRequest& request) {
    auto body = jsonObjectBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    const nlohmann::json& json = std::get<nlohmann::json>(body);
    // A missing or null title becomes empty, while a non-string title throws from get.
    const std::string title =
        json.contains("title") && !json["title"].is_null() ? json["title"].get<std::string>() : "";
    return answer(request, taskListJson(store_.insertList(title), linkRoot(request)));
}

std::variant<std::vector<TaskRecord>, ServiceResponse> TasksService::filteredTasks(
    const ServiceRequest& request) const {
    auto filter = taskFilter(request);
    if (auto* error = std::get_if<ServiceResponse>(&filter)) return *error;
    std::vector<TaskRecord> tasks = store_.tasks(request.param("tasklist"));
    // Only the TaskFilter alternative can be held here, because an error was returned above.
    std::erase_if(
        tasks, [&](const TaskRecord& task) { return !std::get<TaskFilter>(filter).admit(task); });
    return tasks;
}

ServiceResponse TasksService::listTasks(const ServiceRequest& request) {
    const std::optional<TaskListRecord> list = store_.list(request.param("tasklist"));
    // The list is looked up before any query validation, so an unknown list gives 404 even when
    // maxResults is bad.
    if (!list) return notFound();
    auto size = pageSizeOf(request, kTaskPaging);
    if (auto* error = std::get_if<ServiceResponse>(&size)) return *error;
    auto offset = pageStart(request);
    if (auto* error = std::get_if<ServiceResponse>(&offset)) return *error;
    // Filtering comes before paging, so offsets and nextPageToken count only the tasks that pass
    // the filter.
    auto tasks = filteredTasks(request);
    if (auto* error = std::get_if<ServiceResponse>(&tasks)) return *error;
    std::vector<Json> items;
    for (const TaskRecord& task : std::get<std::vector<TaskRecord>>(tasks))
        items.push_back(taskJson(task, linkRoot(request)));
    // Unlike tasklists.list, this etag comes from the list's own version.
    Json body = {{"kind", "tasks#tasks"}, {"etag", tasksEtag(list->version)}};
    addPage(body, "items", std::move(items), std::get<size_t>(offset), std::get<size_t>(size));
    return answer(request, body);
}

ServiceResponse TasksService::getTask(const ServiceRequest& request) {
    const std::optional<TaskRecord> task =
        store_.task(request.param("tasklist"), request.param("task"));
    if (!task) return notFound();
    return answer(request, taskJson(*task, linkRoot(request)));
}

ServiceResponse TasksService::insertTask(const ServiceRequest& request) {
    // The list is checked before the body is read, so an unknown list gives 404 even for a
    // malformed body.
    if (!store_.list(request.param("tasklist"))) return notFound();
    auto body = jsonObjectBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    auto content = taskContentOf(std::get<nlohmann::json>(body));
    if (auto* error = std::get_if<ServiceResponse>(&content)) return *error;
    // parent and previous are passed as given, and each is empty when the query lacks it.
    const std::optional<TaskRecord> task =
        store_.insertTask(request.param("tasklist"), std::get<TaskContent>(content),
                          {request.queryValue("parent"), request.queryValue("previous")});
    if (!task) return notFound();  // the parent or the previous sibling
    return answer(request, taskJson(*task, linkRoot(request)));
}

ServiceResponse TasksService::updateTask(const ServiceRequest& request) {
    // Existence is checked first, so an unknown task gives 404 before the body is parsed.
    if (!store_.task(request.param("tasklist"), request.param("task"))) return notFound();
    auto body = jsonObjectBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    auto content = taskContentOf(std::get<nlohmann::json>(body));
    if (auto* error = std::get_if<ServiceResponse>(&content)) return *error;
    const std::optional<TaskRecord> task = store_.updateTask(
        request.param("tasklist"), request.param("task"), std::get<TaskContent>(content));
    return answer(request, taskJson(*task, linkRoot(request)));
}

ServiceResponse TasksService::deleteTask(const ServiceRequest& request) {
    if (!store_.deleteTask(request.param("tasklist"), request.param("task"))) return notFound();
    // Success answers 204 with an empty body and no content type.
    return noContent();
}

ServiceResponse TasksService::clearTasks(const ServiceRequest& request) {
    if (!store_.clearCompleted(request.param("tasklist"))) return notFound();
    return noContent();
}

}  // namespace brisvane::fake
