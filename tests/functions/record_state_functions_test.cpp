// Which record a script writes to, through the host in both editions: after
// an open of a known type fails, no record is current, so field writes and a
// save answer the no-record error and nothing reaches Google; an open that
// asks no adapter keeps the record as it was; an existing task is saved in
// the list it was read from, wherever the folder cursor has gone since; a
// new record that a folder operation, a record walk or an open has made no
// longer new is never sent as a new one; after an open of a folder fails, no
// folder is current and nothing acts on the one opened before.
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

std::string noFolder(const std::string& label) {
    return "Message: No folder currently opened.\r\nCode: -16007\r\nExtended: " + label;
}

nlohmann::ordered_json timedEvent(const std::string& summary) {
    return {{"summary", summary},
            {"start", {{"dateTime", "2025-01-06T10:00:00Z"}}},
            {"end", {{"dateTime", "2025-01-06T11:00:00Z"}}}};
}

struct NewKind;

class RecordStateTest : public SignedInFunctionTest {
public:
    std::string primary_, eventId_, taskList_, taskId_, otherList_, groupName_, personName_,
        outsiderName_, mailId_;

    fake::FakeGoogle& google() { return google_; }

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
        outsiderName_ = google_.people().add({{"names", {{{"givenName", "Bo"}}}}});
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

