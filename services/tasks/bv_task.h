// The Google Tasks adapter: task lists as folders, tasks as records.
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

    void setService(std::shared_ptr<rest::Service> service) {
        setServiceObject(std::move(service));
    }

    // --- task lists ---

    // Every task list; none on failure. The argument is not read.
    std::optional<std::vector<TaskList>> getFolderList(
        const std::optional<std::string>& ignored = std::nullopt);
    std::optional<TaskList> openFolder(const std::string& taskListId);
    // The number of tasks of the list; negative on failure.
    int64_t getCount(const TaskList& taskList);
    std::optional<std::string> getFolderProperty(const TaskList& taskList,
                                                 std::string_view propName);
    bool clearDeletedRecords();
    bool newFolder(const TaskList& parent, const std::string& name);

    // --- tasks ---

    // The tasks of the list (of the default list without one) narrowed by the
    // filter token; none on failure.
    std::optional<std::vector<Task>> getRecordList(const std::optional<TaskList>& taskList,
                                                   const std::optional<std::string>& filterToken);
    std::optional<Task> openRecord(const std::string& taskId);
    std::optional<Task> newRecord();
    bool recordExists(const std::string& taskId);
    bool deleteRecord(const std::string& taskId, bool permanently);
    // The saved task's identifier, or "!!ERROR!!"; the saved task becomes
    // m_currentTask.
    std::optional<std::string> saveRecord(const Task& task,
                                          const std::optional<TaskList>& parentGroup,
                                          const std::optional<std::string>& optParams, bool isNew);
    // `type` is not read.
    bool setFieldData(Task& task, const std::string& name, const std::optional<std::string>& value,
                      const std::optional<std::string>& type);
    std::optional<std::string> getFieldData(const Task& task, const std::string& name,
                                            const std::optional<std::string>& optType);

    const std::optional<Task>& m_currentTask() const { return currentTask_; }
    void setCurrentTask(std::optional<Task> task) { currentTask_ = std::move(task); }

private:
    std::optional<Task> currentTask_;
};

}  // namespace brisvane
