// Google Tasks through the host as FileMaker calls it: task lists walked as
// folders of the type "task", their tasks as records, the filter lines the
// walk sends, and tasks created, changed and completed field by field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::SizeIs;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

// The method id of a task-list request, used to look those requests up in the emulator's log.
constexpr const char* kTaskList = "tasks.tasks.list";

// A task to add with only a title and, if given, a due date as text.
fake::TasksStore::NewTask task(std::string title, std::optional<std::string> due = {}) {
    fake::TasksStore::NewTask t;
    t.title = std::move(title);
    t.due = std::move(due);
    return t;
}

class TaskFunctionTest : public SignedInFunctionTest {
protected:
    fake::TasksStore& store() { return google_.tasks(); }

    // "Errands" with five open tasks and one done.
    std::vector<std::string> fillErrands() {
        // Returns the six IDs in the order they were added, with the completed task last; its
        // completion time is given in milliseconds since the Unix epoch.
        errands_ = store().addList("Errands");
        std::vector<std::string> ids;
        for (int i = 1; i <= 5; ++i) {
            ids.push_back(store().addTask(errands_, task("Errand " + std::to_string(i))));
        }
        auto done = task("Done errand", "2025-07-07");
        done.completed = true;
        done.completedMillis = 1751882400000;  // 2025-07-07T10:00:00Z
        ids.push_back(store().addTask(errands_, done));
        return ids;
    }

    // Opens Errands by its ID with the type "task"; fillErrands must run first to set errands_.
    std::string openErrands() { return callWith("ZORV_OpenFolder", {errands_, "task"}); }

    std::string errands_;
};

TEST_F(TaskFunctionTest, TaskListsWalkInTheServicesOrderToEnd) {
    const std::string errands = store().addList("Errands");
    const std::string work = store().addList("Work");

    // The type is matched regardless of case. The walk starts with the default list and then
    // follows the service's order of lists.
    std::vector<std::string> walked{call("ZORV_GetFirstFolder", {"Task"})};
    for (const std::string& id : walk("ZORV_GetNextFolder")) walked.push_back(id);

    EXPECT_THAT(walked, ElementsAre(store().defaultListId(), errands, work));
    EXPECT_EQ(errorText(), kSuccessText);
    // The folder property reads the list the walk stopped on, which is Work, the last one; a name
    // that is not a field fails with -16014 and the name as its Extended line.
    EXPECT_EQ(call("ZORV_GetFolderProperty", {"title"}), "Work");
    EXPECT_EQ(call("ZORV_GetFolderProperty", {"colour"}), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: Invalid field name specified.\r\nCode: -16014\r\nExtended: colour");
}

TEST_F(TaskFunctionTest, TasksOfAListWalkOverEveryPageToEnd) {
    const std::vector<std::string> ids = fillErrands();
    // With two tasks per page the six tasks take three list requests, counted only after the log
    // is cleared, so the count of 6 was worked out before the walk began.
    google_.setPageSize(2);  // six tasks: three pages

    ASSERT_EQ(openErrands(), "0") << errorText();
    EXPECT_EQ(call("ZORV_GetRecordCount"), "6");
    google_.clearRequests();

    std::vector<std::string> walked{call("ZORV_GetFirstRecord")};
    for (const std::string& id : walk("ZORV_GetNextRecord")) walked.push_back(id);

    EXPECT_THAT(walked, ElementsAreArray(ids));
    // Calling again after END still answers END, and the current record stays the last task.
    EXPECT_EQ(call("ZORV_GetNextRecord"), "END");
    EXPECT_EQ(call("ZORV_GetFieldValue", {"title"}), "Done errand");
    EXPECT_THAT(google_.requests(kTaskList), SizeIs(3));
}

TEST_F(TaskFunctionTest, AllTasksWithoutAFolderAreTheDefaultLists) {
    fillErrands();
    const std::string mine = store().addTask("@default", task("Mine"));

    // With no folder opened the walk covers only the default list, so the answer is that list's
    // one task ID.
    EXPECT_EQ(call("ZORV_GetAllRecords", {"TASK"}), mine);
    EXPECT_EQ(call("ZORV_GetRecordCount"), "1");
    EXPECT_EQ(call("ZORV_GetFieldValue", {"title"}), "Mine");
}

TEST_F(TaskFunctionTest, ANewListIsCreatedFromTheCurrentOne) {
    ASSERT_EQ(call("ZORV_GetFirstFolder", {"task"}), store().defaultListId());
    EXPECT_EQ(call("ZORV_NewFolder", {"Holiday"}), "0") << errorText();
    ASSERT_THAT(store().lists(), SizeIs(2));
    EXPECT_EQ(store().lists()[1].title, "Holiday");
}

struct FilterCase {
    const char* field;
    const char* value;
    const char* parameter;
    // The value expected in the query; nullopt means the parameter is absent.
    std::optional<std::string> sent;
};

TEST_F(TaskFunctionTest, EachFilterFieldIsSentAsItsParameter) {
    fillErrands();
    const FilterCase cases[] = {
        {"completedMin", "07/01/2025", "completedMin", "2025-07-01T00:00:00Z"},
        {"completedMax", "07-31-2025 06:30 PM", "completedMax", "2025-07-31T18:30:00Z"},
        // Due bounds are calendar dates, written as `due` is.
        {"dueMin", "07/01/2025", "dueMin", "2025-07-01T00:00:00.000Z"},
        {"dueMax", "07/31/2025", "dueMax", "2025-07-31T00:00:00.000Z"},
        {"updatedMin", "07-01-2025 08:00", "updatedMin", "2025-07-01T08:00:00Z"},
        {"maxResults", "3", "maxResults", "3"},
        {"showCompleted", "no", "showCompleted", "false"},
        {"showDeleted", "yes", "showDeleted", "true"},
        {"showHidden", "1", "showHidden", "true"},
        // The field name is matched without regard to case before the line
        // is written, so the key reaches the adapter spelled its own way.
        {"DUEMIN", "07/01/2025", "dueMin", "2025-07-01T00:00:00.000Z"},
        // A date no input pattern reads sends nothing.
        {"dueMin", "next week", "dueMin", std::nullopt},
    };
    // Each case opens the list again before adding its one line and reads only the first list
    // request of its walk.
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value);
        ASSERT_EQ(openErrands(), "0");
        ASSERT_EQ(callWith("ZORV_FilterByField", {c.field, c.value}), "0") << errorText();
        google_.clearRequests();
        call("ZORV_GetFirstRecord");
        EXPECT_EQ(errorText(), kSuccessText);
        const auto lists = google_.requests(kTaskList);
        ASSERT_FALSE(lists.empty());
        EXPECT_EQ(lists[0].queryValue(c.parameter), c.sent);
    }
}

