// A new task saved while another service's folder is current goes to the
// default list, and a save that fails reads as every other save's failure,
// in both editions, through the host.
#include <gtest/gtest.h>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

class NewTaskOutsideAListTest : public SignedInFunctionTest,
                                public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }
};

TEST_P(NewTaskOutsideAListTest, GoesToTheDefaultList) {
    const std::string work = google_.calendar().addCalendar("Work", "UTC");
    struct Case {
        const char* current;
        std::vector<std::string> open;  // the function and its arguments
    };
    const Case cases[] = {
        {"a calendar of the list", {"ZORV_GetFirstFolder", "calendar"}},
        {"a calendar opened by ID", {"ZORV_OpenFolder", work, "calendar"}},
        {"a contact group", {"ZORV_GetFirstFolder", "contact"}},
        {"a label", {"ZORV_OpenFolder", "INBOX", "mail"}},
    };
    const std::string defaultList = google_.tasks().defaultListId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        ASSERT_NE(callWith(c.open[0], {c.open.begin() + 1, c.open.end()}), "!!ERROR!!")
            << errorText();
        ASSERT_EQ(call("ZORV_NewRecord", {"task"}), "0") << errorText();
        const std::string title = std::string("Task beside ") + c.current;
        ASSERT_EQ(callWith("ZORV_SetFieldValue", {"title", title}), "0") << errorText();
        const size_t before = google_.tasks().tasks(defaultList).size();

        const std::string id = call("ZORV_SaveRecord");
        ASSERT_NE(id, "!!ERROR!!") << errorText();
        EXPECT_EQ(errorCode(), "0");
        const auto saved = google_.tasks().task(defaultList, id);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->title, title);
        EXPECT_EQ(google_.tasks().tasks(defaultList).size(), before + 1);
    }
}

// A save Google did not answer in time, or answered with no task or no ID,
// says so as an event's or a person's save does; Google's refusal stays its own.
TEST_P(NewTaskOutsideAListTest, AFailedSaveSaysWhatWentWrong) {
    const std::string list = google_.tasks().addList("Errands");
    struct Case {
        const char* name;
        fake::Fault fault;
        std::string error;
    };
    const std::string unreadable =
        "Message: The service's answer could not be read as JSON.\r\nCode: -1017";
    const Case cases[] = {
        {"no answer in time", fake::Fault::unanswered(),
         "Message: The request timed out.\r\nCode: -1001\r\nExtended: SaveRecord"},
        {"not JSON", fake::Fault::malformedBody(), unreadable},
        {"empty", fake::Fault::emptyBody(), unreadable},
        {"a task without an ID", fake::Fault::body(R"({"kind":"tasks#task","title":"Post"})"),
         unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(callWith("ZORV_OpenFolder", {list, "task"}), "0") << errorText();
        ASSERT_EQ(call("ZORV_NewRecord"), "0") << errorText();
        ASSERT_EQ(callWith("ZORV_SetFieldValue", {"title", "Post"}), "0") << errorText();
        google_.injectFault("tasks.tasks.insert", c.fault);

        EXPECT_EQ(call("ZORV_SaveRecord"), "!!ERROR!!");
        EXPECT_EQ(errorText().substr(0, c.error.size()), c.error);
        google_.releaseHeld();
    }
    google_.injectFault("tasks.tasks.insert", fake::Fault::httpStatus(400, "Invalid task."));
    EXPECT_EQ(call("ZORV_SaveRecord"), "!!ERROR!!");
    EXPECT_EQ(errorCode(), "400");
}

INSTANTIATE_TEST_SUITE_P(Editions, NewTaskOutsideAListTest, ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace brisvane::testing
