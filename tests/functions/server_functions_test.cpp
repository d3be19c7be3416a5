// The server bundle through the host against the emulator: loading a session
// string, and every service going on unattended when Google stops accepting
// the access token — one refresh, the refused request sent once more with
// the new token, nothing done twice — or failing in bounded time when the
// refresh is refused or the new token is refused too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "platform/text/base64.h"
#include "testing/fake_google/demo_people.h"
#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

constexpr const char* kError = "!!ERROR!!";
constexpr const char* kRefusedAfterRenewal = "Google refused the refreshed authorization.";
constexpr const char* kRefreshRefused =
    "Message: Failed to generate a persistence string. Please reauthenticate.\r\nCode: "
    "-16001\r\nExtended: refreshToken";

// A session string as this system writes it, with the demo tokens.
std::string macSession() {
    return text::base64Encode(std::string("session_source=MAC&access_token=") +
                              fake::kDemoAccessToken + "&refresh_token=" + fake::kDemoRefreshToken);
}

class ServerFunctionTest : public SignedInFunctionTest {
protected:
    const EditionCase& edition() const override { return kServer; }

    void SetUp() override {
        SignedInFunctionTest::SetUp();
        google_.gmail().addMessage(mailOn(3, "Hello"), {"INBOX"});
        fake::loadDemoPeople(google_.people());
        errands_ = google_.tasks().addList("Errands");
        fake::TasksStore::NewTask task;
        task.title = "Post";
        taskId_ = google_.tasks().addTask(errands_, task);
        google_.clearRequests();
    }

    int refreshes() { return google_.oauth().grantCount("refresh_token"); }

    // The bearer tokens of every request to the services, in order.
    std::vector<std::string> bearers() {
        std::vector<std::string> tokens;
        for (const auto& request : google_.requests()) {
            if (request.methodId.empty() || request.methodId.starts_with("oauth2")) continue;
            tokens.push_back(request.header("Authorization").value_or("<none>"));
        }
        return tokens;
    }

    std::string errands_, taskId_;
};

TEST_F(ServerFunctionTest, ASessionStringThisSystemWroteIsRefreshedAtOnceAnotherIsNot) {
    const int before = refreshes();
    ASSERT_EQ(loadSession(demoSession()), "0") << errorText();
    EXPECT_EQ(refreshes(), before) << "a WIN-form string is used as it is";

    ASSERT_EQ(loadSession(macSession()), "0") << errorText();
    EXPECT_EQ(refreshes(), before + 1);
    // The refreshed token is the one the requests and the saved session carry.
    ASSERT_NE(call("ZORV_GetFirstFolder", {"mail"}), kError) << errorText();
    EXPECT_NE(bearers().back(), std::string("Bearer ") + fake::kDemoAccessToken);
    const auto saved = text::base64Decode(call("ZORV_SaveSession"));
    ASSERT_TRUE(saved);
    EXPECT_THAT(*saved, ::testing::StartsWith("session_source=MAC&"));
    EXPECT_THAT(*saved, ::testing::Not(::testing::HasSubstr(fake::kDemoAccessToken)));
    EXPECT_EQ(refreshes(), before + 1);
}

TEST_F(ServerFunctionTest, AMacLoadWhoseRefreshIsRefusedFails) {
    google_.oauth().revokeRefreshToken(fake::kDemoRefreshToken);
    EXPECT_EQ(loadSession(macSession()), kError);
    EXPECT_EQ(errorText(), kRefreshRefused);
}

TEST_F(ServerFunctionTest, EachServiceRefreshesOnceAndEveryAdapterGoesOnWithTheNewToken) {
    for (const char* type : {"mail", "calendar", "contact", "task"}) {
        SCOPED_TRACE(type);
        google_.oauth().expireAccessTokens();
        google_.clearRequests();
        const int before = refreshes();

        const std::string folder = call("ZORV_GetFirstFolder", {type});
        EXPECT_NE(folder, kError) << errorText();
        EXPECT_NE(folder, "END");
        EXPECT_EQ(refreshes(), before + 1);
        // The first request was refused; it and every later one of any
        // service carries the new token.
        for (const char* other : {"mail", "calendar", "contact", "task"}) {
            EXPECT_NE(call("ZORV_GetFirstFolder", {other}), kError) << other << errorText();
        }
        EXPECT_EQ(refreshes(), before + 1);
        const auto tokens = bearers();
        ASSERT_GE(tokens.size(), 6u);
        EXPECT_EQ(std::set<std::string>(tokens.begin() + 1, tokens.end()).size(), 1u);
        EXPECT_NE(tokens[1], tokens[0]);
    }
}