// The two lines apply together: showCompleted brings in the done task, and completedMin after
// 07/01/2025 keeps only that task, which was completed on 07-07.
TEST_F(TaskFunctionTest, FilterLinesAddUpAndNarrowTheWalk) {
    const std::vector<std::string> ids = fillErrands();
    ASSERT_EQ(openErrands(), "0");
    ASSERT_EQ(call("ZORV_FilterByField", {"showCompleted", "true"}), "0");
    ASSERT_EQ(call("ZORV_FilterByField", {"completedMin", "07/01/2025", "1"}), "0");

    EXPECT_EQ(call("ZORV_GetFirstRecord"), ids.back());
    EXPECT_EQ(call("ZORV_GetNextRecord"), "END");
    const auto sent = google_.requests(kTaskList).back();
    EXPECT_EQ(sent.queryValue("showCompleted"), "true");
    EXPECT_EQ(sent.queryValue("completedMin"), "2025-07-01T00:00:00Z");
}

TEST_F(TaskFunctionTest, AnUnknownFilterFieldFailsTheWalk) {
    fillErrands();
    ASSERT_EQ(openErrands(), "0");
    // The unknown field is accepted when the line is added; the walk that uses the line fails with
    // -400 before sending a list request.
    ASSERT_EQ(call("ZORV_FilterByField", {"colour", "red"}), "0");

    EXPECT_EQ(call("ZORV_GetFirstRecord"), "!!ERROR!!");
    // The reason names the line, never the library's own index check.
    EXPECT_EQ(errorText(),
              "Message: Exception: Task filter line 1 is empty and has no value: its field name "
              "is not one of the task filter fields.\r\nCode: -400\r\nExtended: GetFirstRecord");
    EXPECT_EQ(google_.requestCount(kTaskList), 0u);
}

