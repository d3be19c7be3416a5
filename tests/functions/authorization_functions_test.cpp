// Both bundles through the host against the emulator: what every request
// carries, and how a token Google refuses or a refresh that fails reads to a
// script — the refused request alone sent again after one refresh, or the
// call's failure value with the refresh's record, never an invalid ID and
// never a success.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/text/base64.h"
#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

constexpr const char* kError = "!!ERROR!!";
constexpr const char* kFamily = "contactGroups/2f6a19c49e3779b1";

// A session string as this system writes it, with the demo tokens.
std::string macSession() {
    return text::base64Encode(std::string("session_source=MAC&access_token=") +
                              fake::kDemoAccessToken + "&refresh_token=" + fake::kDemoRefreshToken);
}

// Signed in over one record of each kind and a second mail, in the edition
// the test names.
class AuthorizationFixture : public OneOfEachFunctionTest {
protected:
    bool server() const { return &edition() == &kServer; }

    void SetUp() override {
        OneOfEachFunctionTest::SetUp();
        google_.gmail().addMessage(mailOn(4, "Again"), {"INBOX"});
        google_.clearRequests();
    }

    int refreshes() { return google_.oauth().grantCount("refresh_token"); }

    // The tasks of the default list and of the test's own.
    size_t taskCount() {
        return google_.tasks().tasks(google_.tasks().defaultListId()).size() +
               google_.tasks().tasks(taskList_).size();
    }

    // Every request to a service (the token endpoint's aside), in order.
    std::vector<fake::RecordedRequest> apiRequests() {
        std::vector<fake::RecordedRequest> sent;
        for (const auto& request : google_.requests()) {
            if (request.methodId.empty() || request.methodId.starts_with("oauth2")) continue;
            sent.push_back(request);
        }
        return sent;
    }

    // Runs the calls in order; each must answer something other than "!!ERROR!!".
    void runAll(const std::vector<std::vector<std::string>>& calls) {
        for (const auto& c : calls) {
            ASSERT_NE(callWith(c.front(), {c.begin() + 1, c.end()}), kError)
                << c.front() << ": " << errorText();
        }
    }
};

class AuthorizationFunctionTest : public AuthorizationFixture,
                                  public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }
};

// Google indents its answers unless told not to; every request of every
// service says so, reads and writes, one-call requests and uploads alike.
TEST_P(AuthorizationFunctionTest, EveryRequestOfEveryServiceAsksForAnUnindentedAnswer) {
    const std::vector<std::vector<std::vector<std::string>>> runs = {
        {{"ZORV_GetFirstFolder", "mail"},
         {"ZORV_OpenFolder", "INBOX", "mail"},
         {"ZORV_GetFirstRecord"},
         {"ZORV_GetNextRecord"},
         {"ZORV_OpenRecord", mailId_, "mail"},
         {"ZORV_NewRecord"},
         {"ZORV_SetFieldValue", "to", "bob@example.com"},
         {"ZORV_SetFieldValue", "subject", "Hi"},
         {"ZORV_SaveRecord", "dontsend"},
         {"ZORV_SendMail", "ann@example.com", "", "", "Hi", "Hello.", "", ""}},
        {{"ZORV_GetFirstFolder", "calendar"},
         {"ZORV_OpenFolder", primary_, "calendar"},
         {"ZORV_GetFirstRecord"},
         {"ZORV_OpenRecord", eventId_, "event"},
         {"ZORV_NewRecord", "calendar"},
         {"ZORV_SetFieldValue", "summary", "Planning"},
         {"ZORV_SetFieldValue", "start", "02-03-2025 10:00 AM"},
         {"ZORV_SetFieldValue", "end", "02-03-2025 11:00 AM"},
         {"ZORV_SaveRecord"},
         {"ZORV_DeleteRecord", eventId_, "no"},
         {"ZORV_CreateAppointment", "02-04-2025 10:00 AM", "02-04-2025 11:00 AM", "Lunch", "", "",
          "0"}},
        {{"ZORV_GetFirstFolder", "contact"},
         {"ZORV_OpenFolder", kFamily, "contact"},
         {"ZORV_GetFirstRecord"},
         {"ZORV_NewRecord"},
         {"ZORV_SetFieldValue", "givenname", "Quinn"},
         {"ZORV_SaveRecord"},
         {"ZORV_CreateContact", "Ria", "Lane", "", "", "", "", ""}},
        {{"ZORV_GetFirstFolder", "task"},
         {"ZORV_OpenFolder", taskList_, "task"},
         {"ZORV_GetFirstRecord"},
         {"ZORV_OpenRecord", taskId_, "task"},
         {"ZORV_NewRecord", "task"},
         {"ZORV_SetFieldValue", "title", "Call Ann"},
         {"ZORV_SaveRecord"},
         {"ZORV_DeleteRecord", taskId_, "no"},
         {"ZORV_CreateTask", "03/05/2024", "Water plants", ""}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.front().back());
        google_.clearRequests();
        runAll(run);
        const auto sent = apiRequests();
        EXPECT_GE(sent.size(), run.size() / 2);
        for (const auto& request : sent) {
            EXPECT_EQ(request.queryValues("prettyPrint"), std::vector<std::string>{"false"})
                << request.method << " " << request.methodId;
        }
    }
}