TEST_F(ServerFunctionTest, AWalkOfRecordsGoesOnAfterTheTokenExpires) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {errands_, "task"}), "0") << errorText();
    google_.oauth().expireAccessTokens();
    EXPECT_EQ(call("ZORV_GetFirstRecord"), taskId_) << errorText();
    EXPECT_EQ(refreshes(), 1);

    // The session saved now carries the token the requests carry now.
    const std::string bearer = google_.requests().back().bearerToken().value_or("");
    ASSERT_NE(bearer, fake::kDemoAccessToken);
    const auto saved = text::base64Decode(call("ZORV_SaveSession"));
    ASSERT_TRUE(saved);
    EXPECT_THAT(*saved, ::testing::HasSubstr("access_token=" + bearer + "&"));
}

TEST_F(ServerFunctionTest, ARefusedRefreshAnswersTheFailureValueAndKeepsTheToken) {
    google_.oauth().expireAccessTokens();
    google_.oauth().revokeRefreshToken(fake::kDemoRefreshToken);

    EXPECT_EQ(call("ZORV_GetFirstFolder", {"mail"}), kError);
    EXPECT_EQ(errorText(), kRefreshRefused);
    // Nothing was ever sent without a token.
    for (const std::string& bearer : bearers()) {
        EXPECT_EQ(bearer, std::string("Bearer ") + fake::kDemoAccessToken);
    }
}

// A refresh Google refuses ends the call however much work it had left:
// nothing more is sent with the refused token, and the script reads the
// refresh's record, not a later request's refusal.
TEST_F(ServerFunctionTest, ARefusedRefreshEndsTheCallWhateverWorkIsLeft) {
    const std::string primary = google_.calendar().primaryId();
    const std::string eventId =
        google_.calendar().addEvent(primary, {{"summary", "Review"},
                                              {"start", {{"dateTime", "2025-01-06T10:00:00Z"}}},
                                              {"end", {{"dateTime", "2025-01-06T11:00:00Z"}}}});
    google_.calendar().addCalendar("Team");
    google_.oauth().revokeRefreshToken(fake::kDemoRefreshToken);
    const std::vector<std::vector<std::string>> calls = {
        {"ZORV_DeleteRecord", eventId, "no"},
        {"ZORV_OpenRecord", eventId, "event"},
        {"ZORV_GetAllRecords", "calendar"},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.front());
        // The refusal ended the last case's session: this one loads its own.
        ASSERT_EQ(loadSession(demoSession()), "0") << errorText();
        google_.oauth().expireAccessTokens();
        google_.clearRequests();

        EXPECT_EQ(callWith(c.front(), {c.begin() + 1, c.end()}), kError);
        EXPECT_EQ(errorText(), kRefreshRefused);
        const auto sent = google_.requests();
        const auto refresh = std::find_if(sent.begin(), sent.end(), [](const auto& request) {
            return request.methodId == "oauth2.token";
        });
        ASSERT_NE(refresh, sent.end());
        EXPECT_EQ(std::next(refresh), sent.end())
            << "sent after the refused refresh: " << std::next(refresh)->methodId;
    }
}

TEST_F(ServerFunctionTest, AServiceThatRefusesTheNewTokenTooEndsTheCallAtOnce) {
    const struct {
        std::vector<std::string> call;
        const char* method;
        const char* failure;
        const char* label;
    } cases[] = {
        {{"ZORV_GetFirstFolder", "task"}, "tasks.tasklists.list", kError, "GetFirstFolder"},
        {{"ZORV_CreateTask", "03/05/2024", "Call Ann", ""},
         "tasks.tasks.insert",
         kError,
         "CreateTask"},
        {{"ZORV_SendMail", "ann@example.com", "", "", "Hi", "Hello.", "", ""},
         "gmail.users.messages.send",
         kError,
         "SendMail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.front());
        google_.clearRequests();
        const int before = refreshes();
        google_.injectFault(c.method, fake::Fault::httpStatus(401), 5);

        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(callWith(c.call.front(), {c.call.begin() + 1, c.call.end()}), c.failure);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(errorText(), std::string("Message: ") + kRefusedAfterRenewal +
                                   "\r\nCode: 401\r\nExtended: " + c.label);
        EXPECT_EQ(refreshes(), before + 1);
        EXPECT_EQ(google_.requestCount(c.method), 2u);
        google_.clearFaults();
    }
}

TEST_F(ServerFunctionTest, ARefusedSaveIsNotRetried) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {errands_, "task"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewRecord", {"task"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_SetFieldValue", {"title", "Buy stamps"}), "0");
    google_.injectFault("tasks.tasks.insert", fake::Fault::httpStatus(400, "Invalid task."));

    EXPECT_EQ(call("ZORV_SaveRecord"), kError);
    EXPECT_THAT(errorText(), ::testing::HasSubstr("Invalid task."));
    EXPECT_EQ(google_.requestCount("tasks.tasks.insert"), 1u);
    EXPECT_EQ(refreshes(), 0);
}