TEST_F(TaskFunctionTest, TheLastModifiedStampIsSentAsUpdatedMin) {
    fillErrands();
    ASSERT_EQ(openErrands(), "0");
    // The date without a time is sent as midnight UTC of that day.
    ASSERT_EQ(call("ZORV_FilterByLastModified", {"12/31/2024"}), "0") << errorText();

    call("ZORV_GetFirstRecord");

    EXPECT_EQ(google_.requests(kTaskList).back().queryValue("updatedMin"), "2024-12-31T00:00:00Z");
}

// A new record shows an empty status until it is saved. The due date is stored as a date only, and
// the field name is matched regardless of case.
TEST_F(TaskFunctionTest, ANewTaskIsSavedThenUpdatedThenCompleted) {
    fillErrands();
    ASSERT_EQ(openErrands(), "0");
    ASSERT_EQ(call("ZORV_NewRecord"), "0") << errorText();
    EXPECT_EQ(call("ZORV_GetFieldValue", {"status"}), "");
    ASSERT_EQ(call("ZORV_SetFieldValue", {"Title", "Buy stamps"}), "0");
    ASSERT_EQ(call("ZORV_SetFieldValue", {"due", "08/01/2025"}), "0");

    const std::string id = call("ZORV_SaveRecord");
    ASSERT_NE(id, "!!ERROR!!") << errorText();
    auto stored = store().task(errands_, id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, "Buy stamps");
    EXPECT_EQ(stored->due, "2025-08-01");
    EXPECT_EQ(call("ZORV_GetFieldValue", {"status"}), "needsAction");

    // Opened again, it is an existing task: saving updates it.
    ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "task"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_SetFieldValue", {"notes", "First class"}), "0");
    ASSERT_EQ(call("ZORV_SaveRecord"), id) << errorText();
    EXPECT_EQ(store().task(errands_, id)->notes, "First class");

    // Setting completed marks the task done; 1754126100000 ms is 2025-08-02T09:15:00Z, and it is
    // read back with seconds added.
    ASSERT_EQ(call("ZORV_SetFieldValue", {"completed", "08-02-2025 09:15 AM"}), "0");
    ASSERT_EQ(call("ZORV_SaveRecord"), id) << errorText();
    stored = store().task(errands_, id);
    EXPECT_TRUE(stored->completed);
    EXPECT_EQ(stored->completedMillis, 1754126100000);  // 2025-08-02T09:15:00Z
    EXPECT_EQ(call("ZORV_GetFieldValue", {"status"}), "completed");
    EXPECT_EQ(call("ZORV_GetFieldValue", {"completed"}), "08-02-2025 09:15:00 AM");
    // Errands held six tasks, so seven means that the two later saves updated the new task and did
    // not add another one.
    EXPECT_EQ(store().tasks(errands_).size(), 7u) << "one task made, none copied";
}