// The server names the notification choice either way; the desktop asks for
// notifications or leaves the parameter out.
TEST_P(AuthorizationFunctionTest, AnEventSaveNamesTheNotificationChoiceAsItsEditionDoes) {
    const std::optional<std::string> declined =
        server() ? std::optional<std::string>("false") : std::nullopt;
    for (const char* option : {"", "DontSend"}) {
        SCOPED_TRACE(option);
        google_.clearRequests();
        runAll({{"ZORV_OpenFolder", primary_, "calendar"},
                {"ZORV_NewRecord", "calendar"},
                {"ZORV_SetFieldValue", "summary", "Planning"},
                {"ZORV_SetFieldValue", "start", "02-03-2025 10:00 AM"},
                {"ZORV_SetFieldValue", "end", "02-03-2025 11:00 AM"},
                {"ZORV_SaveRecord", option},
                {"ZORV_SaveRecord", option}});
        const auto inserts = google_.requests("calendar.events.insert");
        const auto updates = google_.requests("calendar.events.update");
        ASSERT_EQ(inserts.size(), 1u);
        ASSERT_EQ(updates.size(), 1u);
        const auto expected = *option ? declined : std::optional<std::string>("true");
        EXPECT_EQ(inserts[0].queryValue("sendNotifications"), expected);
        EXPECT_EQ(updates[0].queryValue("sendNotifications"), expected);
    }
}

// A refresh whose answer cannot be read fails the call with the refresh's
// record and its cause, never an invalid folder ID; nothing more is sent.
TEST_P(AuthorizationFunctionTest, ATokenAnswerThatCannotBeReadIsTheCallsRecord) {
    const struct {
        const char* name;
        fake::Fault fault;
    } cases[] = {
        {"truncated", fake::Fault::malformedBody()},
        {"wrongly typed", fake::Fault::body(R"({"access_token":5,"expires_in":"soon"})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(loadSession(macSession()), "0") << errorText();
        // The desktop refreshes at the first request; the server at the
        // load, and again when Google refuses the token.
        if (server()) google_.oauth().expireAccessTokens();
        google_.injectFault("oauth2.token", c.fault);
        google_.clearRequests();

        EXPECT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), kError);
        EXPECT_EQ(errorText(),
                  "Message: Failed to generate a persistence string. Please reauthenticate.\r\n"
                  "Code: -16001\r\nExtended: refreshToken: The token endpoint's answer carries "
                  "no access token.");
        EXPECT_EQ(google_.requestCount("oauth2.token"), 1u);
        EXPECT_LE(apiRequests().size(), server() ? 1u : 0u);
        google_.clearFaults();
    }
}

