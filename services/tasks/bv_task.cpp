#include "services/tasks/bv_task.h"

#include <utility>

#include "common/answers.h"
#include "platform/dates/date_format.h"
#include "platform/dates/rfc3339.h"
#include "platform/rest/service_error.h"
#include "platform/syslog/syslog.h"
#include "platform/text/objc.h"
#include "services/tasks/task_requests.h"

namespace brisvane {

namespace {

constexpr char kNoCurrentFolder[] = "No current task list folder in memory.";
constexpr int32_t kTaskErrorCode = -400;

using TaskList = rest::tasks::TaskList;
using PropertyReader = std::optional<std::string> (*)(const TaskList&);

std::optional<std::string> updatedText(const TaskList& list) {
    const std::optional<std::string> updated = list.updated();
    if (!updated) return std::nullopt;
    const std::optional<dates::Instant> instant = dates::parseRfc3339(*updated);
    if (!instant) return std::nullopt;
    return dates::formatDateTime(*instant);
}

// The list's properties by lower-cased name.
constexpr std::pair<std::string_view, PropertyReader> kListProperties[] = {
    {"etag", [](const TaskList& l) { return l.etag(); }},
    {"id", [](const TaskList& l) { return l.identifier(); }},
    {"resourcename", [](const TaskList& l) { return l.identifier(); }},
    {"kind", [](const TaskList& l) { return l.kind(); }},
    {"selflink", [](const TaskList& l) { return l.selfLink(); }},
    {"title", [](const TaskList& l) { return l.title(); }},
    {"updated", updatedText},
};

PropertyReader listPropertyReader(const std::string& lowerName) {
    for (const auto& [name, reader] : kListProperties) {
        if (name == lowerName) return reader;
    }
    return nullptr;
}

std::string listIdOr(const std::optional<TaskList>& list, std::string fallback) {
    if (list) {
        if (auto id = list->identifier()) return *id;
    }
    return fallback;
}

// The tasks, each knowing the list it was read from.
std::vector<rest::tasks::Task> keptIn(std::vector<rest::tasks::Task> tasks,
                                      const std::string& listId) {
    for (rest::tasks::Task& task : tasks) task.setTaskListId(listId);
    return tasks;
}

}  // namespace

bool BVTask::hasService() {
    if (service()) return true;
    lastError()->setErrorWithText(std::string(adapter_errors::kNoServiceMessage),
                                  adapter_errors::kNoService, "");
    return false;
}

std::string BVTask::currentListId() const {
    return listIdOr(currentFolder_, rest::tasks::kDefaultTaskList);
}

std::optional<std::vector<BVTask::TaskList>> BVTask::getFolderList(
    const std::optional<std::string>&) {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    const auto outcome = runQuery(rest::tasks::tasklistsList());
    if (outcome.isFailed()) return std::nullopt;
    if (!outcome.result()) return std::vector<TaskList>{};
    return outcome.result()->items();
}

std::optional<BVTask::TaskList> BVTask::openFolder(const std::string& taskListId) {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    auto query = rest::tasks::tasklistsGet(taskListId);
    query.setIdentifierMember("id");  // an answer without it opens no list
    const auto outcome = runQuery(query);
    // A failed open leaves no list: no task is opened, tested or deleted in
    // the one opened before.
    currentFolder_ = outcome.result();
    return currentFolder_;
}

int64_t BVTask::getCount(const TaskList& taskList) {
    lastError()->clearError();
    if (!hasService()) return -1;
    const auto outcome =
        runQuery(tasks::taskCountQuery(listIdOr(taskList, rest::tasks::kDefaultTaskList)));
    if (!outcome.isAnswered()) return -1;
    if (!outcome.result()) return 0;
    return static_cast<int64_t>(outcome.result()->items().size());
}

std::optional<std::string> BVTask::getFolderProperty(const TaskList& taskList,
                                                     std::string_view propName) {
    lastError()->clearError();
    if (!hasService()) return answers::error();
    const PropertyReader reader = listPropertyReader(text::lowercase(propName));
    if (!reader) {
        lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                      adapter_errors::kInvalidFieldName, std::string(propName));
        return answers::error();
    }
    return reader(taskList);
}

bool BVTask::clearDeletedRecords() {
    lastError()->clearError();
    return hasService();
}

