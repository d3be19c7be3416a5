// Answers no Google service should give, through the host in both editions:
// JSON nested far past the reader's bound (on a thread with a small stack), a
// completed answer that is an error object, an error without a text, a folder
// answer that cannot be read, a create answered without the
// resource's identifier, a list whose pages never end, and an ID too long to
// go into a URL. None crashes or stalls, and none reads as a success.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/rest/json_object.h"
#include "platform/text/utf.h"
#include "tests/functions/signed_in_fixture.h"
#include "tests/support/small_stack.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

constexpr const char* kError = "!!ERROR!!";
constexpr const char* kUnreadable = "-1017";

// {"items":[[[…]]],"x":1}: a deep member followed by another, which makes
// the JSON library copy the deep one when it builds the object.
std::string deepAnswer(size_t levels) {
    return R"({"items":)" + std::string(levels, '[') + std::string(levels, ']') + R"(,"x":1})";
}

class HostileAnswerFunctionTest : public SignedInFunctionTest,
                                  public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }
    bool server() const { return GetParam() == &kServer; }

    void SetUp() override {
        SignedInFunctionTest::SetUp();
        mailId_ = google_.gmail().addMessage(mailOn(3, "Hello"), {"INBOX"});
        taskList_ = google_.tasks().addList("Errands");
        fake::TasksStore::NewTask task;
        task.title = "Post";
        taskId_ = google_.tasks().addTask(taskList_, task);
    }

    // A call made on a thread with a small stack.
    std::string callOnSmallStack(const std::string& function,
                                 const std::vector<std::string>& args) {
        std::string answer = "<no answer>";
        runOnStackOf(kSmallStack, [&] { answer = callWith(function, args); });
        return answer;
    }

    void startTaskSave() {
        ASSERT_EQ(callWith("ZORV_OpenFolder", {taskList_, "task"}), "0") << errorText();
        ASSERT_EQ(call("ZORV_NewRecord"), "0") << errorText();
        ASSERT_EQ(call("ZORV_SetFieldValue", {"Title", "Buy stamps"}), "0") << errorText();
    }

    std::string mailId_, taskList_, taskId_;
};

TEST_P(HostileAnswerFunctionTest, AnAnswerNestedFarTooDeepIsUnreadableOnASmallStack) {
    for (const size_t levels : {size_t{10'000}, size_t{100'000}}) {
        SCOPED_TRACE(std::to_string(levels) + " levels");
        google_.injectFault("tasks.tasklists.list", fake::Fault::body(deepAnswer(levels)));
        EXPECT_EQ(callOnSmallStack("ZORV_GetFirstFolder", {"task"}), kError);
        EXPECT_EQ(errorCode(), kUnreadable) << errorText();

        google_.injectFault("gmail.users.messages.get", fake::Fault::body(deepAnswer(levels)));
        EXPECT_EQ(callOnSmallStack("ZORV_OpenRecord", {mailId_, "mail"}), kError);
        EXPECT_NE(errorCode(), "0");

        google_.injectFault("tasks.tasks.insert", fake::Fault::body(deepAnswer(levels)));
        EXPECT_EQ(callOnSmallStack("ZORV_CreateTask", {"03/05/2024", "Pay rent", ""}), kError);
        EXPECT_EQ(errorCode(), kUnreadable) << errorText();
    }
}

// An answer packed with more values than any service sends (empty arrays,
// three bytes each) is refused unread, as a text that is not JSON is, for a
// list and for a record; the next answer reads as before.
TEST_P(HostileAnswerFunctionTest, AnAnswerPackedWithValuesIsUnreadable) {
    std::string packed = R"({"labels":[)";
    for (size_t i = 0; i <= rest::kMaxJsonValues; ++i) packed += "[],";
    packed += R"({"id":"INBOX","name":"INBOX","type":"system"}],"id":")" + mailId_ + R"("})";

    google_.injectFault("gmail.users.labels.list", fake::Fault::body(packed));
    EXPECT_EQ(call("ZORV_GetFirstFolder", {"mail"}), kError);
    EXPECT_EQ(errorCode(), kUnreadable) << errorText();
    EXPECT_THAT(errorText(),
                ::testing::StartsWith("Message: The service's answer could not be read as JSON."));

    google_.injectFault("gmail.users.messages.get", fake::Fault::body(packed));
    EXPECT_EQ(callWith("ZORV_OpenRecord", {mailId_, "mail"}), kError);
    EXPECT_EQ(errorCode(), kUnreadable) << errorText();
    EXPECT_EQ(callWith("ZORV_OpenRecord", {mailId_, "mail"}), "0") << errorText();
}