TEST_F(ServerFunctionTest, ASendRefusedForItsTokenIsSentOnceAfterTheRefresh) {
    ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewRecord"), "0") << errorText();
    ASSERT_EQ(call("ZORV_SetFieldValue", {"To", "ann@example.com"}), "0");
    ASSERT_EQ(call("ZORV_SetFieldValue", {"Subject", "Minutes"}), "0");
    const size_t sentBefore = messageIdsUnder("SENT").size();
    google_.oauth().expireAccessTokens();

    const std::string id = call("ZORV_SaveRecord");
    EXPECT_NE(id, kError) << errorText();
    EXPECT_EQ(refreshes(), 1);
    EXPECT_EQ(messageIdsUnder("SENT").size(), sentBefore + 1);
}

// Google refuses the token only at the second request of a save: the person
// it already created is not created again; the refused request alone is sent
// once more.
TEST_F(ServerFunctionTest, OnlyTheRefusedRequestOfAnOperationIsSentAgain) {
    constexpr const char* kFamily = "contactGroups/2f6a19c49e3779b1";
    constexpr const char* kModify = "people.contactGroups.members.modify";
    ASSERT_EQ(call("ZORV_OpenFolder", {kFamily, "contact"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewRecord"), "0");
    ASSERT_EQ(call("ZORV_SetFieldValue", {"givenname", "Quinn"}), "0");
    const size_t people = google_.people().personCount();
    google_.injectFault(kModify, fake::Fault::httpStatus(401));

    const std::string id = call("ZORV_SaveRecord");
    ASSERT_THAT(id, ::testing::StartsWith("people/")) << errorText();
    EXPECT_EQ(refreshes(), 1);
    EXPECT_EQ(google_.requestCount("people.people.createContact"), 1u);
    EXPECT_EQ(google_.requestCount(kModify), 2u);
    EXPECT_EQ(google_.people().personCount(), people + 1);
    EXPECT_THAT(google_.people().members(kFamily), ::testing::Contains(id));
}

TEST_F(ServerFunctionTest, ADeletionWithAnExpiredTokenRefreshesOnceAndDeletes) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {errands_, "task"}), "0") << errorText();
    google_.oauth().expireAccessTokens();

    EXPECT_EQ(callWith("ZORV_DeleteRecord", {taskId_, "no"}), "0") << errorText();
    EXPECT_EQ(refreshes(), 1);
    EXPECT_EQ(google_.requestCount("tasks.tasks.delete"), 1u);
    const auto task = google_.tasks().task(errands_, taskId_);
    EXPECT_TRUE(!task || task->deleted);
}

TEST_F(ServerFunctionTest, AOneCallCreationRefusedForItsTokenIsSentOnceMoreWithTheNewOne) {
    google_.oauth().expireAccessTokens();

    const std::string id = callWith("ZORV_CreateTask", {"03/05/2024", "Water plants", ""});
    EXPECT_NE(id, kError) << errorText();
    EXPECT_EQ(refreshes(), 1);
    const auto inserts = google_.requests("tasks.tasks.insert");
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_EQ(inserts[0].body, inserts[1].body);
    EXPECT_NE(inserts[0].header("Authorization"), inserts[1].header("Authorization"));
}

TEST_F(ServerFunctionTest, SigningInThroughTheBrowserIsRefused) {
    EXPECT_EQ(call("ZORV_Authenticate"), kError);
    EXPECT_EQ(errorText(),
              "Message: Authentication is not allowed server-side. Please use ZORV_LoadSession "
              "instead.\r\nCode: -16009");
    EXPECT_TRUE(browserVisits().empty());
}

TEST_F(ServerFunctionTest, DisconnectingForgetsTheAuthorization) {
    ASSERT_EQ(call("ZORV_Disconnect"), "0");
    EXPECT_EQ(call("ZORV_SaveSession"), kError);
    EXPECT_EQ(errorCode(), "-16001");
    google_.clearRequests();
    EXPECT_EQ(call("ZORV_GetFirstFolder", {"mail"}), kError);
    EXPECT_TRUE(bearers().empty());
}

// FileMaker Server runs the scripts of several clients on several threads: a
// call made while another is waiting for Google waits for it to end.
TEST_F(ServerFunctionTest, CallsFromTwoThreadsNeverInterleave) {
    using namespace std::chrono_literals;
    google_.injectFault("gmail.users.labels.list", fake::Fault::unanswered());
    auto slow =
        std::async(std::launch::async, [this] { return call("ZORV_GetFirstFolder", {"mail"}); });
    while (google_.requestCount("gmail.users.labels.list") == 0) std::this_thread::sleep_for(2ms);

    // The label list is held: a call that does not wait for it comes back
    // in a few milliseconds, one that waits comes back only once it is let go.
    auto second = std::async(std::launch::async, [this] { return errorText(); });
    EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout)
        << "the second call ran while the first was waiting";
    google_.releaseHeld();
    EXPECT_NE(slow.get(), kError);
    EXPECT_EQ(second.get(), kSuccessText);
}

}  // namespace
}  // namespace brisvane::testing
