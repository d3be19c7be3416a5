// Which record a script writes to, through the host in both editions: after
// an open of a known type fails, no record is current, so field writes and a
// save answer the no-record error and nothing reaches Google; an open that
// asks no adapter keeps the record as it was; an existing task is saved in
// the list it was read from, wherever the folder cursor has gone since; a
// new record that a folder operation has made no longer new is never sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

using ::testing::IsEmpty;

constexpr const char* kError = "!!ERROR!!";

std::string noRecord(const std::string& label) {
    return "Message: No record currently opened.\r\nCode: -16007\r\nExtended: " + label;
}

nlohmann::ordered_json timedEvent(const std::string& summary) {
    return {{"summary", summary},
            {"start", {{"dateTime", "2025-01-06T10:00:00Z"}}},
            {"end", {{"dateTime", "2025-01-06T11:00:00Z"}}}};
}

class RecordStateTest : public SignedInFunctionTest {
public:
    std::string primary_, eventId_, taskList_, taskId_, otherList_, groupName_, personName_,
        mailId_;

protected:
    void SetUp() override {
        SignedInFunctionTest::SetUp();
        primary_ = google_.calendar().primaryId();
        eventId_ = google_.calendar().addEvent(primary_, timedEvent("Budget review"));
        taskList_ = google_.tasks().addList("Errands");
        fake::TasksStore::NewTask task;
        task.title = "Post";
        taskId_ = google_.tasks().addTask(taskList_, task);
        otherList_ = google_.tasks().addList("Work");
        groupName_ = google_.people().addGroup("Friends");
        personName_ = google_.people().add(
            {{"names", {{{"givenName", "Ann"}, {"familyName", "Smith"}}}}}, {groupName_});
        mailId_ = google_.gmail().addMessage(mailOn(3, "Hello"), {"INBOX"});
    }

    // The record made current first, and the open that then fails.
    struct Pair {
        const char* name;
        std::function<void(RecordStateTest&)> openFirst;
        const char* fieldOfFirst;  // a writable field of the first record
        const char* failingType;
        const char* getMethod;  // the request of the failing open
        std::function<std::string(RecordStateTest&)> failingId;
    };

    static std::vector<Pair> pairs() {
        using T = RecordStateTest;
        return {
            {"an event, then a task",
             [](T& t) {
                 t.step({"ZORV_OpenFolder", t.taskList_, "task"});
                 t.step({"ZORV_OpenRecord", t.eventId_, "event"});
             },
             "summary", "task", "tasks.tasks.get", [](T& t) { return t.taskId_; }},
            {"a contact, then a mail",
             [](T& t) {
                 t.step({"ZORV_OpenRecord", t.personName_, "contact"});
             },
             "givenName", "mail", "gmail.users.messages.get", [](T& t) { return t.mailId_; }},
        };
    }
};

struct FailureKind {
    const char* name;
    // The fault met by the failing open's request; none for an ID Google
    // does not know.
    std::function<std::optional<fake::Fault>()> fault;
};

std::vector<FailureKind> failureKinds() {
    return {
        {"time-out", [] { return fake::Fault::unanswered(); }},
        {"refused", [] { return fake::Fault::httpStatus(403, "Insufficient Permission"); }},
        {"unreadable", [] { return fake::Fault::malformedBody(); }},
        {"unknown ID", [] { return std::nullopt; }},
    };
}

class FailedOpen
    : public RecordStateTest,
      public ::testing::WithParamInterface<std::tuple<FailureKind, const EditionCase*>> {
protected:
    const EditionCase& edition() const override { return *std::get<1>(GetParam()); }
};

TEST_P(FailedOpen, LeavesNoRecordToWriteAndSendsNothing) {
    const FailureKind& kind = std::get<0>(GetParam());
    for (const Pair& pair : pairs()) {
        SCOPED_TRACE(pair.name);
        pair.openFirst(*this);
        if (HasFatalFailure()) return;
        // The first record is current and writable before the failed open.
        ASSERT_EQ(callWith("ZORV_SetFieldValue", {pair.fieldOfFirst, "Before"}), "0")
            << errorText();

        const auto fault = kind.fault();
        std::string id = pair.failingId(*this);
        if (fault) {
            google_.injectFault(pair.getMethod, *fault);
        } else {
            id = "unknown0id";
        }
        EXPECT_EQ(run({"ZORV_OpenRecord", id, pair.failingType}), kError);
        EXPECT_NE(errorCode(), "0");
        EXPECT_GE(google_.requestCount(pair.getMethod), 1u) << "the open asked nothing";

        google_.clearRequests();
        EXPECT_EQ(callWith("ZORV_SetFieldValue", {pair.fieldOfFirst, "After"}), kError);
        EXPECT_EQ(errorText(), noRecord("SetFieldValue"));
        EXPECT_EQ(call("ZORV_SaveRecord"), kError);
        EXPECT_EQ(errorText(), noRecord("SaveRecord"));
        EXPECT_EQ(callWith("ZORV_GetFieldValue", {pair.fieldOfFirst}), kError);
        EXPECT_EQ(errorText(), noRecord("GetFieldValue"));
        EXPECT_THAT(google_.requests(), IsEmpty()) << "a write went out";
    }
    EXPECT_EQ(google_.calendar().event(primary_, eventId_)->value("summary", ""), "Budget review");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailedOpen,
                         ::testing::Combine(::testing::ValuesIn(failureKinds()),
                                            ::testing::Values(&kDesktop, &kServer)),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                                std::get<1>(info.param)->name;
                             return testNameOf(name);
                         });