// A completed answer carrying {"error": ...} is that error: the service's own
// message and code on the desktop, -400 with the answer as the extended text
// on the server, whose synchronous requests report it so.
TEST_P(HostileAnswerFunctionTest, ACompletedAnswerHoldingAnErrorIsThatError) {
    const std::string body =
        R"({"error":{"code":404,"message":"Requested entity was not found.","status":"NOT_FOUND"}})";
    const std::string expected =
        server() ? "Message: The service answered with an error.\r\nCode: -400\r\nExtended: " + body
                 : "Message: Requested entity was not found.\r\nCode: 404\r\nExtended: " + body;

    google_.injectFault("gmail.users.labels.list", fake::Fault::body(body));
    EXPECT_EQ(call("ZORV_GetFirstFolder", {"mail"}), kError);
    EXPECT_EQ(errorText(), expected);

    google_.injectFault("gmail.users.messages.get", fake::Fault::body(body));
    EXPECT_EQ(callWith("ZORV_OpenRecord", {mailId_, "mail"}), kError);
    EXPECT_NE(errorCode(), "0");

    startTaskSave();
    google_.injectFault("tasks.tasks.insert", fake::Fault::body(body));
    EXPECT_EQ(call("ZORV_SaveRecord"), kError);
    EXPECT_EQ(errorText(), expected);
    EXPECT_EQ(google_.tasks().tasks(taskList_).size(), 1u);
}

// However large an answer, the record quotes its beginning only, cut between
// two characters (the "\u20ac" straddles the bound), and ZORV_GetLastError
// answers it at once: an unreadable answer, a completed answer holding an
// error, an error status.
TEST_P(HostileAnswerFunctionTest, ARecordQuotesOnlyTheBeginningOfAnAnswerOfAnySize) {
    const std::string rest(30'000'000, 'x');
    const std::string lead(text::kExcerptBytes - 1, '<');
    const std::string unreadable = lead + "\u20ac" + rest;
    const std::string errorAnswer =
        R"({"error":{"code":409,"message":"Taken.","x":")" + rest + "\"}}";
    const std::string quoted = text::excerpt(errorAnswer);
    ASSERT_EQ(quoted.size(), text::kExcerptBytes + 3);
    struct Case {
        const char* what;
        fake::Fault answer;
        std::string record;
    };
    const Case cases[] = {
        {"not JSON", fake::Fault::body(unreadable),
         "Message: The service's answer could not be read as JSON.\r\nCode: -1017\r\nExtended: " +
             lead + "\u2026"},
        {"a completed error", fake::Fault::body(errorAnswer),
         (server() ? "Message: The service answered with an error.\r\nCode: -400"
                   : "Message: Taken.\r\nCode: 409") +
             std::string("\r\nExtended: ") + quoted},
        {"an error status", fake::Fault::body(errorAnswer, 409),
         "Message: Taken.\r\nCode: 409\r\nExtended: " + quoted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        google_.injectFault("tasks.tasklists.list", c.answer);
        EXPECT_EQ(call("ZORV_GetFirstFolder", {"task"}), kError);
        EXPECT_EQ(errorText(), c.record);
    }
}

