// How a failure reads through the host: the answer stays the function's empty
// or failure value, so a script that loops to "END" keeps working, and
// ZORV_GetLastError says what went wrong — a server that never answers, or
// drips its answer a byte at a time, is a time-out with the operation's label,
// never "Success" and never an invalid ID. A folder list or a new folder that
// Google did not confirm answers the failure value.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

#include "testing/fake_google/demo_people.h"
#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

using ::testing::HasSubstr;

std::string timedOutRecord(const std::string& label) {
    return "Message: The request timed out.\r\nCode: -1001\r\nExtended: " + label;
}

class FailureRecordTest;

struct Flow {
    const char* name;
    const char* method;  // the request that meets the fault
    std::function<void(FailureRecordTest&)> prepare;
    std::function<std::string(FailureRecordTest&)> act;
    const char* answer;  // the function's answer, as a Part gives it for a failure
    const char* label;
};

struct Silence {
    const char* name;
    std::function<fake::Fault()> fault;
};

using Cell = std::tuple<Flow, Silence, const EditionCase*>;

class FailureRecordTest : public SignedInFunctionTest {
public:
    std::string mailId_, eventId_, primary_, taskList_, taskId_;

protected:
    void SetUp() override {
        SignedInFunctionTest::SetUp();
        mailId_ = google_.gmail().addMessage(mailOn(3, "Hello"), {"INBOX"});
        primary_ = google_.calendar().primaryId();
        taskList_ = google_.tasks().addList("Errands");
        fake::TasksStore::NewTask task;
        task.title = "Post";
        taskId_ = google_.tasks().addTask(taskList_, task);
    }
};

std::vector<Flow> flows() {
    using T = FailureRecordTest;
    auto none = [](T&) {};
    auto firstFolder = [](const char* type) {
        return [type](T& t) { return t.run({"ZORV_GetFirstFolder", type}); };
    };
    // A new folder is made beside an open one of its type.
    auto opened = [](std::function<std::string(T&)> id, const char* type) {
        return [id, type](T& t) { t.step({"ZORV_OpenFolder", id(t), type}); };
    };
    auto newFolder = [](T& t) { return t.run({"ZORV_NewFolder", "Late"}); };
    return {
        {"mail walk", "gmail.users.labels.list", none, firstFolder("mail"), "!!ERROR!!",
         "GetFirstFolder"},
        {"calendar walk", "calendar.calendarList.list", none, firstFolder("calendar"), "!!ERROR!!",
         "GetFirstFolder"},
        {"contacts walk", "people.contactGroups.list", none, firstFolder("contact"), "!!ERROR!!",
         "GetFirstFolder"},
        {"task walk", "tasks.tasklists.list", none, firstFolder("task"), "!!ERROR!!",
         "GetFirstFolder"},
        {"new label", "gmail.users.labels.create",
         opened([](T&) { return std::string("INBOX"); }, "mail"), newFolder, "!!ERROR!!",
         "NewFolder"},
        {"new calendar", "calendar.calendars.insert",
         opened([](T& t) { return t.primary_; }, "calendar"), newFolder, "!!ERROR!!", "NewFolder"},
        {"new contact group", "people.contactGroups.create",
         opened([](T&) { return std::string("contactGroups/myContacts"); }, "contact"), newFolder,
         "!!ERROR!!", "NewFolder"},
        {"new task list", "tasks.tasklists.insert",
         opened([](T& t) { return t.taskList_; }, "task"), newFolder, "!!ERROR!!", "NewFolder"},
        {"message list", "gmail.users.messages.list",
         [](T& t) {
             t.step({"ZORV_OpenFolder", "INBOX", "mail"});
         },
         [](T& t) { return t.run({"ZORV_GetFirstRecord"}); }, "END", "GetFirstRecord"},
        {"calendar open", "calendar.calendars.get", none,
         [](T& t) {
             return t.run({"ZORV_OpenFolder", t.primary_, "calendar"});
         },
         "!!ERROR!!", "OpenFolder"},
        {"message open", "gmail.users.messages.get", none,
         [](T& t) {
             return t.run({"ZORV_OpenRecord", t.mailId_, "mail"});
         },
         "!!ERROR!!", "OpenRecord"},
        {"task open", "tasks.tasks.get",
         [](T& t) {
             t.step({"ZORV_OpenFolder", t.taskList_, "task"});
         },
         [](T& t) {
             return t.run({"ZORV_OpenRecord", t.taskId_, "task"});
         },
         "!!ERROR!!", "OpenRecord"},
        {"one-call contact", "people.people.createContact", none,
         [](T& t) {
             return t.run({"ZORV_CreateContact", "Quinn", "", "", "", "", "", ""});
         },
         "", "CreateContact"},
        {"one-call task", "tasks.tasks.insert", none,
         [](T& t) {
             return t.run({"ZORV_CreateTask", "01-15-2025", "Post", ""});
         },
         "", "CreateTask"},
        {"one-call mail", "gmail.users.messages.send", none,
         [](T& t) {
             return t.run({"ZORV_SendMail", "bob@example.com", "", "", "Hi", "Hello", "", ""});
         },
         "!!ERROR!!", "SendMail"},
    };
}

