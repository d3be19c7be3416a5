// A whole day's use through the host — the browser sign-in against the
// emulator's OAuth endpoints, saving and loading the session, a walk, a send
// and a token refresh — with everything the plug-in writes gathered: the
// system log, the trace log, the error record after every call and the
// process's stderr. None of it may hold a token, the authorization code, the
// client secret or a session string; the secrets are read from what actually
// went over the wire, so the test follows whatever the emulator issues.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/text/base64.h"
#include "testing/fake_google/mime_codec.h"
#include "tests/functions/compose_support.h"
#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

class SecretLeakTest : public SignedInFunctionTest {
protected:
    // The call's answer; its error record joins what is gathered.
    std::string traced(const std::vector<std::string>& call) {
        const std::string answer = callWith(call.front(), {call.begin() + 1, call.end()});
        gathered_ += errorText() + "\n";
        return answer;
    }

    // Every secret the requests carried: bearer tokens, and the code, refresh
    // token, verifier and client credentials of the token endpoint's forms.
    std::set<std::string> secretsOnTheWire() const {
        std::set<std::string> secrets;
        for (const auto& request : google_.requests()) {
            const std::string authorization = request.header("Authorization").value_or("");
            if (authorization.starts_with("Bearer ")) secrets.insert(authorization.substr(7));
            if (authorization.starts_with("Basic ")) {
                const std::string pair = text::base64Decode(authorization.substr(6)).value_or("");
                secrets.insert(fake::percentDecode(pair.substr(pair.find(':') + 1), true));
            }
            if (request.methodId != "oauth2.token") continue;
            for (const auto& [name, value] : fake::parseQueryText(request.body)) {
                if (name == "code" || name == "refresh_token" || name == "client_secret" ||
                    name == "code_verifier") {
                    secrets.insert(value);
                }
            }
        }
        secrets.erase("");
        return secrets;
    }

    std::string gathered_;
};

TEST_F(SecretLeakTest, NoLogRecordOrStderrOfAFullRunHoldsASecret) {
    ASSERT_EQ(call("ZORV_Disconnect"), "0");  // nothing stored: the sign-in takes the browser
    std::filesystem::remove(logFilePath());
    std::filesystem::create_directories(documentsFolder());
    setenv("BRISVANE_SYSLOG_STDERR", "1", 1);
    ::testing::internal::CaptureStderr();

    traced({"ZORV_LogSet", "1"});
    ASSERT_EQ(traced({"ZORV_Authenticate"}), "0");
    const std::string signedIn = traced({"ZORV_SaveSession"});
    reinitialise();
    traced({"ZORV_LogSet", "1"});
    ASSERT_EQ(traced({"ZORV_LoadSession", signedIn}), "0");
    const std::string loaded = traced({"ZORV_SaveSession"});
    // A loaded session refreshes its access token before the first request.
    const int refreshesBefore = google_.oauth().grantCount("refresh_token");

    google_.gmail().addMessage(mailOn(3, "Hello"), {"INBOX"});
    traced({"ZORV_GetFirstFolder", "mail"});
    traced({"ZORV_GetNextFolder"});
    traced({"ZORV_OpenFolder", "INBOX", "mail"});
    EXPECT_NE(traced({"ZORV_GetFirstRecord"}), "END");
    traced({"ZORV_GetFieldValue", "subject"});
    traced({"ZORV_GetNextRecord"});

    traced({"ZORV_NewRecord"});
    traced({"ZORV_SetFieldValue", "to", "bob@example.com"});
    traced({"ZORV_SetFieldValue", "subject", "Minutes"});
    traced({"ZORV_SetFieldValue", "body", "Attached below."});
    EXPECT_NE(traced({"ZORV_SaveRecord"}), "!!ERROR!!");

    const std::string refreshed = traced({"ZORV_SaveSession"});
    traced({"ZORV_LogSet", "0"});

    gathered_ += ::testing::internal::GetCapturedStderr();
    unsetenv("BRISVANE_SYSLOG_STDERR");
    const std::string traceLog = readWholeText(logFilePath());
    gathered_ += traceLog;

    // The run did what it is meant to show: a sign-in, a refresh and logs to read.
    EXPECT_EQ(google_.oauth().grantCount("authorization_code"), 1);
    EXPECT_GT(google_.oauth().grantCount("refresh_token"), refreshesBefore);
    EXPECT_EQ(google_.requestCount("gmail.users.messages.send"), 1u);
    EXPECT_THAT(traceLog, ::testing::HasSubstr("FUNCTION ENTER"));
    EXPECT_THAT(gathered_, ::testing::HasSubstr("Entering ZORV_GetFirstFolder"));

    std::set<std::string> secrets = secretsOnTheWire();
    EXPECT_GE(secrets.size(), 5u);  // two access tokens, code, verifier, refresh token at least
    for (const std::string& session : {signedIn, loaded, refreshed}) {
        ASSERT_NE(session, "!!ERROR!!");
        secrets.insert(session);
        secrets.insert(text::base64Decode(session).value_or(""));
    }
    for (const std::string& secret : secrets) {
        EXPECT_EQ(gathered_.find(secret), std::string::npos) << "leaked: " << secret;
    }
}

