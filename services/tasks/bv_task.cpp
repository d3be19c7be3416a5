#include "services/tasks/bv_task.h"

#include <stdexcept>

namespace brisvane {

namespace {

// The tasks operations arrive with the Tasks service's own work; until then
// each raises, and the engine reports that as any exception.
[[noreturn]] void notBuiltYet(const char* operation) {
    throw std::logic_error(std::string("BVTask::") + operation + " is not built yet.");
}

}  // namespace

std::optional<std::vector<BVTask::TaskList>> BVTask::getFolderList(
    const std::optional<std::string>&) {
    notBuiltYet("getFolderList");
}

std::optional<BVTask::TaskList> BVTask::openFolder(const std::string&) {
    notBuiltYet("openFolder");
}

int64_t BVTask::getCount(const TaskList&) {
    notBuiltYet("getCount");
}

std::optional<std::string> BVTask::getFolderProperty(const TaskList&, std::string_view) {
    notBuiltYet("getFolderProperty");
}

bool BVTask::clearDeletedRecords() {
    notBuiltYet("clearDeletedRecords");
}

bool BVTask::newFolder(const TaskList&, const std::string&) {
    notBuiltYet("newFolder");
}

std::optional<std::vector<BVTask::Task>> BVTask::getRecordList(const std::optional<TaskList>&,
                                                               const std::optional<std::string>&) {
    notBuiltYet("getRecordList");
}

std::optional<BVTask::Task> BVTask::openRecord(const std::string&) {
    notBuiltYet("openRecord");
}

std::optional<BVTask::Task> BVTask::newRecord() {
    notBuiltYet("newRecord");
}

bool BVTask::recordExists(const std::string&) {
    notBuiltYet("recordExists");
}

bool BVTask::deleteRecord(const std::string&, bool) {
    notBuiltYet("deleteRecord");
}

std::optional<std::string> BVTask::saveRecord(const Task&, const std::optional<TaskList>&,
                                              const std::optional<std::string>&, bool) {
    notBuiltYet("saveRecord");
}

bool BVTask::setFieldData(Task&, const std::string&, const std::optional<std::string>&,
                          const std::optional<std::string>&) {
    notBuiltYet("setFieldData");
}

std::optional<std::string> BVTask::getFieldData(const Task&, const std::string&,
                                                const std::optional<std::string>&) {
    notBuiltYet("getFieldData");
}

}  // namespace brisvane
