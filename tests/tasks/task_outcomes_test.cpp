// What every operation answers when it may not send, when the service refuses
// the request, and when the request gets no answer within the wait.
#include <functional>

#include "tests/support/shown.h"
#include "tests/tasks/task_fixture.h"

namespace brisvane::testing {
namespace {

// The shared answers as text join this file's own overloads.
using ::brisvane::testing::shown;

using ::testing::IsEmpty;
using Task = BVTask::Task;
using TaskList = BVTask::TaskList;

// The error text every operation leaves when it has no service to send through.
constexpr char kNoService[] = "Google service handler is invalid or system not authenticated.";
constexpr char kTaskId[] = "known-task";  // replaced by the stored task's id in SetUp

// Answers written as text, so one table can hold every operation's.
std::string shown(const std::optional<TaskList>& list) {
    return list ? "list" : "none";
}
std::string shown(const std::optional<Task>& task) {
    return task ? "task" : "none";
}

// What each operation is run against: the adapter under test, a list it got from the service, and
// a task id that exists in the default list.
struct Subject {
    BVTask& tasks;
    TaskList list;
    std::string taskId;
};
using Operation = std::function<std::string(Subject&)>;

// A task with an id, so saving it takes the update path rather than the insert.
Task existing(const std::string& id) {
    return Task(nlohmann::ordered_json{{"id", id}, {"title", "Changed"}});
}

// One operation, called through the same Subject, and the text its answer shows when it fails.
struct GuardCase {
    const char* name;
    Operation call;
    std::string failureValue;
};

// getCount fails as -1 and saveRecord and getFolderProperty as "!!ERROR!!"; the others as "none"
// or "NO".
const GuardCase kGuardCases[] = {
    {"getFolderList", [](Subject& s) { return shown(s.tasks.getFolderList()); }, "none"},
    {"getRecordList", [](Subject& s) { return shown(s.tasks.getRecordList(s.list, "")); }, "none"},
    {"getCount", [](Subject& s) { return shown(s.tasks.getCount(s.list)); }, "-1"},
    {"getFolderProperty",
     [](Subject& s) { return shown(s.tasks.getFolderProperty(s.list, "title")); }, "!!ERROR!!"},
    {"openFolder", [](Subject& s) { return shown(s.tasks.openFolder("@default")); }, "none"},
    {"newFolder", [](Subject& s) { return shown(s.tasks.newFolder(s.list, "New")); }, "NO"},
    {"clearDeletedRecords", [](Subject& s) { return shown(s.tasks.clearDeletedRecords()); }, "NO"},
    {"openRecord", [](Subject& s) { return shown(s.tasks.openRecord(s.taskId)); }, "none"},
    {"newRecord", [](Subject& s) { return shown(s.tasks.newRecord()); }, "none"},
    {"recordExists", [](Subject& s) { return shown(s.tasks.recordExists(s.taskId)); }, "NO"},
    {"deleteRecord", [](Subject& s) { return shown(s.tasks.deleteRecord(s.taskId, true)); }, "NO"},
    {"saveRecord", [](Subject& s) { return shown(s.tasks.saveRecord(Task(), s.list, "", true)); },
     "!!ERROR!!"},
    {"setFieldData",
     [](Subject& s) {
         // setFieldData changes the task it is given, so it needs a local that can be changed
         // rather than a temporary.
         Task task;
         return shown(s.tasks.setFieldData(task, "title", "T", std::nullopt));
     },
     "NO"},
    {"getFieldData",
     [](Subject& s) { return shown(s.tasks.getFieldData(Task(), "status", std::nullopt)); },
     "none"},
};

class TaskGuardTest : public TaskTest {
protected:
    // listOf leaves no current list, so the default list is opened again to make it current, then
    // the requests are cleared so each test sees only its own.
    void SetUp() override {
        TaskTest::SetUp();
        subject_.taskId = store().addTask("@default", newTask("Known"));
        subject_.list = listOf("@default");
        ASSERT_TRUE(tasks_->openFolder("@default"));
        google_.clearRequests();
    }