class RecordStateEditions : public RecordStateTest,
                            public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }
};

// Refused before any adapter is asked: the record opened before stays current.
TEST_P(RecordStateEditions, AnOpenThatAsksNoAdapterKeepsTheRecord) {
    step({"ZORV_OpenRecord", eventId_, "event"});
    google_.clearRequests();
    EXPECT_EQ(run({"ZORV_OpenRecord", taskId_, "bogus"}), kError);
    EXPECT_EQ(errorText(),
              "Message: Invalid record ID specified.\r\nCode: -16003\r\nExtended: "
              "OpenRecord");
    EXPECT_EQ(run({"ZORV_OpenRecord", taskId_, ""}), kError);
    EXPECT_EQ(errorCode(), "-16004");
    EXPECT_THAT(google_.requests(), IsEmpty());

    EXPECT_EQ(run({"ZORV_GetFieldValue", "summary"}), "Budget review");
    step({"ZORV_SetFieldValue", "summary", "Budget review 2"});
    EXPECT_EQ(call("ZORV_SaveRecord", {"dontsend"}), eventId_) << errorText();
    EXPECT_EQ(google_.calendar().event(primary_, eventId_)->value("summary", ""),
              "Budget review 2");
}

// The request that saved a task: its method and the list it named.
struct SentSave {
    std::string method;
    std::string path;
};

SentSave lastTaskSave(const fake::FakeGoogle& google) {
    auto saves = google.requests("tasks.tasks.update");
    const auto inserts = google.requests("tasks.tasks.insert");
    saves.insert(saves.end(), inserts.begin(), inserts.end());
    if (saves.size() != 1) return {"<" + std::to_string(saves.size()) + " saves>", ""};
    return {saves.front().method, saves.front().rawPath.substr(0, saves.front().rawPath.find('?'))};
}

// An existing task goes back to the list it was read from, as an event goes
// back to its calendar, whatever folder is current when it is saved.
TEST_P(RecordStateEditions, AnExistingTaskIsSavedInTheListItWasReadFrom) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> steps;  // after which the task is current
    };
    const std::vector<Case> cases = {
        {"walked, then a calendar walk",
         {{"ZORV_OpenFolder", taskList_, "task"},
          {"ZORV_GetFirstRecord"},
          {"ZORV_GetFirstFolder", "calendar"}}},
        {"opened, then another task list",
         {{"ZORV_OpenFolder", taskList_, "task"},
          {"ZORV_OpenRecord", taskId_, "task"},
          {"ZORV_OpenFolder", otherList_, "task"}}},
        {"opened, then a contact group",
         {{"ZORV_OpenFolder", taskList_, "task"},
          {"ZORV_OpenRecord", taskId_, "task"},
          {"ZORV_OpenFolder", groupName_, "contact"}}},
    };
    const std::string expectedPath = "/tasks/v1/lists/" + taskList_ + "/tasks/" + taskId_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& s : c.steps) {
            ASSERT_NE(run(s), kError) << s.front() << ": " << errorText();
        }
        const std::string title = std::string("Post: ") + c.name;
        step({"ZORV_SetFieldValue", "title", title});
        google_.clearRequests();
        EXPECT_EQ(call("ZORV_SaveRecord"), taskId_) << errorText();
        const SentSave sent = lastTaskSave(google_);
        EXPECT_EQ(sent.method, "PUT");
        EXPECT_EQ(sent.path, expectedPath);
        EXPECT_EQ(google_.tasks().task(taskList_, taskId_)->title, title);
    }
    EXPECT_THAT(google_.tasks().tasks(otherList_), IsEmpty());
}

