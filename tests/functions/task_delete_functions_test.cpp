// Deleting tasks through the host: the engine asks every adapter in turn
// whether it knows the ID, the tasks adapter last.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

// Registers the shared FunctionEnvironment before any test runs.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

class TaskDeleteFunctionTest : public SignedInFunctionTest {
protected:
    // Adds a task straight to the emulator's store under the given list and returns its ID.
    std::string addTask(const std::string& listId, const std::string& title) {
        fake::TasksStore::NewTask task;
        task.title = title;
        return google_.tasks().addTask(listId, task);
    }
};

// The list is opened by its own ID before the delete; the task stays in the store with its deleted
// flag set.
TEST_F(TaskDeleteFunctionTest, AKnownTaskIsDeletedInTheListOpenedByItsId) {
    const std::string errands = google_.tasks().addList("Errands");
    const std::string id = addTask(errands, "Dry cleaning");
    ASSERT_EQ(callWith("ZORV_OpenFolder", {errands, "task"}), "0");

    EXPECT_EQ(callWith("ZORV_DeleteRecord", {id, "no"}), "0") << errorText();
    EXPECT_EQ(errorText(), kSuccessText);
    EXPECT_TRUE(google_.tasks().task(errands, id)->deleted);
}

TEST_F(TaskDeleteFunctionTest, WithoutAListOpenedTheDefaultListsTaskIsDeleted) {
    // The task is placed in "@default" and no folder is opened, yet ZORV_DeleteRecord still finds
    // it.
    const std::string id = addTask("@default", "Mine");

    EXPECT_EQ(callWith("ZORV_DeleteRecord", {id, "yes"}), "0") << errorText();
    EXPECT_TRUE(google_.tasks().task("@default", id)->deleted);
}

TEST_F(TaskDeleteFunctionTest, AnUnknownIdIsKnownToNoAdapter) {
    addTask("@default", "Mine");

    // No adapter claims the ID, so the call fails with -16011 and the one stored task is left as
    // it was.
    EXPECT_EQ(call("ZORV_DeleteRecord", {"no-such-task", "no"}), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: Invalid record ID specified.\r\nCode: -16011\r\nExtended: DeleteRecord");
    EXPECT_FALSE(google_.tasks().tasks("@default").front().deleted);
}

}  // namespace
}  // namespace brisvane::testing
