// One task: opening, starting, testing, deleting and saving it.
#include "tests/tasks/task_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Task = BVTask::Task;

class TaskRecordTest : public TaskTest {
protected:
    // Each test starts with an Errands list holding one task that has a due date, and with no list
    // held.
    void SetUp() override {
        TaskTest::SetUp();
        errands_ = store().addList("Errands");
        taskId_ = store().addTask(errands_, newTask("Pick up the dry cleaning", "2025-07-12"));
    }

    // A list holding only its id, enough to name the parent when saving.
    BVTask::TaskList errandsList() {
        return BVTask::TaskList(nlohmann::ordered_json{{"id", errands_}});
    }

    nlohmann::json lastBody(std::string_view method) {
        return nlohmann::json::parse(lastRequest(method).body);
    }

    std::string errands_;
    std::string taskId_;
};

// With no list held, opening a task sends nothing and answers none without an error.
TEST_F(TaskRecordTest, ATaskOpensOnlyInTheListOpenedBefore) {
    EXPECT_EQ(tasks_->openRecord(taskId_), std::nullopt);
    expectClear(error());
    EXPECT_THAT(google_.requests(), IsEmpty());

    ASSERT_TRUE(tasks_->openFolder(errands_));
    const auto opened = tasks_->openRecord(taskId_);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->title(), "Pick up the dry cleaning");
    // A task that opens becomes the current task.
    EXPECT_EQ(tasks_->m_currentTask()->identifier(), taskId_);

    // A task of another list is not found there: the service's 404 is kept,
    // for the engine to tell from an outage.
    const std::string elsewhere = store().addTask("@default", newTask("Elsewhere"));
    // Looked up in the held Errands list, the default list's task gets a 404 and the current task
    // stays the one opened before.
    EXPECT_EQ(tasks_->openRecord(elsewhere), std::nullopt);
    EXPECT_EQ(error().Code(), 404) << error().toString();
    EXPECT_EQ(tasks_->m_currentTask()->identifier(), taskId_);
}

// A new task is an empty object that becomes current; it is sent only when it is saved.
TEST_F(TaskRecordTest, ANewTaskHasNoFieldsAndSendsNothing) {
    const auto task = tasks_->newRecord();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->json(), nlohmann::ordered_json::object());
    EXPECT_EQ(tasks_->m_currentTask()->json(), nlohmann::ordered_json::object());
    EXPECT_THAT(google_.requests(), IsEmpty());
}

struct ExistsCase {
    const char* name;
    bool openErrands;
    bool errandsTask;  // else a task of the default list
    bool known;
    bool answer;
    const char* listInPath;
};

// Each case starts with no list held, so the path shows whether the held list or the default one
// was asked; an unknown id or another list's task answers NO with the error clear.
TEST_F(TaskRecordTest, ExistenceIsAskedInTheHeldListOrTheDefaultOne) {
    const std::string mine = store().addTask("@default", newTask("Mine"));
    const ExistsCase cases[] = {
        {"known, in the held list", true, true, true, true, "errands"},
        {"unknown, in the held list", true, true, false, false, "errands"},
        {"another list's task", true, false, true, false, "errands"},
        {"no list held: the default one", false, false, true, true, "%40default"},
        {"no list held, another list's task", false, true, true, false, "%40default"},
    };
    for (const ExistsCase& c : cases) {
        SCOPED_TRACE(c.name);
        tasks_->setCurrentFolder(std::nullopt);
        if (c.openErrands) {
            ASSERT_TRUE(tasks_->openFolder(errands_));
        }
        // An unknown id, or a known one from the Errands list or from the default list.
        const std::string id = !c.known ? "no-such-task" : c.errandsTask ? taskId_ : mine;

        EXPECT_EQ(tasks_->recordExists(id), c.answer);

        expectClear(error());
        const std::string list = std::string(c.listInPath) == "errands" ? errands_ : c.listInPath;
        EXPECT_THAT(lastRequest(kGetTask).rawPath, EndsWith("/lists/" + list + "/tasks/" + id));
    }
}

// Deleting marks the task as deleted in the store instead of removing it; an unknown id answers NO
// and keeps the service's 404.
TEST_F(TaskRecordTest, DeletingMarksTheTaskDeletedOrAnswersTheServicesRefusal) {
    ASSERT_TRUE(tasks_->openFolder(errands_));

    EXPECT_TRUE(tasks_->deleteRecord(taskId_, false));
    expectClear(error());
    EXPECT_TRUE(store().task(errands_, taskId_)->deleted);

    EXPECT_FALSE(tasks_->deleteRecord("no-such-task", true));
    EXPECT_EQ(error().Code(), 404);
}

// With no list held the request goes to the default list's alias.
TEST_F(TaskRecordTest, WithoutAHeldListTheDefaultListsTaskIsDeleted) {
    const std::string mine = store().addTask("@default", newTask("Mine"));
    EXPECT_TRUE(tasks_->deleteRecord(mine, false));
    EXPECT_TRUE(store().task("@default", mine)->deleted);
    EXPECT_THAT(lastRequest("tasks.tasks.delete").rawPath,
                EndsWith("/lists/%40default/tasks/" + mine));
}

