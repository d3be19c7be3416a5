// The server example against the emulator as scripts/demo starts it for that
// example: the demo access token must expire in the middle of the inbox walk,
// where the example is meant to show the plug-in refreshing it.
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "testing/fake_google/demo_calendar.h"
#include "testing/fake_google/demo_mailbox.h"
#include "testing/fake_google/demo_people.h"
#include "testing/fake_google/demo_tasks.h"
#include "testing/fake_google/fake_google_gtest.h"
#include "tests/host/test_support.h"

namespace brisvane::fake::test {
namespace {

constexpr const char* kExample = BRISVANE_SOURCE_DIR "/examples/server/10-server.fmh";
constexpr const char* kMessageRead = "gmail.users.messages.get";

// The number of API requests scripts/demo lets the demo token serve.
std::optional<size_t> demoTokenRequests() {
    std::ifstream demo(BRISVANE_SOURCE_DIR "/scripts/demo");
    std::stringstream text;
    text << demo.rdbuf();
    const std::string script = text.str();
    std::smatch found;
    if (!std::regex_search(script, found, std::regex("\\nserver_token_requests=([0-9]+)\\n")))
        return std::nullopt;
    return std::stoul(found[1]);
}

struct ExampleRun {
    std::vector<RecordedRequest> api;     // the API requests, not the OAuth endpoints'
    std::set<std::string> expiredTokens;  // the tokens of those the emulator refuses now
    std::string output;                   // what fmhost printed, a result a line
};

// The example run through the server bundle against a fresh demo emulator.
ExampleRun runExample(std::optional<size_t> tokenRequests) {
    FakeGoogle google;
    loadDemoMailbox(google.gmail());
    loadDemoTasks(google.tasks());
    loadDemoPeople(google.people());
    loadDemoCalendar(google.calendar());
    if (tokenRequests) google.oauth().expireAccessTokensAfter(*tokenRequests);
    google.start();
    setenv("BRISVANE_GOOGLE_API_ROOT", google.root().c_str(), 1);
    const std::string home = std::getenv("HOME");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home + "/no-session-bus").c_str(), 1);
    const hosttest::RunResult run =
        hosttest::runProgram(BRISVANE_BIN_DIR "/fmhost", {"--server", kExample});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    google.stop();
    ExampleRun result;
    result.output = run.out;
    for (const RecordedRequest& request : google.requests()) {
        if (request.methodId.starts_with("oauth2.")) continue;
        result.api.push_back(request);
        const std::string token = request.bearerToken().value_or("");
        if (!google.oauth().isAccessTokenValid(token)) result.expiredTokens.insert(token);
    }
    return result;
}

TEST(ServerExample, TheDemoTokenExpiresInTheMiddleOfTheInboxWalk) {
    const std::optional<size_t> served = demoTokenRequests();
    ASSERT_TRUE(served) << "scripts/demo sets no server_token_requests";

    // Without an expiry: where the example reads the inbox's messages.
    const std::vector<RecordedRequest> plain = runExample(std::nullopt).api;
    std::vector<size_t> messageReads;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i].methodId == kMessageRead) messageReads.push_back(i);
    }
    ASSERT_GE(messageReads.size(), 3u);
    EXPECT_GT(*served, messageReads.front()) << "the token expires before the first message";
    EXPECT_LT(*served, messageReads.back()) << "the token expires after the last message";
    ASSERT_LT(*served, plain.size());
    EXPECT_EQ(plain[*served].methodId, kMessageRead);

    // With it: the emulator counts the same requests, and that message read
    // goes out with the token the requests before it used, which has expired.
    const ExampleRun expiring = runExample(served);
    ASSERT_GT(expiring.api.size(), *served);
    const std::optional<std::string> token = expiring.api[*served].bearerToken();
    ASSERT_TRUE(token);
    EXPECT_TRUE(expiring.expiredTokens.contains(*token));
    for (size_t i = 0; i <= *served; ++i) {
        EXPECT_EQ(expiring.api[i].methodId, plain[i].methodId) << "request " << i + 1;
        EXPECT_EQ(expiring.api[i].bearerToken(), token) << "request " << i + 1;
    }
    // That read is refused, and so are those read ahead with the same token
    // before the refusal came back; the next read goes out with a new token,
    // and the script goes on as if nothing had happened.
    size_t refused = 0;
    std::optional<size_t> renewed;
    for (size_t i = *served; i < expiring.api.size(); ++i) {
        if (expiring.api[i].bearerToken() == token) {
            EXPECT_EQ(expiring.api[i].methodId, kMessageRead) << "request " << i + 1;
            ++refused;
        } else if (!renewed) {
            renewed = i;
        }
    }
    ASSERT_TRUE(renewed);
    EXPECT_GE(refused, 1u);
    EXPECT_EQ(expiring.api[*renewed].methodId, kMessageRead);
    EXPECT_EQ(expiring.output.find("!!ERROR!!"), std::string::npos) << expiring.output;
}

}  // namespace
}  // namespace brisvane::fake::test
