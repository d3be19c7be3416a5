// The Google Tasks adapter: task lists as folders, tasks as records. Every
// operation clears lastError first and needs a service; a failed request
// leaves the service's error there and the operation answers its failure
// value. A request that gets no answer within the wait reports nothing and
// answers the operation's time-out value.
//
// Opening a task works in the task list the adapter holds (opened by ID or
// created), not in the list the engine's folder walk shows; testing and
// deleting one do too, and use the default list "@default" while none is held.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rest/tasks.h"
#include "services/adapter_session.h"

namespace brisvane {

class BVTask : public AdapterSession {
public:
    using TaskList = rest::tasks::TaskList;
    using Task = rest::tasks::Task;

    BVTask() { setExchangeLog(ExchangeLog::tasks); }

    void setService(std::shared_ptr<rest::Service> service) {
        setServiceObject(std::move(service));
    }

    // --- task lists ---

    // Every task list; none on failure, empty after a time-out. The argument
    // is not read.
    std::optional<std::vector<TaskList>> getFolderList(
        const std::optional<std::string>& ignored = std::nullopt);
    // Fetches the list and makes it m_currentFolder; a failure or a time-out
    // leaves none.
    std::optional<TaskList> openFolder(const std::string& taskListId);
    // The number of tasks of the list over every page; -1 on failure and
    // after a time-out.
    int64_t getCount(const TaskList& taskList);
    // A list property by name, lower-cased before matching; no request is
    // sent. None for an absent value, "!!ERROR!!" for an unknown name.
    std::optional<std::string> getFolderProperty(const TaskList& taskList,
                                                 std::string_view propName);
    // Nothing to clear: YES once a service is set.
    bool clearDeletedRecords();
    // Creates a list of that title and makes it m_currentFolder. YES also
    // after a time-out, with m_currentFolder unchanged.
    bool newFolder(const TaskList& parent, const std::string& name);
    // m_currentFolder; -400 when there is none.
    std::optional<TaskList> getCurrentFolder();

    // --- tasks ---

    // The tasks of the list (of "@default" without one) narrowed by the
    // filter token; none on failure, empty after a time-out. A token or a
    // filter line without its separator raises std::out_of_range.
    std::optional<std::vector<Task>> getRecordList(const std::optional<TaskList>& taskList,
                                                   const std::optional<std::string>& filterToken);
    // Fetches the task from m_currentFolder: none with the request's error
    // when it failed, none with a clear record without a current list.
    std::optional<Task> openRecord(const std::string& taskId);
    // A new task with no fields, which becomes m_currentTask.
    std::optional<Task> newRecord();
    // YES only when the service answers with the task; NO, with a clear
    // record, when it refuses or the wait ends unanswered.
    bool recordExists(const std::string& taskId);
    // YES only when the service confirms; NO with its error on failure, NO
    // with a clear record after a time-out. The flag is not read.
    bool deleteRecord(const std::string& taskId, bool permanently);
    // Inserts a new task into the parent list (or "@default"), or updates an
    // existing one in the list it was read from (the parent list for a task
    // that knows none); a task with a completion time is saved as
    // "completed". The saved task becomes m_currentTask and its identifier is
    // the answer; "!!ERROR!!" on failure and after a time-out (-400).
    // optParams is not read.
    std::optional<std::string> saveRecord(const Task& task,
                                          const std::optional<TaskList>& parentGroup,
                                          const std::optional<std::string>& optParams, bool isNew);

    // --- fields (bv_task_fields.cpp); neither sends a request ---

    // Writes a field of the task in memory; NO with -16013 for a read-only
    // field, -16014 for an unknown name. `type` is not read.
    bool setFieldData(Task& task, const std::string& name, const std::optional<std::string>& value,
                      const std::optional<std::string>& type);
    // A field's text, "" or none as the field has it; "!!ERROR!!" with
    // -16014 for an unknown name. `optType` is not read.
    std::optional<std::string> getFieldData(const Task& task, const std::string& name,
                                            const std::optional<std::string>& optType);

    // --- members ---

    const std::optional<Task>& m_currentTask() const { return currentTask_; }
    void setCurrentTask(std::optional<Task> task) { currentTask_ = std::move(task); }

    // The answer of the last listing; nothing reads it.
    const std::vector<Task>& m_currentTasks() const { return currentTasks_; }

    const std::optional<TaskList>& m_currentFolder() const { return currentFolder_; }
    void setCurrentFolder(std::optional<TaskList> list) { currentFolder_ = std::move(list); }

    // Kept from the last newFolder, never read.
    const std::optional<TaskList>& m_currentFolderParent() const { return currentFolderParent_; }

private:
    bool hasService();
    // The ID of m_currentFolder, "@default" while none is held.
    std::string currentListId() const;

    std::optional<Task> currentTask_;
    std::vector<Task> currentTasks_;
    std::optional<TaskList> currentFolder_;
    std::optional<TaskList> currentFolderParent_;
};

}  // namespace brisvane