    // Starts with the placeholder id, which SetUp replaces with the stored task's id; tasks_ is
    // built by the base class before this member.
    Subject subject_{*tasks_, TaskList(), kTaskId};
};

// A planted error with code 7 shows that each operation replaces any earlier error with the
// no-service error, rather than leaving the old one in place.
TEST_F(TaskGuardTest, WithoutAServiceEveryOperationFailsBeforeSending) {
    tasks_->setService(nullptr);
    for (const GuardCase& c : kGuardCases) {
        SCOPED_TRACE(c.name);
        tasks_->lastError()->setErrorWithText("Left over", 7, "from before");
        EXPECT_EQ(c.call(subject_), c.failureValue);
        expectError(error(), kNoService, -16003);
    }
    EXPECT_THAT(google_.requests(), IsEmpty());
}

// The same planted error must be gone after each operation that succeeds, so every operation
// starts by clearing it.
TEST_F(TaskGuardTest, EachOperationStartsWithAClearRecord) {
    const auto held = tasks_->m_currentFolder();
    for (const GuardCase& c : kGuardCases) {
        SCOPED_TRACE(c.name);
        // newFolder makes the new list current, so the list opened in SetUp is restored before
        // each call.
        tasks_->setCurrentFolder(held);  // a new list would become the held one
        tasks_->lastError()->setErrorWithText("Left over", 7, "from before");
        // Only checks that the answer is not the failure text; the real values are checked in the
        // other suites.
        EXPECT_NE(c.call(subject_), c.failureValue);
        expectClear(error());
    }
}

// A failed request gives the operation's failure value, mostly with the
// service's error; a request with no answer within the wait gives its
// time-out value.
struct OutcomeCase {
    const char* name;
    const char* method;
    // A status the service object would retry would send more than once and break the
    // single-request check.
    int failureStatus;  // not one the service object retries for that method
    Operation call;
    std::string failureValue;
    // The error a failure leaves: "" the service's own, "clear", or a message with -400.
    std::string failureError;
    std::string timeOutValue;
    // The error a time-out leaves: "clear", or "emptied" for the engine to fill.
    std::string timeOutError;
};

// Lets gtest print a failing parameter by its name rather than as bytes.
void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr char kClear[] = "clear";
// The empty text marks "the service's own error", so it cannot also be used as a -400 message.
constexpr char kServiceError[] = "";
// Message and code empty: the engine reports the time-out.
constexpr char kEmptied[] = "emptied";

// recordExists takes a 404 as an answer of NO and leaves the error clear; a time-out on a listing
// answers "[0]" rather than none; the two saves empty the error on a time-out and leave it to the
// engine.
const OutcomeCase kOutcomeCases[] = {
    {"getFolderList", "tasks.tasklists.list", 404,
     [](Subject& s) { return shown(s.tasks.getFolderList()); }, "none", kServiceError, "[0]",
     kClear},
    {"getRecordList", "tasks.tasks.list", 404,
     [](Subject& s) { return shown(s.tasks.getRecordList(s.list, "")); }, "none", kServiceError,
     "[0]", kClear},
    {"getCount", "tasks.tasks.list", 400,
     [](Subject& s) { return shown(s.tasks.getCount(s.list)); }, "-1", kServiceError, "-1", kClear},
    {"openFolder", "tasks.tasklists.get", 404,
     [](Subject& s) { return shown(s.tasks.openFolder("@default")); }, "none", kServiceError,
     "none", kClear},
    {"newFolder", "tasks.tasklists.insert", 500,
     [](Subject& s) { return shown(s.tasks.newFolder(s.list, "Fresh")); }, "NO", kServiceError,
     "NO", kClear},
    {"openRecord", "tasks.tasks.get", 404,
     [](Subject& s) { return shown(s.tasks.openRecord(s.taskId)); }, "none", kServiceError, "none",
     kClear},
    {"recordExists", "tasks.tasks.get", 404,
     [](Subject& s) { return shown(s.tasks.recordExists(s.taskId)); }, "NO", kClear, "NO", kClear},
    {"deleteRecord", "tasks.tasks.delete", 404,
     [](Subject& s) { return shown(s.tasks.deleteRecord(s.taskId, false)); }, "NO", kServiceError,
     "NO", kClear},
    {"saveRecord new", "tasks.tasks.insert", 400,
     [](Subject& s) { return shown(s.tasks.saveRecord(Task(), s.list, "", true)); }, "!!ERROR!!",
     kServiceError, "!!ERROR!!", kEmptied},
    {"saveRecord existing", "tasks.tasks.update", 404,
     [](Subject& s) { return shown(s.tasks.saveRecord(existing(s.taskId), s.list, "", false)); },
     "!!ERROR!!", kServiceError, "!!ERROR!!", kEmptied},
};

class TaskOutcomeTest : public TaskGuardTest, public ::testing::WithParamInterface<OutcomeCase> {
protected:
    // The marker is compared before anything else; any other text is a message that must come with
    // code -400.
    void expectErrorAs(const std::string& expected, const std::string& serviceMessage, int status) {
        if (expected == kClear) {
            expectClear(error());
        } else if (expected == kEmptied) {
            expectError(error(), "", 0);
        } else if (expected == kServiceError) {
            EXPECT_EQ(error().Message(), serviceMessage);
            EXPECT_EQ(error().Code(), status);
        } else {
            expectError(error(), expected, -400);
        }
    }