// An error Google sends without a text reads as its status's reason phrase,
// never as an empty message. On the server a completed answer holding an
// error reads as that edition reads every such answer.
TEST_P(HostileAnswerFunctionTest, AnErrorWithoutATextReadsAsItsReasonPhrase) {
    struct Case {
        int status;
        std::string body;
        std::string desktop;
        std::string server;
    };
    const std::string completedError = "Message: The service answered with an error.\r\nCode: -400";
    const std::vector<Case> cases = {
        {400, R"({"error":{"code":400,"message":""}})", "Message: Bad Request\r\nCode: 400",
         "Message: Bad Request\r\nCode: 400"},
        {404, R"({"error":{"code":404,"status":"NOT_FOUND"}})", "Message: Not Found\r\nCode: 404",
         "Message: Not Found\r\nCode: 404"},
        {200, R"({"error":{"code":400}})", "Message: Bad Request\r\nCode: 400", completedError},
        {200, R"({"error":{"code":403,"message":" "}})", "Message: Forbidden\r\nCode: 403",
         completedError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        google_.injectFault("gmail.users.labels.list", fake::Fault::body(c.body, c.status));
        EXPECT_EQ(call("ZORV_GetFirstFolder", {"mail"}), kError);
        EXPECT_EQ(errorText(), (server() ? c.server : c.desktop) + "\r\nExtended: " + c.body);
    }
}

// A folder answer that cannot be read is that failure, as any other
// unreadable answer is, for every service: never an invalid folder ID.
TEST_P(HostileAnswerFunctionTest, AnUnreadableFolderAnswerIsUnreadableNotAnInvalidId) {
    const std::string group = google_.people().addGroup("Friends");
    const std::string primary = google_.calendar().primaryId();
    struct Case {
        std::string type;
        std::string id;
        const char* method;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"mail", "INBOX", "gmail.users.labels.get",
         R"({"id":"INBOX","name":"INBOX","type":"system","messagesTotal":1e400})"},
        {"mail", "INBOX", "gmail.users.labels.get",
         R"({"id":"INBOX","name":"INBOX","type":"system","messagesTotal":1.5})"},
        {"calendar", primary, "calendar.calendars.get", R"({"id":)"},
        {"contact", group, "people.contactGroups.get",
         R"({"resourceName":")" + group + R"(","name":"Friends","memberCount":1e400})"},
        {"task", taskList_, "tasks.tasklists.get", R"({"id":[)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.body);
        google_.injectFault(c.method, fake::Fault::body(c.body));
        EXPECT_EQ(callWith("ZORV_OpenFolder", {c.id, c.type}), kError);
        EXPECT_EQ(errorCode(), kUnreadable) << errorText();
        EXPECT_THAT(errorText(), ::testing::StartsWith(
                                     "Message: The service's answer could not be read as JSON."));
        // The same ID read well opens, and an ID Google does not know is still invalid.
        EXPECT_EQ(callWith("ZORV_OpenFolder", {c.id, c.type}), "0") << errorText();
    }
    EXPECT_EQ(callWith("ZORV_OpenFolder", {"Label_none", "mail"}), kError);
    EXPECT_EQ(errorText(),
              "Message: Invalid folder ID specified.\r\nCode: -16003\r\nExtended: OpenFolder");
}

// A record answer that cannot be read is that failure too, never an invalid
// record ID; the same ID read well opens.
TEST_P(HostileAnswerFunctionTest, AnUnreadableRecordAnswerIsUnreadableNotAnInvalidId) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {taskList_, "task"}), "0") << errorText();
    struct Case {
        std::string type;
        std::string id;
        const char* method;
    };
    const std::vector<Case> cases = {
        {"mail", mailId_, "gmail.users.messages.get"},
        {"task", taskId_, "tasks.tasks.get"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        google_.injectFault(c.method, fake::Fault::malformedBody());
        EXPECT_EQ(callWith("ZORV_OpenRecord", {c.id, c.type}), kError);
        EXPECT_EQ(errorCode(), kUnreadable) << errorText();
        EXPECT_EQ(callWith("ZORV_OpenRecord", {c.id, c.type}), "0") << errorText();
    }
    EXPECT_EQ(callWith("ZORV_OpenRecord", {"unknown0id", "task"}), kError);
    EXPECT_EQ(errorCode(), "-16003") << errorText();
}