class ServerSecretLeakTest : public SecretLeakTest {
protected:
    const EditionCase& edition() const override { return kServer; }
};

// The server edition's day: a session loaded and refreshed, a walk, the token
// expiring and renewed in the middle of it, a send and the session saved.
TEST_F(ServerSecretLeakTest, NoSystemLogRecordOrStderrOfAServerRunHoldsASecret) {
    setenv("BRISVANE_SYSLOG_STDERR", "1", 1);
    ::testing::internal::CaptureStderr();

    const std::string session = traced({"ZORV_SaveSession"});
    ASSERT_EQ(traced({"ZORV_LoadSession", session}), "0");
    google_.gmail().addMessage(mailOn(3, "Hello"), {"INBOX"});
    traced({"ZORV_OpenFolder", "INBOX", "mail"});
    google_.oauth().expireAccessTokens();
    EXPECT_NE(traced({"ZORV_GetFirstRecord"}), "END");
    traced({"ZORV_NewRecord"});
    traced({"ZORV_SetFieldValue", "to", "bob@example.com"});
    EXPECT_NE(traced({"ZORV_SaveRecord"}), "!!ERROR!!");
    const std::string saved = traced({"ZORV_SaveSession"});
    google_.oauth().revokeRefreshToken(fake::kDemoRefreshToken);
    google_.oauth().expireAccessTokens();
    EXPECT_EQ(traced({"ZORV_GetFirstFolder", "task"}), "!!ERROR!!");
    // The refused refresh ended the session: no string to hand out.
    EXPECT_EQ(traced({"ZORV_SaveSession"}), "!!ERROR!!");

    gathered_ += ::testing::internal::GetCapturedStderr();
    unsetenv("BRISVANE_SYSLOG_STDERR");

    EXPECT_EQ(google_.oauth().grantCount("refresh_token"), 3);  // load, expiry, revoked
    EXPECT_THAT(gathered_, ::testing::HasSubstr("Entered refreshToken"));
    std::set<std::string> secrets = secretsOnTheWire();
    EXPECT_GE(secrets.size(), 4u);  // three access tokens, the refresh token
    for (const std::string& text : {session, saved}) {
        ASSERT_NE(text, "!!ERROR!!");
        secrets.insert(text);
        secrets.insert(text::base64Decode(text).value_or(""));
    }
    for (const std::string& secret : secrets) {
        EXPECT_EQ(gathered_.find(secret), std::string::npos) << "leaked: " << secret;
    }
}

