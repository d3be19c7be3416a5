// Task lists as folders: listing, opening, creating, their properties, and
// counting the tasks of a list.
#include "tests/tasks/task_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;

class TaskListTest : public TaskTest {};

// The store holds the default list ahead of the two added ones, so three lists at two per page
// take two requests and keep the store's order.
TEST_F(TaskListTest, ListsComeInTheServicesOrderOverEveryPage) {
    const std::string errands = store().addList("Errands");
    const std::string work = store().addList("Work");
    google_.setPageSize(2);

    const auto lists = tasks_->getFolderList();

    ASSERT_TRUE(lists);
    EXPECT_THAT(idsOf(*lists), ElementsAre(store().defaultListId(), errands, work));
    EXPECT_EQ((*lists)[1].title(), "Errands");
    EXPECT_THAT(google_.requests("tasks.tasklists.list"), SizeIs(2));
    expectClear(error());
}

// Opening replaces the current list; a failed open clears it rather than leaving the earlier one,
// and keeps the service's 404.
TEST_F(TaskListTest, OpeningAListMakesItCurrentAndAFailureLeavesNone) {
    const std::string errands = store().addList("Errands");

    const auto opened = tasks_->openFolder(errands);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->title(), "Errands");
    EXPECT_EQ(tasks_->m_currentFolder()->identifier(), errands);

    EXPECT_EQ(tasks_->openFolder("no-such-list"), std::nullopt);
    EXPECT_EQ(error().Code(), 404);
    EXPECT_EQ(tasks_->m_currentFolder(), std::nullopt) << "not the list opened before";
}

// The alias is resolved by the service, and the opened list carries the default list's real id.
TEST_F(TaskListTest, TheDefaultListOpensByItsAlias) {
    const auto opened = tasks_->openFolder("@default");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->identifier(), store().defaultListId());
}

// listOf clears the current list and the recorded requests, so the current list and insert request
// checked here come from newFolder alone.
TEST_F(TaskListTest, ANewListIsCreatedWithItsTitleAndBecomesCurrent) {
    const auto parent = listOf("@default");

    // The new list becomes current and the list passed in is recorded as its parent.
    EXPECT_TRUE(tasks_->newFolder(parent, "Holiday"));

    const auto lists = store().lists();
    ASSERT_THAT(lists, SizeIs(2));
    EXPECT_EQ(lists[1].title, "Holiday");
    EXPECT_EQ(tasks_->m_currentFolder()->identifier(), lists[1].id);
    EXPECT_EQ(tasks_->m_currentFolderParent()->identifier(), store().defaultListId());
    const auto body = nlohmann::json::parse(lastRequest("tasks.tasklists.insert").body);
    // The insert body holds only the title; nothing from the parent list is sent.
    EXPECT_EQ(body, nlohmann::json({{"title", "Holiday"}}));
}

// With no list held, getCurrentFolder answers none and sets the -400 error; once a list is open
// the same call clears the error.
TEST_F(TaskListTest, TheCurrentListIsAnErrorUntilOneIsHeld) {
    EXPECT_EQ(tasks_->getCurrentFolder(), std::nullopt);
    expectError(error(), "No current task list folder in memory.", -400);

    tasks_->openFolder("@default");
    ASSERT_TRUE(tasks_->getCurrentFolder());
    expectClear(error());
}

// Deleted tasks are not cleared at the service: the call answers true without sending any request.
TEST_F(TaskListTest, ClearingDeletedTasksSendsNothing) {
    EXPECT_TRUE(tasks_->clearDeletedRecords());
    EXPECT_THAT(google_.requests(), ::testing::IsEmpty());
}

struct PropertyCase {
    const char* name;
    std::optional<std::string> answer;
};

TEST_F(TaskListTest, PropertiesAreReadByNameWithoutRegardToCase) {
    // A fixed clock makes the list's updated stamp known, so its shown form, midnight as 12:00:00
    // AM in month-day-year order, can be compared exactly.
    store().setNowMillis(1735689600000);  // 2025-01-01T00:00:00Z
    const std::string errands = store().addList("Errands");
    const auto list = listOf(errands);
    const std::string selfLink = list.selfLink().value_or("<none>");
    ASSERT_EQ(selfLink, google_.root() + "/tasks/v1/users/@me/lists/" + errands);

    // resourceName answers the id, and TITLE is read like title.
    const PropertyCase cases[] = {
        {"title", "Errands"},
        {"TITLE", "Errands"},
        {"id", errands},
        {"resourceName", errands},
        {"kind", "tasks#taskList"},
        {"etag", list.etag()},
        {"selfLink", selfLink},
        {"updated", "01-01-2025 12:00:00 AM"},
    };
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tasks_->getFolderProperty(list, c.name), c.answer);
        expectClear(error());
    }
    // Every property comes from the list already held; none of them asks the service again.
    EXPECT_THAT(google_.requests(), ::testing::IsEmpty());
}

// A list holding only an id answers none without an error for a known field it lacks; an unknown
// name answers "!!ERROR!!" and the error names the field.
TEST_F(TaskListTest, AnAbsentPropertyIsNoneAndAnUnknownOneAnError) {
    const BVTask::TaskList bare(nlohmann::ordered_json{{"id", "L1"}});
    EXPECT_EQ(tasks_->getFolderProperty(bare, "updated"), std::nullopt);
    EXPECT_EQ(tasks_->getFolderProperty(bare, "title"), std::nullopt);
    expectClear(error());

    EXPECT_EQ(tasks_->getFolderProperty(bare, "Colour"), "!!ERROR!!");
    expectError(error(), "Invalid field name specified.", -16014, "Colour");
}

// The completed task is counted too, so six, over three pages of two; each request asks only for
// ids through the fields mask.
TEST_F(TaskListTest, TheCountCoversEveryPageAndAsksOnlyForIds) {
    const std::string errands = store().addList("Errands");
    for (int i = 1; i <= 5; ++i) store().addTask(errands, newTask("Task " + std::to_string(i)));
    auto done = newTask("Done");
    done.completed = true;
    store().addTask(errands, done);
    google_.setPageSize(2);

    EXPECT_EQ(tasks_->getCount(listOf(errands)), 6);

    const auto sent = google_.requests(kListTasks);
    ASSERT_THAT(sent, SizeIs(3));
    for (const auto& request : sent) {
        EXPECT_EQ(request.queryValue("fields"), "nextPageToken,items(id)");
        EXPECT_THAT(request.rawPath, ::testing::HasSubstr("/lists/" + errands + "/tasks"));
    }
    expectClear(error());
}

// A list with no tasks counts zero and is not an error.
TEST_F(TaskListTest, AnEmptyListCountsZero) {
    EXPECT_EQ(tasks_->getCount(listOf("@default")), 0);
    expectClear(error());
}

}  // namespace
}  // namespace brisvane::testing