TEST_F(TaskFunctionTest, ATaskOpensOnlyInAListOpenedByItsId) {
    const std::vector<std::string> ids = fillErrands();
    ASSERT_EQ(call("ZORV_GetFirstFolder", {"task"}), store().defaultListId());
    // Walking the folders makes Errands current without opening it, so a task in it cannot be
    // opened by ID until ZORV_OpenFolder names the list.
    ASSERT_EQ(call("ZORV_GetNextFolder"), errands_);

    EXPECT_EQ(callWith("ZORV_OpenRecord", {ids[0], "task"}), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: Invalid record ID specified.\r\nCode: -16003\r\nExtended: OpenRecord");

    ASSERT_EQ(openErrands(), "0");
    EXPECT_EQ(callWith("ZORV_OpenRecord", {ids[0], "Task"}), "0");
    EXPECT_EQ(call("ZORV_GetFieldValue", {"title"}), "Errand 1");
}

struct FieldCase {
    const char* name;
    // written is nullptr for a field that is read only; read is the value expected after the save.
    const char* written;  // nullptr: read only
    std::string read;     // after the save
};

TEST_F(TaskFunctionTest, EveryFieldIsReadAndTheWritableOnesWritten) {
    errands_ = store().addList("Errands");
    auto report = task("Report", "2025-07-15");
    report.notes = "Figures";
    report.links.push_back({"email", "Q2", "https://mail.google.com/mail/#all/1"});
    report.links.push_back({"email", "Q3", "https://mail.google.com/mail/#all/2"});
    const std::string id = store().addTask(errands_, report);
    ASSERT_EQ(openErrands(), "0");
    ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "task"}), "0");
    const auto stored = *store().task(errands_, id);

    const FieldCase cases[] = {
        {"title", "Quarterly report", "Quarterly report"},
        {"notes", "Figures and charts", "Figures and charts"},
        {"due", "07/20/2025", "07-20-2025 12:00:00 AM"},
        {"completed", "07-18-2025 05:00 PM", "07-18-2025 05:00:00 PM"},
        {"status", "completed", "completed"},
        // The service leaves "deleted" out of a task that is not.
        {"deleted", "no", ""},
        {"id", nullptr, id},
        {"resourcename", nullptr, id},
        {"kind", nullptr, "tasks#task"},
        {"links", nullptr,
         "https://mail.google.com/mail/#all/1\nhttps://mail.google.com/mail/#all/2"},
        {"parent", nullptr, ""},
        {"position", nullptr, stored.position},
    };
    // All writable fields are set before the one save, then every field is read back; each
    // read-only field must refuse "x" with -16013 and its own name.
    for (const FieldCase& c : cases) {
        if (!c.written) continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callWith("ZORV_SetFieldValue", {c.name, c.written}), "0") << errorText();
    }
    ASSERT_EQ(call("ZORV_SaveRecord"), id) << errorText();
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callWith("ZORV_GetFieldValue", {c.name}), c.read);
        if (!c.written) {
            EXPECT_EQ(callWith("ZORV_SetFieldValue", {c.name, "x"}), "!!ERROR!!");
            EXPECT_EQ(errorText(), std::string("Message: Field is read-only.\r\nCode: -16013\r\n"
                                               "Extended: ") +
                                       c.name);
        }
    }
    const auto saved = *store().task(errands_, id);
    EXPECT_EQ(saved.title, "Quarterly report");
    EXPECT_EQ(saved.due, "2025-07-20");
    EXPECT_TRUE(saved.completed);
    EXPECT_FALSE(saved.deleted);
    // Field names are matched regardless of case when read, and a name that is not a task field
    // fails with -16014.
    EXPECT_EQ(call("ZORV_GetFieldValue", {"updated"}), call("ZORV_GetFieldValue", {"UPDATED"}));
    EXPECT_NE(call("ZORV_GetFieldValue", {"etag"}), "");
    EXPECT_EQ(call("ZORV_GetFieldValue", {"hidden"}), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: Invalid field name specified.\r\nCode: -16014\r\nExtended: hidden");
}

// Registered in UTC and again in a zone east and a zone west of it.
class TaskDueFunctionTest : public TaskFunctionTest {};

TEST_F(TaskDueFunctionTest, ADueDateTypedIsTheDateSavedAndRead) {
    // Each typed value gives the date 03-05-2024; the times 11:30 PM and 12:15 AM are close to
    // midnight, so a conversion through a zone offset would move the date.
    for (const char* typed : {"03/05/2024", "03-05-2024 11:30 PM", "03-05-2024 12:15 AM"}) {
        SCOPED_TRACE(typed);
        ASSERT_EQ(call("ZORV_OpenFolder", {"@default", "task"}), "0") << errorText();
        ASSERT_EQ(call("ZORV_NewRecord", {"task"}), "0");
        ASSERT_EQ(call("ZORV_SetFieldValue", {"due", typed}), "0");
        EXPECT_EQ(call("ZORV_GetFieldValue", {"due"}), "03-05-2024 12:00:00 AM");

        const std::string id = call("ZORV_SaveRecord");
        ASSERT_NE(id, "!!ERROR!!") << errorText();
        EXPECT_EQ(store().task("@default", id)->due, "2024-03-05");
        EXPECT_EQ(call("ZORV_GetFieldValue", {"due"}), "03-05-2024 12:00:00 AM");
    }
}

}  // namespace
}  // namespace brisvane::testing
