// Signing in, session strings and signing out, through the host as FileMaker
// calls them: ZORV_Authenticate, ZORV_SaveSession, ZORV_LoadSession,
// ZORV_Disconnect and the account functions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/text/base64.h"
#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/mime_codec.h"
#include "tests/functions/function_test.h"

namespace brisvane::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// Registering through a namespace-scope constant runs during static initialisation, so the
// FunctionEnvironment is in place before any test starts; googletest takes ownership of the object
// passed to AddGlobalTestEnvironment.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

// The record a call leaves after it succeeds: a Message line and a Code line, joined by CRLF with
// no trailing break.
constexpr const char* kSuccess = "Message: Success\r\nCode: 0";
// The record left when a session is asked for and none is signed in; its Extended line names
// SaveSession, so it is also what the record holds after the tests call ZORV_SaveSession before
// signing in.
constexpr const char* kNotSignedIn =
    "Message: System not authenticated. Please authenticate with Google before proceeding."
    "\r\nCode: -16001\r\nExtended: SaveSession";
constexpr const char* kNotBase64 =
    "Message: The session string is not Base64 text of UTF-8 bytes.\r\nCode: 3840";

// Base64 of the inner text, by default with the "session_source=WIN&" prefix before the JSON;
// SessionStringForms shows that the engine loads both forms.
std::string winSession(const std::string& json, bool withPrefix = true) {
    return text::base64Encode((withPrefix ? "session_source=WIN&" : "") + json);
}

// A JSON body holding the emulator's demo access and refresh tokens, which its token service
// already knows.
const std::string kDemoJson = std::string("{\"access_token\":\"") + fake::kDemoAccessToken +
                              "\",\"refresh_token\":\"" + fake::kDemoRefreshToken + "\"}";
const std::string kDemoSession = winSession(kDemoJson);

// The inner text of a session string ("" when it is not one).
std::string decoded(const std::string& session) {
    // A text that does not decode becomes "", so a StartsWith or pairValue check on it fails
    // plainly instead of reading an empty optional.
    return text::base64Decode(session).value_or("");
}

// The value of one pair of a persistence string.
std::string pairValue(const std::string& text, const std::string& key) {
    // Returns "" when the key is absent. Example: in
    // "session_source=MAC&access_token=a&refresh_token=r" the key "access_token" starts at 19, the
    // value starts at 19 + 12 + 1 = 32, the next '&' is at 33, and the result is "a".
    const size_t start = text.find(key + "=");
    if (start == std::string::npos) return "";
    const size_t from = start + key.size() + 1;
    // For the last pair find returns npos, so the length npos - from is larger than what remains
    // and substr takes everything to the end of the text.
    return text.substr(from, text.find('&', from) - from);
}

using SignInFunctionTest = FunctionTest;