// A token Google refuses in the middle of a walk is refreshed once and the
// refused request alone is sent again: the walk reads every message.
TEST_P(AuthorizationFunctionTest, AWalkGoesOnAfterGoogleRefusesTheToken) {
    ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0") << errorText();
    google_.oauth().expireAccessTokens();
    google_.clearRequests();
    const int before = refreshes();

    const std::string first = call("ZORV_GetFirstRecord");
    ASSERT_NE(first, "END") << errorText();
    ASSERT_NE(first, kError) << errorText();
    const auto rest = walk("ZORV_GetNextRecord");
    EXPECT_EQ(rest.size(), 1u);
    EXPECT_EQ(errorText(), kSuccessText);
    EXPECT_EQ(refreshes(), before + 1);
    // The one refused request, then everything with the new token.
    const auto sent = apiRequests();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].rawPath, sent[1].rawPath);
    EXPECT_EQ(sent[0].query, sent[1].query);
    std::set<std::string> bearers;
    for (size_t i = 1; i < sent.size(); ++i) bearers.insert(*sent[i].header("Authorization"));
    EXPECT_EQ(bearers.size(), 1u);
    EXPECT_NE(*bearers.begin(), *sent[0].header("Authorization"));
}

// A call that writes, and the request it sends.
struct WritingCall {
    const char* name;
    bool newTaskInOwnList;  // a new task is made in the test's list first
    std::vector<std::string> call;
    const char* method;
};

const WritingCall kWritingCalls[] = {
    {"send_mail",
     false,
     {"ZORV_SendMail", "ann@example.com", "", "", "Hi", "Hello.", "", ""},
     "gmail.users.messages.send"},
    {"create_task",
     false,
     {"ZORV_CreateTask", "03/05/2024", "Water plants", ""},
     "tasks.tasks.insert"},
    {"create_contact",
     false,
     {"ZORV_CreateContact", "Ria", "Lane", "", "", "", "", ""},
     "people.people.createContact"},
    {"save_new_task", true, {"ZORV_SaveRecord"}, "tasks.tasks.insert"},
};

void PrintTo(const WritingCall& writing, std::ostream* out) {
    *out << writing.name;
}

// One writing call per test, so that no refresh left out by an earlier call
// can meet the fault planned for this one.
class DroppedCallTest
    : public AuthorizationFixture,
      public ::testing::WithParamInterface<std::tuple<WritingCall, const EditionCase*>> {
protected:
    const EditionCase& edition() const override { return *std::get<1>(GetParam()); }
    const WritingCall& writing() const { return std::get<0>(GetParam()); }
};

// A call whose refresh fails ends with the refresh's record, and what it
// still had to send is dropped with it: a refresh that does not answer
// within the desktop's wait leaves the request that waited for it unsent
// even once it answers, during a later call. Only a request that had left
// (here the one Google refused for its token) ever reached Google.
TEST_P(DroppedCallTest, WhatACallHadYetToSendIsDroppedWhenItsRefreshFails) {
    const std::string refreshFailed =
        "Message: Failed to generate a persistence string. Please reauthenticate.\r\n"
        "Code: -16001\r\nExtended: refreshToken: " +
        std::string(server() ? "The token endpoint's answer carries no access token."
                             : "The request timed out.");
    const WritingCall& c = writing();
    // The desktop's first request after the load has refreshed by now.
    runAll({{"ZORV_GetFirstFolder", "mail"}});
    if (c.newTaskInOwnList) {
        runAll({{"ZORV_OpenFolder", taskList_, "task"},
                {"ZORV_NewRecord", "task"},
                {"ZORV_SetFieldValue", "title", "Call Ann"}});
    }
    const size_t sentMail = messageIdsUnder("SENT").size();
    const size_t tasks = taskCount();
    const size_t people = google_.people().personCount();
    // Google refuses the token; the refresh it calls for is held (the
    // desktop waits for it) or answers nothing the server can use.
    google_.oauth().expireAccessTokens();
    google_.injectFault("oauth2.token",
                        server() ? fake::Fault::malformedBody() : fake::Fault::unanswered());
    google_.clearRequests();

    EXPECT_EQ(callWith(c.call.front(), {c.call.begin() + 1, c.call.end()}), kError);
    EXPECT_EQ(errorText(), refreshFailed);
    EXPECT_EQ(google_.requestCount(c.method), 1u);

    // The refresh answers at last; later calls work, and run the loop
    // the dropped request waited on.
    google_.releaseHeld();
    google_.clearFaults();
    runAll({{"ZORV_GetFirstFolder", "task"}, {"ZORV_GetFirstFolder", "mail"}});
    EXPECT_EQ(google_.requestCount(c.method), 1u) << "sent after its call had ended";
    EXPECT_EQ(messageIdsUnder("SENT").size(), sentMail);
    EXPECT_EQ(taskCount(), tasks);
    EXPECT_EQ(google_.people().personCount(), people);
}

