/*
 * Keeps every task list in memory under the shared recursive lock, each list a flat vector of
 * tasks in display order where a parent is directly followed by its whole subtree. Public members
 * lock, find the list, and then either copy records out or change them through insertionIndex,
 * placeTask and touch. Positions are never stored: withPosition counts earlier siblings each time
 * a record is read. Versions for lists and tasks come from one shared counter, so no two version
 * values repeat. The lock is recursive because members such as insertList call nowMillis, which
 * takes it again.
 */
#include "testing/fake_google/tasks_store.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "testing/fake_google/mime_codec.h"

namespace brisvane::fake {
namespace {

// Google's ids of lists and tasks are unpadded Base64 of "user:list:item".
constexpr const char* kUserNumber = "10342178495160817093";

// Lists use item number 0, while task numbers start at 1 and are shared across all lists, so a
// task id never equals a list id or another task's id.
std::string googleId(uint64_t listNumber, uint64_t itemNumber) {
    std::string id =
        webSafeBase64Encode(std::string(kUserNumber) + ":" + std::to_string(listNumber) + ":" +
                            std::to_string(itemNumber));
    // Padding is stripped so the ids come out unpadded.
    std::erase(id, '=');
    return id;
}

std::string positionText(size_t index) {
    char text[24];
    // The index is zero-padded to 20 digits, so text order matches number order; index 3 gives
    // "00000000000000000003". The 24-byte buffer holds the longest 64-bit value plus its
    // terminator.
    std::snprintf(text, sizeof text, "%020zu", index);
    return text;
}

// Climbs the parent links one level per pass and rescans the whole vector at each level; a
// top-level task has depth 0.
size_t depth(const std::vector<TaskRecord>& tasks, const TaskRecord& task) {
    size_t levels = 0;
    for (std::optional<std::string> parent = task.parent; parent; ++levels) {
        std::optional<std::string> next;
        for (const TaskRecord& candidate : tasks) {
            if (candidate.id == *parent) next = candidate.parent;
        }
        parent = next;
    }
    return levels;
}

// The index just past the task at `index` and its subtasks.
size_t subtreeEnd(const std::vector<TaskRecord>& tasks, size_t index) {
    const size_t level = depth(tasks, tasks[index]);
    size_t end = index + 1;
    while (end < tasks.size() && depth(tasks, tasks[end]) > level) ++end;
    return end;
}

std::optional<size_t> indexOf(const std::vector<TaskRecord>& tasks, std::string_view id) {
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (tasks[i].id == id) return i;
    }
    return std::nullopt;
}

// An uncompleted task loses its time and is unhidden, and an explicit time always wins. Otherwise
// an existing time is kept on a task that was already completed, and only a newly completed task
// gets `now`. For example, a task completed at 100 and updated at 500 with no time keeps 100.
void applyContent(TaskRecord& task, const TaskContent& content, int64_t now) {
    const bool wasCompleted = task.completed;
    task.title = content.title;
    task.notes = content.notes;
    task.due = content.due;
    task.deleted = content.deleted;
    task.completed = content.completed;
    if (!content.completed) {
        task.completedMillis.reset();
        task.hidden = false;
    } else if (content.completedMillis) {
        task.completedMillis = content.completedMillis;
    } else if (!wasCompleted || !task.completedMillis) {
        task.completedMillis = now;
    }
}

}  // namespace

TasksStore::TasksStore(std::recursive_mutex& mutex) : mutex_(mutex) {
    // The default list is created here, so lists_.front() always exists; defaultListId and the
    // "@default" lookup rely on this, and no member removes a list.
    insertList("My Tasks");
}