// One server run that passes every step the server's system log names: a
// session loaded and refreshed, the contact groups listed across a refused
// token, a new task saved, a task refused for its token and for a missing
// list. Each line is written, and none holds a token or a secret.
TEST_F(ServerSecretLeakTest, TheServerLogNamesEachStepAndNoSecret) {
    const std::string errands = google_.tasks().addList("Errands");
    setenv("BRISVANE_SYSLOG_STDERR", "1", 1);
    ::testing::internal::CaptureStderr();

    const std::string session = traced({"ZORV_SaveSession"});
    ASSERT_EQ(traced({"ZORV_LoadSession", session}), "0");
    google_.oauth().expireAccessTokens();
    EXPECT_THAT(traced({"ZORV_GetFirstFolder", "contact"}),
                ::testing::StartsWith("contactGroups/"));
    ASSERT_EQ(traced({"ZORV_OpenFolder", errands, "task"}), "0");
    traced({"ZORV_NewRecord", "task"});
    traced({"ZORV_SetFieldValue", "title", "Post"});
    const std::string taskId = traced({"ZORV_SaveRecord"});
    EXPECT_NE(taskId, "!!ERROR!!");
    google_.oauth().expireAccessTokens();
    traced({"ZORV_OpenRecord", taskId, "task"});
    traced({"ZORV_OpenRecord", "no-such-task", "task"});

    const std::string log = ::testing::internal::GetCapturedStderr();
    unsetenv("BRISVANE_SYSLOG_STDERR");
    gathered_ += log;

    const std::string tasksRoot = google_.root() + "/tasks/v1/lists/";
    const std::vector<std::string> steps = {
        // the load's refresh
        "Entered refreshToken", "Executed synchronous refresh", "Refresh Result: TRUE",
        // the contact groups, across one refused token
        "Entered getFolderList function", "Executing ContactGroupsList query", "Server-side Code",
        "Executing Custom Query", "Value at 1: error 401, ",
        "Refresh is needed, performing refresh...", "Refresh successful", "Value at 2: object, ",
        "Query was successful and has value, converting from JSON object", "Processing group list",
        "Group list result count: ", "Exiting getFolderList function",
        // the new task
        "Task URL: " + tasksRoot + "{tasklist}/tasks?prettyPrint=false",
        "Formatted URL: " + tasksRoot + errands + "/tasks?prettyPrint=false", "Issuing command",
        "Response Dictionary 2: tasks#task, ",
        // a task refused for its token, then one the service does not know
        "Error is not nil, checking error.", "Response Dictionary: error 401, ", "401 error",
        "Response Dictionary: error 404, ", "Other error"};
    size_t at = 0;
    for (const std::string& step : steps) {
        const size_t found = log.find(step, at);
        EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << step;
        if (found != std::string::npos) at = found;
    }

    std::set<std::string> secrets = secretsOnTheWire();
    EXPECT_GE(secrets.size(), 4u);  // three access tokens, the refresh token
    secrets.insert(session);
    secrets.insert(text::base64Decode(session).value_or(""));
    for (const std::string& secret : secrets) {
        EXPECT_EQ(gathered_.find(secret), std::string::npos) << "leaked: " << secret;
    }
}

// The server's log says what kind of answer came and how large it was: no
// task's title or notes, no person's name, e-mail or street address, whether
// read, walked or saved.
TEST_F(ServerSecretLeakTest, TheServerLogHoldsNoTaskOrPersonValue) {
    const std::string list = google_.tasks().addList("Errands");
    fake::TasksStore::NewTask task;
    task.title = "Collect the Hargreaves deeds";
    task.notes = "Safe code is under the blue vase";
    const std::string taskId = google_.tasks().addTask(list, task);
    const std::string group = google_.people().addGroup("Friends");
    const std::string person = google_.people().add(
        {{"names", {{{"givenName", "Philippa"}, {"familyName", "Quarrington"}}}},
         {"emailAddresses", {{{"value", "philippa.q@example.net"}, {"type", "home"}}}},
         {"addresses", {{{"streetAddress", "17 Wharf Lane"}, {"type", "home"}}}}},
        {group});
    setenv("BRISVANE_SYSLOG_STDERR", "1", 1);
    ::testing::internal::CaptureStderr();

    traced({"ZORV_OpenFolder", list, "task"});
    EXPECT_EQ(traced({"ZORV_GetFirstRecord"}), taskId);
    EXPECT_EQ(traced({"ZORV_OpenRecord", taskId, "task"}), "0");
    traced({"ZORV_NewRecord", "task"});
    traced({"ZORV_SetFieldValue", "title", "Wire the Ostrander refund"});
    traced({"ZORV_SetFieldValue", "notes", "Account ends 4417"});
    EXPECT_NE(traced({"ZORV_SaveRecord"}), "!!ERROR!!");
    traced({"ZORV_OpenFolder", group, "contact"});
    EXPECT_EQ(traced({"ZORV_GetFirstRecord"}), person);
    EXPECT_EQ(traced({"ZORV_OpenRecord", person, "contact"}), "0");
    traced({"ZORV_SetFieldValue", "addressstreet", "9 Quayside Row", "home"});
    EXPECT_EQ(traced({"ZORV_SaveRecord"}), person);

    const std::string log = ::testing::internal::GetCapturedStderr();
    unsetenv("BRISVANE_SYSLOG_STDERR");

    // The answers were logged, as their kind and size.
    EXPECT_THAT(log, ::testing::HasSubstr("Response Dictionary 2: tasks#task, "));
    EXPECT_THAT(log, ::testing::HasSubstr("Value at 2: object, "));
    for (const char* value : {"Hargreaves", "blue vase", "Ostrander", "4417", "Philippa",
                              "Quarrington", "philippa.q@example.net", "Wharf Lane", "Quayside"}) {
        EXPECT_EQ(log.find(value), std::string::npos) << "logged: " << value;
    }
}

}  // namespace
}  // namespace brisvane::testing