INSTANTIATE_TEST_SUITE_P(Calls, DroppedCallTest,
                         ::testing::Combine(::testing::ValuesIn(kWritingCalls),
                                            ::testing::Values(&kDesktop, &kServer)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param)->name;
                         });

// A session whose refresh Google refused is no session: every call that
// needs Google answers -16001 and sends nothing, no session string is handed
// out, until a sign-in succeeds. Each edition finds out at the first request
// that needs a new token (a load whose own refresh Google refuses changes
// nothing, see SessionLoadFailureTest).
TEST_P(AuthorizationFunctionTest, ASessionWhoseRefreshIsRefusedIsNoSession) {
    constexpr const char* kRefused =
        "Message: Failed to generate a persistence string. Please reauthenticate.\r\n"
        "Code: -16001\r\nExtended: refreshToken";
    const std::vector<std::vector<std::string>> calls = {
        {"ZORV_SendMail", "ann@example.com", "", "", "Hi", "Hello.", "", ""},
        {"ZORV_CreateTask", "03/05/2024", "Water plants", ""},
        {"ZORV_CreateContact", "Ria", "Lane", "", "", "", "", ""},
        {"ZORV_GetFirstFolder", "mail"},
        {"ZORV_SaveSession"},
    };
    google_.oauth().revokeRefreshToken(fake::kDemoRefreshToken);

    if (server()) {
        google_.oauth().expireAccessTokens();
    } else {
        ASSERT_EQ(loadSession(macSession()), "0") << errorText();
    }
    EXPECT_EQ(callWith(calls[0].front(), {calls[0].begin() + 1, calls[0].end()}), kError);
    EXPECT_EQ(errorText(), kRefused);
    google_.clearRequests();  // the server's first send met the expired token
    for (const auto& c : calls) {
        SCOPED_TRACE(c.front());
        EXPECT_EQ(callWith(c.front(), {c.begin() + 1, c.end()}), kError);
        EXPECT_EQ(errorCode(), "-16001");
    }
    EXPECT_THAT(apiRequests(), ::testing::IsEmpty());
    EXPECT_EQ(refreshes(), 1);

    // Signed in again with a refresh token Google takes: calls work again.
    google_.oauth().addRefreshToken("1//0later-refresh", fake::OAuthService::fullAccessScope());
    ASSERT_EQ(loadSession(text::base64Encode("session_source=MAC&access_token=x&refresh_token="
                                             "1//0later-refresh")),
              "0")
        << errorText();
    runAll({{"ZORV_CreateTask", "03/05/2024", "Water plants", ""}});
    EXPECT_EQ(google_.requestCount("tasks.tasks.insert"), 1u);
    EXPECT_NE(call("ZORV_SaveSession"), kError);
}

INSTANTIATE_TEST_SUITE_P(Editions, AuthorizationFunctionTest,
                         ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace brisvane::testing