    // With the kind's folder and a record of it opened, `failOpen` makes an
    // open of a folder fail. No folder is current then: all that needs one
    // answers so and sends nothing, and the record, still current, is saved as
    // an update in its own place, never joined to the folder opened before.
    void expectNoFolderAfterAFailedOpen(const NewKind& kind, const std::function<void()>& failOpen);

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

// Each kind of record: its folder, a record of it, and the requests a save can send.
struct NewKind {
    const char* name;
    const char* folderType;
    const char* recordType;  // as ZORV_OpenRecord and ZORV_GetAllRecords take it
    std::function<std::string(RecordStateTest&)> folder;
    std::function<std::string(RecordStateTest&)> existing;  // outside the folder for a person
    const char* unknownFolder;                     // of the type's form, but no folder Google holds
    const char* openMethod;                        // the request of ZORV_OpenFolder
    std::vector<std::vector<std::string>> fields;  // the writes that make a new one savable
    std::vector<std::string> createMethods;
    std::vector<std::string> updateMethods;        // the update first, then what a save adds
    std::function<size_t(RecordStateTest&)> held;  // how many of the kind Google holds
};

std::vector<NewKind> newKinds() {
    using T = RecordStateTest;
    return {
        {"mail",
         "mail",
         "mail",
         [](T&) { return std::string("INBOX"); },
         [](T& t) { return t.mailId_; },
         "Label_404",
         "gmail.users.labels.get",
         {{"to", "bob@example.com"}, {"subject", "Minutes"}},
         {"gmail.users.messages.send", "gmail.users.messages.insert"},
         {"gmail.users.messages.modify"},
         [](T& t) { return t.google().gmail().messageCount(); }},
        {"event",
         "calendar",
         "event",
         [](T& t) { return t.primary_; },
         [](T& t) { return t.eventId_; },
         "unknown0id@group.calendar.google.com",
         "calendar.calendars.get",
         {{"summary", "Planning"},
          {"start", "02-03-2025 10:00 AM"},
          {"end", "02-03-2025 11:00 AM"}},
         {"calendar.events.insert"},
         {"calendar.events.update"},
         [](T& t) { return t.google().calendar().events(t.primary_).size(); }},
        {"contact",
         "contact",
         "contact",
         [](T& t) { return t.groupName_; },
         [](T& t) { return t.outsiderName_; },
         "contactGroups/unknown0id",
         "people.contactGroups.get",
         {{"givenName", "Quinn"}},
         {"people.people.createContact"},
         {"people.people.updateContact", "people.contactGroups.members.modify"},
         [](T& t) { return t.google().people().personCount(); }},
        {"task",
         "task",
         "task",
         [](T& t) { return t.taskList_; },
         [](T& t) { return t.taskId_; },
         "unknown0id",
         "tasks.tasklists.get",
         {{"title", "Buy stamps"}},
         {"tasks.tasks.insert"},
         {"tasks.tasks.update"},
         [](T& t) {
             auto& tasks = t.google().tasks();
             return tasks.tasks(t.taskList_).size() + tasks.tasks(tasks.defaultListId()).size();
         }},
    };
}

void RecordStateTest::expectNoFolderAfterAFailedOpen(const NewKind& kind,
                                                     const std::function<void()>& failOpen) {
    const std::string record = kind.existing(*this);
    step({"ZORV_OpenFolder", kind.folder(*this), kind.folderType});
    EXPECT_NE(call("ZORV_GetFirstRecord"), kError) << errorText();  // a list of that folder kept
    step({"ZORV_OpenRecord", record, kind.recordType});
    if (HasFatalFailure()) return;
    const size_t held = kind.held(*this);
    const auto members = google_.people().members(groupName_);
    google_.clearRequests();
    failOpen();
    google_.clearRequests();

    EXPECT_EQ(run({"ZORV_GetFolderProperty", "id"}), kError);
    EXPECT_EQ(errorText(), noFolder("GetFolderProperty"));
    EXPECT_EQ(run({"ZORV_NewRecord", kind.folderType}), kError);
    EXPECT_EQ(errorText(), noFolder("NewRecord"));
    EXPECT_EQ(call("ZORV_GetFirstRecord"), kError);
    EXPECT_EQ(errorText(), noFolder("GetFirstRecord"));
    EXPECT_EQ(run({"ZORV_NewFolder", "Spare"}), kError);
    EXPECT_EQ(errorText(), noFolder("NewFolder"));
    EXPECT_EQ(call("ZORV_ClearDeletedRecords"), kError);
    EXPECT_EQ(errorText(), noFolder("ClearDeletedRecords"));
    EXPECT_EQ(call("ZORV_GetRecordCount"), kError);  // the list kept is the old folder's
    EXPECT_EQ(errorText(), noFolder("GetRecordCount"));
    EXPECT_THAT(google_.requests(), IsEmpty()) << "sent for the folder opened before";

    EXPECT_EQ(call("ZORV_SaveRecord", {"dontsend"}), record) << errorText();
    std::vector<std::string> sent;
    for (const auto& request : google_.requests()) sent.push_back(request.methodId);
    EXPECT_THAT(sent, ::testing::ElementsAre(kind.updateMethods.front()));
    EXPECT_EQ(kind.held(*this), held);
    EXPECT_EQ(google_.people().members(groupName_), members);
}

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

TEST_P(FailedOpen, OfAFolderLeavesNoFolderToActOn) {
    const FailureKind& failure = std::get<0>(GetParam());
    for (const NewKind& kind : newKinds()) {
        SCOPED_TRACE(kind.name);
        expectNoFolderAfterAFailedOpen(kind, [&] {
            const auto fault = failure.fault();
            std::string id = kind.unknownFolder;
            if (fault) {
                google_.injectFault(kind.openMethod, *fault);
                id = kind.folder(*this);
            }
            EXPECT_EQ(run({"ZORV_OpenFolder", id, kind.folderType}), kError);
            EXPECT_NE(errorCode(), "0");
            EXPECT_EQ(google_.requestCount(kind.openMethod), 1u) << "the open asked nothing";
        });
    }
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

// An open of a folder refused before any adapter is asked fails as any other.
TEST_P(RecordStateEditions, AFolderOpenThatAsksNoAdapterLeavesNoFolder) {
    for (const NewKind& kind : newKinds()) {
        for (const std::string type : {"", "bogus"}) {
            SCOPED_TRACE(std::string(kind.name) + " opened as \"" + type + "\"");
            expectNoFolderAfterAFailedOpen(kind, [&] {
                EXPECT_EQ(run({"ZORV_OpenFolder", kind.folder(*this), type}), kError);
                EXPECT_EQ(errorCode(), type.empty() ? "-16004" : "-16003");
            });
        }
    }
}

// Without a folder the count is the last ZORV_GetAllRecords list's, a failed
// open or not; never that of a list a folder's walk kept.
TEST_P(RecordStateEditions, ACountWithoutAFolderIsOfTheListGetAllRecordsKept) {
    const std::string all = call("ZORV_GetAllRecords", {"event"});
    ASSERT_EQ(all, eventId_) << errorText();
    const std::string count = call("ZORV_GetRecordCount");
    ASSERT_NE(count, kError) << errorText();
    EXPECT_EQ(run({"ZORV_OpenFolder", "unknown0id", "task"}), kError);
    EXPECT_EQ(call("ZORV_GetRecordCount"), count) << errorText();

    step({"ZORV_OpenFolder", taskList_, "task"});
    EXPECT_NE(call("ZORV_GetFirstRecord"), kError) << errorText();
    EXPECT_EQ(run({"ZORV_OpenFolder", "unknown0id", "task"}), kError);
    EXPECT_EQ(call("ZORV_GetRecordCount"), kError);
    EXPECT_EQ(errorText(), noFolder("GetRecordCount"));
}

// The tasks and calendar services look a record up in the list or calendar
// last opened by ID. After a failed open there is none, as before any was
// opened: no task is opened or deleted in the list opened before, and an
// event is looked for in every calendar.
TEST_P(RecordStateEditions, AFailedFolderOpenLeavesNoListToLookIn) {
    step({"ZORV_OpenFolder", taskList_, "task"});
    EXPECT_EQ(run({"ZORV_OpenFolder", "unknown0id", "task"}), kError);
    EXPECT_EQ(run({"ZORV_OpenRecord", taskId_, "task"}), kError);
    EXPECT_EQ(errorText(),
              "Message: Invalid record ID specified.\r\nCode: -16003\r\nExtended: OpenRecord");
    EXPECT_EQ(run({"ZORV_DeleteRecord", taskId_, "0"}), kError);
    EXPECT_EQ(google_.requestCount("tasks.tasks.delete"), 0u);
    EXPECT_FALSE(google_.tasks().task(taskList_, taskId_)->deleted);

    step({"ZORV_OpenFolder", google_.calendar().addCalendar("Work"), "calendar"});
    EXPECT_EQ(run({"ZORV_OpenFolder", "unknown0id", "calendar"}), kError);
    step({"ZORV_OpenRecord", eventId_, "event"});
    EXPECT_EQ(run({"ZORV_GetFieldValue", "summary"}), "Budget review");
}

// A failed open ends no folder walk: the next folder follows the one walked to.
TEST_P(RecordStateEditions, AFailedFolderOpenLeavesTheFolderWalkAsItWas) {
    const std::string first = call("ZORV_GetFirstFolder", {"task"});
    EXPECT_EQ(first, google_.tasks().defaultListId());
    EXPECT_EQ(run({"ZORV_OpenFolder", "unknown0id", "task"}), kError);
    EXPECT_EQ(call("ZORV_GetNextFolder"), taskList_) << errorText();
    EXPECT_EQ(run({"ZORV_GetFolderProperty", "title"}), "Errands") << errorText();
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

class NeverSavedRecord
    : public RecordStateTest,
      public ::testing::WithParamInterface<std::tuple<NewKind, const EditionCase*>> {
protected:
    const EditionCase& edition() const override { return *std::get<1>(GetParam()); }

    void SetUp() override {
        RecordStateTest::SetUp();
        // A second record in each folder for a walk to move on to, and a task
        // in the default list for a walk of all tasks to find.
        google_.gmail().addMessage(mailOn(4, "Agenda"), {"INBOX"});
        google_.calendar().addEvent(primary_, timedEvent("Standup"));
        google_.people().add({{"names", {{{"givenName", "Cy"}}}}}, {groupName_});
        auto& tasks = google_.tasks();
        fake::TasksStore::NewTask task;
        task.title = "Bins";
        tasks.addTask(taskList_, task);
        task.title = "Milk";
        tasks.addTask(tasks.defaultListId(), task);
    }

    size_t sentOf(const std::vector<std::string>& methods) const {
        size_t sent = 0;
        for (const std::string& method : methods) sent += google_.requestCount(method);
        return sent;
    }
    size_t savesSent(const NewKind& kind) const {
        return sentOf(kind.createMethods) + sentOf(kind.updateMethods);
    }

    // Opens the kind's folder, runs `before`, then starts a record and makes it savable.
    void startNew(const NewKind& kind, const std::vector<std::vector<std::string>>& before = {}) {
        step({"ZORV_OpenFolder", kind.folder(*this), kind.folderType});
        for (const auto& s : before) ASSERT_NE(run(s), kError) << s.front() << ": " << errorText();
        step({"ZORV_NewRecord", kind.folderType});
        for (const auto& field : kind.fields) step({"ZORV_SetFieldValue", field[0], field[1]});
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
        // Failed opens, asking the adapter or not.
        {"ZORV_OpenFolder", kind.unknownFolder, kind.folderType},
        {"ZORV_OpenFolder", folder, "bogus"},
        {"ZORV_OpenFolder", folder, ""},
    };
    for (const auto& operation : resetting) {
        SCOPED_TRACE(operation.front() + "(" + operation.back() + ")");
        startNew(kind);
        if (HasFatalFailure()) return;
        if (operation.front() == "ZORV_GetNextFolder") run({"ZORV_GetFirstFolder", "task"});
        run(operation);
        google_.clearRequests();

        EXPECT_EQ(call("ZORV_SaveRecord"), kError);
        EXPECT_EQ(errorText(), noRecord("SaveRecord"));
        EXPECT_EQ(savesSent(kind), 0u) << "an unsaved record went out";
    }

    SCOPED_TRACE("ZORV_FilterByField");
    startNew(kind);
    run({"ZORV_FilterByField", "subject", "Minutes"});
    google_.clearRequests();
    const std::string saved = call("ZORV_SaveRecord");
    EXPECT_NE(saved, kError) << errorText();
    EXPECT_EQ(google_.requestCount(kind.createMethods.front()), 1u) << "not created";
}

// A walk or an open after a record was started, and whether it leaves a
// record Google holds current (or the started one, or none).
struct RecordMove {
    const char* name;
    std::vector<std::vector<std::string>> before;  // in the folder, before the record is started
    std::function<std::vector<std::string>(RecordStateTest&, const NewKind&)> request;
    bool leavesAHeldRecord;
};

std::vector<RecordMove> recordMoves() {
    using T = RecordStateTest;
    using Request = std::vector<std::string>;
    const auto fixed = [](Request request) {
        return [request](T&, const NewKind&) { return request; };
    };
    const auto open = [](std::function<std::string(T&, const NewKind&)> id,
                         std::function<std::string(const NewKind&)> type) {
        return [id, type](T& t, const NewKind& kind) {
            return Request{"ZORV_OpenRecord", id(t, kind), type(kind)};
        };
    };
    const auto existing = [](T& t, const NewKind& kind) { return kind.existing(t); };
    const auto itsType = [](const NewKind& kind) { return std::string(kind.recordType); };
    return {
        {"GetFirstRecord", {}, fixed({"ZORV_GetFirstRecord"}), true},
        {"GetNextRecord", {{"ZORV_GetFirstRecord"}}, fixed({"ZORV_GetNextRecord"}), true},
        {"GetNextRecord at END",
         {{"ZORV_GetFirstRecord"}, {"ZORV_GetNextRecord"}},
         fixed({"ZORV_GetNextRecord"}),
         false},
        {"GetAllRecords",
         {},
         [](T&, const NewKind& kind) {
             return Request{"ZORV_GetAllRecords", kind.recordType};
         },
         true},
        {"GetAllRecords of no type", {}, fixed({"ZORV_GetAllRecords", ""}), false},
        {"OpenRecord", {}, open(existing, itsType), true},
        {"OpenRecord of an unknown ID",
         {},
         open([](T&, const NewKind&) { return "unknown0id"; }, itsType),
         false},
        {"OpenRecord of an unknown type",
         {},
         open(existing, [](const NewKind&) { return "bogus"; }),
         false},
        {"OpenRecord of no type", {}, open(existing, [](const NewKind&) { return ""; }), false},
    };
}

// Whatever a walk or an open answers, the record started before is new no
// longer: a save then updates the record it made current, or, with none or
// the never-saved one current, answers that no record is open. Nothing is
// created, so Google never holds a record twice.
TEST_P(NeverSavedRecord, AfterARecordWalkOrOpenIsNeverSentAsANewOne) {
    const NewKind& kind = std::get<0>(GetParam());
    const size_t held = kind.held(*this);
    for (const RecordMove& move : recordMoves()) {
        SCOPED_TRACE(move.name);
        startNew(kind, move.before);
        if (HasFatalFailure()) return;
        const std::vector<std::string> request = move.request(*this, kind);
        const std::string answer = run(request);
        google_.clearRequests();

        const std::string saved = call("ZORV_SaveRecord");
        if (move.leavesAHeldRecord) {
            ASSERT_THAT(answer, ::testing::Not(::testing::AnyOf("END", kError))) << errorText();
            const std::string current = request.front() == "ZORV_OpenRecord" ? request[1] : answer;
            EXPECT_EQ(saved, current) << errorText();
            EXPECT_EQ(google_.requestCount(kind.updateMethods.front()), 1u) << "not updated";
        } else {
            EXPECT_THAT(answer, ::testing::AnyOf("END", kError));
            EXPECT_EQ(saved, kError);
            EXPECT_EQ(errorText(), noRecord("SaveRecord"));
            EXPECT_EQ(savesSent(kind), 0u) << "an unsaved record went out";
        }
        EXPECT_EQ(sentOf(kind.createMethods), 0u) << "sent as a new record";
        EXPECT_EQ(kind.held(*this), held) << "Google holds one more";
    }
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