// Each case starts from a fresh engine, and each sign-in attempt must open the browser exactly
// once, at the authorization endpoint, whatever the answer is.
TEST_F(SignInFunctionTest, BrowserAnswersDecideTheSignIn) {
    struct Case {
        const char* what;
        fake::ConsentMode consent;
        bool browserStaysAway;
        std::string answer;
        std::string error;
    };
    const Case cases[] = {
        {"refused", fake::ConsentMode::Refuse, false, "!!ERROR!!",
         "Message: access_denied\r\nCode: -17002"},
        {"never answered", fake::ConsentMode::Approve, true, "!!ERROR!!",
         "Message: Authorization Error\r\nCode: -16009\r\n"
         "Extended: Authorization canceled or timed out."},
        // Last: from here on the authorization is stored.
        {"approved", fake::ConsentMode::Approve, false, "0", kSuccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reinitialise();
        google_.oauth().setConsentMode(c.consent);
        // The variable is set only for the case that never answers and is cleared at the end of
        // each pass, so later cases see a browser that answers again.
        if (c.browserStaysAway) setenv("BRISVANE_TEST_BROWSER_STAYS_AWAY", "1", 1);
        // The count of visits carries across reinitialise, so the check compares it with the count
        // before this attempt.
        const size_t visitsBefore = browserVisits().size();

        EXPECT_EQ(call("ZORV_Authenticate"), c.answer);
        EXPECT_EQ(errorText(), c.error);
        ASSERT_THAT(browserVisits(), SizeIs(visitsBefore + 1));
        EXPECT_THAT(browserVisits().back(), StartsWith(google_.root() + "/o/oauth2/v2/auth?"));
        unsetenv("BRISVANE_TEST_BROWSER_STAYS_AWAY");
    }
    // Only the approved case reaches the exchange of a code for tokens; the refused case and the
    // timed-out case grant nothing.
    EXPECT_EQ(google_.oauth().grantCount("authorization_code"), 1);
}

// Gmail's full-access scope with the other three: drafts, label changes, new
// labels and emptying the trash all need it, and the strict emulator grants
// a token exactly the scopes it was asked for.
TEST_F(SignInFunctionTest, TheSignInAsksForFullGmailAccessAndItsTokenMayChangeTheMailbox) {
    ASSERT_EQ(call("ZORV_Authenticate"), "0") << errorText();
    ASSERT_THAT(browserVisits(), SizeIs(1));
    const std::string visit = browserVisits().front();
    // Adds 7, the length of "&scope=", to reach the first character of the value; the value ends
    // at the next '&'.
    const size_t start = visit.find("&scope=") + 7;
    const std::string scope =
        fake::percentDecode(visit.substr(start, visit.find('&', start) - start), true);
    EXPECT_EQ(scope,
              "https://www.googleapis.com/auth/tasks https://mail.google.com/ "
              "https://www.googleapis.com/auth/calendar https://www.googleapis.com/auth/contacts");

    // A message placed only in the trash gives ZORV_ClearDeletedRecords something to delete, which
    // the message count of 0 then confirms.
    google_.gmail().addMessage(
        "From: a@example.com\r\nTo: b@example.com\r\nSubject: Old\r\n\r\nBye.\r\n", {"TRASH"});
    ASSERT_EQ(call("ZORV_OpenFolder", {"TRASH", "mail"}), "0") << errorText();
    EXPECT_EQ(call("ZORV_NewFolder", {"Made after sign-in"}), "0") << errorText();
    EXPECT_EQ(call("ZORV_ClearDeletedRecords"), "0") << errorText();
    EXPECT_EQ(google_.requestCount("gmail.users.labels.create"), 1u);
    EXPECT_EQ(google_.requestCount("gmail.users.messages.batchDelete"), 1u);
    EXPECT_EQ(google_.gmail().messageCount(), 0u);
}

TEST_F(SignInFunctionTest, SignedInSessionCarriesAWorkingAccessToken) {
    // Signing in by browser still yields a session string with the MAC prefix, and its access
    // token is one the emulator accepts right away.
    ASSERT_EQ(call("ZORV_Authenticate"), "0") << errorText();
    const std::string inner = decoded(call("ZORV_SaveSession"));
    EXPECT_EQ(errorText(), kSuccess);
    EXPECT_THAT(inner, StartsWith("session_source=MAC&access_token="));
    EXPECT_TRUE(google_.oauth().isAccessTokenValid(pairValue(inner, "access_token")));
    EXPECT_THAT(pairValue(inner, "refresh_token"), Not(IsEmpty()));
}

TEST_F(SignInFunctionTest, StoredAuthorizationSignsInWithoutBrowserOrRequest) {
    ASSERT_EQ(call("ZORV_Authenticate"), "0") << errorText();
    // A new engine holds no session until ZORV_Authenticate runs, but the authorization stored by
    // the first sign-in outlives the engine.
    reinitialise();
    EXPECT_EQ(call("ZORV_SaveSession"), "!!ERROR!!");  // a new engine is not signed in yet
    // Expiring every access token and clearing the log shows that the second sign-in makes no
    // refresh and sends no request at all, even though the stored access token is no longer valid.
    google_.oauth().expireAccessTokens();
    google_.clearRequests();

    EXPECT_EQ(call("ZORV_Authenticate"), "0") << errorText();
    EXPECT_THAT(google_.requests(), IsEmpty());
    EXPECT_THAT(browserVisits(), SizeIs(1));
    EXPECT_EQ(google_.oauth().grantCount("authorization_code"), 1);
    EXPECT_EQ(google_.oauth().grantCount("refresh_token"), 0);
    EXPECT_THAT(decoded(call("ZORV_SaveSession")), StartsWith("session_source=MAC&"));
}

using SessionFunctionTest = FunctionTest;

// Runs fmhost, the console, as a separate process: its calls' results in order.
std::vector<nlohmann::json> runConsole(const std::string& folder,
                                       const std::vector<std::string>& calls) {
    // Writes one call per line of the script; the inner block closes the file so that it is
    // flushed before the child process reads it.
    const std::string script = folder + "/console.fmh";
    {
        std::ofstream out(script);
        for (const std::string& line : calls) out << line << '\n';
    }
    // Pointing XDG_CONFIG_HOME at its own folder means the console starts with its own
    // configuration, which is why it is not signed in at first. Its stderr is discarded, so only
    // its JSON lines are read.
    const std::string command = "XDG_CONFIG_HOME=" + folder +
                                "/console-config " BRISVANE_BIN_DIR "/fmhost --json --bundle " +
                                bundlePath(kDesktop) + " " + script + " 2>/dev/null";
    std::vector<nlohmann::json> results;
    FILE* output = popen(command.c_str(), "r");
    // If the process cannot be started, no results are returned, and the caller's size check
    // fails.
    if (!output) return results;
    std::string line;
    // Reads the output one byte at a time and parses each line that ends in a newline; a last line
    // with no newline is never parsed.
    for (int c = fgetc(output); c != EOF; c = fgetc(output)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        // Passing false for allow_exceptions makes a line that is not JSON a discarded value
        // instead of an exception, so one bad line fails only the checks that use it.
        results.push_back(nlohmann::json::parse(line, nullptr, false));
        line.clear();
    }
    // pclose returns the wait status, and 0 means the console exited normally with status 0.
    EXPECT_EQ(pclose(output), 0) << command;
    return results;
}

TEST_F(SessionFunctionTest, SavedSessionLoadsInAnotherProcess) {
    ASSERT_EQ(call("ZORV_Authenticate"), "0") << errorText();
    const std::string session = call("ZORV_SaveSession");
    ASSERT_THAT(decoded(session), StartsWith("session_source=MAC&access_token="));

    // The console's script saves before loading to show that it starts signed out, loads this
    // process's string, reads the record, then saves again.
    const auto results =
        runConsole(folder_, {"ZORV_SaveSession", "ZORV_LoadSession(\"" + session + "\")",
                             "ZORV_GetLastError", "ZORV_SaveSession"});
    ASSERT_THAT(results, SizeIs(4));
    EXPECT_EQ(results[0]["text"], "!!ERROR!!");  // nothing signed in over there at first
    EXPECT_EQ(results[1]["text"], "0");
    EXPECT_EQ(results[2]["text"], kSuccess);
    const std::string reloaded = decoded(results[3]["text"].get<std::string>());
    EXPECT_THAT(reloaded, StartsWith("session_source=MAC&"));
    // The reloaded session keeps the same refresh token, and the token log still holds only this
    // process's own code exchange, so loading the string refreshed nothing.
    EXPECT_EQ(pairValue(reloaded, "refresh_token"), pairValue(decoded(session), "refresh_token"));
    EXPECT_THAT(google_.requests("oauth2.token"), SizeIs(1));  // loading sent no request
}

TEST_F(SessionFunctionTest, SessionStringForms) {
    struct Case {
        const char* what;
        std::string session;
        std::string answer;
        std::string error;
    };
    // The MAC mark need not lead the text: here a scope pair comes before it, and the load still
    // succeeds.
    const std::string macInTheMiddle =
        text::base64Encode(std::string("scope=x&session_source=MAC&access_token=a&refresh_token=") +
                           fake::kDemoRefreshToken);
    const std::string good = winSession(kDemoJson);
    // The blank and the line break are placed at offset 12, inside the Base64 text, and the strict
    // decoder rejects each of them. An empty string is refused with a code of its own before any
    // decoding is tried.
    const Case cases[] = {
        {"WIN form", good, "0", kSuccess},
        {"WIN form without its prefix", winSession(kDemoJson, false), "0", kSuccess},
        {"MAC mark in the middle", macInTheMiddle, "0", kSuccess},
        {"JSON without refresh_token",
         winSession(std::string("{\"access_token\":\"") + fake::kDemoAccessToken + "\"}"),
         "!!ERROR!!",
         "Message: Failed to load session. Is the persistence string malformed?\r\n"
         "Code: -16001\r\nExtended: loadSession"},
        {"not Base64", "session_source=WIN&{}", "!!ERROR!!", kNotBase64},
        {"a blank inside", good.substr(0, 12) + " " + good.substr(12), "!!ERROR!!", kNotBase64},
        {"a line break inside", good.substr(0, 12) + "\r\n" + good.substr(12), "!!ERROR!!",
         kNotBase64},
        {"empty", "", "!!ERROR!!",
         "Message: Session Data parameter cannot be empty.\r\nCode: -16008\r\n"
         "Extended: LoadSession"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reinitialise();
        EXPECT_EQ(loadSession(c.session), c.answer);
        EXPECT_EQ(errorText(), c.error);
        // Saving after each load shows whether a session is in force: after a success it carries
        // the demo refresh token, and after a failure nothing is signed in.
        const std::string saved = call("ZORV_SaveSession");
        if (c.answer == "0") {
            EXPECT_EQ(pairValue(decoded(saved), "refresh_token"), fake::kDemoRefreshToken);
        } else {
            EXPECT_EQ(saved, "!!ERROR!!");
        }
    }
}

// How three calls read to a script: the answer, the record and the bearer
// tokens of the requests each sent to a service.
struct Reading {
    std::string answer;
    std::string error;
    std::vector<std::string> bearers;
    // The defaulted equality lets two vectors of Readings be compared whole with EXPECT_EQ.
    bool operator==(const Reading&) const = default;
};

// googletest finds this PrintTo by argument-dependent lookup and uses it to print Readings when a
// comparison fails.
void PrintTo(const Reading& reading, std::ostream* out) {
    *out << "answer \"" << reading.answer << "\", record \"" << reading.error << "\", sent with "
         << ::testing::PrintToString(reading.bearers);
}

// A load that answers a failure changes nothing: the sign-in in force before
// it (or none) stays in force, whole, for every function. The server's load
// of a string this system wrote renews its token first, and fails however
// that renewal does (a renewal never answered fails as the others that are
// no refusal do, after the server's unscaled two minutes: not waited for
// here); the desktop's load sends nothing, so only a string it cannot read
// fails it.
class SessionLoadFailureTest
    : public FunctionTest,
      public ::testing::WithParamInterface<std::tuple<const EditionCase*, bool>> {
protected:
    // Each parameter is a pair of an edition and whether a session is loaded before the failing
    // load. server() compares addresses, so it is true only for the kServer object itself.
    const EditionCase& edition() const override { return *std::get<0>(GetParam()); }
    bool server() const { return &edition() == &kServer; }
    bool signedInBefore() const { return std::get<1>(GetParam()); }

    // Each of the three calls starts from an empty request log and records its answer, the record
    // it leaves, and the Authorization header of every service request it sent.
    std::vector<Reading> readings() {
        const std::vector<std::vector<const char*>> calls = {
            {"ZORV_GetFirstFolder", "mail"},
            {"ZORV_SendMail", "ann@example.com", "", "", "Hi", "Hello.", "", ""},
            {"ZORV_SaveSession"},
        };
        std::vector<Reading> read;
        for (const auto& c : calls) {
            google_.clearRequests();
            std::vector<Value> args;
            for (auto arg = c.begin() + 1; arg != c.end(); ++arg) args.push_back(Value::text(*arg));
            Reading reading{host_->call(c.front(), args).text(), errorText(), {}};
            for (const auto& request : google_.requests()) {
                // Requests with no method id and token requests are skipped, so a renewal made
                // along the way does not count as one of the call's requests.
                if (request.methodId.empty() || request.methodId.starts_with("oauth2")) continue;
                reading.bearers.push_back(request.header("Authorization").value_or("<none>"));
            }
            read.push_back(std::move(reading));
        }
        return read;
    }
};

TEST_P(SessionLoadFailureTest, AFailedLoadLeavesTheSignInBeforeItWhole) {
    // A string this system wrote, of a session other than the one in force.
    constexpr const char* kLoadedRefresh = "1//0loaded-refresh";
    // The access and refresh tokens of this string differ from the demo session's, so a load that
    // took effect would show up as a different bearer or refresh token in later readings.
    const std::string loaded = text::base64Encode(
        std::string("session_source=MAC&access_token=loaded-access&refresh_token=") +
        kLoadedRefresh);
    // Its refresh token is never registered with the emulator, so a renewal with it is refused.
    const std::string unknown = text::base64Encode(
        "session_source=MAC&access_token=loaded-access&refresh_token=1//0unknown");
    struct Case {
        const char* what;
        std::string session;
        std::optional<fake::Fault> refreshFault;
        bool serverOnly;
    };
    const Case cases[] = {
        {"a string without a refresh token", winSession(R"({"access_token":"a"})"), {}, false},
        {"a string that is not Base64", "session_source=WIN&{}", {}, false},
        {"a refresh answered 500", loaded, fake::Fault::httpStatus(500), true},
        {"a refresh answered unreadably", loaded, fake::Fault::malformedBody(), true},
        {"a refresh whose connection drops", loaded, fake::Fault::drop(), true},
        {"a refresh Google refuses", unknown, {}, true},
    };
    // The loaded refresh token is registered with full access, so in the three fault cases only
    // the injected fault stops its renewal.
    google_.oauth().addRefreshToken(kLoadedRefresh, fake::OAuthService::fullAccessScope());
    for (const Case& c : cases) {
        // Cases that work only through a renewal are skipped on the desktop, whose load sends no
        // request.
        if (c.serverOnly && !server()) continue;
        SCOPED_TRACE(c.what);
        reinitialise();
        if (signedInBefore()) {
            ASSERT_EQ(loadSession(kDemoSession), "0") << errorText();
        }
        const std::vector<Reading> before = readings();
        // A working session sends the mail; with none, nothing goes out.
        ASSERT_EQ(before[1].bearers.empty(), !signedInBefore()) << before[1].error;
        // Every attempt of the refresh meets the fault, its retries too.
        if (c.refreshFault) google_.injectFault("oauth2.token", *c.refreshFault, 20);

        EXPECT_EQ(loadSession(c.session), "!!ERROR!!");
        // The faults are cleared before the second reading, so any difference from the first comes
        // from the load and not from faults left behind.
        google_.clearFaults();
        EXPECT_EQ(readings(), before);
    }
}

// Four instances run: each edition, signed in and signed out. The name appends "_signedIn" or
// "_signedOut" to the edition's name.
INSTANTIATE_TEST_SUITE_P(Editions, SessionLoadFailureTest,
                         ::testing::Combine(::testing::Values(&kDesktop, &kServer),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)->name) +
                                    (std::get<1>(info.param) ? "_signedIn" : "_signedOut");
                         });