TEST_F(TaskRecordTest, ANewTaskIsInsertedIntoTheParentListAndBecomesCurrent) {
    Task task = *tasks_->newRecord();
    task.setTitle("Buy stamps");
    // An empty notes value is still sent, so the body has exactly the title and notes.
    task.setNotes("");

    const auto id = tasks_->saveRecord(task, errandsList(), "dontsend", true);

    ASSERT_TRUE(id && *id != "!!ERROR!!") << error().Message();
    const auto stored = store().task(errands_, *id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, "Buy stamps");
    EXPECT_FALSE(stored->completed);
    EXPECT_EQ(lastBody("tasks.tasks.insert"),
              nlohmann::json({{"title", "Buy stamps"}, {"notes", ""}}));
    EXPECT_EQ(tasks_->m_currentTask()->identifier(), id);
    // The current task is the service's answer, which carries the needsAction status it set.
    EXPECT_EQ(tasks_->m_currentTask()->status(), "needsAction");
}

TEST_F(TaskRecordTest, WithoutAParentANewTaskGoesToTheDefaultList) {
    Task task;
    task.setTitle("Somewhere");
    // A missing parent sends the new task to the default list.
    const auto id = tasks_->saveRecord(task, std::nullopt, std::nullopt, true);
    ASSERT_TRUE(id);
    EXPECT_TRUE(store().task("@default", *id));
}

TEST_F(TaskRecordTest, AnExistingTaskIsUpdatedWithEveryMemberItHolds) {
    ASSERT_TRUE(tasks_->openFolder(errands_));
    Task task = *tasks_->openRecord(taskId_);
    task.setTitle("Pick up the suits");

    // Saving an existing task answers its own id.
    EXPECT_EQ(tasks_->saveRecord(task, errandsList(), std::nullopt, false), taskId_);

    EXPECT_EQ(store().task(errands_, taskId_)->title, "Pick up the suits");
    EXPECT_EQ(store().task(errands_, taskId_)->due, "2025-07-12");
    const auto body = lastBody("tasks.tasks.update");
    EXPECT_EQ(body["id"], taskId_);
    EXPECT_EQ(body["due"], "2025-07-12T00:00:00.000Z");
    // The update body is the whole task as opened, so the due date is sent as a full timestamp and
    // members like kind go back unchanged.
    EXPECT_EQ(body["kind"], "tasks#task") << "members the adapter does not know are kept";
}

// Setting a completion time makes the status completed on the record passed in, in the body sent
// and on the current task.
TEST_F(TaskRecordTest, TheStatusFollowsTheCompletionTime) {
    ASSERT_TRUE(tasks_->openFolder(errands_));
    Task task = *tasks_->openRecord(taskId_);
    task.setCompleted("2025-07-11T10:00:00Z");

    ASSERT_EQ(tasks_->saveRecord(task, errandsList(), std::nullopt, false), taskId_);

    EXPECT_EQ(task.status(), "completed") << "set on the engine's record too";
    EXPECT_EQ(lastBody("tasks.tasks.update")["status"], "completed");
    const auto stored = store().task(errands_, taskId_);
    EXPECT_TRUE(stored->completed);
    EXPECT_EQ(tasks_->m_currentTask()->status(), "completed");
    // The service gives the completion time back with milliseconds added.
    EXPECT_EQ(tasks_->m_currentTask()->completed(), "2025-07-11T10:00:00.000Z");
}

TEST_F(TaskRecordTest, ClearingTheCompletionTimeLeavesTheStatusAsItWas) {
    auto done = newTask("Done");
    done.completed = true;
    const std::string doneId = store().addTask(errands_, done);
    ASSERT_TRUE(tasks_->openFolder(errands_));
    Task task = *tasks_->openRecord(doneId);
    // An empty value removes completed from the task; the status is left as the service had it.
    ASSERT_TRUE(tasks_->setFieldData(task, "completed", "", std::nullopt));

    ASSERT_EQ(tasks_->saveRecord(task, errandsList(), std::nullopt, false), doneId);

    const auto body = lastBody("tasks.tasks.update");
    EXPECT_EQ(body["status"], "completed");
    EXPECT_FALSE(body.contains("completed"));
}

TEST_F(TaskRecordTest, AnAnswerWithoutATaskIsNotASave) {
    // Neither an empty body nor an object whose id is a number counts as a task, so each is a
    // failed save.
    for (const fake::Fault& fault : {fake::Fault::emptyBody(), fake::Fault::body(R"({"id":5})")}) {
        google_.injectFault("tasks.tasks.insert", fault);
        // Cleared before each fault, so a current task after the call could only have come from
        // that answer.
        tasks_->setCurrentTask(std::nullopt);

        EXPECT_EQ(tasks_->saveRecord(Task(), errandsList(), std::nullopt, true), "!!ERROR!!");

        expectError(error(), "The service's answer could not be read as JSON.", -1017);
        EXPECT_EQ(tasks_->m_currentTask(), std::nullopt);
    }
}

}  // namespace
}  // namespace brisvane::testing