// A new task goes to the list current at its first save and stays there.
TEST_P(RecordStateEditions, ASavedNewTaskIsSavedAgainInItsList) {
    step({"ZORV_OpenFolder", otherList_, "task"});
    step({"ZORV_NewRecord"});
    step({"ZORV_SetFieldValue", "title", "Call the bank"});
    const std::string id = call("ZORV_SaveRecord");
    ASSERT_NE(id, kError) << errorText();
    EXPECT_EQ(lastTaskSave(google_).path, "/tasks/v1/lists/" + otherList_ + "/tasks");

    step({"ZORV_OpenFolder", primary_, "calendar"});
    step({"ZORV_SetFieldValue", "title", "Call the bank today"});
    google_.clearRequests();
    EXPECT_EQ(call("ZORV_SaveRecord"), id) << errorText();
    const SentSave sent = lastTaskSave(google_);
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.path, "/tasks/v1/lists/" + otherList_ + "/tasks/" + id);
    EXPECT_EQ(google_.tasks().task(otherList_, id)->title, "Call the bank today");
}

// A new record of each kind, started in its folder, and the requests a save of it could send.
struct NewKind {
    const char* name;
    const char* folderType;
    std::function<std::string(RecordStateTest&)> folder;
    std::vector<std::vector<std::string>> fields;  // the writes that make it savable
    std::vector<std::string> saveMethods;          // the create first
};

std::vector<NewKind> newKinds() {
    using T = RecordStateTest;
    return {
        {"mail",
         "mail",
         [](T&) { return std::string("INBOX"); },
         {{"to", "bob@example.com"}, {"subject", "Minutes"}},
         {"gmail.users.messages.send", "gmail.users.messages.insert",
          "gmail.users.messages.modify"}},
        {"event",
         "calendar",
         [](T& t) { return t.primary_; },
         {{"summary", "Planning"},
          {"start", "02-03-2025 10:00 AM"},
          {"end", "02-03-2025 11:00 AM"}},
         {"calendar.events.insert", "calendar.events.update"}},
        {"contact",
         "contact",
         [](T& t) { return t.groupName_; },
         {{"givenName", "Quinn"}},
         {"people.people.createContact", "people.people.updateContact",
          "people.contactGroups.members.modify"}},
        {"task",
         "task",
         [](T& t) { return t.taskList_; },
         {{"title", "Buy stamps"}},
         {"tasks.tasks.insert", "tasks.tasks.update"}},
    };
}

class NeverSavedRecord
    : public RecordStateTest,
      public ::testing::WithParamInterface<std::tuple<NewKind, const EditionCase*>> {
protected:
    const EditionCase& edition() const override { return *std::get<1>(GetParam()); }

    size_t savesSent(const NewKind& kind) const {
        size_t sent = 0;
        for (const std::string& method : kind.saveMethods) sent += google_.requestCount(method);
        return sent;
    }
};

// Once a folder operation has reset the new-record flag, the record started
// before has no ID to update: its save answers that no record is open and
// sends nothing. A filter leaves the flag, and the save creates.
TEST_P(NeverSavedRecord, AfterAFolderOperationIsNotSentAsAnUpdate) {
    const NewKind& kind = std::get<0>(GetParam());
    const std::string folder = kind.folder(*this);
    const std::vector<std::vector<std::string>> resetting = {
        {"ZORV_GetFirstFolder", kind.folderType},
        {"ZORV_GetNextFolder"},
        {"ZORV_OpenFolder", folder, kind.folderType},
        {"ZORV_OpenFolder", otherList_, "task"},
    };
    const auto startNew = [&] {
        step({"ZORV_OpenFolder", folder, kind.folderType});
        step({"ZORV_NewRecord", kind.folderType});
        for (const auto& field : kind.fields) step({"ZORV_SetFieldValue", field[0], field[1]});
    };
    for (const auto& operation : resetting) {
        SCOPED_TRACE(operation.front());
        startNew();
        if (HasFatalFailure()) return;
        if (operation.front() == "ZORV_GetNextFolder") run({"ZORV_GetFirstFolder", "task"});
        run(operation);
        google_.clearRequests();

        EXPECT_EQ(call("ZORV_SaveRecord"), kError);
        EXPECT_EQ(errorText(), noRecord("SaveRecord"));
        EXPECT_EQ(savesSent(kind), 0u) << "an unsaved record went out";
    }

    SCOPED_TRACE("ZORV_FilterByField");
    startNew();
    run({"ZORV_FilterByField", "subject", "Minutes"});
    google_.clearRequests();
    const std::string saved = call("ZORV_SaveRecord");
    EXPECT_NE(saved, kError) << errorText();
    EXPECT_EQ(google_.requestCount(kind.saveMethods.front()), 1u) << "not created";
}

INSTANTIATE_TEST_SUITE_P(Kinds, NeverSavedRecord,
                         ::testing::Combine(::testing::ValuesIn(newKinds()),
                                            ::testing::Values(&kDesktop, &kServer)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param)->name;
                         });

INSTANTIATE_TEST_SUITE_P(Editions, RecordStateEditions, ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace brisvane::testing
