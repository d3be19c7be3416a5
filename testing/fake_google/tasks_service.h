// Google Tasks API v1 over the in-memory task store: task lists (list, get,
// insert) and tasks (list with its filters, get, insert, update, delete, clear).
// Every answer honours the `fields` partial-response parameter.
#pragma once

#include <variant>

#include "testing/fake_google/route_table.h"
#include "testing/fake_google/service_context.h"
#include "testing/fake_google/tasks_store.h"

namespace brisvane::fake {

class TasksService {
public:
    TasksService(TasksStore& store, ServiceContext context);
    void addRoutes(RouteTable& routes);

private:
    ServiceResponse listTaskLists(const ServiceRequest& request);
    ServiceResponse getTaskList(const ServiceRequest& request);
    ServiceResponse insertTaskList(const ServiceRequest& request);
    ServiceResponse listTasks(const ServiceRequest& request);
    ServiceResponse getTask(const ServiceRequest& request);
    ServiceResponse insertTask(const ServiceRequest& request);
    ServiceResponse updateTask(const ServiceRequest& request);
    ServiceResponse deleteTask(const ServiceRequest& request);
    ServiceResponse clearTasks(const ServiceRequest& request);

    // Runs a handler under the lock once the `fields` selection reads.
    RouteHandler withFields(ServiceResponse (TasksService::*handler)(const ServiceRequest&));
    // The answer as the `fields` parameter selects it.
    ServiceResponse answer(const ServiceRequest& request, const nlohmann::ordered_json& body) const;
    // The page size of a list: maxResults within the method's own limits, or
    // within the page size a test set for every list.
    std::variant<size_t, ServiceResponse> pageSizeOf(const ServiceRequest& request,
                                                     Paging own) const;
    // The tasks tasks.list answers, in the app's order; a 400 answer for a filter
    // parameter that does not read.
    std::variant<std::vector<TaskRecord>, ServiceResponse> filteredTasks(
        const ServiceRequest& request) const;

    TasksStore& store_;
    ServiceContext context_;
};

}  // namespace brisvane::fake