bool BVTask::newFolder(const TaskList& parent, const std::string& name) {
    lastError()->clearError();
    if (!hasService()) return false;
    currentFolderParent_ = parent.copy<TaskList>();
    TaskList list;
    list.setTitle(name);
    const auto outcome = runQuery(rest::tasks::tasklistsInsert(list));
    if (outcome.isFailed()) return false;
    if (outcome.result()) currentFolder_ = outcome.result()->copy<TaskList>();
    // Unconfirmed after a time-out: the list may exist, but no answer says so.
    return outcome.isAnswered();
}

std::optional<BVTask::TaskList> BVTask::getCurrentFolder() {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    if (!currentFolder_) lastError()->setErrorWithText(kNoCurrentFolder, kTaskErrorCode, "");
    return currentFolder_;
}

std::optional<std::vector<BVTask::Task>> BVTask::getRecordList(
    const std::optional<TaskList>& taskList, const std::optional<std::string>& filterToken) {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    const std::string listId = listIdOr(taskList, rest::tasks::kDefaultTaskList);
    const auto outcome = runQuery(tasks::taskListQuery(listId, filterToken));
    if (outcome.isFailed()) return std::nullopt;
    currentTasks_ =
        outcome.result() ? keptIn(outcome.result()->items(), listId) : std::vector<Task>{};
    return currentTasks_;
}

std::optional<BVTask::Task> BVTask::openRecord(const std::string& taskId) {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    // Without a list there is no task the ID could name: nothing is
    // reported, and the engine calls the ID invalid.
    if (!currentFolder_) return std::nullopt;
    const std::string listId = currentListId();
    auto query = rest::tasks::tasksGet(listId, taskId);
    query.setIdentifierMember("id");  // an answer without it opens no task
    const auto outcome = runQuery(query);
    if (outcome.isFailed()) return std::nullopt;
    currentTask_ = outcome.result();
    if (currentTask_) currentTask_->setTaskListId(listId);
    return currentTask_;
}

std::optional<BVTask::Task> BVTask::newRecord() {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    currentTask_ = Task();
    return currentTask_;
}

bool BVTask::recordExists(const std::string& taskId) {
    lastError()->clearError();
    if (!hasService()) return false;
    const auto outcome = runQuery(rest::tasks::tasksGet(currentListId(), taskId));
    // A refusal only means the ID is not a task: the engine goes on asking.
    lastError()->clearError();
    return outcome.isAnswered() && outcome.result().has_value();
}

bool BVTask::deleteRecord(const std::string& taskId, bool) {
    lastError()->clearError();
    if (!hasService()) return false;
    return runQuery(rest::tasks::tasksDelete(currentListId(), taskId)).isAnswered();
}

std::optional<std::string> BVTask::saveRecord(const Task& task,
                                              const std::optional<TaskList>& parentGroup,
                                              const std::optional<std::string>&, bool isNew) {
    lastError()->clearError();
    if (!hasService()) return answers::error();
    // The status follows the completion time on the task itself, so it reads
    // "completed" even when the save fails. A task without one keeps its status.
    Task record = task;
    if (record.completed()) record.setStatus("completed");
    // An existing task is updated in the list it was read from, wherever the
    // engine's folder has gone since; a new one goes to the parent list.
    const std::optional<std::string>& readFrom = task.taskListId();
    const std::string listId = (!isNew && readFrom && !readFrom->empty())
                                   ? *readFrom
                                   : listIdOr(parentGroup, rest::tasks::kDefaultTaskList);
    if (isNew && requestForm() == editions::RequestForm::sessionBearer) {
        // The server's log names where a new task goes: the list, never a token.
        const auto insert = rest::tasks::tasksInsert(listId, record);
        systemlog::syslogLine("Task URL: " + service()->rootUrl() + service()->servicePath() +
                              insert.pathTemplate() + "?prettyPrint=false");
        systemlog::syslogLine("Formatted URL: " + service()->urlFor(insert));
    }
    const auto outcome =
        isNew ? runQuery(rest::tasks::tasksInsert(listId, record))
              : runQuery(rest::tasks::tasksUpdate(listId, task.identifier().value_or(""), record));
    // A refusal, and an answer that holds no task or no ID, are the request's
    // own error.
    if (outcome.isFailed()) return answers::error();
    if (!outcome.result()) {
        // A time-out reports nothing: the engine says the wait ran out.
        lastError()->setErrorWithText("", 0, "");
        return answers::error();
    }
    currentTask_ = outcome.result();
    currentTask_->setTaskListId(listId);
    return currentTask_->identifier().value_or("");
}

}  // namespace brisvane