// A create answered with an object that is not the resource made: the item
// may exist upstream, but its ID is unknown, and the call says so.
TEST_P(HostileAnswerFunctionTest, ACreateAnsweredWithoutAnIdentifierIsUnreadable) {
    google_.injectFault("tasks.tasks.insert", fake::Fault::body("{}"));
    EXPECT_EQ(callWith("ZORV_CreateTask", {"03/05/2024", "Pay rent", ""}), kError);
    EXPECT_EQ(errorCode(), kUnreadable) << errorText();

    google_.injectFault("people.people.createContact", fake::Fault::body(R"({"etag":"%E1"})"));
    EXPECT_EQ(callWith("ZORV_CreateContact", {"Ann", "Smith", "", "", "", "", ""}), kError);
    EXPECT_EQ(errorCode(), kUnreadable) << errorText();

    const std::string primary = google_.calendar().primaryId();
    ASSERT_EQ(callWith("ZORV_OpenFolder", {primary, "calendar"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewRecord", {"calendar"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_SetFieldValue", {"summary", "Planning"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_SetFieldValue", {"start", "02-03-2025 10:00 AM"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_SetFieldValue", {"end", "02-03-2025 11:00 AM"}), "0") << errorText();
    google_.injectFault("calendar.events.insert", fake::Fault::body(R"({"summary":"Planning"})"));
    EXPECT_EQ(call("ZORV_SaveRecord", {"dontsend"}), kError);
    EXPECT_EQ(errorCode(), kUnreadable) << errorText();
}

// Every page hands out a new token: the list fails with the wait (or the page
// limit, if a fast machine reaches it first), as a wait that runs out, and
// then nothing more is asked for.
TEST_P(HostileAnswerFunctionTest, EndlessPagesEndWithTheWait) {
    constexpr const char* kLists = "tasks.tasklists.list";
    google_.injectFault(kLists, fake::Fault::endlessPages(), 1'000'000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call("ZORV_GetFirstFolder", {"task"}), kError);
    EXPECT_EQ(errorCode(), "-1001") << errorText();
    // Generous for a slow machine: only a call that waits its wait out over
    // and over, or never stops, comes back later.
    EXPECT_LE(std::chrono::steady_clock::now() - start,
              3 * requestWait() + std::chrono::seconds(5));
    const size_t pages = google_.requestCount(kLists);
    EXPECT_GT(pages, 1u);

    // Further calls run the loop, where a list still paging would go on.
    ASSERT_NE(call("ZORV_GetFirstFolder", {"mail"}), kError) << errorText();
    ASSERT_NE(call("ZORV_GetFirstFolder", {"mail"}), kError) << errorText();
    EXPECT_EQ(google_.requestCount(kLists), pages);
    google_.clearFaults();
}

// An ID longer than any URL may be: refused before sending, so the call
// answers its failure value with an error record rather than retrying until
// its wait runs out (the REST layer's tests count the attempts), and no
// request carrying the ID reaches the service.
TEST_P(HostileAnswerFunctionTest, AnIdTooLongForAUrlFailsAtOnce) {
    const std::string id(1 << 20, 'x');
    ASSERT_EQ(callWith("ZORV_OpenFolder", {taskList_, "task"}), "0") << errorText();
    const std::vector<std::vector<std::string>> calls = {
        {"ZORV_DeleteRecord", id, "no"},
        {"ZORV_OpenRecord", id, "task"},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.front());
        google_.clearRequests();
        EXPECT_EQ(callWith(c.front(), {c.begin() + 1, c.end()}), kError);
        EXPECT_NE(errorCode(), "0");
        EXPECT_NE(errorCode(), "-1001") << "the refusal was retried until the wait ran out";
        for (const auto& request : google_.requests()) {
            EXPECT_THAT(request.rawPath, ::testing::Not(::testing::HasSubstr("xxxxxxxx")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, HostileAnswerFunctionTest,
                         ::testing::Values(&kDesktop, &kServer),
                         [](const ::testing::TestParamInfo<const EditionCase*>& info) {
                             return std::string(info.param->name);
                         });

}  // namespace
}  // namespace brisvane::testing