int64_t TasksStore::nowMillis() const {
    std::lock_guard lock(mutex_);
    // A time set by a test overrides the system clock for every later change.
    if (now_) return *now_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void TasksStore::setNowMillis(std::optional<int64_t> millis) {
    std::lock_guard lock(mutex_);
    now_ = millis;
}

std::vector<TaskListRecord> TasksStore::lists() const {
    std::lock_guard lock(mutex_);
    std::vector<TaskListRecord> records;
    for (const ListEntry& list : lists_) records.push_back(list.record);
    return records;
}

std::optional<TaskListRecord> TasksStore::list(std::string_view id) const {
    std::lock_guard lock(mutex_);
    const ListEntry* list = findList(id);
    if (!list) return std::nullopt;
    return list->record;
}

std::string TasksStore::defaultListId() const {
    std::lock_guard lock(mutex_);
    return lists_.front().record.id;
}

TaskListRecord TasksStore::insertList(const std::string& title) {
    std::lock_guard lock(mutex_);
    ListEntry list;
    list.number = nextList_++;
    // The list takes the current counter value as its version and then advances it.
    list.record = TaskListRecord{googleId(list.number, 0), title, nowMillis(), version_++};
    lists_.push_back(std::move(list));
    return lists_.back().record;
}

std::optional<TaskRecord> TasksStore::insertTask(std::string_view listId,
                                                 const TaskContent& content,
                                                 const Placement& placement) {
    std::lock_guard lock(mutex_);
    ListEntry* list = findList(listId);
    if (!list) return std::nullopt;
    // The false flag places a task first among its siblings when no previous task is given.
    const std::optional<size_t> index = insertionIndex(*list, placement, false);
    if (!index) return std::nullopt;
    TaskRecord task;
    task.id = googleId(list->number, nextTask_++);
    task.listId = list->record.id;
    task.parent = placement.parent;
    applyContent(task, content, nowMillis());
    // The reference points into the vector, so it is used before anything else is inserted into
    // this list.
    TaskRecord& placed = placeTask(*list, std::move(task), *index);
    touch(*list, placed);
    return withPosition(*list, placed);
}

std::optional<TaskRecord> TasksStore::updateTask(std::string_view listId, std::string_view id,
                                                 const TaskContent& content) {
    std::lock_guard lock(mutex_);
    ListEntry* list = findList(listId);
    TaskRecord* task = list ? findTask(*list, id) : nullptr;
    if (!task) return std::nullopt;
    applyContent(*task, content, nowMillis());
    touch(*list, *task);
    return withPosition(*list, *task);
}

bool TasksStore::deleteTask(std::string_view listId, std::string_view id) {
    std::lock_guard lock(mutex_);
    ListEntry* list = findList(listId);
    const std::optional<size_t> index = list ? indexOf(list->tasks, id) : std::nullopt;
    if (!index) return false;
    // Only marks tasks as deleted; nothing is erased, so positions and later reads still see these
    // tasks.
    const size_t end = subtreeEnd(list->tasks, *index);
    for (size_t i = *index; i < end; ++i) {
        list->tasks[i].deleted = true;
        // Each task in the subtree gets its own version, and the list version advances once per
        // task.
        touch(*list, list->tasks[i]);
    }
    return true;
}

bool TasksStore::clearCompleted(std::string_view listId) {
    std::lock_guard lock(mutex_);
    ListEntry* list = findList(listId);
    if (!list) return false;
    for (TaskRecord& task : list->tasks) {
        // Tasks that are already hidden are skipped, so clearing a list twice leaves every version
        // unchanged.
        if (task.completed && !task.hidden) {
            task.hidden = true;
            touch(*list, task);
        }
    }
    return true;
}

std::vector<TaskRecord> TasksStore::tasks(std::string_view listId) const {
    std::lock_guard lock(mutex_);
    std::vector<TaskRecord> records;
    if (const ListEntry* list = findList(listId)) {
        for (const TaskRecord& task : list->tasks) records.push_back(withPosition(*list, task));
    }
    return records;
}

std::optional<TaskRecord> TasksStore::task(std::string_view listId, std::string_view id) const {
    std::lock_guard lock(mutex_);
    const ListEntry* list = findList(listId);
    if (!list) return std::nullopt;
    for (const TaskRecord& task : list->tasks) {
        if (task.id == id) return withPosition(*list, task);
    }
    return std::nullopt;
}

std::string TasksStore::addList(const std::string& title) {
    return insertList(title).id;
}

std::string TasksStore::addTask(std::string_view listId, NewTask newTask) {
    std::lock_guard lock(mutex_);
    ListEntry* list = findList(listId);
    if (!list) throw std::invalid_argument("no task list " + std::string(listId));
    // The true flag puts the task after its parent's existing subtree, or at the end of the list
    // when it has no parent.
    const std::optional<size_t> index = insertionIndex(*list, {newTask.parent, std::nullopt}, true);
    if (!index) throw std::invalid_argument("no parent task " + newTask.parent.value_or(""));
    TaskRecord task;
    task.id = googleId(list->number, nextTask_++);
    task.listId = list->record.id;
    task.parent = newTask.parent;
    task.links = std::move(newTask.links);
    applyContent(task,
                 TaskContent{newTask.title, newTask.notes, newTask.completed, newTask.due,
                             newTask.completedMillis, newTask.deleted},
                 nowMillis());
    // This is set after applyContent, which would otherwise reset hidden on an uncompleted task,
    // so tests can build any combination.
    task.hidden = newTask.hidden;
    TaskRecord& placed = placeTask(*list, std::move(task), *index);
    touch(*list, placed, newTask.updatedMillis);
    return placed.id;
}

TasksStore::ListEntry* TasksStore::findList(std::string_view id) {
    // "@default" is checked before any id and always means the first list.
    if (id == kDefaultTaskList) return &lists_.front();
    for (ListEntry& list : lists_) {
        if (list.record.id == id) return &list;
    }
    return nullptr;
}

const TasksStore::ListEntry* TasksStore::findList(std::string_view id) const {
    // The non-const lookup changes nothing, so the const version reuses it.
    return const_cast<TasksStore*>(this)->findList(id);
}

TaskRecord* TasksStore::findTask(ListEntry& list, std::string_view id) {
    const std::optional<size_t> index = indexOf(list.tasks, id);
    return index ? &list.tasks[*index] : nullptr;
}

std::optional<size_t> TasksStore::insertionIndex(const ListEntry& list, const Placement& placement,
                                                 bool last) const {
    std::optional<size_t> parent;
    if (placement.parent) {
        parent = indexOf(list.tasks, *placement.parent);
        // An unknown parent stops here. A previous task must exist and share exactly the requested
        // parent (both none at top level), and the new task goes after that task's subtree.
        if (!parent) return std::nullopt;
    }
    if (placement.previous) {
        const std::optional<size_t> previous = indexOf(list.tasks, *placement.previous);
        if (!previous || list.tasks[*previous].parent != placement.parent) return std::nullopt;
        return subtreeEnd(list.tasks, *previous);
    }
    if (last) return parent ? subtreeEnd(list.tasks, *parent) : list.tasks.size();
    // Given A, A1, B: a first child of A goes to index 1, while with `last` set it goes to
    // subtreeEnd of A, which is 2.
    return parent ? *parent + 1 : 0;
}

TaskRecord& TasksStore::placeTask(ListEntry& list, TaskRecord task, size_t index) {
    return *list.tasks.insert(list.tasks.begin() + static_cast<std::ptrdiff_t>(index),
                              std::move(task));
}

void TasksStore::touch(ListEntry& list, TaskRecord& task, std::optional<int64_t> updatedMillis) {
    task.updatedMillis = updatedMillis.value_or(nowMillis());
    // The counter advances twice, so a task and its list never share a version, and the list's
    // updated time follows the task's.
    task.version = version_++;
    list.record.updatedMillis = task.updatedMillis;
    list.record.version = version_++;
}

TaskRecord TasksStore::withPosition(const ListEntry& list, const TaskRecord& task) const {
    size_t siblingsBefore = 0;
    for (const TaskRecord& other : list.tasks) {
        // Earlier siblings are counted in vector order, including deleted and hidden ones; only
        // the returned copy carries the position.
        if (other.id == task.id) break;
        if (other.parent == task.parent) ++siblingsBefore;
    }
    TaskRecord positioned = task;
    positioned.position = positionText(siblingsBefore);
    return positioned;
}

}  // namespace brisvane::fake
