// Tasks' answers as the tasks adapter reads them: any JSON document taken by
// the conversion as a task, a task list or a list of either; every task field
// read and written back, every list property read. Nothing a document holds
// may crash a read or a write, and every text read is UTF-8.
#include "fuzz/fuzz_environment.h"
#include "fuzz/view_fuzzing.h"
#include "platform/rest/tasks.h"
#include "services/tasks/bv_task.h"

using namespace brisvane;
namespace tasks = rest::tasks;

namespace {

constexpr const char* kTaskFields[] = {"completed", "deleted",      "due",      "etag",   "hidden",
                                       "id",        "kind",         "links",    "notes",  "parent",
                                       "position",  "resourcename", "selflink", "status", "title",
                                       "updated",   "no-such-field"};

constexpr const char* kListProperties[] = {"etag",     "id",    "resourcename", "kind",
                                           "selflink", "title", "updated",      "no-such-property"};

BVTask& adapter() {
    return fuzz::offlineAdapter<BVTask>([] { return std::make_shared<BVTask>(); });
}

void readList(const tasks::TaskList& list) {
    for (const char* name : kListProperties)
        fuzz::requireText(adapter().getFolderProperty(list, name));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFixedLocaleAndZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<rest::Json> json = fuzz::parsedAnswer(data, size);
    if (!json) return 0;
    if (const auto task = fuzz::convertedAs<tasks::Task>(*json))
        fuzz::readAndWriteEveryField(adapter(), *task, kTaskFields);
    if (const auto list = fuzz::convertedAs<tasks::TaskList>(*json)) readList(*list);
    if (const auto lists = fuzz::convertedAs<tasks::TaskLists>(*json)) {
        for (const auto& list : lists->items()) readList(list);
    }
    if (const auto all = fuzz::convertedAs<tasks::Tasks>(*json)) {
        for (const auto& task : all->items()) fuzz::readEveryField(adapter(), task, kTaskFields);
    }
    return 0;
}