std::vector<Silence> silences() {
    return {
        {"never answering", [] { return fake::Fault::unanswered(); }},
        // Headers at once, then a byte every fifth of the wait: the transfer
        // is alive but never ends in time.
        {"dripping", [] { return fake::Fault::drip(requestWait() / 5); }},
    };
}

class SilentServer : public FailureRecordTest, public ::testing::WithParamInterface<Cell> {
protected:
    const EditionCase& edition() const override { return *std::get<2>(GetParam()); }
};

TEST_P(SilentServer, AnswersTheEmptyValueAndRecordsTheTimeOut) {
    const Flow& flow = std::get<0>(GetParam());
    flow.prepare(*this);
    if (HasFatalFailure()) return;
    google_.injectFault(flow.method, std::get<1>(GetParam()).fault());

    EXPECT_EQ(flow.act(*this), flow.answer);
    EXPECT_EQ(errorText(), timedOutRecord(flow.label));
    EXPECT_GE(google_.requestCount(flow.method), 1u) << "the fault was never met";
}

INSTANTIATE_TEST_SUITE_P(Flows, SilentServer,
                         ::testing::Combine(::testing::ValuesIn(flows()),
                                            ::testing::ValuesIn(silences()),
                                            ::testing::Values(&kDesktop, &kServer)),
                         [](const ::testing::TestParamInfo<Cell>& info) {
                             std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                                std::get<1>(info.param).name + "_" +
                                                std::get<2>(info.param)->name;
                             return testNameOf(name);
                         });

// A record list Google refused still ends a walk at "END"; the record keeps
// Google's reason instead of "Success".
class RefusedList : public FailureRecordTest,
                    public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }
};

TEST_P(RefusedList, EndsTheWalkWithTheServicesError) {
    step({"ZORV_OpenFolder", "INBOX", "mail"});
    google_.injectFault("gmail.users.messages.list",
                        fake::Fault::httpStatus(403, "Insufficient Permission"));
    EXPECT_EQ(call("ZORV_GetFirstRecord"), "END");
    EXPECT_THAT(errorText(), HasSubstr("Message: Insufficient Permission\r\nCode: 403"));

    // Every retry meets the failure too.
    google_.injectFault("tasks.tasks.list", fake::Fault::httpStatus(500), 50);
    EXPECT_EQ(call("ZORV_GetAllRecords", {"task"}), "END");
    EXPECT_THAT(errorText(), HasSubstr("Code: 500"));
    google_.clearFaults();
}

TEST_P(RefusedList, AnEmptyFolderIsStillASuccess) {
    const std::string empty = google_.tasks().addList("Nothing yet");
    step({"ZORV_OpenFolder", empty, "task"});
    EXPECT_EQ(call("ZORV_GetFirstRecord"), "END");
    EXPECT_EQ(errorText(), kSuccessText);
}

INSTANTIATE_TEST_SUITE_P(Editions, RefusedList, ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace brisvane::testing