using AccountFunctionTest = FunctionTest;

TEST_F(AccountFunctionTest, BeforeSignInOnlySavingFails) {
    EXPECT_EQ(call("ZORV_SaveSession"), "!!ERROR!!");
    EXPECT_EQ(errorText(), kNotSignedIn);
    EXPECT_EQ(errorCode(), "-16001");

    // Before each case the failing save sets the record to kNotSignedIn, so the success record
    // after the case must have been written by the function under test.
    struct Case {
        const char* function;
        std::initializer_list<const char*> args;
        const char* answer;
    };
    // Before sign-in, both account walks answer "0" and ZORV_OpenAccount answers "!!ERROR!!", yet
    // all three leave a success record.
    const Case cases[] = {
        {"ZORV_GetFirstAccount", {}, "0"},
        {"ZORV_GetNextAccount", {}, "0"},
        {"ZORV_OpenAccount", {"work@example.com"}, "!!ERROR!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        call("ZORV_SaveSession");
        EXPECT_EQ(call(c.function, c.args), c.answer);
        EXPECT_EQ(errorText(), kSuccess);
        EXPECT_EQ(errorCode(), "0");
    }
}

// A call with the wrong number of arguments answers "!!ERROR!!" without touching the record, which
// still holds the failure left by the save at the start.
TEST_F(AccountFunctionTest, RefusedArgumentCountsLeaveTheRecordAlone) {
    struct Case {
        const char* function;
        std::initializer_list<const char*> args;
    };
    const Case cases[] = {
        {"ZORV_Authenticate", {"x"}},    {"ZORV_SaveSession", {"x"}},
        {"ZORV_LoadSession", {}},        {"ZORV_LoadSession", {"a", "b"}},
        {"ZORV_GetFirstAccount", {"x"}}, {"ZORV_GetNextAccount", {"x"}},
        {"ZORV_OpenAccount", {}},        {"ZORV_OpenAccount", {"a", "b"}},
        {"ZORV_Disconnect", {"x"}},
    };
    call("ZORV_SaveSession");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        EXPECT_EQ(call(c.function, c.args), "!!ERROR!!");
        EXPECT_EQ(errorText(), kNotSignedIn);
    }
    // No browser visit means that ZORV_Authenticate given an extra argument never started a
    // sign-in.
    EXPECT_THAT(browserVisits(), IsEmpty());
}