    // The current list's id, or none when no list is held.
    std::optional<std::string> currentListId() const {
        const auto& current = tasks_->m_currentFolder();
        return current ? current->identifier() : std::nullopt;
    }
};

// The task planted as current shows that a failure does not replace it, and a single request shows
// the status was not retried.
TEST_P(TaskOutcomeTest, AFailureAnswersTheFailureValue) {
    const OutcomeCase& c = GetParam();
    const std::string message = std::string("Backend trouble in ") + c.name;
    google_.injectFault(c.method, fake::Fault::httpStatus(c.failureStatus, message));
    tasks_->setCurrentTask(Task(nlohmann::ordered_json{{"id", "before"}}));

    EXPECT_EQ(c.call(subject_), c.failureValue);

    expectErrorAs(c.failureError, message, c.failureStatus);
    // Only openFolder clears the current list when it fails; every other operation keeps the list
    // opened in SetUp.
    if (std::string(c.name) == "openFolder") {
        EXPECT_EQ(currentListId(), std::nullopt) << "a failed open leaves no current list";
    } else {
        EXPECT_EQ(currentListId(), store().defaultListId()) << "a failure leaves the current list";
    }
    EXPECT_EQ(tasks_->m_currentTask()->identifier(), "before");
    EXPECT_EQ(google_.requestCount(c.method), 1u) << "sent once, not retried";
}

// An unanswered request runs until the wait ends; the values checked are the time-out column, with
// an empty message and code 0.
TEST_P(TaskOutcomeTest, ATimeOutAnswersItsOwnValue) {
    const OutcomeCase& c = GetParam();
    google_.injectFault(c.method, fake::Fault::unanswered());

    EXPECT_EQ(c.call(subject_), c.timeOutValue);

    expectErrorAs(c.timeOutError, "", 0);
    if (std::string(c.name) == "openFolder") {
        EXPECT_EQ(currentListId(), std::nullopt) << "nothing opened: no current list";
    } else {
        EXPECT_EQ(currentListId(), store().defaultListId());
    }
}

// Test names cannot hold spaces, so "saveRecord new" becomes saveRecord_new.
INSTANTIATE_TEST_SUITE_P(EveryRequest, TaskOutcomeTest, ::testing::ValuesIn(kOutcomeCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
}  // namespace brisvane::testing
