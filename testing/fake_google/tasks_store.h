// The in-memory Google Tasks account: task lists, each with its tasks in the
// order the Tasks app shows them (a parent, then its subtasks). Every member
// function takes the emulator's lock, so tests may call them while the server runs.
//
// An account always has its default list, "My Tasks", and "@default" names it
// wherever a list id is taken. Deleted tasks stay, marked deleted; completed
// tasks become hidden when their list is cleared.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisvane::fake {

inline constexpr char kDefaultTaskList[] = "@default";

struct TaskLink {
    std::string type;  // "email", ...
    std::string description;
    std::string link;
};

struct TaskListRecord {
    std::string id;
    std::string title;
    int64_t updatedMillis = 0;
    uint64_t version = 0;  // changes with every change of the list or its tasks
};

struct TaskRecord {
    std::string id;
    std::string listId;
    std::string title;
    std::string notes;
    bool completed = false;                  // status "completed", else "needsAction"
    std::optional<std::string> due;          // a day, "yyyy-mm-dd"
    std::optional<int64_t> completedMillis;  // set exactly when completed
    int64_t updatedMillis = 0;
    std::optional<std::string> parent;
    std::string position;  // among its siblings, 20 digits
    bool deleted = false;
    bool hidden = false;
    std::vector<TaskLink> links;
    uint64_t version = 0;  // changes with every change of the task
};

// What a task holds that a client may write (tasks.insert, tasks.update).
struct TaskContent {
    std::string title;
    std::string notes;
    bool completed = false;
    std::optional<std::string> due;          // "yyyy-mm-dd"
    std::optional<int64_t> completedMillis;  // when completed; else now
    bool deleted = false;
};

class TasksStore {
public:
    explicit TasksStore(std::recursive_mutex& mutex);

    // The clock of every change; the system clock unless a test set a time.
    int64_t nowMillis() const;
    void setNowMillis(std::optional<int64_t> millis);

    std::vector<TaskListRecord> lists() const;
    // By id or "@default".
    std::optional<TaskListRecord> list(std::string_view id) const;
    std::string defaultListId() const;
    TaskListRecord insertList(const std::string& title);

    // Tasks are placed first among their siblings unless after a previous one.
    struct Placement {
        std::optional<std::string> parent;
        std::optional<std::string> previous;
    };
    // None when the list, the parent or the previous sibling (a child of that
    // parent) is unknown.
    std::optional<TaskRecord> insertTask(std::string_view listId, const TaskContent& content,
                                         const Placement& placement);
    // The content replaced; a task set back to needsAction loses its completion
    // time and is no longer hidden. None for an unknown list or task.
    std::optional<TaskRecord> updateTask(std::string_view listId, std::string_view id,
                                         const TaskContent& content);
    // Marks the task and its subtasks deleted; false for an unknown list or task.
    bool deleteTask(std::string_view listId, std::string_view id);
    // Hides every completed task of the list; false for an unknown list.
    bool clearCompleted(std::string_view listId);

    // Every task of the list, deleted and hidden ones too, in the app's order.
    std::vector<TaskRecord> tasks(std::string_view listId) const;
    std::optional<TaskRecord> task(std::string_view listId, std::string_view id) const;

    // For tests and the demo: a list, and a task placed last among its siblings.
    std::string addList(const std::string& title);
    struct NewTask {
        std::string title;
        std::string notes;
        std::optional<std::string> due;  // "yyyy-mm-dd"
        bool completed = false;
        std::optional<int64_t> completedMillis;  // when completed; else now
        bool hidden = false;                     // as completed in Google's own apps
        bool deleted = false;
        std::optional<std::string> parent;
        std::vector<TaskLink> links;
        std::optional<int64_t> updatedMillis;  // else now
    };
    // Throws std::invalid_argument for an unknown list or parent.
    std::string addTask(std::string_view listId, NewTask task);

private:
    struct ListEntry {
        TaskListRecord record;
        uint64_t number = 0;
        std::vector<TaskRecord> tasks;  // in the app's order
    };
    ListEntry* findList(std::string_view id);
    const ListEntry* findList(std::string_view id) const;
    TaskRecord* findTask(ListEntry& list, std::string_view id);
    // Where a new task goes in the list's order; none when parent or previous is unknown.
    std::optional<size_t> insertionIndex(const ListEntry& list, const Placement& placement,
                                         bool last) const;
    TaskRecord& placeTask(ListEntry& list, TaskRecord task, size_t index);
    void touch(ListEntry& list, TaskRecord& task, std::optional<int64_t> updatedMillis = {});
    TaskRecord withPosition(const ListEntry& list, const TaskRecord& task) const;

    std::recursive_mutex& mutex_;
    std::optional<int64_t> now_;
    std::vector<ListEntry> lists_;
    uint64_t nextList_ = 0;
    uint64_t nextTask_ = 1;
    uint64_t version_ = 1;
};

}  // namespace brisvane::fake