using SignOutFunctionTest = FunctionTest;

TEST_F(SignOutFunctionTest, WithNothingStoredAnswersYes) {
    EXPECT_EQ(call("ZORV_Disconnect"), "0");
    EXPECT_EQ(errorText(), kSuccess);
}

TEST_F(SignOutFunctionTest, RemovesTheStoredAuthorization) {
    ASSERT_EQ(call("ZORV_Authenticate"), "0") << errorText();
    EXPECT_EQ(call("ZORV_Disconnect"), "0");
    EXPECT_EQ(errorText(), kSuccess);
    EXPECT_EQ(call("ZORV_SaveSession"), "!!ERROR!!");
    EXPECT_EQ(errorText(), kNotSignedIn);

    // Disconnecting removed the stored authorization, so after a new engine the sign-in opens the
    // browser a second time.
    reinitialise();  // nothing stored: the next sign-in needs the browser
    EXPECT_EQ(call("ZORV_Authenticate"), "0") << errorText();
    EXPECT_THAT(browserVisits(), SizeIs(2));
}

TEST_F(SignOutFunctionTest, EndsALoadedSession) {
    // A session brought in by ZORV_LoadSession, with no browser sign-in, is ended by
    // ZORV_Disconnect as well.
    ASSERT_EQ(loadSession(winSession(kDemoJson)), "0") << errorText();
    EXPECT_EQ(call("ZORV_Disconnect"), "0");
    EXPECT_EQ(call("ZORV_SaveSession"), "!!ERROR!!");
    EXPECT_EQ(errorCode(), "-16001");
}

}  // namespace
}  // namespace brisvane::testing
